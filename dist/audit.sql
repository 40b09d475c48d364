-- Who did what: the operators and the audit of every change. A database of an older installation gets these tables
-- at the first start of a station that knows them, with one "принято на учёт" audit row per row it already holds;
-- the six tables keep their shape.

CREATE TABLE operators (
  id INTEGER NOT NULL PRIMARY KEY,
  name VARCHAR(40) NOT NULL,
  -- the name in lower case, worked out by the program: SQLite's lower() knows no Cyrillic
  name_key VARCHAR(40) NOT NULL,
  role INTEGER NOT NULL,
  pin_hash VARCHAR(200) NOT NULL,
  failed INTEGER NOT NULL DEFAULT 0,
  locked_until VARCHAR(23) NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX operators_name ON operators (name_key);

-- one row per act; hash = SHA-256(prev_hash || the row's canonical text), so a row changed, removed or put in
-- between breaks the chain from there on
CREATE TABLE audit (
  id BIGINT NOT NULL PRIMARY KEY,
  at VARCHAR(23) NOT NULL,
  station VARCHAR(64) NOT NULL,
  operator VARCHAR(40) NOT NULL,
  approver VARCHAR(40) NOT NULL,
  act VARCHAR(40) NOT NULL,
  tbl VARCHAR(20) NOT NULL,
  row_id BIGINT NOT NULL,
  before_text TEXT NOT NULL,
  after_text TEXT NOT NULL,
  prev_hash CHAR(64) NOT NULL,
  hash CHAR(64) NOT NULL
);
-- the last audited state of a row: the check and an entry's history look rows up by table and id
CREATE INDEX audit_row ON audit (tbl, row_id, id);

-- the chain's head: one row, locked by every append so that the stations of one database append in one order
CREATE TABLE audit_head (
  id INTEGER NOT NULL PRIMARY KEY,
  last_id BIGINT NOT NULL,
  last_hash CHAR(64) NOT NULL
);
INSERT INTO audit_head (id, last_id, last_hash) VALUES (1, 0, '0000000000000000000000000000000000000000000000000000000000000000');

-- the names a completed entry was completed with, as its card prints them: renaming a driver or a vehicle later
-- changes later entries, never the cards of earlier ones
CREATE TABLE record_names (
  id INTEGER NOT NULL PRIMARY KEY,
  tractor_id INTEGER NOT NULL,
  tractor_model VARCHAR(50) NOT NULL,
  tractor_plate VARCHAR(20) NOT NULL,
  trailer_id INTEGER NOT NULL,
  trailer_model VARCHAR(50) NOT NULL,
  trailer_plate VARCHAR(20) NOT NULL,
  driver_id INTEGER NOT NULL,
  driver VARCHAR(62) NOT NULL
);
