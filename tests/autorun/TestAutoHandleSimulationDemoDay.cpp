// The past-day simulation over the recorded demo day (2024-06-02) with the
// real race processing: the simulated IPAT service and a loopback SMTP server
// stand ready and must see nothing; every listed amount is the planned one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../race/RaceDemoDaySupport.h"
#include "AutoRunTestSupport.h"
#include "LoopbackSmtpServer.h"
#include "app/ClassConfig.h"
#include "app/UnitVotingServices.h"
#include "autorun/ClassAutoHandleRaceTask.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "autorun/UnitAutoHandleSimulation.h"
#include "import/LinkRequestHooks.h"
#include "platform/Files.h"
#include "votesim/ClassVoteSimulator.h"
#include "votesim/UnitIpatSimulator.h"

namespace {

// Builds a row in the text form the window's list holds, so the run has to parse it like a stored
// condition. Only the two arguments differ between rows; course, index code and amount are the
// same for all three.
std::string JokenLine(int kakeshiki, int hoshiki) {
    TAutoHandleJoken j;
    j.Rec.Enabled = true;
    j.Rec.Kakeshiki = kakeshiki;
    j.Rec.Hoshiki = hoshiki;
    j.Rec.SisuCode = "VMR";
    j.Rec.BabaJotai1 = j.Rec.BabaJotai2 = j.Rec.BabaJotai3 = j.Rec.BabaJotai4 = true;
    j.Rec.HaibunKubun = 0;
    j.Rec.HaibunKingaku = "100";
    j.Rec.PatNo = 1;
    j.Rec.JoList = "05";
    std::string line;
    j.GetJokenLine(line);
    return line;
}

class TDemoSimView : public TAutoHandleSimulationView {
public:
    TDemoSimView(TAutoHandle& run, TRecordingView& view) : run_(run), view_(view) {}
    bool Tekichu = true;
    bool Cancel = false;
    // The count goes to the run as well as to the caller; returning it alone would leave
    // TaishoJokenCount at its old value.
    int CountTaishoJokenNow() override {
        int n = 0;
        for (const TAutoHandleJokenRow& r : view_.Rows) n += r.Checked ? 1 : 0;
        run_.TaishoJokenCount = static_cast<uint16_t>(n);
        return n;
    }
    // The offered preset is ignored, but the fixed date still passes through accept, so the
    // simulation's own date check decides whether the dialog succeeds.
    bool AskDate(const std::string&, const std::function<bool(TDateTime)>& accept, TDateTime& date) override {
        date = EncodeDate(2024, 6, 2);
        return accept(date);
    }
    void SetSimulationControlsEnabled(bool) override {}
    bool OutputTekichu() override { return Tekichu; }
    TKonyuJokenState KonyuJokenState() override {
        TKonyuJokenState s;
        s.SisuText = "VMR";
        return s;
    }

private:
    TAutoHandle& run_;
    TRecordingView& view_;
};

class SimulationDemoDay : public TRaceDemoDayFixture {
protected:
    SimulationDemoDay() {
        SetUpDemoDay();
        // The day after: every race has its results.
        FixedClock.Current = EncodeDateTime(2024, 6, 3, 10, 0, 0);
        Cfg = std::make_unique<TAutoHandleConfig>();
        // Mail is fully set up, with a listening server and its certificate given to the mailer
        // below, so that zero connections mean the simulation sent nothing and not that mail was
        // unconfigured.
        Cfg->MailEnabled = Cfg->MailTekichuHantei = Cfg->MailAllSeisekiInfo = true;
        Cfg->MailServer = "127.0.0.1";
        Cfg->MailFrom = "qv@example.jp";
        Cfg->MailTo = "a@x.jp";
        Cfg->MailSmtp = true;
        Cfg->MailSmtpPort = Smtp.Port();
        Run = std::make_unique<TAutoHandle>(View, *Cfg);
        Mailer.Smtp.CaPem = TLoopbackSmtpServer::CertificatePem();
        Run->SetReportMailer(&Mailer);
        Run->SetHantei(&Tasks);
        Task = std::make_unique<TAutoHandleRaceTask>(*Run);
        Run->SetRaceTask(Task.get());
        Sim = std::make_unique<TVoteSimulator>(TVoteSimulator::FileNameIn(Config->AppDir));
        Ipat = std::make_unique<TIpatSimulator>(*Sim, Config->AppDir + "/TohyoLog");
        SetIpatLibrary(Ipat.get());
        Config->IpatCodes[1] = {"口座A", "abc12345", "48215937", "6093", "7718", "", "", ""};
        Config->JVLinkEnabled = true;
        // The comma expression counts the request and then returns 0. A fetch would thus go
        // through without an error, and only Fetches would show that it happened.
        for (auto* link : {&JVSokuhoOddsRequest(), &NVSokuhoOddsRequest()}) {
            link->RequestSokuhoInfo = [this](TDateTime) { return ++Fetches, 0; };
            link->RequestSokuhoOdds = [this](const std::string&, uint8_t, TDateTime) { return ++Fetches, 0; };
        }
        View.Rows = {{true, JokenLine(1, 0)}, {true, JokenLine(4, 2)}, {true, JokenLine(5, 1)}};
        SimView = std::make_unique<TDemoSimView>(*Run, View);
    }
    // The request hooks and the IPAT pointer outlive the fixture, and the hooks capture this, so
    // they are cleared before the members go. Task was built on *Run and is therefore released
    // before it.
    ~SimulationDemoDay() override {
        JVSokuhoOddsRequest() = {};
        NVSokuhoOddsRequest() = {};
        SetIpatLibrary(nullptr);
        Task.reset();
        Run.reset();
    }
    std::vector<std::string> Memo() const {
        std::vector<std::string> out;
        // Cuts the nine characters of a time stamp, so "10:00:00 abc" becomes "abc", and keeps a
        // line without one as it is. The size test comes first because it also guards the reads at
        // 2, 5 and 8.
        for (const std::string& l : Run->ScreenLog.Lines())
            out.push_back(l.size() > 9 && l[2] == ':' && l[5] == ':' && l[8] == ' ' ? l.substr(9) : l);
        return out;
    }

