#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AutoRunTestSupport.h"
#include "app/ClassErrorLog.h"
#include "autorun/ClassAutoHandleListing.h"
#include "autorun/UnitAutoHandleSimulation.h"
#include "platform/Files.h"
#include "voting/ClassTohyoKaime.h"

namespace {

class TSimView : public TAutoHandleSimulationView {
public:
    TSimView(TAutoHandle& run, TRecordingView& view) : run_(run), view_(view) {}
    // The dates typed into the dialog, one after another while it stays
    // open; after the last one refused the user cancels.
    std::vector<TDateTime> Dates;
    bool Ok = true, Tekichu = false, Controls = true;
    int ControlLocks = 0;
    std::string Preset;
    TKonyuJokenState State;

    int CountTaishoJokenNow() override {
        int n = 0;
        for (const TAutoHandleJokenRow& r : view_.Rows) n += r.Checked ? 1 : 0;
        run_.TaishoJokenCount = static_cast<uint16_t>(n);
        return n;
    }
    bool AskDate(const std::string& preset, const std::function<bool(TDateTime)>& accept, TDateTime& date) override {
        Preset = preset;
        if (!Ok) return false;
        for (TDateTime typed : Dates)
            if (accept(typed)) {
                date = typed;
                return true;
            }
        return false;
    }
    void SetSimulationControlsEnabled(bool enabled) override {
        Controls = enabled;
        ControlLocks += enabled ? 0 : 1;
    }
    bool OutputTekichu() override { return Tekichu; }
    TKonyuJokenState KonyuJokenState() override { return State; }

private:
    TAutoHandle& run_;
    TRecordingView& view_;
};

class Simulation : public TAutoRunFixture {
protected:
    Simulation() {
        // The day after the simulated one, in the evening.
        At(18, 0, 0, 1);
        AddRace("05", 1, "1000", Day, 0);
        AddRace("05", 2, "1630", Day, 0);
        AddRace("06", 1, "1010", Day, 0);
        View.Rows = {Joken("05", "01", "12")};
        Sim.Dates = {Day};
        Sim.State.SisuText = "VMR";
        Cfg->SimYMD = "20240602";
        Tasks.OnTask = [this](TAutoHandle& run, size_t) {
            DialogsDuringWalk = DialogsDuringWalk && !Log->ShowDialog;
            run.KeikakuTotal += 300;
        };
    }
    void Simulate() { RunAutoHandleSimulation(*Run, L, Sim); }
    bool HasLineStarting(const std::string& prefix) const {
        for (const std::string& t : LogTexts())
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::string HitFile() const { return TekichuInfoFile(Cfg->AppDir, Day, Sim.State.SisuText); }
    // After any end: the window back, the dialogs back, no hit list left.
    void ExpectRestored() {
        EXPECT_TRUE(Sim.Controls);
        EXPECT_EQ(Sim.ControlLocks, 1);
        EXPECT_TRUE(Log->ShowDialog);
        EXPECT_FALSE(L.TekichuList);
    }

    TTohyoKaime Kaime;
    TAutoHandleListing L{*Run, Kaime};
    TSimView Sim{*Run, View};
    bool DialogsDuringWalk = true;
};

TEST_F(Simulation, ReplaysEveryMatchingRaceOfThePastDayWithoutJudgementMailOrTimer) {
    Simulate();

    EXPECT_EQ(Sim.Preset, "20240602");
    EXPECT_EQ(Cfg->SimYMD, "20261220");
    EXPECT_EQ(Run->RunMode, 2);
    ASSERT_EQ(Tasks.Processed.size(), 2u);
    EXPECT_EQ(Tasks.Processed[0].Race, "05-1");
    EXPECT_EQ(Tasks.Processed[1].Race, "05-2");
    EXPECT_TRUE(Tasks.Judged.empty());
    EXPECT_TRUE(Tasks.Mails.empty());
    EXPECT_FALSE(View.Timer);
    EXPECT_FALSE(Run->Running());
    EXPECT_TRUE(DialogsDuringWalk);
    EXPECT_TRUE(MemoHas("投票金額合計 = 600円"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"シミュレーションが終了しました"});
    // The run log keeps the last run's start time (none: 0) with the simulated date.
    EXPECT_EQ(Run->AutoLogFile(), Cfg->AppDir + "/Auto/2026/12/20/AutoLog261220_0.log");
    EXPECT_TRUE(FileExists(Run->AutoLogFile()));
    EXPECT_FALSE(FileExists(HitFile()));
    ExpectRestored();
}

// The dialog offers the last simulated date, else the latest race day up to
// today; the run log tells only of a simulation that got its date.
TEST_F(Simulation, TheDateOfferedAndTheStartLoggedOnlyWithADate) {
    struct TCase {
        std::string SimYMD;
        bool Ok;
        std::string Preset;
    };
    for (const TCase& c : {TCase{"20240602", true, "20240602"}, TCase{"", true, "20261220"},
                           TCase{"", false, "20261220"}}) {
        SCOPED_TRACE(c.SimYMD + (c.Ok ? " ok" : " cancelled"));
        Cfg->SimYMD = c.SimYMD;
        Sim.Ok = c.Ok;
        const size_t lines = LogTexts().size();
        Simulate();
        EXPECT_EQ(Sim.Preset, c.Preset);
        const std::vector<std::string> texts = LogTexts();
        const bool started = std::find(texts.begin() + static_cast<long>(lines), texts.end(),
                                       " シミュレーション開始") != texts.end();
        EXPECT_EQ(started, c.Ok);
        if (!c.Ok) {
            EXPECT_EQ(texts.size(), lines);
        }
    }
}

// Each simulation plans from nothing: the second one of the day shows its
// own two races' 600 yen, not the 1,200 of both runs.
TEST_F(Simulation, ASecondRunStartsItsPlannedTotalAtZero) {
    Simulate();
    Simulate();
    EXPECT_EQ(Tasks.Processed.size(), 4u);
    std::vector<std::string> totals;
    for (const std::string& t : LogTexts())
        if (t.rfind("投票金額合計", 0) == 0) totals.push_back(t);
    EXPECT_EQ(totals, (std::vector<std::string>{"投票金額合計 = 600円", "投票金額合計 = 600円"}));
    EXPECT_EQ(Run->KeikakuTotal, 600);
}

TEST_F(Simulation, CancelDuringTheWalkEndsBeforeTheNextRace) {
    Sim.Tekichu = true;
    Tasks.OnTask = [](TAutoHandle& run, size_t) { run.CancelFlag = true; };
    Simulate();

    EXPECT_EQ(Tasks.Processed.size(), 1u);
    EXPECT_TRUE(MemoHas("キャンセルされました"));
    EXPECT_FALSE(HasLineStarting("投票金額合計"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"シミュレーションがキャンセルされました"});
    EXPECT_FALSE(FileExists(HitFile()));
    ExpectRestored();
}

// A date that cannot be simulated is refused in the dialog, which stays
// open: until a date with races is typed nothing is logged or created and
// the date offered next time stays the last simulated one.
TEST_F(Simulation, ADateWithoutRacesIsRefusedInTheDialogAndLeavesNoTrace) {
    const std::string range = "シミュレーションの日付は1986年1月1日から2027年12月31日までの間で入力して下さい";
    const std::string noRaces = "指定された日付のレースデータが存在しません";
    struct TCase {
        const char* Name;
        std::vector<TDateTime> Dates;
        std::vector<std::string> Boxes;
        bool Simulated;
    };
    const TCase cases[] = {
        {"year 0013, then cancelled", {EncodeDate(13, 6, 2)}, {range}, false},
        {"before the race data, then cancelled", {EncodeDate(1985, 12, 31)}, {range}, false},
        {"beyond next year, then cancelled", {EncodeDate(2028, 1, 1)}, {range}, false},
        {"a day without races, then cancelled", {EncodeDate(2026, 12, 13)}, {noRaces}, false},
        {"a day without races, then the race day", {EncodeDate(2026, 12, 13), Day},
         {noRaces, "シミュレーションが終了しました"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Tasks.Processed.clear();
        Ui.Boxes.clear();
        Sim.ControlLocks = 0;
        Cfg->SimYMD = "20240602";
        Run->RunMode = 1;
        Run->KaisaiDate = Day;
        const size_t lines = LogTexts().size();
        Sim.Dates = c.Dates;
        Simulate();

        EXPECT_EQ(BoxTexts(), c.Boxes);
        EXPECT_EQ(Tasks.Processed.size(), c.Simulated ? 2u : 0u);
        EXPECT_EQ(LogTexts().size() > lines, c.Simulated);
        EXPECT_EQ(Cfg->SimYMD, c.Simulated ? "20261220" : "20240602");
        EXPECT_EQ(Run->RunMode, c.Simulated ? 2 : 1);
        for (TDateTime refused : c.Dates) {
            if (refused.Value == Day.Value) continue;
            EXPECT_FALSE(DirectoryExists(Run->AutoFolderOf(refused)));
        }
        EXPECT_TRUE(View.Window);
        ExpectRestored();
    }
    // The file may hold a date of an earlier version: it is not offered again.
    Cfg->SimYMD = "00130602";
    Sim.Ok = false;
    Simulate();
    EXPECT_EQ(Sim.Preset, "20261220");
}

TEST_F(Simulation, HitInformationWithoutHitsStillWritesItsBlocks) {
    Sim.Tekichu = true;
    Sim.State.SisuText = "VMR/1";
    Simulate();

    const std::string file = Cfg->AppDir + "/Data/Tekichu20261220VMR_1.txt";
    EXPECT_EQ(HitFile(), file);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    const std::vector<std::string> lines = SplitLines(bytes);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "2026年12月20日 的中情報");
    bool br = false;
    for (const std::string& l : lines) br = br || l == "<br />";
    EXPECT_TRUE(br);
    EXPECT_NE(lines.back().find("回収率"), std::string::npos);
    ExpectRestored();
}

TEST(TekichuInfoFileName, KeepsTheFileInsideData) {
    const struct {
        std::string Caption, Want;
    } cases[] = {
        {"VMR", "VMR"},
        {"../x", ".._x"},
        {"a\\b\tc\x7f", "a_b_c_"},
        // The second byte of ソ is the byte of "\": the character stays.
        {"ソ指数", "ソ指数"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TekichuInfoFile("/app", EncodeDate(2024, 6, 2), c.Caption), "/app/Data/Tekichu20240602" + c.Want + ".txt")
            << c.Caption;
}

}  // namespace
