// A whole automatic run over a recorded demo day, headless on a fixed clock
// ticked by 10 seconds from 09:00: the JRA day (2024-06-02) votes through the
// simulated IPAT service, the regional day (2024-06-03, 大井) through the
// simulated Rakuten service; the judgement reads the day files and the
// payouts, and every report goes to a loopback SMTP server.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../race/RaceDemoDaySupport.h"
#include "AutoRunTestSupport.h"
#include "LoopbackSmtpServer.h"
#include "app/ClassConfig.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitVotingServices.h"
#include "autorun/ClassAutoHandleHantei.h"
#include "autorun/ClassAutoHandleRaceTask.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "import/LinkRequestHooks.h"
#include "platform/Files.h"
#include "race/ClassHaito.h"
#include "votesim/ClassVoteSimulator.h"
#include "votesim/UnitVotingInstall.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

std::string JokenLine(int kakeshiki, int hoshiki, const std::string& jo, const std::string& from = "",
                      const std::string& to = "", uint8_t patNo = 1) {
    TAutoHandleJoken j;
    j.Rec.Enabled = true;
    j.Rec.Kakeshiki = kakeshiki;
    j.Rec.Hoshiki = hoshiki;
    j.Rec.SisuCode = "VMR";
    j.Rec.BabaJotai1 = j.Rec.BabaJotai2 = j.Rec.BabaJotai3 = j.Rec.BabaJotai4 = true;
    j.Rec.HaibunKubun = 0;
    j.Rec.HaibunKingaku = "100";
    j.Rec.PatNo = patNo;
    j.Rec.TohyoArea = jo == "05" ? 0 : 3;  // 中央, or any regional course
    j.Rec.JoList = jo;
    j.Rec.RaceNo1 = from;
    j.Rec.RaceNo2 = to;
    std::string line;
    j.GetJokenLine(line);
    return line;
}

