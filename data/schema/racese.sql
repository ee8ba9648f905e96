-- Creates racese.mdb, the per-runner race database.
-- Column types are read by the database layer:
--   TEXT(n) text of n characters, LONGTEXT text without limit, BYTE 0..255,
--   SMALLINT 16-bit, LONG 32-bit integer, DATETIME ISO-8601 text
--   ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"), DECIMAL(19) exact amount held
--   as Currency Raw (value x 10000), DOUBLE floating point.
-- "PrimaryKey" of each table is its PRIMARY KEY; other index names are
-- those the program opens the tables on.
PRAGMA user_version = 1;

-- One row per runner of a race (SE records).
CREATE TABLE "馬毎レース情報" (
  "データ区分" TEXT(1),
  "データ作成年月日" DATETIME,
  "開催年月日" DATETIME NOT NULL,
  "競馬場コード" TEXT(2) NOT NULL,
  "開催回" BYTE,
  "開催日目" BYTE,
  "レース番号" BYTE NOT NULL,
  "枠番" BYTE,
  "馬番" BYTE NOT NULL,
  "血統登録番号" LONG,
  "馬名" TEXT(36),
  "馬記号コード" BYTE,
  "性別コード" BYTE,
  "品種コード" TEXT(50),
  "毛色コード" BYTE,
  "馬齢" BYTE,
  "東西所属コード" BYTE,
  "調教師コード" LONG,
  "調教師名略称" TEXT(8),
  "馬主コード" LONG,
  "馬主名(法人格無)" TEXT(64),
  "服色標示" TEXT(60),
  "負担重量" DOUBLE,
  "ブリンカー使用区分" BYTE,
  "騎手コード" LONG,
  "騎手名略称" TEXT(8),
  "馬体重" TEXT(3),
  "増減符号" TEXT(1),
  "増減差" TEXT(4),
  "異常区分コード" BYTE,
  "入線順位" BYTE,
  "確定着順" BYTE,
  "走破タイム" SMALLINT,
  "着差コード" TEXT(3),
  "＋着差コード" TEXT(3),
  "＋＋着差コード" TEXT(3),
  "コーナーでの順位1" BYTE,
  "コーナーでの順位2" BYTE,
  "コーナーでの順位3" BYTE,
  "コーナーでの順位4" LONG,
  "単勝人気順" BYTE,
  "後3ハロンタイム" SMALLINT,
  "タイム差" SMALLINT,
  PRIMARY KEY ("開催年月日", "競馬場コード", "レース番号", "馬番")
);

-- A horse's races, newest first: past performances seek (horse, race date) on it.
CREATE INDEX "SeisekiKey" ON "馬毎レース情報" ("血統登録番号", "開催年月日" DESC);
