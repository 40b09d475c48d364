-- Photos of the weighings, taken by the site's cameras at each fixation and stored with the measurement they
-- belong to; the six tables keep their shape. sha256 is the image's hash as the camera sent it: the check finds
-- an image replaced in place, the audit a row removed or rewritten.
CREATE TABLE photos (
  id INTEGER NOT NULL PRIMARY KEY,
  msr_id INTEGER NOT NULL,
  weigh_id INTEGER NOT NULL,
  camera INTEGER NOT NULL,
  camera_name VARCHAR(40) NOT NULL,
  taken_at VARCHAR(23) /*TIMESTAMP_COLLATION*/ NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  sha256 CHAR(64) NOT NULL,
  image /*BINARY*/ NOT NULL,
  thumb /*BINARY*/ NOT NULL
);
-- an entry's photos, and whether it has any (the journal's mark), from the index alone
CREATE INDEX photos_msr_id ON photos (msr_id, weigh_id);
-- the purge of old photos
CREATE INDEX photos_taken_at ON photos (taken_at);
