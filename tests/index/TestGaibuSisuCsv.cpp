/*
 * Checks the import of external indexes from a folder of CSV files, first the test of a single
 * line, then whole runs of ImportTargetGaibuSisu. A run settles the folder by question or picker,
 * reads the CSV files, drops bad lines, adds fill rates from local files or the server and merges
 * the races into one file per day. The tests queue the user's answers beforehand in Picked and
 * Ui.Answers, then compare the day files, the log, the result code and the number of broadcasts.
 */
#include <gtest/gtest.h>

#include "GaibuSisuTestSupport.h"
#include "app/ClassConfig.h"
#include "platform/Files.h"

namespace {

class GaibuSisuCsv : public TGaibuSisuFixture {
protected:
    GaibuSisuCsv() {
        Folder = Config->AppDir + "/csv";
        ForceDirectories(Folder);
    }
    void WriteCsv(const std::string& name, const std::vector<std::string>& lines) {
        WriteFileAtomic(Folder + "/" + name, JoinLinesCrLf(lines));
    }
    // Queues one picker answer for the run. This suits a test without a stored folder, where the
    // picker opens straight away; with a stored one the question comes first and needs its own
    // answer.
    int32_t Import(const std::string& slot = "HOSEIO3") {
        Picked.push_back(Folder);
        return ImportTargetGaibuSisu(*Engine, "GS1", slot);
    }
    std::string Folder;
};

}  // namespace

TEST_F(GaibuSisuCsv, LineChecks) {
    struct Case {
        const char* Line;
        // Counted from 0, while the message counts from 1 and pads to three places: 11 is reported
        // as " 12".
        int Index;
        const char* Message;  // "" when the line is taken
    };
    // The first field is a 16-character race ID: date, two digits for the course, four more
    // digits, then the race number, so 2024053105000001 is race 01 at course 05. Values follow in
    // every second column, here 55.0, 48.0 and 7, and a line needs at least six columns. A bad
    // character is reported whole, even when it takes two bytes.
    const Case cases[] = {
        {"2024053105000001,55.0,1,48.0,2,7", 0, ""},
        {"202405310500001,55.0,1,48.0,2,7", 0, "    ファイル  1行目：レースID長さ不正 202405310500001"},
        {"2023022905000001,55.0,1,48.0,2,7", 11, "    ファイル 12行目：開催年月日不正 20230229"},
        {"2024022905000001,55.0,1,48.0,2,7", 0, ""},  // a leap year
        {"2024053100000001,55.0,1,48.0,2,7", 0, "    ファイル  1行目：競馬場コード不正 00"},
        {"2024053105000000,55.0,1,48.0,2,7", 0, "    ファイル  1行目：レース番号不正 00"},
        {"2024053105000001,55.0,1,48.0,2", 0, "    ファイル  1行目：項目数(カンマ区切り)不足"},
        {"2024053105000001,55.0,1,4a.0,2,7", 0, "    ファイル  1行目：使用文字不正 a"},
        {"2024053105000001,55.0,1,4あ,2,7", 0, "    ファイル  1行目：使用文字不正 あ"},
        {"2024053105000001,55.0,1,1000,2,7", 0, "    ファイル  1行目：指数の値不正 1000"},
        {"2024053105000001,55.0,1,999.99,2,7", 0, "    ファイル  1行目：指数の値不正 999.99"},  // "1000.0"
        {"2024053105000001,55.0,1,-100.5,2,7", 0, "    ファイル  1行目：指数の値不正 -100.5"},
        {"2024053105000001,55.0,1,1..2,2,7", 0, ""},  // no number: stored as 0.0
        {"2024053105000001,55.0,1,-99.9,2,7", 0, ""},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison also proves that a refused line logs exactly
        // one message.
        Memo.clear();
        const bool taken = CheckGaibuSisuLine(SplitCommaText(c.Line), c.Index);
        EXPECT_EQ(taken, std::string(c.Message).empty()) << c.Line;
        if (!taken) EXPECT_EQ(Memo, std::vector<std::string>{c.Message}) << c.Line;
        else EXPECT_TRUE(Memo.empty()) << c.Line;
    }
}

