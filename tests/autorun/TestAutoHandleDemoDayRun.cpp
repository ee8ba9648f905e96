// A whole automatic run over the recorded JRA demo day (2024-06-02), headless
// on a fixed clock ticked by 10 seconds from 09:00: the race processing votes
// through the simulated IPAT service, the judgement reads the day files and
// the payouts, and every report goes to a loopback SMTP server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../race/RaceDemoDaySupport.h"
#include "AutoRunTestSupport.h"
#include "LoopbackSmtpServer.h"
#include "app/ClassConfig.h"
#include "app/UnitVotingServices.h"
#include "autorun/ClassAutoHandleHantei.h"
#include "autorun/ClassAutoHandleRaceTask.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "import/LinkRequestHooks.h"
#include "platform/Files.h"
#include "race/ClassHaito.h"
#include "votesim/ClassVoteSimulator.h"
#include "votesim/UnitIpatSimulator.h"
#include "voting/UnitTohyoLog.h"

namespace {

std::string JokenLine(int kakeshiki, int hoshiki, const std::string& jo, const std::string& from = "",
                      const std::string& to = "") {
    TAutoHandleJoken j;
    j.Rec.Enabled = true;
    j.Rec.Kakeshiki = kakeshiki;
    j.Rec.Hoshiki = hoshiki;
    j.Rec.SisuCode = "VMR";
    j.Rec.BabaJotai1 = j.Rec.BabaJotai2 = j.Rec.BabaJotai3 = j.Rec.BabaJotai4 = true;
    j.Rec.HaibunKubun = 0;
    j.Rec.HaibunKingaku = "100";
    j.Rec.PatNo = 1;
    j.Rec.JoList = jo;
    j.Rec.RaceNo1 = from;
    j.Rec.RaceNo2 = to;
    std::string line;
    j.GetJokenLine(line);
    return line;
}

class DemoDayRun : public TRaceDemoDayFixture {
protected:
    DemoDayRun() {
        SetUpDemoDay();
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        Cfg = std::make_unique<TAutoHandleConfig>();
        Cfg->ShoriTimeNN = 1;
        Cfg->TekichuHanteiStart = 10;
        Cfg->TekichuHanteiSpan = 3;
        Cfg->TsushinRetryCount = 0;
        Cfg->MailEnabled = Cfg->MailTekichuHantei = true;
        Cfg->MailServer = "127.0.0.1";
        Cfg->MailFrom = "qv@example.jp";
        Cfg->MailTo = "a@x.jp";
        Cfg->MailSmtp = true;
        Cfg->MailSmtpPort = Smtp.Port();
        Run = std::make_unique<TAutoHandle>(View, *Cfg);
        Mailer.Smtp.CaPem = TLoopbackSmtpServer::CertificatePem();
        Run->SetReportMailer(&Mailer);
        Task = std::make_unique<TAutoHandleRaceTask>(*Run);
        Run->SetRaceTask(Task.get());
        Hantei = std::make_unique<TAutoHandleHantei>(Task->Listing);
        Run->SetHantei(Hantei.get());
        Sim = std::make_unique<TVoteSimulator>(TVoteSimulator::FileNameIn(Config->AppDir));
        Ipat = std::make_unique<TIpatSimulator>(*Sim, Config->AppDir + "/TohyoLog");
        SetIpatLibrary(Ipat.get());
        Config->IpatCodes[1] = {"口座A", "abc12345", "48215937", "6093", "7718", "", "", ""};
        Config->JVLinkEnabled = true;
        JVSokuhoOddsRequest().RequestSokuhoInfo = [](TDateTime) { return 0; };
        JVSokuhoOddsRequest().RequestSokuhoOdds = [](const std::string&, uint8_t, TDateTime) { return 0; };
        View.Day = EncodeDate(2024, 6, 2);
        // 単勝 通常 on every Tokyo race, 馬連 BOX on the last two, ワイド 流し on 10R.
        View.Rows = {{true, JokenLine(1, 0, "05")},
                     {true, JokenLine(4, 2, "05", "11", "12")},
                     {true, JokenLine(5, 1, "05", "10", "10")}};
    }
    ~DemoDayRun() override {
        JVSokuhoOddsRequest() = {};
        SetIpatLibrary(nullptr);
        Hantei.reset();
        Task.reset();
        Run.reset();
    }
    // Starts, then ticks until the run stops (or the day is over).
    void RunTheDay() {
        Ui.Answers.push_back(TMsgResult::Yes);
        ASSERT_EQ(Run->btnStartClick(), 0);
        const TDateTime end = EncodeDateTime(2024, 6, 2, 23, 0, 0);
        while (Run->Running() && FixedClock.Current < end) {
            FixedClock.Advance(10000);
            Run->timAutoTimer();
        }
        ASSERT_FALSE(Run->Running());
    }
    // The run's accepted tickets from its day file, each priced against 払戻.
    int64_t PricedPayouts() {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(TohyoRirekiDayFile(TohyoLogDir(), "skjra", "20240602"), bytes));
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%.6d_", Run->RunStartTime);
        int64_t total = 0;
        for (const std::string& line : SplitLines(bytes)) {
            const std::vector<std::string> f = SplitTohyoRecord(line);
            if (f.size() < 13 || f[0].find(suffix) != 11) continue;
            EXPECT_EQ(f[9], "0") << line;  // the lines go unmerged
            int h[3] = {0, 0, 0};
            for (int m = 0; m < 3; ++m) {
                const size_t at = f[10].find('1', static_cast<size_t>(m) * 18);
                if (at != std::string::npos && at < static_cast<size_t>(m + 1) * 18) h[m] = static_cast<int>(at % 18) + 1;
            }
            THaito haito;
            EXPECT_EQ(haito.FindRace(f[6], static_cast<uint8_t>(std::stoi(f[7])), EncodeDate(2024, 6, 2)), 0);
            total += std::stoll(f[12]) * haito.GetHaraimodoshi(static_cast<uint8_t>(std::stoi(f[8])),
                                                                static_cast<uint8_t>(h[0]), static_cast<uint8_t>(h[1]),
                                                                static_cast<uint8_t>(h[2]));
        }
        return total;
    }
    std::vector<std::string> Memo() const {
        std::vector<std::string> out;
        for (const std::string& l : Run->ScreenLog.Lines())
            out.push_back(l.size() > 9 && l[2] == ':' && l[5] == ':' && l[8] == ' ' ? l.substr(9) : l);
        return out;
    }
    bool MemoHas(const std::string& text) const {
        for (const std::string& l : Memo())
            if (l == text) return true;
        return false;
    }

