-- The six tables of a new installation and their indexes. Every id is the table's primary key, so a second row of
-- one id is refused; references are not enforced: the program keeps them (refused deletes) itself, and a reference
-- of 0 means none. Databases of older installations have no keys: vykdb check --repair --add-keys adds them.
-- Time stamps are "yyyy.mm.dd hh:nn:ss" texts compared as text, so they must sort byte by byte.

CREATE TABLE measure (
  id INTEGER NOT NULL PRIMARY KEY,
  time_stamp VARCHAR(19) /*TIMESTAMP_COLLATION*/,
  type INTEGER,
  axes_cnt INTEGER,
  bogies_cnt INTEGER
);

CREATE TABLE weighs (
  id INTEGER NOT NULL PRIMARY KEY,
  time_stamp VARCHAR(19) /*TIMESTAMP_COLLATION*/,
  type INTEGER,
  num INTEGER,
  calc INTEGER,
  axes_cnt INTEGER,
  weight INTEGER,
  error INTEGER,
  "limit" INTEGER,
  msr_id INTEGER
);

CREATE TABLE records (
  id INTEGER NOT NULL PRIMARY KEY,
  base_id INTEGER,
  tractor_id INTEGER,
  trailer_id INTEGER,
  driver_id INTEGER,
  type INTEGER,
  load INTEGER,
  netto INTEGER,
  brutto INTEGER,
  document VARCHAR(20)
);

CREATE TABLE vehicles (
  id INTEGER NOT NULL PRIMARY KEY,
  model_id INTEGER,
  regnum VARCHAR(20)
);

CREATE TABLE models (
  id INTEGER NOT NULL PRIMARY KEY,
  name VARCHAR(30),
  printlabel VARCHAR(50),
  class INTEGER,
  unladen_w INTEGER
);

CREATE TABLE drivers (
  id INTEGER NOT NULL PRIMARY KEY,
  name VARCHAR(20),
  surname VARCHAR(20),
  patronimyc VARCHAR(20)
);

CREATE INDEX measure_time_stamp ON measure (time_stamp);
-- with the id, loading a measurement finds its weighings from the index alone
CREATE INDEX weighs_msr_id ON weighs (msr_id, id);
CREATE INDEX records_vehicles_load ON records (tractor_id, trailer_id, load);
-- the reference check of a vehicle asks for tractor_id or trailer_id: each needs an index of its own that also
-- holds the other, so the count is answered from the indexes alone
CREATE INDEX records_trailer_id ON records (trailer_id, tractor_id);
CREATE INDEX records_driver_id ON records (driver_id);
CREATE INDEX vehicles_model_id ON vehicles (model_id);
