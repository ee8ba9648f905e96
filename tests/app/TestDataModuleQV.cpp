// The data module on the real schema in a temporary application folder.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/DatabaseTestSupport.h"
#include "AppFixture.h"
#include "platform/Cp932.h"
#include "app/DataModuleQV.h"
#include "platform/Files.h"

namespace {

// Fixture that owns one TdmdQV over freshly created database files. A test may damage or fill the
// files first, then calls Setup, which creates the module and opens its connections.
class DataModule : public TAppFixture {
protected:
    // The files must exist before Setup runs, and a test can still delete or overwrite one in
    // between.
    DataModule() { CreateMissingDatabases(Config->DbDir, SchemaDir()); }
    // The module goes while the settings and the log it reaches still stand.
    ~DataModule() override { Dm.reset(); }
    // Created after the files are in place, as the program block does before
    // the settings exist.
    TdmdQV& Setup(int expected = 0) {
        // gConfig is null only while the module is constructed, and it is put back before
        // SetupDatabase runs. The expected result is 0 when everything opens. A mismatch is
        // recorded without stopping, so the test can go on to look at the boxes and connections.
        TConfig* config = gConfig;
        gConfig = nullptr;
        Dm = std::make_unique<TdmdQV>();
        gConfig = config;
        EXPECT_EQ(Dm->SetupDatabase(Config->DbDir), expected);
        return *Dm;
    }
    // The ten connections that SetupDatabase opens. conBaoZ is left out because it stays closed
    // after setup.
    std::vector<TDatabase*> FileConnections() {
        return {&Dm->conHorse,  &Dm->conRace,   &Dm->conSokuhoRace, &Dm->conMaster, &Dm->conCode,
                &Dm->conRacese, &Dm->conSokuhoRacese, &Dm->conCustom, &Dm->conTrain, &Dm->conLCustomyosocomment};
    }
    bool LogHas(const std::string& text) {
        for (const auto& l : Log->Lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // Null until Setup or the test itself creates the module, so FileConnections must not be
    // called before that.
    std::unique_ptr<TdmdQV> Dm;
};

// Rows of レース詳細 through the import's component, read back through the
// reference component.
struct TRaceRow {
    // One race row. JokenName is a std::string because some cases build it at run time.
    int RaceNo;
    const char* Course;
    const char* HassoJikoku;
    int Kaiji;
    const char* Grade;
    const char* Ryakusho10;
    int Shubetsu;
    const char* Kigo;
    int Juryo;
    int Joken;
    std::string JokenName;
};

// The table must already be open. The date is the same for each row, so course and race number
// have to differ to tell rows apart.
void AddRace(TTable& t, const TRaceRow& r) {
    t.Append();
    t.SetDateTime("開催年月日", EncodeDate(2024, 5, 26));
    t.SetString("競馬場コード", r.Course);
    t.SetInteger("レース番号", r.RaceNo);
    t.SetString("発走時刻", r.HassoJikoku);
    t.SetInteger("重賞回次", r.Kaiji);
    t.SetString("グレードコード", r.Grade);
    t.SetString("競走名略称10文字", r.Ryakusho10);
    t.SetInteger("競走種別コード", r.Shubetsu);
    t.SetString("競走記号コード", r.Kigo);
    t.SetInteger("重量種別コード", r.Juryo);
    t.SetInteger("競走条件コード最若年条件", r.Joken);
    t.SetString("競走条件名称", r.JokenName);
    t.Post();
}

TEST_F(DataModule, CreatedClosedThenSetupOpensEveryFileAndComponent) {
    // Built directly and not through Setup, to see the module before any file is opened. In that
    // state opening a component must throw.
    Dm = std::make_unique<TdmdQV>();
    for (TDatabase* db : FileConnections()) EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(Dm->conBaoZ.Connected());
    EXPECT_THROW(Dm->tblRA.Open(), EDatabaseError);
    Dm.reset();

    TdmdQV& dm = Setup();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(LogHas("[メインフォーム] DB設定"));
    for (TDatabase* db : FileConnections()) EXPECT_TRUE(db->Connected()) << db->FileName();
    EXPECT_EQ(dm.conRace.FileName(), Config->DbDir + "race.mdb");
    // The live connections open the same files as the regular ones, here racese.mdb, so a file can
    // have two connections.
    EXPECT_EQ(dm.conSokuhoRacese.FileName(), Config->DbDir + "racese.mdb");
    EXPECT_FALSE(dm.conBaoZ.Connected());

    // Every component opens on its table and index.
    TTable* tables[] = {&dm.tblRA, &dm.tblSE, &dm.tblHR, &dm.tblCH, &dm.tblBR, &dm.tblBN, &dm.tblUM, &dm.tblKS,
                        &dm.tblHC, &dm.tblSokuhoRA, &dm.tblSokuhoSE, &dm.tblSokuhoHR, &dm.tblRefRace,
                        &dm.tblRefSeiseki, &dm.tblRefDenma, &dm.tblRefDenmaSim, &dm.tblRefHaraimodoshi,
                        &dm.tblRefKyosoba, &dm.tblRefHanro, &dm.tblKeibajo, &dm.tblKeibajoCombo, &dm.tblShubetsu,
                        &dm.tblJoken, &dm.tblJuryo, &dm.tblKigo, &dm.tblGrade, &dm.tblUmaKigo, &dm.tblKeiro,
                        &dm.tblBaba, &dm.tblWeather, &dm.tblTrack, &dm.tblTyakusa, &dm.tblMarkHorse,
                        &dm.tblMarkRace, &dm.tblUmaComment, &dm.tblRaceComment, &dm.tblKanri,
                        &dm.tblTanshoRitsuPatern};
    // Guards the list: when a component is added to or removed from the array, the count has to be
    // changed with it.
    ASSERT_EQ(std::size(tables), 38u);
    for (TTable* t : tables) {
        // Opening proves that the table and index names fit the real schema. A failure is reported
        // with the table name and the loop goes on.
        EXPECT_NO_THROW(t->Open()) << t->TableName();
        t->Close();
    }
    // The code tables that callers walk in stored order have no index.
    dm.tblWeather.Open();
    // The first record after Open is the first stored one, which is what callers without an index
    // rely on.
    EXPECT_EQ(dm.tblWeather.GetString("名称"), "晴");
    EXPECT_EQ(dm.tblWeather.RecordCount(), 6);
    // The reference components refuse writes; the import's do not.
    dm.tblRefRace.Open();
    EXPECT_ANY_THROW(dm.tblRefRace.Append());
    dm.tblRA.Open();
    EXPECT_NO_THROW(dm.tblRA.Append());
    // Drops the pending row, so the table is still empty for the count below.
    dm.tblRA.Cancel();

    dm.dstRace.SetSQL("select count(*) as n from レース詳細 where 開催年月日 >= :d");
    dm.dstRace.SetParam("d", EncodeDate(2024, 1, 1));
    dm.dstRace.Open();
    EXPECT_EQ(dm.dstRace.GetInt64("n"), 0);
}

// A missing file gives -900 and a plain message with the file's label. It must not keep the other
// connections from opening.
TEST_F(DataModule, MissingFileShowsOneBoxAndTheOthersOpen) {
    DeleteFile(Config->DbDir + "custom.mdb");
    TdmdQV& dm = Setup(-900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "指定されたデータベースファイルが存在しません ： Custom");
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
    // Connected is expected to be true exactly when the connection is not conCustom.
    for (TDatabase* db : FileConnections()) EXPECT_EQ(db->Connected(), db != &dm.conCustom) << db->FileName();
    EXPECT_THROW(dm.tblMarkHorse.Open(), EDatabaseError);
}

TEST_F(DataModule, FileThatFailsToOpenIsReportedAndTheLaterFilesStillOpen) {
    // The file exists but is no database, so the failure comes from opening it. That gives -999
    // and the general error text, not the missing-file message.
    WriteFileAtomic(Config->DbDir + "master.mdb", std::string(4096, 'x'));
    TdmdQV& dm = Setup(-999);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text.rfind("エラー : -999\r\n処理 : メインフォーム - データベース設定\r\n内容 : ", 0), 0u);
    EXPECT_TRUE(LogHas("処理 : メインフォーム - データベース設定"));
    for (TDatabase* db : FileConnections()) EXPECT_EQ(db->Connected(), db != &dm.conMaster) << db->FileName();
    // The code tables after it were read.
    dm.tblRA.Open();
    AddRace(dm.tblRA, {1, "05", "1000", 0, "", "", 13, "000", 3, 5, ""});
    dm.tblRefRace.Open();
    // The course name comes from the code tables, so getting it shows that setup went on after the
    // failure. The table holds a single row, which is current after Open, so no Seek is needed.
    EXPECT_EQ(dm.RefJomei(dm.tblRefRace), "東京");
}

TEST_F(DataModule, AFileCutInHalfIsNamedAtStartAndTheOthersOpen) {
    const std::string race = Config->DbDir + "race.mdb";
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(race, bytes));
    // Makes sure that the half left over is still more than 4096 bytes, so the case is a truncated
    // database and not a nearly empty file.
    ASSERT_GT(bytes.size(), 8192u);
    WriteFileAtomic(race, bytes.substr(0, bytes.size() / 2));
    TdmdQV& dm = Setup(-999);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find(race), std::string::npos) << Cp932ToUtf8(Ui.Boxes[0].Text);
    // Both conRace and conSokuhoRace use race.mdb, so both stay closed, yet one box is shown.
    for (TDatabase* db : FileConnections())
        EXPECT_EQ(db->Connected(), db != &dm.conRace && db != &dm.conSokuhoRace) << db->FileName();
    // The damaged file is left as it was.
    std::string after;
    // Setup must neither repair nor recreate the file; its bytes are compared with the half
    // written above.
    ASSERT_TRUE(ReadFileBytes(race, after));
    EXPECT_EQ(after, bytes.substr(0, bytes.size() / 2));
}