    TLoopbackSmtpServer Smtp{{}, 600000};
    TRecordingView View;
    TAutoHandleReportMailer Mailer;
    std::unique_ptr<TAutoHandleConfig> Cfg;
    std::unique_ptr<TAutoHandle> Run;
    std::unique_ptr<TAutoHandleRaceTask> Task;
    std::unique_ptr<TAutoHandleHantei> Hantei;
    std::unique_ptr<TVoteSimulator> Sim;
    std::unique_ptr<TIpatSimulator> Ipat;
};

TEST_F(DemoDayRun, VotesJudgesAndMailsTheWholeDay) {
    ASSERT_NO_FATAL_FAILURE(RunTheDay());

    int matched = 0;
    for (const _RaceKanriWork& r : Run->RaceList) {
        if (r.JokenCount == 0) continue;
        ++matched;
        EXPECT_TRUE(r.ShoriZumi && r.HanteiZumi) << r.JoCode << r.RaceNo;
    }
    EXPECT_GT(matched, 1);
    EXPECT_TRUE(MemoHas("全レースの処理を完了"));
    EXPECT_GT(Run->TohyoTotal, 0);
    EXPECT_EQ(Run->TohyoTotal, Sim->Account(TSimService::Ipat).Konyu);
    // Within the account's balance: every race bought what it planned.
    EXPECT_LT(Run->TohyoTotal, TVoteSimulator::StartBalance);
    EXPECT_EQ(Run->HaraimodoshiTotal, PricedPayouts());
    // A vote report and a judgement mail per race, and the end notice.
    EXPECT_EQ(Smtp.Connections(), 2 * matched + 1);
    std::string file;
    ASSERT_TRUE(ReadFileBytes(Run->AutoLogFile(), file));
    EXPECT_EQ(file, Run->ScreenLog.Text());
}

TEST_F(DemoDayRun, APurchaseLimitIsNeverPassed) {
    View.Konyu = "5000";
    ASSERT_NO_FATAL_FAILURE(RunTheDay());

    EXPECT_TRUE(MemoHas("購入金額が設定額に達しました"));
    EXPECT_GT(Sim->Account(TSimService::Ipat).Konyu, 0);
    EXPECT_LE(Sim->Account(TSimService::Ipat).Konyu, 5000);
    EXPECT_EQ(Run->TohyoTotal, Sim->Account(TSimService::Ipat).Konyu);
}

}  // namespace
