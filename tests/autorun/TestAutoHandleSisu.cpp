/*
 * Checks how an automatic run handles its index files: finding missing ones before the start,
 * fetching an index, and writing a race's fill rate into fixed-length records. The fixture puts
 * files into a temporary data tree, and the tests replace the download and the fill-rate fetch
 * with stubs, then compare whole files byte by byte. Index records have 360 bytes with the key at
 * offset 1 and the field at 85; correction records have 125 bytes with the key at 0 and the field
 * at 102. Run, race, key and file path must agree on the date, or a record is not found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mutator.h"
#include "AutoRunTestSupport.h"
#include "autorun/ClassAutoHandleSisu.h"
#include "index/ClassDownloadSisu.h"
#include "platform/Files.h"
#include "race/ClassRace.h"

namespace {

// Download steps that answer every index fetch with one result, as the
// engine records it for a hidden caller.
class TResultSteps : public TDownloadSteps {
public:
    int32_t Result = 0;
    std::vector<bool> AllProducts;
    // The other steps report success throughout, so that the outcome of a download depends on
    // DownloadSisuFile alone.
    int32_t ResolveDataProvider(TDownload&, bool) override { return 0; }
    bool HasAccount(TDownload&) override { return true; }
    int32_t DownloadSisuFile(TDownload& e, bool allProducts) override {
        AllProducts.push_back(allProducts);
        e.AutoResult = Result;
        return Result;
    }
    int32_t DownloadBachuFile(TDownload&) override { return 0; }
    int32_t SplitSisuFile(TDownload&, const TSplitProgress&) override { return 0; }
    int32_t SplitBachuFile(TDownload&, const TSplitProgress&) override { return 0; }
};

class SisuTest : public TAutoRunFixture {
protected:
    // Run and race are moved to 2 June 2024, the date also built into Key and DayFile. A test that
    // starts a real run uses the base fixture's Day instead and needs its own path.
    SisuTest() {
        LoadCatalogue();
        Log->SetShowDialog(false);
        Run->KaisaiDate = EncodeDate(2024, 6, 2);
        Run->AutoFolder = Config->AppDir + "/Auto/2024/06/02";
        Run->RunStartTime = 90000;
        Race = NewRace();
        Race->KaisaiDate = EncodeDate(2024, 6, 2);
        Race->KeibajoCode = "05";
        Race->RaceNo = 11;
    }

    // The checked state goes into the record and into the row, so the two cannot contradict each
    // other.
    static TAutoHandleJokenRow Row(const std::string& code, const std::string& joList, bool checked = true) {
        TAutoHandleJoken j;
        j.Rec.Enabled = checked;
        j.Rec.JoList = joList;
        j.Rec.RaceNo1 = "1";
        j.Rec.RaceNo2 = "12";
        j.Rec.Kakeshiki = 1;
        j.Rec.SisuCode = code;
        std::string line;
        j.GetJokenLine(line);
        return {checked, line};
    }
    // Replaces the list instead of adding to it, so a test can call this again for its next case.
    void Races(std::initializer_list<const char*> codes) {
        Run->RaceList.clear();
        for (const char* c : codes) {
            _RaceKanriWork r;
            r.JoCode = c;
            r.RaceNo = 11;
            Run->RaceList.push_back(r);
        }
    }
    std::string DayFile(const std::string& folder) const { return Config->AppDir + "/Data/" + folder + "/2024/0602.DAT"; }
    void Put(const std::string& path, const std::string& bytes) {
        ForceDirectories(ExtractFilePath(path));
        WriteFileAtomic(path, bytes);
    }
    // A failed read is reported with its path and returns an empty string; the comparison that
    // follows then fails too, but the test goes on.
    std::string Get(const std::string& path) {
        std::string b;
        EXPECT_TRUE(ReadFileBytes(path, b)) << path;
        return b;
    }
    // A 360-byte index record of the race key: a line of the letter and CR LF.
    static std::string SisuRecord(const std::string& key, char fill) {
        // 358 fill characters and CR LF make 360 bytes. The key covers offsets 1 to 12, so the
        // first byte keeps the fill letter; a correction record has its key at offset 0 instead.
        std::string r(358, fill);
        r.replace(1, 12, key);
        return r + "\r\n";
    }
    bool ErrorLogged(const std::string& text) const {
        for (const std::string& l : Log->Lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // The key is the date, the course and the race number: 20240602, 05 and 11. It has to match
    // the date, KeibajoCode and RaceNo set on Race.
    const std::string Key = "202406020511";
    // Twelve characters of key, then the 21 digits that go into the file. The text behind them
    // must not be written, and the tests would see it in the bytes after the field.
    const std::string Line = Key + "123456789012345678901" + "tail";
    TAutoHandleSisu S;
    std::unique_ptr<TRace> Race;
};

TEST_F(SisuTest, MissingIndexFilesAtTheStart) {
    struct TCase {
        const char* Name;
        std::vector<TAutoHandleJokenRow> Rows;
        std::vector<const char*> Races;
        bool DownloadSisu;
        int Want;
        std::string Message;
    } cases[] = {
        {"own product fetched before each race", {Row("VMR", "05")}, {"05"}, true, 0, ""},
        {"own product not fetched", {Row("VMR", "05"), Row("VMR", "0505")}, {"05", "05"}, false, 1,
         "以下の指数がありません。\r\n\r\nValmor「中央」\r\n"},
        {"no race at the course", {Row("QLL", "06")}, {"05"}, false, 0, ""},
        {"other product, sorted", {Row("QLL", "05"), Row("VMR", "05")}, {"05"}, true, 1,
         "以下の指数がありません。\r\n\r\nQLL「中央」\r\n"},
        {"unchecked row", {Row("QLL", "05", false)}, {"05"}, false, 0, ""},
        {"unknown code is no file", {Row("ZZZ", "05")}, {"05"}, false, 0, ""},
        {"correction index", {Row("HOSEIO", "05")}, {"05"}, false, 1,
         "以下の指数がありません。\r\n\r\n補正入力1\r\n"},
    };
    // A file counts as missing only if a checked row names a known index and its course has a
    // race. Duplicates collapse: two VMR rows and two races still give one name and a count of 1.
    // DownloadSisu excuses VMR, which can be fetched later, but not QLL, so the mixed case reports
    // QLL alone.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.Boxes.clear();
        View.Rows = c.Rows;
        // The list is emptied through the helper and filled by hand, because an initializer_list
        // cannot be made from a vector.
        Races({});
        for (const char* r : c.Races) {
            _RaceKanriWork w;
            w.JoCode = r;
            Run->RaceList.push_back(w);
        }
        Cfg->DownloadSisu = c.DownloadSisu;
        EXPECT_EQ(S.CheckSisuFiles(*Run), c.Want);
        if (c.Message.empty()) {
            EXPECT_TRUE(Ui.Boxes.empty());
        } else {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, c.Message);
        }
    }
    // With the day's file on disk nothing is missing.
    Put(DayFile("QLLJRA"), SisuRecord(Key, ' '));
    View.Rows = {Row("QLL", "05")};
    Races({"05"});
    EXPECT_EQ(S.CheckSisuFiles(*Run), 0);
}

TEST_F(SisuTest, OwnProductsInUse) {
    // The first two codes are no own products and the VMR row is unchecked, so none of the three
    // counts. The checked QTP row added next turns both the return value and Run->OwnSisuUsed to
    // true.
    View.Rows = {Row("MINTIM", "05"), Row("HOSEIO", "05"), Row("VMR", "05", false)};
    EXPECT_FALSE(S.CheckOwnSisuUsed(*Run));
    EXPECT_FALSE(Run->OwnSisuUsed);
    View.Rows.push_back(Row("QTP", "05"));
    EXPECT_TRUE(S.CheckOwnSisuUsed(*Run));
    EXPECT_TRUE(Run->OwnSisuUsed);
}

TEST_F(SisuTest, DownloadResultTexts) {
    Config->GetSisuAll = true;  // cleared for the fetch
    TResultSteps steps;
    S.DownloadSteps = &steps;
    const struct {
        int32_t Result;
        const char* Text;
    } cases[] = {{0, "直前指数の取得成功"},
                 {-9004, "対象データが準備できていません\r\n販売元に問い合わせて下さい"},
                 {-9000, "指数取得時の認証エラー"},
                 {-9001, "指数取得時の認証エラー"},
                 {-902, nullptr}};
    // The result code comes back unchanged in each case, and only the log text depends on it:
    // -9000 and -9001 share one text, while -902 adds no line.
    for (const auto& c : cases) {
        steps.Result = c.Result;
        const size_t before = Run->ScreenLog.Lines().size();
        EXPECT_EQ(S.DownloadChokuzenSisu(*Run, "VMRJRA"), c.Result);
        const std::vector<std::string> log = LogTexts();
        if (c.Text) {
            ASSERT_EQ(log.size(), before + 1) << c.Result;
            EXPECT_EQ(log.back(), c.Text);
        } else {
            EXPECT_EQ(log.size(), before);
        }
    }
    // One entry for each of the five cases. All are false although GetSisuAll was set, so the
    // setting did not reach the fetch.
    EXPECT_EQ(steps.AllProducts, std::vector<bool>(5, false));
}

TEST_F(SisuTest, IndexRecordWriteTakesTheFirstRecordOfTheRace) {
    const std::string other = "202406020510";
    const std::string path = DayFile("VMRJRA");
    const std::string original = SisuRecord(other, 'a') + SisuRecord(Key, 'b') + SisuRecord(Key, 'c');
    Put(path, original);
    EXPECT_EQ(S.WriteJusokuRitsuSisu(*Run, *Race, path, Line), 0);
    std::string want = original;
    // The second record starts at 360 and its field at 360 + 85 = 445, for 21 bytes. The third
    // record has the same key but keeps its fill, since the search ends at the first match.
    want.replace(360 + 85, 21, "123456789012345678901");
    EXPECT_EQ(Get(path), want);

    // No record of the race: unchanged.
    EXPECT_EQ(S.WriteJusokuRitsuSisu(*Run, *Race, path, "202406020599" + Line.substr(12)), 0);
    EXPECT_EQ(Get(path), want);
}

// A write at a record's offset would shift or cut the lines of a file that
// is not whole records: such a file is reported and keeps every byte, even
// when the race's own record is whole.
TEST_F(SisuTest, FilesOfOtherThanWholeRecordsAreLeftAsTheyAre) {
    const std::string race = SisuRecord(Key, 'b'), other = SisuRecord("202406020510", 'a');
    // A correction line has 123 characters and with CR LF 125 bytes; its key starts at offset 0,
    // without the leading byte of an index record.
    std::string hosei(123, 'x');
    hosei.replace(0, 12, Key);
    struct Case {
        const char* name;
        bool correction;
        std::string bytes;
        const char* reported;
    };
    // The file size alone does not reveal all of these. The stray byte case has 357 + 2 + 1 + 360
    // = 720 bytes and the one without a line end 358 + 2 + 360 = 720, both exactly two records
    // long. So the line end of each record has to be checked as well.
    const Case cases[] = {
        {"two short lines at the end", false, other + race.substr(0, 150) + "\r\n" + race.substr(0, 100),
         "レコード長が360バイトでないため更新しません"},
        {"a short correction line before the race's", true, hosei.substr(0, 120) + "\r\n" + hosei + "\r\n",
         "レコード長が125バイトでないため更新しません"},
        {"a short line and a stray byte", false, other.substr(0, 357) + "\r\n" + "a" + race,
         "レコード長が360バイトでないため更新しません"},
        {"a record without its line end", false, race.substr(0, 358) + "zz" + other,
         "レコード長が360バイトでないため更新しません"},
        {"correction lines ended by LF", true, hosei + "\n" + hosei + "\n", "レコード長が125バイトでないため更新しません"},
    };
    for (const Case& c : cases) {
        Log->Lines.clear();
        const std::string path = c.correction ? Config->AppDir + "/Data/Hosei/QLL/2024/0602.DAT" : DayFile("VMRJRA");
        Put(path, c.bytes);
        const int32_t r = c.correction ? S.WriteJusokuRitsuHosei(*Run, *Race, path, Line)
                                       : S.WriteJusokuRitsuSisu(*Run, *Race, path, Line);
        // A refused file still returns 0; the refusal shows only in the error log, which is why
        // the log is searched for the reason, the step and the path.
        EXPECT_EQ(r, 0) << c.name;
        EXPECT_EQ(Get(path), c.bytes) << c.name;
        EXPECT_TRUE(ErrorLogged(c.reported)) << c.name;
        EXPECT_TRUE(ErrorLogged("自動運転 - 充足率書込")) << c.name;
        EXPECT_TRUE(ErrorLogged("ファイル名 = " + path)) << c.name;
    }

    // The same race's record in a file of whole records takes the field.
    Log->Lines.clear();
    Put(DayFile("VMRJRA"), other + race);
    EXPECT_EQ(S.WriteJusokuRitsuSisu(*Run, *Race, DayFile("VMRJRA"), Line), 0);
    EXPECT_EQ(Get(DayFile("VMRJRA")).substr(360 + 85, 21), "123456789012345678901");
    EXPECT_FALSE(ErrorLogged("レコード長"));
}

// Only the race's record changes: a short last record reads as its line
// filled up with blanks and, when it is the race's, is written back whole;
// every other record, short or not, keeps every byte, and no correction file
// is first rewritten with its lines brought to length.
TEST_F(SisuTest, ShortLastRecordsAndRecordLengths) {
    const std::string field = "123456789012345678901";
    const std::string race = SisuRecord(Key, 'b'), other = SisuRecord("202406020510", 'a');
    auto completed = [&](std::string line) {  // the race's short index record as written back
        // A short line is first filled with blanks to 358 characters, since the field at 85 needs
        // a full line around it. The parameter is a copy, so the case's own bytes stay as they
        // were.
        line.resize(358, ' ');
        return line.replace(85, 21, field) + "\r\n";
    };
    std::string hosei(123, 'x'), hoseiOther(123, 'y');
    hosei.replace(0, 12, Key);
    hoseiOther.replace(0, 12, "202406020510");
    auto hoseiCompleted = [&](std::string line) {
        // The field takes the last 21 characters of a correction line, 102 + 21 = 123, so the line
        // end follows it directly.
        line.resize(123, ' ');
        return line.replace(102, 21, field) + "\r\n";
    };
    // Only a short last record is allowed for. With the race's record cut at 200 bytes the file
    // grows from 560 to 720 bytes, while another race's short record stays short and the file
    // keeps its 560. A record cut after 10 bytes holds only part of the key and so matches no
    // race.
    const struct {
        const char* Name;
        bool Correction;
        std::string Bytes, Want;
    } cases[] = {
        {"index: the race's record cut short", false, other + race.substr(0, 200),
         other + completed(race.substr(0, 200))},
        {"index: the race's record without its line end", false, other + race.substr(0, 358),
         other + completed(race.substr(0, 358))},
        {"index: the race's short line", false, other + race.substr(0, 150) + "\r\n",
         other + completed(race.substr(0, 150))},
        {"index: another race cut short", false, race + other.substr(0, 200),
         completed(race.substr(0, 358)) + other.substr(0, 200)},
        {"index: only another race, cut short", false, other + other.substr(0, 90), other + other.substr(0, 90)},
        {"index: a key cut short", false, other + race.substr(0, 10), other + race.substr(0, 10)},
        {"correction: the race's short line", true, hosei.substr(0, 120) + "\r\n",
         hoseiCompleted(hosei.substr(0, 120))},
        {"correction: the race's record cut short", true, hoseiOther + "\r\n" + hosei.substr(0, 110),
         hoseiOther + "\r\n" + hoseiCompleted(hosei.substr(0, 110))},
        {"correction: another race's short line", true, hoseiOther.substr(0, 120) + "\r\n",
         hoseiOther.substr(0, 120) + "\r\n"},
        {"correction: whole records", true, hoseiOther + "\r\n" + hosei + "\r\n",
         hoseiOther + "\r\n" + hoseiCompleted(hosei)},
    };
    S.FetchJusokuRitsu = [&](const std::string&, const std::string&, std::string& line) {
        line = Line;
        return 0;
    };
    const std::string correction = Config->AppDir + "/Data/Hosei/QLL/2024/0602.DAT";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Log->Lines.clear();
        // Both files are removed because UpdateJusokuRitsu works on the index files and the
        // correction file in one call; one left from the case before would be updated along with
        // the new one.
        DeleteFile(correction);
        DeleteFile(DayFile("QLLJRA"));
        const std::string path = c.Correction ? correction : DayFile("QLLJRA");
        Put(path, c.Bytes);
        // The whole step: the index files of the area, then the correction file.
        EXPECT_EQ(S.UpdateJusokuRitsu(*Run, *Race, "QLL"), 0);
        EXPECT_EQ(Get(path), c.Want);
        EXPECT_FALSE(ErrorLogged("レコード長"));
    }
}

TEST_F(SisuTest, CorrectionRecordGetsTheFieldAndLineEnd) {
    const std::string path = Config->AppDir + "/Data/Hosei/QLL/2024/0602.DAT";
    std::string rec(123, 'x');
    rec.replace(0, 12, Key);
    const std::string original = std::string(123, 'y') + "\r\n" + rec + "\r\n";
    Put(path, original);
    EXPECT_EQ(S.WriteJusokuRitsuHosei(*Run, *Race, path, Line), 0);
    std::string want = original;
    // The offset is 125 + 102 = 227. The 23 bytes are the 21 digits and the CR LF, which lands on
    // the old line end, so the file stays at 250 bytes.
    want.replace(125 + 102, 23, "123456789012345678901\r\n");
    EXPECT_EQ(Get(path), want);
}

TEST_F(SisuTest, FillRateOfAJraRace) {
    const std::string record = SisuRecord(Key, ' ');
    // The race is at course 05, so the first three files belong to its area and get the field
    // although the call names QLL. QTPNAN holds the same key but is of the other area and must
    // stay as it is.
    for (const char* f : {"VMRJRA", "QTPJRA", "MINTIM", "QTPNAN"}) Put(DayFile(f), record);
    // The folder exists without a file for the day: the update has to skip it and not create one.
    ForceDirectories(Config->AppDir + "/Data/QLLJRA");  // no file of the day
    std::string hosei(120, 'h');  // a short last record: written back whole
    hosei.replace(0, 12, Key);
    Put(Config->AppDir + "/Data/Hosei/QLL/2024/0602.DAT", hosei + "\r\n");

    std::vector<std::string> asked;
    S.FetchJusokuRitsu = [&](const std::string& file, const std::string& key, std::string& line) {
        asked.push_back(file + ":" + key);
        line = Line;
        return 0;
    };
    EXPECT_EQ(S.UpdateJusokuRitsu(*Run, *Race, "QLL"), 0);
    // One fetch serves all the files; a second entry here would mean that the service was asked
    // once per file.
    EXPECT_EQ(asked, std::vector<std::string>{TSisu::GetJusokuFileName("05") + ":" + Key});
    EXPECT_TRUE(MemoHas("充足率の取得成功"));
    for (const char* f : {"VMRJRA", "QTPJRA", "MINTIM"}) EXPECT_EQ(Get(DayFile(f)).substr(85, 21), "123456789012345678901") << f;
    EXPECT_EQ(Get(DayFile("QTPNAN")), record);
    EXPECT_FALSE(FileExists(DayFile("QLLJRA")));
    const std::string h = Get(Config->AppDir + "/Data/Hosei/QLL/2024/0602.DAT");
    // The 120 characters were filled up with three blanks before the field was set, which gives
    // 123 and CR LF.
    ASSERT_EQ(h.size(), 125u);
    EXPECT_EQ(h.substr(102), "123456789012345678901\r\n");
}

TEST_F(SisuTest, FillRateLinesThatWriteNothing) {
    const std::string record = SisuRecord(Key, ' ');
    Put(DayFile("VMRJRA"), record);
    std::string served;
    S.FetchJusokuRitsu = [&](const std::string&, const std::string&, std::string& line) {
        line = served;
        return 0;
    };
    // The first line has too few digits. The other two have the full 21 bytes behind the key, one
    // ending in half of a two-byte character and one with a whole two-byte character inside, so a
    // length check alone would accept them. The last literal is split because the digits would
    // otherwise be read as part of the hex escape.
    for (const std::string& bad : {Key + "12345", Key + "12345678901234567890\x82", Key + "1234567890\x82\xA0" "123456789"}) {
        served = bad;
        EXPECT_NE(S.UpdateJusokuRitsu(*Run, *Race, "VMR"), 0);
        EXPECT_EQ(LogTexts().back(), "充足率が計算できませんでした");
        EXPECT_EQ(Get(DayFile("VMRJRA")), record);
    }

    S.FetchJusokuRitsu = [](const std::string&, const std::string&, std::string&) { return -9004; };
    // The code of a failed fetch is handed on to the caller unchanged, while the run log shows the
    // same text as for an unusable line.
    EXPECT_EQ(S.UpdateJusokuRitsu(*Run, *Race, "VMR"), -9004);
    EXPECT_EQ(LogTexts().back(), "充足率が計算できませんでした");

    // The return type is written out because a lambda that only throws would be deduced as void
    // and would not fit the hook.
    S.FetchJusokuRitsu = [](const std::string&, const std::string&, std::string&) -> int32_t {
        throw EInOutError("boom");
    };
    // The exception does not leave UpdateJusokuRitsu: it becomes -999, its message goes into the
    // run log, and the error log names the step and the course.
    EXPECT_EQ(S.UpdateJusokuRitsu(*Run, *Race, "VMR"), -999);
    EXPECT_EQ(LogTexts().back(), "投票タスク内で例外エラーが発生（boom）");
    EXPECT_TRUE(ErrorLogged("自動運転 - 充足率取得"));
    EXPECT_TRUE(ErrorLogged("競馬場 = 東京"));
}

TEST_F(SisuTest, OptionTexts) {
    // Each option prints only its own factor: 2 uses the third argument and 1 the second. An
    // unknown option such as 3 leaves the text empty behind the equals sign.
    EXPECT_EQ(TAutoHandleSisu::MakeChoseiOptionText(2, 0.5, 1.2),
              "的中率調整オプション = 的中率×1.2を誤差補正した的中率として扱う");
    EXPECT_EQ(TAutoHandleSisu::MakeChoseiOptionText(1, 0.5, 1.2),
              "的中率調整オプション = 平均的中率×0.5を誤差として的中率から減算する");
    EXPECT_EQ(TAutoHandleSisu::MakeChoseiOptionText(0, 0.5, 1.2), "的中率調整オプション = 使用しない");
    EXPECT_EQ(TAutoHandleSisu::MakeChoseiOptionText(3, 0.5, 1.2), "的中率調整オプション = ");
}

TEST_F(SisuTest, CompositeShareListing) {
    SetRunners(*Race, {1, 2, 3});
    const size_t before = Run->ScreenLog.Lines().size();
    // The result is the part of the runners whose rate is zero: 3 of 3 give 1.0 here, and after
    // runner 2 gets 12.5 below it is 2 of 3.
    EXPECT_EQ(TAutoHandleSisu::OutputGoseiShare(*Run, *Race), 1.0);
    const std::vector<std::string>& lines = Run->ScreenLog.Lines();
    const std::string pad(9, ' ');
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
              (std::vector<std::string>{pad + "馬番  合成シェア", pad + std::string(16, '-'), pad + "01     0.00",
                                        pad + "02     0.00", pad + "03     0.00", pad + std::string(16, '-')}));
    Race->Members[2].YosoShijiRitsu = 12.5;
    EXPECT_DOUBLE_EQ(TAutoHandleSisu::OutputGoseiShare(*Run, *Race), 2.0 / 3.0);
    // A listing has six lines, so the second one starts at before + 6; behind its heading and
    // rule, runner 2 is at index 3.
    EXPECT_EQ(Run->ScreenLog.Lines().at(before + 6 + 3), pad + "02    12.50");
}

}  // namespace

namespace {

// The check installed into the run refuses a start without the day's file.
TEST_F(SisuTest, StartOfARunChecksTheIndexFiles) {
    // The race is on Day, 20 December 2026, not on the fixture's date in 2024, so the file put in
    // place below has its path written out.
    AddRace("05", 11, "1530", Day);
    View.Rows = {Row("VMR", "05")};
    Cfg->DownloadSisu = false;
    Run->SetSisuCheck(&S);
    At(9, 0);
    EXPECT_EQ(Start(), -900);
    EXPECT_FALSE(Run->Running());
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.back().Text, "以下の指数がありません。\r\n\r\nValmor「中央」\r\n");
    Ui.Answers.clear();

    Put(Config->AppDir + "/Data/VMRJRA/2026/1220.DAT", SisuRecord("202612200511", ' '));
    EXPECT_EQ(Start(), 0);
    EXPECT_TRUE(Run->OwnSisuUsed);
    // The run is expected to be over only after the timer has ticked once more behind the click.
    Run->btnCancelClick();
    Run->timAutoTimer();
    EXPECT_FALSE(Run->Running());
}

}  // namespace

namespace {

// The race's hit rates with and without the condition's adjustment.
TEST_F(SisuTest, RatesWithTheAdjustmentOption) {
    SetRunners(*Race, {1, 2, 3, 4});
    const double rates[] = {40, 30, 20, 10};
    for (int i = 1; i <= 4; ++i) {
        TMemberInfo& m = Race->Members[i];
        m.TanshoRitsu[0] = m.RawTanshoRitsu[0] = Currency::FromDouble(rates[i - 1]);
    }
    Race->FukushoPlaces = 2;
    _AutoHandleJokenRec rec;
    rec.Kakeshiki = 4;
    rec.TekichuRitsuChoseiOption = 2;
    rec.TekichuRitsuGensanKeisu = Currency::FromDouble(0.5);
    rec.TekichuRitsuChoseiKeisu = Currency::FromDouble(1.2);
    // The last argument decides, not the option stored in rec: with 0 the rate of runner 1 stays
    // at 40 although rec asks for option 2.
    TAutoHandleSisu::CalcRates(*Race, 0, rec, 0);
    EXPECT_EQ(Race->KumibanTable.Tansho[1].TekichuRitsu, Currency::FromDouble(40));
    TAutoHandleSisu::CalcRates(*Race, 0, rec, rec.TekichuRitsuChoseiOption);
    // Option 2 multiplies by 1.2, so 40 becomes 48, and the 0.5 plays no part. The adjusted value
    // is in KumibanTable only; DenmaTable still shows 40.
    EXPECT_EQ(Race->KumibanTable.Tansho[1].TekichuRitsu, Currency::FromDouble(48));
    EXPECT_EQ(Race->DenmaTable.Tansho[1].TekichuRitsu, Currency::FromDouble(40));
}

}  // namespace

namespace {

// Corrupted fill-rate lines and index files: no crash, a file never changes
// its length, and only the field of the race's record is ever touched.
TEST_F(SisuTest, CorruptedLinesAndFilesKeepTheFileLength) {
    Mutator mutate(4141);
    const std::string path = DayFile("VMRJRA");
    const std::string good = SisuRecord("202406020510", 'a') + SisuRecord(Key, 'b') + SisuRecord(Key, 'c');
    for (int i = 0; i < 300; ++i) {
        // Even rounds keep the file whole and damage only the line, odd rounds damage both, so bad
        // lines are also tried against a file that can be written.
        const std::string file = i % 2 ? mutate(good) : good;
        const std::string line = mutate(Line);
        Put(path, file);
        const int32_t r = S.WriteJusokuRitsuSisu(*Run, *Race, path, line);
        const std::string after = Get(path);
        ASSERT_EQ(after.size(), file.size()) << i;
        // Rounds with an error or without a change end here. The two scans below have no bounds
        // check and rely on this: they stop only because at least one byte differs.
        if (r != 0 || after == file) continue;
        size_t first = 0;
        while (after[first] == file[first]) ++first;
        size_t last = after.size() - 1;
        while (after[last] == file[last]) --last;
        // The field covers offsets 85 to 105 of a record, 85 + 21 - 1 = 105. For the second record
        // that is 445 to 465, and both divided by 360 give 1, so the change lies within one
        // record.
        EXPECT_EQ(first % 360 >= 85 && last % 360 <= 105 && first / 360 == last / 360, true) << i;
    }
}

}  // namespace
