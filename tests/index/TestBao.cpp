/*
 * Runs TBao's import against a fake row source and compares the day files it leaves under
 * Data/Hosei/HOSEIO2 with the expected lines. Rows go in through the fixture's Run, the reader
 * groups them into races and days, and the result is read back through DayFiles or FileLines,
 * while Memo, Ui.Boxes, Broadcasts and the return code show how the run ended. Further tests cover
 * which database file is opened, how a run is cancelled, and when fill rates come from a local
 * file or from the test server. CheckBaoDateRange is tested apart from this, since it takes plain
 * strings and needs no fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "GaibuSisuTestSupport.h"
#include "app/ClassConfig.h"
#include "app/UnitGeneralCodes.h"
#include "platform/Files.h"

namespace {

// A runner row: the race code carries seven characters of the date, the
// course at characters 8-9 and the race at 10-11.
TBaoRow Row(const std::string& date, const std::string& course, const std::string& race, const std::string& umaban,
            const std::string& value) {
    // The date must have the form yyyy/mm/dd, because its characters are picked by position.
    // "2024/05/30" gives "0240530", and with course "05" and race "01" the whole code is
    // "0240530050100". The first digit of the year is lost, so the full date travels in a field of
    // its own.
    const std::string day = date.substr(1, 3) + date.substr(5, 2) + date.substr(8, 2);
    return TBaoRow{day + course + race + "00", umaban, date, value, "1"};
}

class Bao : public TGaibuSisuFixture {
protected:
    Bao() {
        Folder = Config->AppDir + "/baoz";
        ForceDirectories(Folder);
        // An empty file is enough: the reader needs it to exist, while the rows come from the
        // fake. DatabaseChoice deletes it and gets -900.
        WriteAppFile("baoz/BaoZ.mdb", {});
        Config->ImportDirBAO = Folder;
    }
    // One run of the reader over the rows into slot HOSEIO2.
    int32_t Run(const std::vector<TBaoRow>& rows, int32_t sisuType = 0) {
        // The plain pointer has to be taken before the move, which leaves the local unique_ptr
        // empty. It stays usable until the next Run replaces Reader and with it the source.
        auto source = std::make_unique<TFakeBaoSource>();
        source->Rows = rows;
        Source = source.get();
        Reader = std::make_unique<TBao>(*Engine, std::move(source));
        Reader->SisuType = sisuType;
        return Reader->ImportBaoGaibuSisu("BAO", "HOSEIO2", EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31));
    }
    // Every day file of the slot, by its path below the slot's folder.
    std::map<std::string, std::vector<std::string>> DayFiles() const {
        std::map<std::string, std::vector<std::string>> files;
        const std::string root = Config->AppDir + "/Data/Hosei/HOSEIO2";
        // With the error code passed in, a missing folder gives an empty walk instead of an
        // exception, so a run that wrote nothing compares equal to an empty map.
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(ToPath(root), ec))
            if (e.is_regular_file())
                files[PathToString(std::filesystem::relative(e.path(), ToPath(root)))] =
                    FileLines("Data/Hosei/HOSEIO2/" + PathToString(std::filesystem::relative(e.path(), ToPath(root))));
        return files;
    }
    std::string Folder;
    // Not owned; it points into the source held by Reader and is null until the first Run.
    TFakeBaoSource* Source = nullptr;
    std::unique_ptr<TBao> Reader;
};

// The same length as kZeros, 21 characters. This is the text the tests put behind a race key in
// the fill-rate files; kZeros is the answer for a race that has no such line.
const std::string kInfo = "050100090080070060050";
const std::string kZeros(21, '0');

}  // namespace

TEST_F(Bao, RowWalk) {
    const std::string tokyo = KeibajoName("05");
    // Files must match the written day files exactly, but Logged lists just the lines that have to
    // be present, so further log lines do not fail a case.
    struct Case {
        const char* Name;
        int32_t SisuType;
        std::vector<TBaoRow> Rows;
        std::map<std::string, std::vector<std::string>> Files;
        std::vector<std::string> Logged;
    };
    // In the first case race 01 has the values "0" and "", which both count as zero, so it gets no
    // line; race 03 is also zero but is the last race of the run and is written as "  0.0". Values
    // are padded to five characters, and a horse number without a row leaves an empty entry, as
    // for horses 1 and 2 when a race starts at horse 3. A bad horse number or value costs its own
    // race, not the other races of the day.
    const std::vector<Case> cases = {
        {"an all-zero race writes nothing, a last one does",
         0,
         {Row("2024/05/30", "05", "01", "1", "0"), Row("2024/05/30", "05", "01", "2", ""),
          Row("2024/05/30", "05", "02", "1", "52.5"), Row("2024/05/30", "05", "02", "2", "-50.5"),
          Row("2024/05/30", "05", "03", "1", "0")},
         {{"2024/0530.DAT",
           {Hosei("202405300502", {" 52.5", "-50.5"}), Hosei("202405300503", {"  0.0"})}}},
         {"2024/05/30", "2024/05/30の充足率が見つかりませんでした"}},
        {"an unknown course writes nothing and logs nothing",
         0,
         {Row("2024/05/30", "99", "01", "1", "40"), Row("2024/05/30", "05", "01", "1", "50"),
          Row("2024/05/30", "99", "02", "1", "60"), Row("2024/05/30", "99", "02", "2", "61"),
          Row("2024/05/30", "05", "02", "3", "70")},
         {{"2024/0530.DAT", {Hosei("202405300501", {" 50.0"}, kInfo), Hosei("202405300502", {"", "", " 70.0"})}}},
         {}},
        {"horse 0 drops its race",
         0,
         {Row("2024/05/30", "05", "01", "1", "50"), Row("2024/05/30", "05", "01", "0", "51"),
          Row("2024/05/30", "05", "01", "2", "52"), Row("2024/05/30", "05", "02", "1", "-999")},
         {},
         {"2024/05/30" + tokyo + "01Rの指数を取り込めませんでした。", "2024/05/30 " + tokyo + "01R 馬番 0  NG",
          // A value the field cannot hold drops the last race too.
          "2024/05/30" + tokyo + "02Rの指数を取り込めませんでした。"}},
        {"a time index of -1000 drops its race",
         1,
         {Row("2024/05/30", "05", "01", "1", "-1000"), Row("2024/05/30", "05", "02", "1", "-99.5"),
          Row("2024/05/30", "05", "02", "2", "x")},
         {{"2024/0530.DAT", {Hosei("202405300502", {"-99.5", "  0.0"})}}},
         {"2024/05/30 " + tokyo + "01R 馬番 1  NG"}},
        {"a new day writes the day before; a last race alone has its own day",
         0,
         {Row("2024/05/29", "05", "01", "1", "50"), Row("2024/05/29", "05", "02", "1", "51"),
          Row("2024/05/30", "05", "01", "1", "52")},
         {{"2024/0529.DAT", {Hosei("202405290501", {" 50.0"}), Hosei("202405290502", {" 51.0"})}},
          {"2024/0530.DAT", {Hosei("202405300501", {" 52.0"}, kInfo)}}},
         {"2024/05/29", "2024/05/30", "2024/05/29の充足率が見つかりませんでした"}},
        {"a dropped last race leaves the others of its day",
         0,
         {Row("2024/05/29", "05", "01", "1", "50"), Row("2024/05/30", "05", "01", "1", "52"),
          Row("2024/05/30", "05", "02", "0", "53")},
         {{"2024/0529.DAT", {Hosei("202405290501", {" 50.0"})}},
          {"2024/0530.DAT", {Hosei("202405300501", {" 52.0"}, kInfo)}}},
         {}},
        {"a first race that starts at horse 2 logs every row",
         0,
         {Row("2024/05/30", "05", "01", "2", "50")},
         {{"2024/0530.DAT", {Hosei("202405300501", {"", " 50.0"}, kInfo)}}},
         {"2024/05/30 " + tokyo + "01R 馬番 2 　馬番が2から始まってます。\r\n"
          "正しくデータを取得できていない場合は画面を起動しなおして再度取得してみてください。",
          "2024/05/30 " + tokyo + "01R 馬番 2 得点：50"}},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Day files are merged with what is already on disk, so the lines of the previous case
        // would otherwise turn up in this one.
        std::filesystem::remove_all(ToPath(Config->AppDir + "/Data"), ec);
        // The fill rates name race 202405300501 alone. That is why its expected line carries kInfo
        // where it is written, while the lines of the other races are built without it.
        WriteAppFile("Data/Jusoku/2024/101.TXT", {JusokuOf("202405300501", kInfo)});
        WriteAppFile("Data/item.dat", {"外部指数,GS1JRA,0,,0,,外部"});
        // Without this, a line logged by an earlier case could satisfy the Logged check of a later
        // one.
        Memo.clear();
        // Dropped races do not change the result: the run still answers 0.
        EXPECT_EQ(Run(c.Rows, c.SisuType), 0) << c.Name;
        EXPECT_EQ(DayFiles(), c.Files) << c.Name;
        for (const std::string& line : c.Logged) EXPECT_TRUE(InMemo(line)) << c.Name << ": " << line;
        for (const std::string& line : Memo) EXPECT_EQ(line.find("？？"), std::string::npos) << c.Name;
        // SisuType selects the database column the reader asks the source for, and the closing
        // memo line names the same column.
        EXPECT_EQ(Source->Column, c.SisuType == 0 ? "得点" : "予想タイム指数");
        EXPECT_TRUE(InMemo(c.SisuType == 0 ? "***　馬王Ｚ（得点）取得終了　***" : "***　馬王Ｚ（予想タイム指数）取得終了　***"))
            << c.Name;
    }
    // Reader and its source from the last case are still alive here. The dates given to Run have
    // to arrive as zero-padded yyyy/mm/dd text.
    EXPECT_EQ(Source->First, "2024/05/01");
    EXPECT_EQ(Source->Last, "2024/05/31");
    EXPECT_TRUE(Source->Disconnected);
    // Each run broadcasts once, also when it dropped races or wrote no file, so the count equals
    // the number of cases.
    EXPECT_EQ(Broadcasts, static_cast<int>(cases.size()));
}

TEST_F(Bao, DayRewriteKeepsRacesOfOtherSources) {
    // Race 01 is in the file and in the rows, so its 10.0 is replaced by 50.0; race 02 is new and
    // has to land between the two; race 09 is missing from the rows and must survive with its
    // 20.0.
    WriteAppFile("Data/Hosei/HOSEIO2/2024/0530.DAT",
                 {Hosei("202405300501", {" 10.0"}), Hosei("202405300509", {" 20.0"})});
    EXPECT_EQ(Run({Row("2024/05/30", "05", "01", "1", "50"), Row("2024/05/30", "05", "02", "1", "51")}), 0);
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO2/2024/0530.DAT"),
              (std::vector<std::string>{Hosei("202405300501", {" 50.0"}), Hosei("202405300502", {" 51.0"}),
                                        Hosei("202405300509", {" 20.0"})}));
}

TEST_F(Bao, DatabaseChoice) {
    // A first file without the table: the second of the same folder, whatever its case.
    WriteAppFile("baoz/BAOZ.EX.MDB", {});
    auto source = std::make_unique<TFakeBaoSource>();
    // The fake refuses this path, which makes the reader go on to the second database. Connected
    // then shows both attempts in order, with the second name spelled as it is on disk.
    source->Unreadable = {Folder + "/BaoZ.mdb"};
    source->Rows = {Row("2024/05/30", "05", "01", "1", "50")};
    TFakeBaoSource* fake = source.get();
    TBao reader(*Engine, std::move(source));
    EXPECT_EQ(reader.ImportBaoGaibuSisu("BAO", "HOSEIO2", EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31)), 0);
    EXPECT_EQ(fake->Connected, (std::vector<std::string>{Folder + "/BaoZ.mdb", Folder + "/BAOZ.EX.MDB"}));
    EXPECT_TRUE(InMemo("接続先ＤＢ：" + Folder + "/BAOZ.EX.MDB"));
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO2/2024/0530.DAT").size(), 1u);

    // Without the first file: a box naming it, and -900.
    DeleteFile(Folder + "/BaoZ.mdb");
    // Here the file itself is gone, unlike the unreadable one above, so the run ends with a
    // message box.
    EXPECT_EQ(Run({}), -900);
    EXPECT_EQ(Ui.Boxes.back().Text, "指定されたデータベースファイルが存在しません ： BaoZ：" + Folder + "/BaoZ.mdb");

    // No folder set and none picked.
    Config->ImportDirBAO.clear();
    // The runs above have broadcast already, so the check is for one more rather than for a fixed
    // total. A cancelled folder choice counts as a normal end: the result is 0 and the broadcast
    // is still sent.
    const int before = Broadcasts;
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(InMemo("***　馬王（得点）取得キャンセル ***"));
    EXPECT_EQ(Pickers.size(), 1u);
    EXPECT_EQ(Broadcasts, before + 1);
}

// With the first database unreadable and no second file in the folder, the box shows the default
// spelling BaoZ.ex.mdb. The run fails without the closing memo line, yet it still broadcasts.
TEST_F(Bao, MissingSecondDatabaseIsNamed) {
    auto source = std::make_unique<TFakeBaoSource>();
    source->Unreadable = {Folder + "/BaoZ.mdb"};
    TBao reader(*Engine, std::move(source));
    EXPECT_EQ(reader.ImportBaoGaibuSisu("BAO", "HOSEIO2", EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31)), -900);
    EXPECT_EQ(Ui.Boxes.back().Text, "指定されたデータベースファイルが存在しません ：" + Folder + "/BaoZ.ex.mdb");
    EXPECT_FALSE(InMemo("***　馬王Ｚ（得点）取得終了　***"));
    EXPECT_EQ(Broadcasts, 1);
}

TEST_F(Bao, CancelAndErrors) {
    // Lets a test act in the middle of a run, at the moment the reader pumps messages.
    class TCancelUi : public TScriptedUi {
    public:
        std::function<void()> OnPump;
        void ProcessMessages() override {
            ++Pumps;
            if (OnPump) OnPump();
        }
    } ui;
    SetUiServices(&ui);
    auto source = std::make_unique<TFakeBaoSource>();
    source->Rows = {Row("2024/05/30", "05", "01", "1", "50"), Row("2024/05/30", "05", "02", "1", "51")};
    TBao reader(*Engine, std::move(source));
    // Can be set only once reader exists, because the lambda refers to it. The flag is raised at
    // the first pump, before the first day has been written, so no day file may appear.
    ui.OnPump = [&] { reader.Cancel = true; };
    EXPECT_EQ(reader.ImportBaoGaibuSisu("BAO", "HOSEIO2", EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31)), -901);
    EXPECT_FALSE(FileExists(Config->AppDir + "/Data/Hosei/HOSEIO2/2024/0530.DAT"));
    EXPECT_EQ(Broadcasts, 1);
    // The services pointer must not outlive the local ui, and the later runs in this test need the
    // fixture's Ui again.
    SetUiServices(&Ui);

    // Cancel while the database is still being read: no second database is tried.
    class TSlowSource : public TFakeBaoSource {
    public:
        std::function<void()> Press;
        int64_t CountRows(const std::string& first, const std::string& last) override {
            Press();
            // The hook may be empty, so it is tested before the call. The test never sets it; the
            // abort happens because the reader has tied it to its own Cancel flag.
            if (Cancelled && Cancelled()) throw EAbort();
            return TFakeBaoSource::CountRows(first, last);
        }
    };
    auto slow = std::make_unique<TSlowSource>();
    TSlowSource* slowSource = slow.get();
    TBao slowReader(*Engine, std::move(slow));
    slowSource->Press = [&] { slowReader.Cancel = true; };
    EXPECT_EQ(slowReader.ImportBaoGaibuSisu("BAO", "HOSEIO2", EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31)), -901);
    // The folder holds no BaoZ.ex.mdb, so treating the abort as an unreadable table would end in
    // -900 instead of -901.
    EXPECT_EQ(slowSource->Connected.size(), 1u);
    EXPECT_EQ(Broadcasts, 2);

    // Horse number 19 ends the run through the error path, naming the row (a
    // first horse above 1 also shows its value).
    EXPECT_EQ(Run({Row("2024/05/30", "05", "01", "19", "50")}), -999);
    EXPECT_TRUE(InMemo("***　馬王Ｚ（得点）取得エラー　***"));
    EXPECT_TRUE(ErrorLogged("ImportBaoGaibuSisu - 馬王Ｚ指数インポート\r\n2024/05/30 " + KeibajoName("05") + "01R 馬番19 得点：50"));
    EXPECT_EQ(Broadcasts, 3);
}

TEST_F(Bao, FillRatesOfLaterDaysWaitFor17) {
    // One day after the clock values set below, which makes it a later day for the reader.
    const std::string later = "20240602";
    // The local file knows race 02 alone, while the server's copy also has race 01. The answer for
    // race 01 therefore tells whether a fetch took place.
    WriteAppFile("Data/Jusoku/newdata/101.TXT", {JusokuOf("202406020502", kInfo)});
    Server.Route("/jyuusoku/newdata/101.TXT",
                 {200, {}, JusokuOf("202406020502", kInfo) + "\r\n" + JusokuOf("202406020501", "111111111111111111111")});
    TBao reader(*Engine, std::make_unique<TFakeBaoSource>());
    // Found in the local file, so no request is needed; the check for an empty request list
    // further down covers this call too.
    EXPECT_EQ(reader.GetJusokuInfo(later, "05", "02"), kInfo);
    // 16:59: nothing is fetched for a later day.
    FixedClock.Current = EncodeDateTime(2024, 6, 1, 16, 59, 0);
    EXPECT_EQ(reader.GetJusokuInfo(later, "05", "01"), kZeros);
    EXPECT_TRUE(Server.Requests().empty());
    // A date is not noted as missing while its fill rates are not yet due.
    EXPECT_TRUE(reader.NoJusokuDates.empty());
    // 17:00: fetched once in the run.
    FixedClock.Current = EncodeDateTime(2024, 6, 1, 17, 0, 0);
    EXPECT_EQ(reader.GetJusokuInfo(later, "05", "01"), "111111111111111111111");
    // Race 03 is not in the fetched file either. The answer is zeros, the date is noted, and the
    // server is not asked a second time.
    EXPECT_EQ(reader.GetJusokuInfo(later, "05", "03"), kZeros);
    EXPECT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(reader.NoJusokuDates, std::vector<std::string>{later});
    // A course without a fill-rate region.
    EXPECT_EQ(reader.GetJusokuInfo(later, "99", "01"), kZeros);
}

// The six boxes are year, month and day of the start, then of the end. Focus names the box that
// should get the cursor after an error.
TEST(BaoDateRange, Checks) {
    struct Case {
        TBaoDateRange Boxes;
        const char* Message;
        const char* Focus;
        TDateTime First, Last;
    };
    // A placeholder for the failing cases, whose First and Last are never compared.
    const TDateTime none;
    // An empty box or "*" leaves that part open. The start is filled downwards and the end
    // upwards: 2024 and 2 on both sides give 2024/02/01 to 2024/02/29, and an open end gives
    // 2099/12/31. A month needs its year and a day needs both. Month 13 passes as a number and
    // fails later as a date, with the year box in focus, like 2023/02/29.
    const Case cases[] = {
        {{"", "*", "*", "", "", ""}, "", "", EncodeDate(1, 1, 1), EncodeDate(2099, 12, 31)},
        {{"2024", "2", "", "2024", "2", ""}, "", "", EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29)},
        {{"2024", "", "", "*", "*", "*"}, "", "", EncodeDate(2024, 1, 1), EncodeDate(2099, 12, 31)},
        {{"2023", "5", "6", "2023", "", ""}, "", "", EncodeDate(2023, 5, 6), EncodeDate(2023, 12, 31)},
        {{"x", "", "", "", "", ""}, "年を正しく指定して下さい", "edtGSImportYYYY1", none, none},
        {{"2024", "0", "", "", "", ""}, "月を正しく指定して下さい", "edtGSImportMM1", none, none},
        {{"", "5", "", "", "", ""}, "月を指定する場合は年の指定も必要です", "edtGSImportMM1", none, none},
        {{"2024", "5", "a", "", "", ""}, "日を正しく指定して下さい", "edtGSImportDD1", none, none},
        {{"", "", "5", "", "", ""}, "日を指定する場合は年の指定も必要です", "edtGSImportYYYY1", none, none},
        {{"2024", "", "5", "", "", ""}, "日を指定する場合は月の指定も必要です", "edtGSImportMM1", none, none},
        {{"", "", "", "0", "", ""}, "年を正しく指定して下さい", "edtGSImportYYYY2", none, none},
        {{"", "", "", "2024", "-", ""}, "月を正しく指定して下さい", "edtGSImportMM2", none, none},
        {{"", "", "", "", "5", ""}, "月を指定する場合は年の指定も必要です", "edtGSImportYYYY2", none, none},
        {{"", "", "", "2024", "5", "?"}, "日を正しく指定して下さい", "edtGSImportDD2", none, none},
        {{"", "", "", "", "", "5"}, "日を指定する場合は年の指定も必要です", "edtGSImportYYYY2", none, none},
        {{"", "", "", "2024", "", "5"}, "日を指定する場合は月の指定も必要です", "edtGSImportMM2", none, none},
        {{"2023", "2", "29", "", "", ""}, "日付の値が不正です", "edtGSImportYYYY1", none, none},
        {{"", "", "", "2024", "13", ""}, "日付の値が不正です", "edtGSImportYYYY2", none, none},
    };
    for (const Case& c : cases) {
        const TBaoDateRangeCheck r = CheckBaoDateRange(c.Boxes);
        // An empty message marks a good range and decides which result is expected.
        const bool ok = std::string(c.Message).empty();
        EXPECT_EQ(r.Result, ok ? 0 : -900) << c.Message;
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_EQ(r.Focus, c.Focus) << c.Message;
        if (ok) {
            EXPECT_EQ(r.First, c.First) << c.Boxes.YYYY1;
            EXPECT_EQ(r.Last, c.Last) << c.Boxes.YYYY2;
        }
    }
}
