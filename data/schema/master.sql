-- Creates master.mdb, the jockey, trainer, breeder and owner masters.
-- Column types are read by the database layer:
--   TEXT(n) text of n characters, LONGTEXT text without limit, BYTE 0..255,
--   SMALLINT 16-bit, LONG 32-bit integer, DATETIME ISO-8601 text
--   ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"), DECIMAL(19) exact amount held
--   as Currency Raw (value x 10000), DOUBLE floating point.
-- "PrimaryKey" of each table is its PRIMARY KEY; other index names are
-- those the program opens the tables on.
PRAGMA user_version = 1;

-- One row per jockey (KS records).
CREATE TABLE "騎手マスタ" (
  "データ区分" TEXT(1),
  "データ作成年月日" DATETIME,
  "騎手コード" LONG NOT NULL,
  "騎手名" TEXT(34),
  "騎手東西所属コード" BYTE,
  "招待地域名" TEXT(20),
  PRIMARY KEY ("騎手コード")
);

-- Nothing writes or reads its other columns; the table exists so that
-- its table component opens on its primary key.
CREATE TABLE "調教師マスタ" (
  "調教師コード" LONG NOT NULL,
  PRIMARY KEY ("調教師コード")
);

-- Nothing writes or reads its other columns; the table exists so that
-- its table component opens on its primary key.
CREATE TABLE "生産者マスタ" (
  "生産者コード" LONG NOT NULL,
  PRIMARY KEY ("生産者コード")
);

-- Nothing writes or reads its other columns; the table exists so that
-- its table component opens on its primary key.
CREATE TABLE "馬主マスタ" (
  "馬主コード" LONG NOT NULL,
  PRIMARY KEY ("馬主コード")
);