// The day of link "JV" or "NV" with its services and conditions.
class TDemoDayRunFixture : public TRaceDemoDayFixture {
protected:
    explicit TDemoDayRunFixture(const std::string& link)
        : Jra(link == "JV"), Day(Jra ? EncodeDate(2024, 6, 2) : EncodeDate(2024, 6, 3)) {
        SetUpDemoDay(link);
        FixedClock.Current = At(9);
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
        Services = std::make_unique<TVotingServiceSet>(true, Config->AppDir);
        Sim = Services->Simulator();
        Config->IpatCodes[1] = {"口座A", "abc12345", "48215937", "6093", "7718", "", "", ""};
        Config->RakutenCodes[1] = {"楽天", "rakuid01", "rakupass", "1234"};
        (Jra ? Config->JVLinkEnabled : Config->NVLinkEnabled) = true;
        TSokuhoOddsRequest& live = Jra ? JVSokuhoOddsRequest() : NVSokuhoOddsRequest();
        live.RequestSokuhoInfo = [](TDateTime) { return 0; };
        live.RequestSokuhoOdds = [](const std::string&, uint8_t, TDateTime) { return 0; };
        View.Day = Day;
        // 単勝 通常 on every race, 馬連 BOX on the last two, ワイド 流し on 10R;
        // the regional conditions name account 2, which a regional race never uses.
        const std::string jo = Jra ? "05" : "44";
        const uint8_t pat = Jra ? 1 : 2;
        View.Rows = {{true, JokenLine(1, 0, jo, "", "", pat)},
                     {true, JokenLine(4, 2, jo, "11", "12", pat)},
                     {true, JokenLine(5, 1, jo, "10", "10", pat)}};
    }
    ~TDemoDayRunFixture() override {
        JVSokuhoOddsRequest() = {};
        NVSokuhoOddsRequest() = {};
        Hantei.reset();
        Task.reset();
        Run.reset();
        Services.reset();
    }
    TDateTime At(int hour) const { return EncodeDateTime(2024, 6, Jra ? 2 : 3, hour, 0, 0); }
    TSimService Service() const { return Jra ? TSimService::Ipat : TSimService::Rakuten; }
    // The simulator's purchases: one per batch, each bought once.
    int Purchases() const {
        int n = 0;
        for (const TSimJournalEntry& e : Sim->Journal)
            if (e.Call == (Jra ? "IPATBet" : "Vote")) {
                EXPECT_EQ(e.Service, Service());
                EXPECT_EQ(e.Result, 0);
                ++n;
            }
        return n;
    }
    // A run as the program makes it when it starts.
    void NewRun() {
        Hantei.reset();
        Task.reset();
        Run = std::make_unique<TAutoHandle>(View, *Cfg);
        Run->SetReportMailer(&Mailer);
        Task = std::make_unique<TAutoHandleRaceTask>(*Run);
        Run->SetRaceTask(Task.get());
        Hantei = std::make_unique<TAutoHandleHantei>(Task->Listing);
        Run->SetHantei(Hantei.get());
    }
    // The day from its start again: no vote log, the account as in the morning.
    void FreshDay() {
        std::filesystem::remove_all(ToPath(TohyoLogDir()));
        FixedClock.Current = At(9);
        TSimAccount& a = Sim->Account(TSimService::Ipat);
        a.Kaishi = a.Gendogaku = TVoteSimulator::StartBalance;
        a.Konyu = a.Haraimodoshi = a.ReceiptNo = 0;
        a.KonyuKanouKensu = TVoteSimulator::DailyBetCount;
        Sim->Save();
        NewRun();
    }
    struct TBought {
        int32_t Yen = 0, Bookings = 0;
    };
    TBought Bought() const {
        return TBought{Sim->Account(TSimService::Ipat).Konyu, Sim->Account(TSimService::Ipat).ReceiptNo};
    }
    // Starts, then ticks until the run stops (or the day is over).
    void RunTheDay() {
        Ui.Answers.push_back(TMsgResult::Yes);
        ASSERT_EQ(Run->btnStartClick(), 0);
        const TDateTime end = At(23);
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

    const bool Jra;
    const TDateTime Day;
    TLoopbackSmtpServer Smtp{{}, 600000};
    TRecordingView View;
    TAutoHandleReportMailer Mailer;
    std::unique_ptr<TAutoHandleConfig> Cfg;
    std::unique_ptr<TAutoHandle> Run;
    std::unique_ptr<TAutoHandleRaceTask> Task;
    std::unique_ptr<TAutoHandleHantei> Hantei;
    std::unique_ptr<TVotingServiceSet> Services;
    TVoteSimulator* Sim = nullptr;
};

class DemoDayRun : public TDemoDayRunFixture {
protected:
    DemoDayRun() : TDemoDayRunFixture("JV") {}
};

class NarDemoDayRun : public TDemoDayRunFixture {
protected:
    NarDemoDayRun() : TDemoDayRunFixture("NV") {}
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

// A program stopped as a kill stops it: thrown past every handler of the run.
struct TKill {};

// Stopped at a point of the second send of the day (the second race's only
// batch), started again 30 s later as the program starts (the report of the
// sends left over, then the run): the day buys what an uninterrupted day
// buys, and a send of unknown outcome is not sent again; also when the run
// has counted past 999 sets of bet lines, as a day of many conditions does,
// so the stopped send's tag carries a four-digit counter.
TEST_F(DemoDayRun, ARestartAfterAStopBuysWhatAnUninterruptedDayBuys) {
    Cfg->MailEnabled = false;
    std::map<std::string, TBought> uninterrupted;  // by purchase limit
    std::map<std::string, int64_t> payouts;
    for (const char* limit : {"", "5000"}) {
        View.Konyu = limit;
        FreshDay();
        ASSERT_NO_FATAL_FAILURE(RunTheDay());
        uninterrupted[limit] = Bought();
        ASSERT_GT(uninterrupted[limit].Bookings, 1);
        payouts[limit] = Run->HaraimodoshiTotal;
    }

    enum class TPoint { BeforeTheSend, AfterTheBooking, AfterTheLog };
    struct TCase {
        const char* Name;
        TPoint Point;
        const char* Limit;
        const char* Said;  // the restarted run's line on the stopped race
        uint16_t Counted = 0;  // the run's counter of bet-line sets before its first race
    } cases[] = {
        {"before the send", TPoint::BeforeTheSend, "", nullptr},
        {"after the booking", TPoint::AfterTheBooking, "", "は投票結果を確認できない送信があるため投票しません"},
        {"after the log", TPoint::AfterTheLog, "", "は投票済みのため投票しません（投票金額 = "},
        {"after the booking, limit 5000", TPoint::AfterTheBooking, "5000",
         "は投票結果を確認できない送信があるため投票しません"},
        {"after the log, limit 5000", TPoint::AfterTheLog, "5000", "は投票済みのため投票しません（投票金額 = "},
        {"after the log, counter past 999", TPoint::AfterTheLog, "", "は投票済みのため投票しません（投票金額 = ", 998},
        {"after the log, counter past 999, limit 5000", TPoint::AfterTheLog, "5000",
         "は投票済みのため投票しません（投票金額 = ", 998},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        View.Konyu = c.Limit;
        FreshDay();
        int sends = 0;
        const auto stopAtTheSecond = [&](bool now) {
            if (now && ++sends == 2) throw TKill{};
        };
        SetPendingVoteStepHook([&](const char* step) {
            stopAtTheSecond(c.Point == TPoint::BeforeTheSend ? std::string(step) == "note"
                            : c.Point == TPoint::AfterTheLog   ? std::string(step) == "clear"
                                                               : false);
        });
        Sim->AfterBooking = [&] { stopAtTheSecond(c.Point == TPoint::AfterTheBooking); };
        Ui.Answers.push_back(TMsgResult::Yes);
        ASSERT_EQ(Run->btnStartClick(), 0);
        Run->KaimeSeq = c.Counted;
        bool stopped = false;
        try {
            while (Run->Running() && FixedClock.Current < At(23)) {
                FixedClock.Advance(10000);
                Run->timAutoTimer();
            }
        } catch (const TKill&) {
            stopped = true;
        }
        SetPendingVoteStepHook({});
        Sim->AfterBooking = {};
        ASSERT_TRUE(stopped);
        if (c.Counted) {
            ASSERT_GT(Run->KaimeSeq, 999);
        }
        const _RaceKanriWork race = Run->RaceList.at(Run->CurrentRace);
        const std::string name = "※ " + KeibajoName(race.JoCode) + std::to_string(race.RaceNo) + "R";

        FixedClock.Advance(30000);
        NewRun();
        Ui.Boxes.clear();
        ReportPendingVotes(TohyoLogDir());
        ASSERT_NO_FATAL_FAILURE(RunTheDay());
        EXPECT_EQ(Bought().Yen, uninterrupted[c.Limit].Yen);
        EXPECT_EQ(Bought().Bookings, uninterrupted[c.Limit].Bookings);
        // The day's purchases are the run's, also those before the restart,
        // and so are the payouts of every race with a vote log.
        EXPECT_EQ(Run->TohyoTotal, Bought().Yen);
        if (c.Point != TPoint::AfterTheBooking) {
            EXPECT_EQ(Run->HaraimodoshiTotal, payouts[c.Limit]);
        }
        // Reported: only a send whose answer is not in the vote log.
        ASSERT_FALSE(Ui.Boxes.empty());
        EXPECT_EQ(Ui.Boxes[0].Text.rfind(PendingVoteReportHeading, 0) == 0, c.Point == TPoint::AfterTheBooking);
        bool said = false;
        for (const std::string& l : Memo()) said = said || (c.Said && l.rfind(name + c.Said, 0) == 0);
        EXPECT_EQ(said, c.Said != nullptr) << name;
    }
}

// A journal of pending sends that cannot be written: no send goes without
// its note, and a start says so before it votes. Stopped and started again,
// the day buys no more than an uninterrupted day, and once the journal is
// mended no race of the day is bought twice.
TEST_F(DemoDayRun, AnUnwritableJournalBuysNoMoreThanAnUninterruptedDay) {
    Cfg->MailEnabled = false;
    const std::filesystem::path journal = ToPath(TohyoLogDir()) / PendingVoteFileName;
    const std::string refusedStart = "投票記録（PendingVotes.jnl）を書き込めないため、自動運転を開始できません";
    FreshDay();
    ASSERT_NO_FATAL_FAILURE(RunTheDay());
    const TBought uninterrupted = Bought();
    ASSERT_GT(uninterrupted.Bookings, 2);

    // Unwritable before the start: nothing runs.
    FreshDay();
    std::filesystem::create_directories(journal);
    Ui.Boxes.clear();
    EXPECT_EQ(Run->btnStartClick(), -900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text.rfind(refusedStart, 0), 0u) << Ui.Boxes[0].Text;
    EXPECT_FALSE(Run->Running());
    EXPECT_EQ(Bought().Bookings, 0);

    // Unwritable from the second send on, stopped at the third.
    FreshDay();
    int notes = 0;
    SetPendingVoteStepHook([&](const char* step) {
        if (std::string(step) != "note") return;
        if (++notes == 2) std::filesystem::create_directories(journal);
        if (notes == 3) throw TKill{};
    });
    Ui.Answers.push_back(TMsgResult::Yes);
    ASSERT_EQ(Run->btnStartClick(), 0);
    bool stopped = false;
    try {
        while (Run->Running() && FixedClock.Current < At(23)) {
            FixedClock.Advance(10000);
            Run->timAutoTimer();
        }
    } catch (const TKill&) {
        stopped = true;
    }
    SetPendingVoteStepHook({});
    ASSERT_TRUE(stopped);
    EXPECT_EQ(Bought().Bookings, 1);
    EXPECT_TRUE(MemoHas(PendingVoteRefusedText));

    // Started again as the program starts: the start refuses.
    FixedClock.Advance(30000);
    NewRun();
    Ui.Boxes.clear();
    ReportPendingVotes(TohyoLogDir());
    EXPECT_EQ(Run->btnStartClick(), -900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text.rfind(refusedStart, 0), 0u) << Ui.Boxes[0].Text;
    EXPECT_EQ(Bought().Bookings, 1);
    EXPECT_LE(Bought().Yen, uninterrupted.Yen);

    // Mended: the rest of the day, no race bought twice.
    std::filesystem::remove(journal);
    ASSERT_NO_FATAL_FAILURE(RunTheDay());
    EXPECT_LE(Bought().Yen, uninterrupted.Yen);
    EXPECT_LT(Bought().Bookings, uninterrupted.Bookings);
    EXPECT_EQ(Run->TohyoTotal, Bought().Yen);
}

}  // namespace

namespace {

TEST_F(NarDemoDayRun, VotesEveryRaceOnceThroughRakuten) {
    ASSERT_NO_FATAL_FAILURE(RunTheDay());

    int matched = 0, bought = 0;
    for (const _RaceKanriWork& r : Run->RaceList) {
        if (r.JokenCount == 0) continue;
        ++matched;
        EXPECT_TRUE(r.ShoriZumi && r.HanteiZumi) << r.JoCode << r.RaceNo;
        EXPECT_EQ(r.IpatKonyu[2], 0) << r.RaceNo;
        bought += r.RaceKingaku > 0 ? 1 : 0;
    }
    EXPECT_EQ(matched, 12);
    // Each race's lines in batches of 50, every batch bought once.
    const std::string listed = "使用投票口座 = 楽天銀行  買い目の数 = ";
    int votes = 0, batches = 0;
    for (const std::string& l : Memo())
        if (l.rfind(listed, 0) == 0) {
            ++votes;
            batches += (std::stoi(l.substr(listed.size())) + 49) / 50;
        }
    EXPECT_EQ(votes, bought);
    EXPECT_GT(batches, bought);  // 10R-12R hold more than 50 lines
    EXPECT_EQ(Purchases(), batches);
    EXPECT_TRUE(MemoHas("全レースの処理を完了"));
    EXPECT_GT(Run->TohyoTotal, 0);
    EXPECT_EQ(Run->TohyoTotal, Sim->Account(TSimService::Rakuten).Konyu);
    EXPECT_EQ(Sim->Account(TSimService::Ipat).Konyu, 0);
    // The last race's lines: all on account 1 whatever the condition's account,
    // each a regional line of 90 characters for 大井 12R on 06/03.
    EXPECT_EQ(Task->Matome[2].MatomeCount, 0);
    ASSERT_GT(Task->Matome[1].MatomeCount, 0);
    for (int i = 0; i < Task->Matome[1].MatomeCount; ++i) {
        const std::string& l = Task->Matome[1].MatomeLines.at(static_cast<size_t>(i));
        EXPECT_EQ(l.size(), 90u) << l;
        EXPECT_EQ(l.substr(0, 9), "006034412") << l;
    }
    // 単勝 (regional code 1) 通常, horse 1 in the first of three 24-place masks, one unit.
    EXPECT_EQ(Task->Matome[1].MatomeLines[0],
              "006034412" "1" "0" "100000000000000000000000" + std::string(48, '0') + "00001" "00");
    std::string file;
    ASSERT_TRUE(ReadFileBytes(Run->AutoLogFile(), file));
    EXPECT_EQ(file, Run->ScreenLog.Text());
}

}  // namespace