    TLoopbackSmtpServer Smtp;
    TRecordingView View;
    TRecordingTasks Tasks;
    TAutoHandleReportMailer Mailer;
    std::unique_ptr<TAutoHandleConfig> Cfg;
    std::unique_ptr<TAutoHandle> Run;
    std::unique_ptr<TAutoHandleRaceTask> Task;
    std::unique_ptr<TVoteSimulator> Sim;
    std::unique_ptr<TIpatSimulator> Ipat;
    std::unique_ptr<TDemoSimView> SimView;
    int Fetches = 0;
};

TEST_F(SimulationDemoDay, ListsWhatTheConditionsWouldHaveBoughtAndVotesNothing) {
    RunAutoHandleSimulation(*Run, Task->Listing, *SimView);

    EXPECT_EQ(Ui.Boxes.back().Text, "シミュレーションが終了しました");
    int processed = 0;
    for (const _RaceKanriWork& r : Run->RaceList) {
        // An empty JoCode marks the end of the filled part of the list; entries behind it are no
        // races.
        if (r.JoCode.empty()) break;
        // Holds in both directions: a race with a matching condition must be processed, and a race
        // without one must not be.
        EXPECT_EQ(r.ShoriZumi, r.JokenCount > 0) << r.JoCode << r.RaceNo;
        processed += r.ShoriZumi ? 1 : 0;
    }
    // Without this the loop would also pass on a day where no condition matched any race.
    EXPECT_GT(processed, 1);

    // Every listing reads as accepted; its amounts add up to the planned total.
    const std::vector<std::string> memo = Memo();
    int64_t listed = 0;
    int accepted = 0;
    for (size_t i = 0; i < memo.size(); ++i) {
        // The amount is read from the line straight after the result line, so the two must stay
        // neighbours in the listing. The ASSERT_LT below keeps the read inside the vector if a
        // result line came last.
        if (memo[i] != "投票結果 …… 正常") continue;
        ++accepted;
        ASSERT_LT(i + 1, memo.size());
        const std::string& amount = memo[i + 1];
        ASSERT_EQ(amount.rfind("投票金額 = ", 0), 0u) << amount;
        // stoll stops at the first character that is no digit, so text behind the number does no
        // harm.
        listed += std::stoll(amount.substr(std::string("投票金額 = ").size()));
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(Run->KeikakuTotal, 0);
    // The sum read back from the memo and the total kept by the run are built separately; a
    // listing left out or printed twice would make them differ.
    EXPECT_EQ(listed, Run->KeikakuTotal);
    // rfind with position 0 tests only the beginning, so the closing line may carry more text
    // behind the total.
    EXPECT_EQ(memo.back().rfind("投票金額合計 = " + std::to_string(Run->KeikakuTotal) + "円", 0), 0u) << memo.back();

    // Nothing voted, mailed, judged or fetched for races whose results are in.
    EXPECT_TRUE(Sim->Journal.empty());
    EXPECT_EQ(Smtp.Connections(), 0);
    EXPECT_TRUE(Tasks.Judged.empty());
    EXPECT_EQ(Fetches, 0);

    // The hit information of the window's listing went into the file.
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(TekichuInfoFile(Cfg->AppDir, Run->KaisaiDate, "VMR"), bytes));
    EXPECT_NE(bytes.find("東京"), std::string::npos);
}

}  // namespace
