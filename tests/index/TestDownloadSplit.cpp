/*
 * Checks how a downloaded work file is split into one file per day, 001.TXT for index lines and
 * 002.TXT for horse-column blocks. Most tests write the work file, run the split and read back the
 * day files, the memo or the return code. On the way QLL lines become index records, and QLL and
 * QTP records receive fill rates by race key from a 101.TXT fetched from the test server.
 */
#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "index/SisuRecords.h"

namespace {

class SplitTest : public TDownloadFixture {
protected:
    // A QLL line: race key, n and the entries (horse number, value).
    static std::string QllLine(const std::string& raceKey, const std::vector<std::pair<int, int>>& entries) {
        char n[3];
        std::snprintf(n, sizeof n, "%02d", static_cast<int>(entries.size()));
        std::string s = raceKey + "xxxx" + n + std::string(28, 'y');
        for (const auto& [h, v] : entries) {
            // Two digits, three digits, zz and the terminator fill the eight bytes: {2, 48} gives
            // 02048zz. A wider number would be cut short by snprintf.
            char e[8];
            std::snprintf(e, sizeof e, "%02d%03dzz", h, v);
            s += e;
        }
        return s;
    }
    static std::string Field(const std::string& record, size_t h) {
        return record.substr(SisuRecord::ValueAt(h), SisuRecord::ValueWidth);
    }
};

// Presses cancel as soon as a given file exists.
class TCancelWhenUi : public TScriptedUi {
public:
    TDownload* Engine = nullptr;
    std::string File;
    // Runs when the engine pumps messages, which ties the cancel to the file's appearance and not
    // to timing or a number of calls. Without an Engine it only counts.
    void ProcessMessages() override {
        ++Pumps;
        if (Engine && FileExists(File)) Engine->Cancelled = true;
    }
};

}  // namespace

TEST_F(SplitTest, TwoDaysGiveTwoDayFilesInDownloadOrder) {
    Engine->SisuCode = "VMRJRA";
    const std::vector<std::string> day1 = {SisuLine("202406010501", {"55.0"}), SisuLine("202406010502"),
                                           SisuLine("202406010801")};
    const std::vector<std::string> day2 = {SisuLine("202406020502"), SisuLine("202406020501")};
    std::vector<std::string> all = day1;
    all.push_back("   ");
    all.insert(all.end(), day2.begin(), day2.end());
    WriteWork("001.TXT", all);
    int max = 0, position = 0;
    std::string count;
    TSplitProgress progress{[&](int m) { max = m; }, [&](int p) { position = p; },
                            [&](const std::string& c) { count = c; }};
    EXPECT_EQ(Engine->SplitSisuFile(progress), 0);
    EXPECT_EQ(FileLines("Data/VMRJRA/2024/0601.DAT"), day1);
    EXPECT_EQ(FileLines("Data/VMRJRA/2024/0602.DAT"), day2);
    // The maximum counts all six lines, the blank one included, while the final count covers the
    // five records.
    EXPECT_EQ(max, 6);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(count, "5");
    EXPECT_EQ(Memo.front(), "*** 指数ファイル切り分け開始 ***");
    EXPECT_TRUE(InMemo("*** 指数ファイル切り分け終了 ***"));
    // The fill-rate file of the region was asked for, even for this product.
    EXPECT_EQ(Server.Requests().at(0).Path, "/jyuusoku/newdata/101.TXT");
}

