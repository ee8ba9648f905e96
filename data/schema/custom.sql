-- Creates custom.mdb, the user's own data: marks and comments.
-- Column types are read by the database layer:
--   TEXT(n) text of n characters, LONGTEXT text without limit, BYTE 0..255,
--   SMALLINT 16-bit, LONG 32-bit integer, DATETIME ISO-8601 text
--   ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"), DECIMAL(19) exact amount held
--   as Currency Raw (value x 10000), DOUBLE floating point.
-- "PrimaryKey" of each table is its PRIMARY KEY; other index names are
-- those the program opens the tables on.
PRAGMA user_version = 1;

-- Rank marks (in practice A to E) with the day they were set; no row for no mark.
CREATE TABLE "マーク馬" (
  "血統登録番号" LONG NOT NULL,
  "ランク" TEXT(10),
  "マーク日付" DATETIME,
  PRIMARY KEY ("血統登録番号")
);

CREATE TABLE "マーク騎手" (
  "騎手コード" LONG NOT NULL,
  "ランク" TEXT(10),
  "マーク日付" DATETIME,
  PRIMARY KEY ("騎手コード")
);

CREATE TABLE "マーク調教師" (
  "調教師コード" LONG NOT NULL,
  "ランク" TEXT(10),
  "マーク日付" DATETIME,
  PRIMARY KEY ("調教師コード")
);

CREATE TABLE "マークレース" (
  "開催年月日" DATETIME NOT NULL,
  "競馬場コード" TEXT(2) NOT NULL,
  "レース番号" BYTE NOT NULL,
  "ランク" TEXT(10),
  PRIMARY KEY ("開催年月日", "競馬場コード", "レース番号")
);

-- The user's comment on a runner.
CREATE TABLE "馬コメント" (
  "開催年月日" DATETIME NOT NULL,
  "競馬場コード" TEXT(2) NOT NULL,
  "レース番号" BYTE NOT NULL,
  "馬番" BYTE NOT NULL,
  "コメント" LONGTEXT,
  PRIMARY KEY ("開催年月日", "競馬場コード", "レース番号", "馬番")
);

-- The user's comment on a race.
CREATE TABLE "レースコメント" (
  "開催年月日" DATETIME NOT NULL,
  "競馬場コード" TEXT(2) NOT NULL,
  "レース番号" BYTE NOT NULL,
  "レースコメント" LONGTEXT,
  PRIMARY KEY ("開催年月日", "競馬場コード", "レース番号")
);

-- No part of the program reads or writes its columns; it holds only a key so that
-- its table component opens on its primary key.
CREATE TABLE "管理マスタ" (
  "ID" LONG NOT NULL,
  PRIMARY KEY ("ID")
);

-- No part of the program reads or writes its columns; it holds only a key so that
-- its table component opens on its primary key.
CREATE TABLE "単勝率パターン" (
  "ID" LONG NOT NULL,
  PRIMARY KEY ("ID")
);
