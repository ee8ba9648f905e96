// The race card's marks on the demo day: stored at once, recoloured where
// the card shows them, handed to the results window, refused cleanly.
#include <gtest/gtest.h>

#include <tuple>

#include "DenmaTestSupport.h"
#include "ScreensTestSupport.h"
#include "race/ClassMarkHorse.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaMarks.h"

namespace {

const TDateTime kJraDay = EncodeDate(2024, 6, 2);

// Members are built in declaration order, so View exists before P takes it and P before Marks
// does; keep that order. The constructor body then loads race 11 of course 05 as the only race
// key.
class DenmaMarks : public TScreensFixture {
protected:
    DenmaMarks() {
        Config->SelectSisuCode = "VMRJRA";
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        P.SetRaceKeyCount(1);
        P.SetRaceKey(0, "05", "1540", 11, kJraDay);
        P.ShowRace(0);
        // Loading the race has already drawn on the view, so the counts are emptied and each test
        // sees only what a mark causes.
        View.Calls.clear();
    }

    using TSeisekiCall = std::tuple<std::string, int, TDateTime, std::string, bool>;
    TFakeDenmaView View;
    TDenmaPresenter P{View, View};
    int Fits = 0;
    std::vector<TSeisekiCall> SeisekiCalls;
    // The first hook only counts its calls. The second keeps the full argument list, so a test can
    // check the noReload flag as well as the race.
    TDenmaMarks Marks{P, View, View,
                      TDenmaMarkHooks{[this] { ++Fits; },
                                      [this](const std::string& course, uint8_t raceNo, TDateTime date,
                                             const std::string& rank, bool noReload) {
                                          SeisekiCalls.emplace_back(course, raceNo, date, rank, noReload);
                                      }}};
};

TEST_F(DenmaMarks, HorseJockeyAndTrainer) {
    TRace& race = P.Race();
    const int64_t horse = race.Members[1].KettoTorokuBango;
    ASSERT_EQ(Marks.RegisterMarkHorse(1, "B", horse), 0);
    std::string rank;
    // Read back through a fresh TMarkHorse, which shows the mark was stored and not just copied
    // into the race's row.
    TMarkHorse().GetRank(horse, rank);
    EXPECT_EQ(rank, "B");
    EXPECT_EQ(race.Members[1].MarkHorseRank, "B");
    EXPECT_EQ(View.Calls["basic"], 1);
    // Deleting, also a mark that is not there, raises nothing.
    for (int i = 0; i < 2; ++i) {
        // The first pass removes the "B" set above and the second finds no mark left; both must
        // return 0 and read back as empty.
        ASSERT_EQ(Marks.RegisterMarkHorse(1, "", horse), 0);
        TMarkHorse().GetRank(horse, rank);
        EXPECT_EQ(rank, "");
    }

    // A jockey mark colours the clicked row only until the next load.
    const std::string before = race.Members[2].MarkKishuRank;
    ASSERT_EQ(Marks.RegisterMarkKishu(race.Members[1].KishuCode, 1, "A"), 0);
    EXPECT_EQ(race.Members[1].MarkKishuRank, "A");
    // Compared with its own earlier value, so the check holds whatever mark row 2 had after
    // loading.
    EXPECT_EQ(race.Members[2].MarkKishuRank, before);

    // A trainer mark is stored and redraws nothing.
    View.Calls.clear();
    ASSERT_EQ(Marks.RegisterMarkChokyoshi(race.Members[1].ChokyoshiCode, "D"), 0);
    TMarkChokyoshi().GetRank(race.Members[1].ChokyoshiCode, rank);
    EXPECT_EQ(rank, "D");
    EXPECT_TRUE(View.Calls.empty());
    EXPECT_TRUE(SeisekiCalls.empty());
}

TEST_F(DenmaMarks, PastRaceReloadsAndRecoloursEveryCell) {
    // A past race that two or more runners ran in.
    TRace& race = P.Race();
    const TSeisekiCell* past = nullptr;
    // Runner rows count from 1. The inner break leaves only one loop, so the !past test is what
    // ends the outer one.
    for (int r = 1; r <= race.TorokuTosu && !past; ++r)
        for (const TSeisekiCell& c : race.Members[r].Seiseki)
            if (c.KaisaiDate == EncodeDate(2024, 5, 26)) {
                past = &c;
                break;
            }
    ASSERT_NE(past, nullptr) << "the demo runners ran on 2024-05-26";
    // The key is copied out because past points into the race's own cells, which the reload during
    // registration may replace.
    const std::string course = past->KeibajoCode;
    const uint8_t raceNo = past->RaceNo;
    const TDateTime date = past->KaisaiDate;

    ASSERT_EQ(Marks.RegisterMarkRace(course, raceNo, date, "C"), 0);
    EXPECT_EQ(View.Calls["seiseki"], 1);  // the reload
    EXPECT_EQ(Fits, 1);
    // The last field is noReload: true for a past race, while the shown race below passes false.
    EXPECT_EQ(SeisekiCalls, (std::vector<TSeisekiCall>{{course, raceNo, date, "C", true}}));
    int marked = 0;
    for (int r = 1; r <= race.TorokuTosu; ++r)
        for (const TSeisekiCell& c : race.Members[r].Seiseki) {
            // A cell matches only when date, course and race number all agree; every other cell
            // must stay without a mark.
            const bool same = c.KaisaiDate == date && c.KeibajoCode == course && c.RaceNo == raceNo;
            EXPECT_EQ(c.RaceMarkRank, same ? "C" : "") << r;
            marked += same ? 1 : 0;
        }
    // Without this the loop above would also pass if the reload had left no cell of that race.
    EXPECT_GE(marked, 1);
}

TEST_F(DenmaMarks, ShownRaceColoursTheHeaderAndLetsTheResultsReload) {
    TRace& race = P.Race();
    ASSERT_EQ(Marks.RegisterCurrentMarkRace(race.KeibajoCode, race.RaceNo, race.KaisaiDate, "A"), 0);
    EXPECT_EQ(View.HeaderRank, "A");
    EXPECT_EQ(race.RaceMarkRank, "A");
    // One call with noReload false, so the results window may reload for the shown race.
    EXPECT_EQ(SeisekiCalls, (std::vector<TSeisekiCall>{{race.KeibajoCode, race.RaceNo, race.KaisaiDate, "A", false}}));
    std::string rank;
    TMarkRace().GetRank(race.KeibajoCode, race.RaceNo, race.KaisaiDate, rank);
    EXPECT_EQ(rank, "A");
}

TEST_F(DenmaMarks, FailedStoreLeavesTheDisplay) {
    TRace& race = P.Race();
    // The triggers abort each insert into the horse and race mark tables, so the store fails
    // inside the database while the rest of the path runs as usual.
    Dm->conCustom.ExecSQL(R"(CREATE TRIGGER f BEFORE INSERT ON "マーク馬" BEGIN SELECT RAISE(ABORT, 'x'); END;
        CREATE TRIGGER g BEFORE INSERT ON "マークレース" BEGIN SELECT RAISE(ABORT, 'x'); END)");
    EXPECT_EQ(Marks.RegisterMarkHorse(1, "B", race.Members[1].KettoTorokuBango), -999);
    EXPECT_EQ(race.Members[1].MarkHorseRank, "");
    EXPECT_EQ(Marks.RegisterCurrentMarkRace(race.KeibajoCode, race.RaceNo, race.KaisaiDate, "A"), -999);
    // Read with the next line: the header equals the race's rank, and that rank is empty, so the
    // header shows no mark either.
    EXPECT_EQ(View.HeaderRank, race.RaceMarkRank);
    EXPECT_EQ(race.RaceMarkRank, "");
    EXPECT_TRUE(View.Calls.empty());
    EXPECT_TRUE(SeisekiCalls.empty());
    // A row outside the race is reported, not a crash.
    EXPECT_EQ(Marks.RegisterMarkKishu(1, 30, "A"), -999);
}

}  // namespace
