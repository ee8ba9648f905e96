#include <gtest/gtest.h>

#include <cstdlib>

#include "DownloadTestSupport.h"
#include "index/ClassDownloadSisu.h"
#include "index/IndexDemo.h"
#include "index/SisuRecords.h"
#include "platform/Cp932.h"

namespace {

class IndexDemoTest : public TDownloadFixture {
protected:
    std::string Source() const {
        const char* src = std::getenv("QV_SOURCE_DIR");
        return src ? Utf8ToCp932(src) : "";
    }
};

}  // namespace

// The shipped data server serves today's index of both demo days, their
// horse columns and fill rates offline, through file:// addresses.
TEST_F(IndexDemoTest, TheShippedServerFeedsADownloadOffline) {
    ASSERT_FALSE(Source().empty());
    gDataServerUrl = FileUrl(Source() + "/data/demo/dataserver/");
    struct Case {
        const char* Code;
        const char* Day;
        size_t Races;
    };
    const Case cases[] = {{"VMRJRA", "2024/0602.DAT", 24}, {"QTPNAN", "2024/0603.DAT", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        Engine->SisuCode = c.Code;
        Engine->Provider = "2";
        ASSERT_EQ(Engine->DownloadSisuFile(false), 0);
        ASSERT_EQ(Engine->SplitSisuFile(), 0);
        const auto lines = FileLines(std::string("Data/") + c.Code + "/" + c.Day);
        ASSERT_EQ(lines.size(), c.Races);
        for (const std::string& l : lines) EXPECT_EQ(l.size(), SisuRecord::Length);
        ASSERT_EQ(Engine->DownloadBachuFile(), 0);
        ASSERT_EQ(Engine->SplitBachuFile(), 0);
        size_t headers = 0;
        for (const std::string& l : FileLines(std::string("Data/Bachu/") + c.Code + "/" + c.Day))
            headers += l.size() == BachuFile::HeaderLength;
        EXPECT_EQ(headers, c.Races);
    }
    std::string line;
    EXPECT_EQ(Engine->GetJusokuRitsuRec("newdata", "101.TXT", line, false, "202406020511"), 0);
    EXPECT_EQ(Engine->GetJusokuRitsuRec("2024", "102.TXT", line, false, "202406034412"), 0);
    // The past periods that hold the demo days.
    Engine->SisuCode = "VM2JRA";
    EXPECT_EQ(Engine->DownloadKakoSisuFile(1, 2024, 6), 0);
    EXPECT_EQ(Engine->DownloadKakoSisuFile(2, 2024, 4), 0);
    EXPECT_EQ(Engine->DownloadKakoSisuFile(3, 2024, 0), 0);
}

TEST_F(IndexDemoTest, TheGeneratorWritesTheSameBytesForEveryRace) {
    ASSERT_FALSE(Source().empty());
    const std::string jv = Source() + "/data/demo/JV", nv = Source() + "/data/demo/NV";
    const std::string a = Config->AppDir + "/a", b = Config->AppDir + "/b";
    // Rates that tell the runners apart, to see each land in its column.
    const TIndexDemoWinRates rates = [](const std::string&, const TDemoRace& race) {
        std::vector<double> r;
        for (int umaban : race.Umaban) r.push_back(umaban + 0.5);
        return r;
    };
    const auto files = BuildIndexDemo(jv, nv, a, rates);
    EXPECT_EQ(BuildIndexDemo(jv, nv, b, rates), files);
    for (const std::string& f : files) {
        std::string x, y;
        ASSERT_TRUE(ReadFileBytes(a + "/" + f, x)) << f;
        ASSERT_TRUE(ReadFileBytes(b + "/" + f, y)) << f;
        EXPECT_EQ(x, y) << f;
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(a + "/valmordata10/newdata/101.TXT", bytes));
    const auto lines = SplitLines(bytes);
    ASSERT_EQ(lines.size(), 24u);
    // Tokyo race 1 comes first; a scratched runner (Tokyo race 6, horse 7)
    // has no value and no rate.
    EXPECT_EQ(lines[0].substr(SisuRecord::RaceKey, 12), "202406020501");
    EXPECT_EQ(lines[0].substr(SisuRecord::GroupAt(3), SisuRecord::WinRateWidth), " 3.5");
    EXPECT_EQ(lines[5].substr(SisuRecord::ValueAt(7), SisuRecord::ValueWidth), "    ");
    EXPECT_EQ(lines[5].substr(SisuRecord::GroupAt(7), SisuRecord::WinRateWidth), "    ");
    EXPECT_EQ(lines[5].substr(SisuRecord::GroupAt(8), SisuRecord::WinRateWidth), " 8.5");
}

// The race card's unseen index fetch in a fresh folder: the data source and an
// ID are asked for once (the demo server is a folder and checks no account,
// so the ID the README names will do), then the day's index comes from the
// shipped server; a server without the file makes the start say why.
TEST_F(IndexDemoTest, TheRaceCardFetchAsksForAnIdOnceThenFetches) {
    ASSERT_FALSE(Source().empty());
    std::string items;
    ASSERT_TRUE(ReadFileBytes(Source() + "/data/demo/item.dat", items));
    ASSERT_TRUE(ForceDirectories(Config->AppDir + "/Data"));
    WriteFileAtomic(Config->AppDir + "/Data/item.dat", items);
    int chosen = 0, entered = 0;
    DownloadDialogs().SelectProvider = [&](const std::string&) {
        ++chosen;
        Config->ValmorDataProvider = "1";  // "BrennhallWEB"
        return true;
    };
    DownloadDialogs().EntryAccount = [&](uint8_t kind) {
        ++entered;
        EXPECT_EQ(kind, 1);
        Config->BrennID = Config->BrennPass = "demo";
        return true;
    };
    auto start = [&] {
        TDownloadSisu d(true);
        d.SetupDownload("VMRJRA", 0, 1);
        d.SetTargetSisuCode("VMRJRA");
        d.SetGetSisuAll(false);
        EXPECT_EQ(d.btnStartClick(), 0);
        return d.FailureText();
    };
    gDataServerUrl = FileUrl(Source() + "/data/demo/dataserver/");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(start(), "");
        EXPECT_EQ(FileLines("Data/VMRJRA/2024/0602.DAT").size(), 24u);
        EXPECT_EQ(chosen, 1);
        EXPECT_EQ(entered, 1);
    }
    gDataServerUrl = FileUrl(Config->AppDir + "/NoServer/");
    const std::string why = start();
    EXPECT_EQ(why.rfind("指数を取得できませんでした。", 0), 0u) << why;
    EXPECT_NE(why.find("　指数データ ファイルがありませんでした"), std::string::npos) << why;
}