// Rows are written through tblRA and read through tblRefRace. The condition text joins the race
// type, symbol, condition name and weight rule; the race name gets its edition number and grade
// around it.
TEST_F(DataModule, CalculatedFieldsOfTheRaceTable) {
    TdmdQV& dm = Setup();
    // 17 double-byte characters (34 bytes), one byte, then a double-byte
    // character on bytes 36-37: the cut keeps 35 bytes.
    const std::string split = "Ｃ２　一組あいうえおかきくけこさしXン後半";
    // 18 double-byte characters fill the 36 bytes exactly.
    const std::string exact = "Ａ級　あいうえおかきくけこさしすせそたち";
    // Comes back as 32 letters. The type, symbol and blank before it take 31 bytes in CP932, so
    // the text ends at 63 bytes and the weight rule is lost.
    const std::string longName(40, 'a');
    // Edition 0 leaves out the "第n回" prefix, and grades E and blank add no suffix. Unknown codes
    // such as type 99 or symbol ZZZ give empty names, but the joining blank stays, hence the
    // leading blank in row 5. A condition name is cut to 36 bytes before its full-width spaces are
    // removed: row 4 keeps 35 bytes, then loses the 2 of the space.
    struct TCase {
        TRaceRow Row;
        const char* Hasso;
        const char* RaceName;
        std::string Joken;
    } const cases[] = {
        {{1, "05", "0930", 0, "E", "ダービー卿", 13, "N44", 3, 5, ""}, "09:30", "ダービー卿",
         "３歳以上(国際)牡・牝(特指) １勝クラス 馬齢"},
        {{2, "05", "1540", 3, "A", "ＮＨＫマイル", 12, "000", 3, 999, ""}, "15:40", "第3回 ＮＨＫマイル（Ｇ１）",
         "３歳 オープン 馬齢"},
        {{3, "10", "1005", 12, "L", "北九州短距", 13, "001", 1, 703, ""}, "10:05", "第12回 北九州短距（Ｌ）",
         "３歳以上(指) 未勝利 ハンデ"},
        {{4, "44", "2010", 0, " ", "東京ダービ", 11, "000", 4, 0, split}, "20:10", "東京ダービ",
         "２歳 Ｃ２一組あいうえおかきくけこさしX 定量"},
        {{5, "30", "1200", 0, "", "", 99, "ZZZ", 2, 0, exact}, "12:00", "",
         " Ａ級あいうえおかきくけこさしすせそ 別定"},
        {{6, "55", "1430", 0, "D", "重賞", 19, "N44", 1, 0, longName}, "14:30", "重賞（重賞）",
         "障害４歳以上(国際)牡・牝(特指) " + std::string(32, 'a')},
        // Blanks around the name are kept; only full-width spaces go.
        {{7, "42", "1600", 0, "", "", 11, "000", 4, 0, " Ｂ１　 "}, "16:00", "", "２歳  Ｂ１  定量"},
    };
    dm.tblRA.Open();
    for (const auto& c : cases) AddRace(dm.tblRA, c.Row);
    dm.tblRA.Close();

    dm.tblRefRace.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row.RaceNo);
        // The key is date, course and race number, in that order. ASSERT stops the test here,
        // since the calculated fields would otherwise be read from a wrong row.
        ASSERT_TRUE(dm.tblRefRace.Seek({EncodeDate(2024, 5, 26), c.Row.Course, c.Row.RaceNo}));
        EXPECT_EQ(dm.CalcHassoTime(dm.tblRefRace), c.Hasso);
        EXPECT_EQ(dm.CalcRaceName(dm.tblRefRace), c.RaceName);
        EXPECT_EQ(dm.CalcJoken(dm.tblRefRace), c.Joken);
    }
    // Row 2 has grade A, condition 999 and symbol 000. The symbol has an empty name, so RefKigo
    // returns empty text.
    ASSERT_TRUE(dm.tblRefRace.Seek({EncodeDate(2024, 5, 26), "05", 2}));
    EXPECT_EQ(dm.CalcGrade(dm.tblRefRace), "Ｇ１");
    EXPECT_EQ(dm.RefJomei(dm.tblRefRace), "東京");
    EXPECT_EQ(dm.RefJoken(dm.tblRefRace), "オープン");
    EXPECT_EQ(dm.RefShubetsu(dm.tblRefRace), "３歳");
    EXPECT_EQ(dm.RefJuryo(dm.tblRefRace), "馬齢");
    EXPECT_EQ(dm.RefKigo(dm.tblRefRace), "");

    // The same functions on a query over the table.
    dm.dstRace.SetSQL("select * from レース詳細 where レース番号 = :n");
    dm.dstRace.SetParam("n", 1);
    dm.dstRace.Open();
    EXPECT_EQ(dm.CalcJoken(dm.dstRace), cases[0].Joken);
}