TEST_F(GaibuSisuCsv, FolderImportMergesDaysAndFillRates) {
    const std::string yesterdayInfo = "050100090080070060050", fetchedInfo = "060100090080070060040";
    // The local file knows only race 01. Race 02 is found in the server's copy alone, so its
    // figures show that a race missing locally triggers a fetch.
    WriteAppFile("Data/Jusoku/2024/101.TXT", {JusokuOf("202405310501", yesterdayInfo)});
    Server.Route("/jyuusoku/2024/101.TXT",
                 {200, {}, JusokuOf("202405310501", yesterdayInfo) + "\r\n" + JusokuOf("202405310502", fetchedInfo)});
    // Lines of an earlier import: race 01 is replaced, race 09 stays.
    WriteAppFile("Data/Hosei/HOSEIO3/2024/0531.DAT",
                 {Hosei("202405310509", {" 10.0"}), Hosei("202405310501", {" 99.0"})});
    // The upper-case extension must be found as well. The third line has an ID of 15 characters
    // and is dropped without stopping the file; "1..2" passes the check and is stored as 0.0.
    WriteCsv("a.CSV", {"2024053105000001,55.0,1,48.0,2,7", "2024053105000002,1..2,1,-5,2,999.9",
                       "202405310500003,1,1,1,1,1", "2024060105000001,12.5,1,3,2,4", "2024060105000002,1,1,2,2,3"});
    WriteCsv("b.csv", {});
    WriteCsv("c.csv", {"2024053105000003,20,1,21,2,22", "2023053105000001,30,1,31,2,32"});
    // A valid line in a file of another type: race 04 must not turn up in the day file.
    WriteCsv("d.txt", {"2024053105000004,20,1,21,2,22"});

    EXPECT_EQ(Import(), 0);
    // The result is ordered by race key, so race 09, first in the old file, moves to the end. Race
    // 03 is in neither fill-rate file and is stored without figures.
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO3/2024/0531.DAT"),
              (std::vector<std::string>{Hosei("202405310501", {" 55.0", " 48.0", "  7.0"}, yesterdayInfo),
                                        Hosei("202405310502", {"  0.0", " -5.0", "999.9"}, fetchedInfo),
                                        Hosei("202405310503", {" 20.0", " 21.0", " 22.0"}),
                                        Hosei("202405310509", {" 10.0"})}));
    // Today's races take the "newdata" folder; its file is missing on the server too.
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO3/2024/0601.DAT"),
              (std::vector<std::string>{Hosei("202406010501", {" 12.5", "  3.0", "  4.0"}),
                                        Hosei("202406010502", {"  1.0", "  2.0", "  3.0"})}));
    // The same month and day of another year is another day file.
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO3/2023/0531.DAT"),
              std::vector<std::string>{Hosei("202305310501", {" 30.0", " 31.0", " 32.0"})});

    std::vector<std::string> paths;
    for (const TLoopbackRequest& r : Server.Requests()) paths.push_back(r.Path);
    // One request for each race without local figures, in reading order: race 02 of 31 May, the
    // two races of 1 June from "newdata", race 03 of 31 May, and the race of 2023. Race 01 of 31
    // May needs none. The 2024 file is asked for again because the first fetch did not contain
    // race 03.
    EXPECT_EQ(paths, (std::vector<std::string>{"/jyuusoku/2024/101.TXT", "/jyuusoku/newdata/101.TXT",
                                               "/jyuusoku/newdata/101.TXT", "/jyuusoku/2024/101.TXT",
                                               "/jyuusoku/2023/101.TXT"}));
    EXPECT_EQ(Config->TargetGaibuSisuSelectFolder, Folder);
    EXPECT_EQ(Pickers, std::vector<std::string>{"外部指数フォルダの選択"});
    // One broadcast for the whole run, not one per file or day.
    EXPECT_EQ(Broadcasts, 1);
    for (const char* line :
         {"*** 外部指数取得開始 ***", "前回の取得先情報がない", "レースID：202405310502 指数：  0.0 -5.0999.9",
          "    ファイル  3行目：レースID長さ不正 202405310500003", "*** 外部指数取得終了 ***"})
        EXPECT_TRUE(InMemo(line)) << line;
    EXPECT_TRUE(InMemo("ファイル（*.csv）の検索を開始。検索フォルダ：" + Folder));
    EXPECT_TRUE(InMemo(Folder + "/a.CSVファイルをロードしました。レコード件数：5件"));
    // A file without lines is reported and the next file is still read.
    EXPECT_TRUE(InMemo(Folder + "/b.csvファイルが見つかりませんでした。"));
}

