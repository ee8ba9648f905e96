// The demo days' market and index as a newcomer meets them: the generators
// reproduce the shipped files, the maker's win rates in the index lines are
// the model's own, and the expected values of the race card look like those
// of a real day.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "RaceDemoDaySupport.h"
#include "index/IndexDemo.h"
#include "platform/LinkDemo.h"
#include "race/RaceCellWalk.h"
#include "race/RaceDemoMarket.h"

namespace {

class RaceDemoMarketTest : public TRaceDemoDayFixture {};

// Files below folder's sub, as "sub/relative/path".
std::set<std::string> FilesBelow(const std::string& folder, const std::string& sub) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ToPath(folder + sub)))
        if (e.is_regular_file())
            out.insert(sub + "/" + PathToString(std::filesystem::relative(e.path(), ToPath(folder + sub))));
    return out;
}

}  // namespace

// ./qv demo writes the same bytes as are checked in: the race days with their
// market from the index, then the data server from the race days.
TEST(RaceDemoMarket, TheGeneratorsReproduceTheCheckedInFiles) {
    TTempDir tmp;
    std::vector<std::string> written = BuildLinkDemo(tmp.Dir(), DemoIndexWinRates);
    for (const std::string& f : BuildIndexDemo(tmp.Dir() + "JV", tmp.Dir() + "NV", tmp.Dir() + "dataserver",
                                               DemoModelWinRates))
        written.push_back("dataserver/" + f);
    const std::string shipped = SourceDir() + "data/demo/";
    std::set<std::string> checkedIn;
    for (const char* sub : {"JV", "NV", "dataserver"}) checkedIn.merge(FilesBelow(shipped, sub));
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), checkedIn);
    for (const std::string& f : written) {
        std::string fresh, stored;
        ASSERT_TRUE(ReadFileBytes(tmp.Dir() + f, fresh)) << f;
        ASSERT_TRUE(ReadFileBytes(shipped + f, stored)) << f;
        EXPECT_TRUE(fresh == stored) << f << " differs; rebuild with ./qv demo";
    }
}

// The demo index carries the model's win rates as the maker's, so the race
// card shows the same rates whether it computes them or takes the file's;
// and a market that follows them with the takeout keeps the expected values
// (hit rate x odds) of most cells between 60 % and 130 %: with the market's
// spread of exp(0.15 z) around the model, about 97 % of the 単勝 cells
// (payout rate 80 %) and about 90 % of the 馬連 cells (77.5 %, two runners'
// spreads) fall there. Odds unrelated to the index left a third of the 単勝
// cells and a fifth of the 馬連 cells there, with values up to 2,494 %.
TEST_F(RaceDemoMarketTest, ExpectedValuesOfTheDemoDayLookLikeARealDay) {
    ASSERT_NO_FATAL_FAILURE(SetUpDemoDay());
    struct Case {
        const char* Course;
        uint8_t RaceNo;
    };
    // Both courses, dirt and turf, the race with a scratched runner, the
    // main race, the smallest and the largest fields.
    const Case races[] = {{"05", 1}, {"05", 6}, {"05", 11}, {"08", 2}, {"08", 5}, {"08", 9}, {"08", 12}};
    struct TBetType {
        uint8_t Kakeshiki;
        const char* Name;
        double MinShare;
    };
    const TBetType types[] = {{1, "単勝", 0.8}, {4, "馬連", 0.7}};
    auto file = NewRace();
    auto computed = NewRace();
    for (const Case& c : races) {
        SCOPED_TRACE(std::string(c.Course) + " " + std::to_string(c.RaceNo));
        Config->TanshoRitsuSisuFile = true;
        ASSERT_NO_FATAL_FAILURE(LoadRace(*file, c.Course, c.RaceNo));
        Config->TanshoRitsuSisuFile = false;
        ASSERT_NO_FATAL_FAILURE(LoadRace(*computed, c.Course, c.RaceNo));
        for (int i = 1; i <= computed->TorokuTosu; ++i) {
            if (computed->Members[i].ScratchFlag != 0) continue;
            EXPECT_EQ(file->Members[i].TanshoRitsu[Kind], computed->Members[i].TanshoRitsu[Kind]) << i;
        }
        for (const TBetType& t : types) {
            SCOPED_TRACE(t.Name);
            int cells = 0, typical = 0;
            ForEachKumibanCell(computed->KumibanTable, t.Kakeshiki, computed->TorokuTosu, [&](TKumibanCell& cell) {
                if (cell.Kitaichi.Raw == 0) return;
                const double ev = cell.Kitaichi.ToDouble();
                ++cells;
                typical += ev >= 60 && ev <= 130;
            });
            ASSERT_GT(cells, 0);
            EXPECT_GE(typical, t.MinShare * cells) << typical << " of " << cells;
        }
    }
}