TEST_F(DataModule, LookupsOfRunnerRowsAndTheirLimits) {
    {
        // Adds two codes through a connection of its own, before Setup reads the code tables. The
        // block closes that connection first.
        TDatabase code(Config->DbDir + "code.mdb");
        code.Open();
        code.ExecSQL("insert into 毛色コード (毛色コード, 名称) values (12, '白鹿毛');"
                     "insert into 重量種別コード (重量種別コード, 名称) values (9, '特別定量');");
    }
    TdmdQV& dm = Setup();
    dm.tblSE.Open();
    struct TCase {
        int Umaban;
        int UmaKigo;  // -1 leaves it null
        int Keiro;
        const char* UmaKigoName;
        const char* KeiroName;
    } const cases[] = {
        {1, 12, 1, "(父)(市)(地)", "栗毛"},
        {2, 0, 12, "", "白鹿毛"},
        {3, -1, 99, "", ""},
    };
    for (const auto& c : cases) {
        dm.tblSE.Append();
        dm.tblSE.SetDateTime("開催年月日", EncodeDate(2024, 5, 26));
        dm.tblSE.SetString("競馬場コード", "08");
        dm.tblSE.SetInteger("レース番号", 11);
        dm.tblSE.SetInteger("馬番", c.Umaban);
        if (c.UmaKigo >= 0) dm.tblSE.SetInteger("馬記号コード", c.UmaKigo);
        dm.tblSE.SetInteger("毛色コード", c.Keiro);
        dm.tblSE.Post();
    }
    dm.tblRefDenma.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Umaban);
        ASSERT_TRUE(dm.tblRefDenma.Seek({EncodeDate(2024, 5, 26), "08", 11, c.Umaban}));
        EXPECT_EQ(dm.RefUmaKigo(dm.tblRefDenma), c.UmaKigoName);
        EXPECT_EQ(dm.RefKeiro(dm.tblRefDenma), c.KeiroName);
        EXPECT_EQ(dm.RefJomeiRyakusho1(dm.tblRefDenma), "京");
    }

    // A name longer than its field is cut to the field's bytes.
    dm.tblRA.Open();
    // Weight code 9 is the name added above, four double-byte characters or 8 bytes. The result
    // keeps three of them, 6 bytes.
    AddRace(dm.tblRA, {1, "08", "1000", 0, "", "", 13, "000", 9, 0, ""});
    dm.tblRefRace.Open();
    ASSERT_TRUE(dm.tblRefRace.Seek({EncodeDate(2024, 5, 26), "08", 1}));
    EXPECT_EQ(dm.RefJuryo(dm.tblRefRace), "特別定");
}