TEST_F(SplitTest, QllLinesBecomeIndexRecords) {
    Engine->SisuCode = "QLLJRA";
    // Filled by hand, so the conversion finds its rates without a fetch. Twelve characters of race
    // key are followed by 21 digits, and what comes after them is ignored.
    Engine->JusokuLines = {"202406020501" + std::string("050100090080070060050") + "tail"};
    // Horses 2, 1 and 3 with 48, 0 and 7; a value of three digits keeps "100.".
    const std::string rec = Engine->ConvertQllLine(QllLine("202406020501", {{2, 48}, {1, 0}, {3, 7}, {4, 100}}));
    ASSERT_EQ(rec.size(), SisuRecord::Length);
    EXPECT_EQ(rec.substr(0, 13), "0202406020501");
    // A value of 0 leaves the field blank, just like horses 5 to 18, which have no entry.
    EXPECT_EQ(Field(rec, 1), "    ");
    EXPECT_EQ(Field(rec, 2), "48.0");
    EXPECT_EQ(Field(rec, 3), "7.0 ");
    EXPECT_EQ(Field(rec, 4), "100.");
    for (size_t h = 5; h <= 18; ++h) EXPECT_EQ(Field(rec, h), "    ");
    EXPECT_EQ(rec.substr(SisuRecord::Jusoku, SisuRecord::JusokuWidth), "050100090080070060050");
    EXPECT_EQ(rec.substr(SisuRecord::Groups), std::string(252, ' '));

    // An absent race key gives zeros.
    const std::string other = Engine->ConvertQllLine(QllLine("202406020502", {{1, 5}}));
    EXPECT_EQ(other.substr(SisuRecord::Jusoku, SisuRecord::JusokuWidth), std::string(21, '0'));
    EXPECT_EQ(Field(other, 1), "5.0 ");

    // A QTP record takes the fill-rate information when it is listed, else keeps its own.
    const std::string own(21, '7');
    EXPECT_EQ(Engine->AddQtpJusoku(SisuLine("202406020501", {"12.3"}, own)),
              SisuLine("202406020501", {"12.3"}, "050100090080070060050"));
    EXPECT_EQ(Engine->AddQtpJusoku(SisuLine("202406020509", {}, own)), SisuLine("202406020509", {}, own));

    // Numbers that are not numbers, and too many entries, are errors of the file.
    EXPECT_THROW(Engine->ConvertQllLine("202406020501xxxxAB"), std::exception);
    std::vector<std::pair<int, int>> many;
    // The record has 18 horse fields, so 19 entries are one too many; the count still fits its two
    // digits, which leaves the surplus as the cause.
    for (int h = 1; h <= 19; ++h) many.emplace_back(h, 10);
    EXPECT_THROW(Engine->ConvertQllLine(QllLine("202406020501", many)), std::exception);
}

TEST_F(SplitTest, MissingFillRatesAreNotedOnlyWhenTheFileIsMissing) {
    Engine->SisuCode = "QLLJRA";
    WriteWork("001.TXT", {QllLine("202406020501", {{1, 50}})});
    EXPECT_EQ(Engine->SplitSisuFile(), 0);
    EXPECT_TRUE(InMemo("充足率が計算できませんでした"));
    auto lines = FileLines("Data/QLLJRA/2024/0602.DAT");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(SisuRecord::Jusoku, 21), std::string(21, '0'));

    // The file is there, but without this race: zeros and no note.
    Memo.clear();
    Server.Route("/jyuusoku/newdata/101.TXT", {200, {}, "202406020599050100090080070060050\r\n"});
    EXPECT_EQ(Engine->SplitSisuFile(), 0);
    EXPECT_FALSE(InMemo("充足率が計算できませんでした"));
    lines = FileLines("Data/QLLJRA/2024/0602.DAT");
    // Still one line after the second split: the day file is replaced, not appended to.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(SisuRecord::Jusoku, 21), std::string(21, '0'));
}

TEST_F(SplitTest, PastQtpLinesUseTheFillRatesOfTheirYear) {
    Engine->SisuCode = "QTPJRA";
    // DataKind 1 with KakoYear moves the fetch from newdata to the folder of that year, here 2023.
    Engine->DataKind = 1;
    Engine->KakoYear = 2023;
    Server.Route("/jyuusoku/2023/101.TXT", {200, {}, "202306040501111222333444555666777\r\n"});
    WriteWork("001.TXT", {SisuLine("202306040501", {}, std::string(21, '0'))});
    EXPECT_EQ(Engine->SplitSisuFile(), 0);
    EXPECT_EQ(FileLines("Data/QTPJRA/2023/0604.DAT"),
              (std::vector<std::string>{SisuLine("202306040501", {}, "111222333444555666777")}));
}