TEST_F(GaibuSisuCsv, StoredFolderQuestionAndRefusals) {
    // No: the picker; leaving it ends the import quietly.
    Config->TargetGaibuSisuSelectFolder = Folder;
    Ui.Answers = {TMsgResult::No};
    // Picked is empty, so the picker returns without a folder. The result is still 0, and the
    // broadcast goes out even though nothing was imported.
    EXPECT_EQ(ImportTargetGaibuSisu(*Engine, "GS1", "HOSEIO"), 0);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "前回取得時と同じフォルダから取得しますか？\r\n(" + Folder + ")");
    EXPECT_TRUE(InMemo("前回の取得先情報がある：" + Folder));
    EXPECT_TRUE(InMemo("*** 外部指数取得キャンセル ***"));
    EXPECT_FALSE(InMemo("*** 外部指数取得終了 ***"));
    EXPECT_EQ(Broadcasts, 1);

    // The program's Temp folder is refused.
    Picked.push_back(Config->AppDir + "/Temp");
    Ui.Answers = {TMsgResult::No};
    EXPECT_EQ(ImportTargetGaibuSisu(*Engine, "GS1", "HOSEIO"), 0);
    EXPECT_EQ(Ui.Boxes.back().Text, "Tempフォルダは作業用フォルダなので指定できません。");
    // The refused folder is stored all the same, so the next step has to set the stored folder
    // again.
    EXPECT_EQ(Config->TargetGaibuSisuSelectFolder, Config->AppDir + "/Temp");
    EXPECT_EQ(Broadcasts, 2);

    // Yes takes the stored folder: cancel before the first file.
    Config->TargetGaibuSisuSelectFolder = Folder;
    WriteCsv("a.csv", {"2024053105000001,55.0,1,48.0,2,7"});
    Ui.Answers = {TMsgResult::Yes};
    // Set before the call, so the import must not clear the flag as it starts. It stops with -901
    // before a.csv leaves a day file.
    Engine->Cancelled = true;
    EXPECT_EQ(ImportTargetGaibuSisu(*Engine, "GS1", "HOSEIO"), -901);
    EXPECT_TRUE(InMemo("処理がキャンセルされました。"));
    EXPECT_FALSE(FileExists(Config->AppDir + "/Data/Hosei/HOSEIO/2024/0531.DAT"));
    EXPECT_EQ(Broadcasts, 3);
}

TEST_F(GaibuSisuCsv, NineteenthValueEndsTheImport) {
    std::string line = "2024053105000001";
    // Each pass adds a value and a second column: 1 + 2 * 19 = 39. The value for h = 19 is one
    // more than a record takes.
    for (int h = 1; h <= 19; ++h) line += ",50," + std::to_string(h);  // 39 columns
    WriteCsv("a.csv", {"2024053105000002,55.0,1,48.0,2,7", line});
    EXPECT_EQ(Import(), -999);
    EXPECT_TRUE(InMemo("*** 外部指数取得エラー ***"));
    EXPECT_TRUE(ErrorLogged("ImportTargetGaibuSisu - 外部指数ダウンロード"));
    EXPECT_EQ(Broadcasts, 1);
    // The good line for race 02 comes first in the same file, yet it is not written either: the
    // error ends the run before the day file is stored.
    EXPECT_FALSE(FileExists(Config->AppDir + "/Data/Hosei/HOSEIO3/2024/0531.DAT"));
}