// Codes 1 and 2 give fixed names, while 3 and 4 put the stored region name in brackets. With codes
// 0 and 5 the result is empty, and row 5 shows that a region name alone does not change that.
TEST_F(DataModule, TrainerAffiliationOfTheHorseMaster) {
    TdmdQV& dm = Setup();
    struct TCase {
        int Ketto;
        int Tozai;
        const char* Chiiki;
        const char* Expected;
    } const cases[] = {
        {1, 1, "", "（美浦）"},          {2, 2, "", "（栗東）"}, {3, 3, "香港", "（香港）"},
        {4, 4, "フランス", "（フランス）"}, {5, 0, "香港", ""},   {6, 5, "", ""},
    };
    dm.tblUM.Open();
    for (const auto& c : cases) {
        dm.tblUM.Append();
        dm.tblUM.SetInteger("血統登録番号", c.Ketto);
        dm.tblUM.SetInteger("東西所属コード", c.Tozai);
        dm.tblUM.SetString("招待地域名", c.Chiiki);
        dm.tblUM.Post();
    }
    dm.tblRefKyosoba.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ketto);
        ASSERT_TRUE(dm.tblRefKyosoba.Seek({c.Ketto}));
        EXPECT_EQ(dm.CalcChokyoshiShozoku(dm.tblRefKyosoba), c.Expected);
    }
}