TEST_F(SplitTest, LinesWithoutARealDateAreSkipped) {
    Engine->SisuCode = "GS1JRA";  // stored as delivered, date from the first character
    WriteWork("001.TXT", {"../../x/0101 evil", "20240230 no such day", "20240602 good"});
    EXPECT_EQ(Engine->SplitSisuFile(), 0);
    EXPECT_EQ(FileLines("Data/GS1JRA/2024/0602.DAT"), (std::vector<std::string>{"20240602 good"}));
    EXPECT_TRUE(InMemo("　日付の読めない行を読み飛ばしました（1行目）"));
    EXPECT_TRUE(InMemo("　日付の読めない行を読み飛ばしました（2行目）"));
    EXPECT_FALSE(std::filesystem::exists(Home.Path() / "x"));
    // The path builder itself rejects a date it cannot read. With a good one, the work file's name
    // picks the tree, 002.TXT leading to Data/Bachu, and the xx after the eight digits is dropped.
    EXPECT_THROW(Engine->GetDayFilePath("001.TXT", "../../.."), std::exception);
    EXPECT_EQ(Engine->GetDayFilePath("002.TXT", "20240603xx"), Config->AppDir + "/Data/Bachu/GS1JRA/2024/0603.DAT");
}

TEST_F(SplitTest, CancelKeepsTheDaysWrittenAndDropsTheCurrentOne) {
    Engine->SisuCode = "VMRJRA";
    WriteWork("001.TXT", {SisuLine("202406010501"), SisuLine("202406020501"), SisuLine("202406020502")});
    TCancelWhenUi ui;
    ui.Engine = Engine.get();
    // 0601.DAT appears once the first day is finished, so the cancel strikes before the file of
    // 0602 is written.
    ui.File = Config->AppDir + "/Data/VMRJRA/2024/0601.DAT";
    SetUiServices(&ui);
    const int32_t r = Engine->SplitSisuFile();
    // Put back before the checks, because ui is a local and a failing ASSERT returns at once,
    // which would leave the services pointing at a dead object.
    SetUiServices(&Ui);
    EXPECT_EQ(r, -901);
    EXPECT_EQ(FileLines("Data/VMRJRA/2024/0601.DAT").size(), 1u);
    EXPECT_FALSE(FileExists(Config->AppDir + "/Data/VMRJRA/2024/0602.DAT"));
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, "指数ファイル切り分けがキャンセルされました。");
    EXPECT_EQ(Memo.back(), "*** 指数ファイル切り分けキャンセル ***");
}

TEST_F(SplitTest, MissingWorkFilesWarnOutsideAutomaticMode) {
    EXPECT_EQ(Engine->SplitSisuFile(), -900);
    EXPECT_EQ(Engine->SplitBachuFile(), -900);
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_EQ(Ui.Boxes[0].Text, "ダウンロードされた指数ファイルがありません。");
    EXPECT_EQ(Ui.Boxes[1].Text, "ダウンロードされた馬柱ファイルがありません。");
    // AutoMode silences only the box: the return code stays -900 and the number of boxes stays at
    // 2.
    Engine->AutoMode = true;
    EXPECT_EQ(Engine->SplitSisuFile(), -900);
    EXPECT_EQ(Ui.Boxes.size(), 2u);
}

TEST_F(SplitTest, HorseColumnBlocksGoToTheDayOfTheirHeader) {
    Engine->SisuCode = "VMRJRA";
    const std::string runner(212, 'r');
    const std::string header1 = "20240602050100123", header2 = "20240602050200456", header3 = "20240603050100789";
    // The ../ line has 17 characters and so opens a block; its date is unreadable, so the runner
    // after it is dropped too. The first line is dropped because no block is open yet, and the
    // blank is skipped.
    WriteWork("002.TXT", {"stray line before any header", header1, runner, "  ", runner, header2, runner,
                          "../../../etc/xxxx", runner, header3, runner});
    EXPECT_EQ(header1.size(), BachuFile::HeaderLength);
    EXPECT_EQ(Engine->SplitBachuFile(), 0);
    // Both blocks of one date in one file; a 17-character line starts a block whatever it holds.
    EXPECT_EQ(FileLines("Data/Bachu/VMRJRA/2024/0602.DAT"),
              (std::vector<std::string>{header1, runner, runner, header2, runner}));
    EXPECT_EQ(FileLines("Data/Bachu/VMRJRA/2024/0603.DAT"), (std::vector<std::string>{header3, runner}));
    EXPECT_TRUE(InMemo("　日付の読めない行を読み飛ばしました（8行目）"));
    EXPECT_EQ(Memo.back(), "*** 馬柱ファイル切り分け終了 ***");
    // Matches the lines stored: five for 0602 and two for 0603.
    EXPECT_EQ(Engine->PostCount, 7);
}
