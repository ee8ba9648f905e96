-- Creates train.mdb, the training database.
-- Column types are read by the database layer:
--   TEXT(n) text of n characters, LONGTEXT text without limit, BYTE 0..255,
--   SMALLINT 16-bit, LONG 32-bit integer, DATETIME ISO-8601 text
--   ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"), DECIMAL(19) exact amount held
--   as Currency Raw (value x 10000), DOUBLE floating point.
-- "PrimaryKey" of each table is its PRIMARY KEY; other index names are
-- those the program opens the tables on.
PRAGMA user_version = 1;

-- One row per timed gallop on the uphill track (HC records); times in tenths of a second.
CREATE TABLE "坂路調教" (
  "データ区分" TEXT(1),
  "データ作成年月日" DATETIME,
  "トレセン区分" BYTE NOT NULL,
  "調教年月日" DATETIME NOT NULL,
  "調教時刻" TEXT(4) NOT NULL,
  "血統登録番号" LONG NOT NULL,
  "ハロンタイム合計4" SMALLINT,
  "ラップタイム4" SMALLINT,
  "ハロンタイム合計3" SMALLINT,
  "ラップタイム3" SMALLINT,
  "ハロンタイム合計2" SMALLINT,
  "ラップタイム2" SMALLINT,
  "ハロンタイム合計1" SMALLINT,
  "ラップタイム1" SMALLINT,
  PRIMARY KEY ("トレセン区分", "調教年月日", "調教時刻", "血統登録番号")
);

-- A horse's gallops in time order: the race card seeks (horse, date, time, centre) on it.
CREATE INDEX "UmaKey" ON "坂路調教" ("血統登録番号", "調教年月日", "調教時刻", "トレセン区分");