// Checks that the regular race connections can be closed and reopened while the live ones keep
// working on the same files.
TEST_F(DataModule, DisconnectAndConnectRaceShowWhatTheLiveConnectionWrote) {
    TdmdQV& dm = Setup();
    dm.tblRefRace.Open();
    EXPECT_TRUE(dm.tblRefRace.IsEmpty());

    // Closes conRace and conRacese, and the component open on them becomes inactive. The live and
    // code connections must stay open.
    dm.DisconnectRace();
    EXPECT_FALSE(dm.conRace.Connected());
    EXPECT_FALSE(dm.conRacese.Connected());
    EXPECT_FALSE(dm.tblRefRace.Active());
    EXPECT_TRUE(dm.conSokuhoRace.Connected());
    EXPECT_TRUE(dm.conSokuhoRacese.Connected());
    EXPECT_TRUE(dm.conCode.Connected());

    // The row is written inside a transaction on the live connection and committed before
    // ConnectRace, so the reopened connection can see it.
    dm.conSokuhoRace.BeginTrans();
    dm.tblSokuhoRA.Open();
    AddRace(dm.tblSokuhoRA, {7, "06", "1525", 0, "", "速報", 13, "000", 3, 5, ""});
    dm.conSokuhoRace.CommitTrans();

    dm.ConnectRace();
    EXPECT_TRUE(dm.conRace.Connected());
    EXPECT_TRUE(dm.conRacese.Connected());
    dm.tblRefRace.Open();
    ASSERT_TRUE(dm.tblRefRace.Seek({EncodeDate(2024, 5, 26), "06", 7}));
    EXPECT_EQ(dm.CalcHassoTime(dm.tblRefRace), "15:25");
    EXPECT_EQ(dm.CalcRaceName(dm.tblRefRace), "速報");
}

TEST_F(DataModule, JapaneseTextRoundTripThroughAComponent) {
    TdmdQV& dm = Setup();
    // Characters of the CP932 extensions and ones that differ between
    // Shift-JIS tables: numbered circles, a variant kanji, wave dash and minus.
    const std::string comment = "①髙橋騎手～出遅れ－次走◎\r\n２行目　全角空白";
    dm.tblUmaComment.Open();
    dm.tblUmaComment.Append();
    dm.tblUmaComment.SetDateTime("開催年月日", EncodeDate(2024, 5, 26));
    dm.tblUmaComment.SetString("競馬場コード", "05");
    dm.tblUmaComment.SetInteger("レース番号", 11);
    dm.tblUmaComment.SetInteger("馬番", 3);
    dm.tblUmaComment.SetString("コメント", comment);
    dm.tblUmaComment.Post();

    // Closing the connection makes the text come from the file again and not from the component's
    // current record.
    dm.conCustom.Close();
    dm.conCustom.Open();
    dm.tblUmaComment.Open();
    ASSERT_TRUE(dm.tblUmaComment.Seek({EncodeDate(2024, 5, 26), "05", 11, 3}));
    // Compared as hex so that a failure shows the exact bytes; two similar characters could look
    // the same in the output.
    EXPECT_EQ(Hex(dm.tblUmaComment.GetString("コメント")), Hex(comment));
}

}  // namespace
