-- Creates lcustomyosocomment.mdb.
-- The program connects to this file but uses no table of it; it is created empty.
PRAGMA user_version = 1;
