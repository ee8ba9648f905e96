// The automatic run headless: a race day on a fixed clock, the start's
// checks, the retries of the live data, the end conditions and the stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AutoRunTestSupport.h"
#include "import/LinkRequestHooks.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

// Three courses of twelve races, a race every 35 minutes; the last races of
// 京都 and 阪神 go off together. Row 1 ticks 東京 3R-12R, row 2 the 12th races
// of 京都 and 阪神: 12 of 36 races match.
class AutoRunDay : public TAutoRunFixture {
protected:
    AutoRunDay() {
        const std::pair<const char*, int> courses[] = {{"05", 9 * 60 + 50}, {"08", 9 * 60 + 55}, {"09", 10 * 60}};
        for (const auto& [jo, first] : courses)
            for (int no = 1; no <= 12; ++no) {
                int t = first + 35 * (no - 1);
                if (std::string(jo) == "09" && no == 12) t = 16 * 60 + 20;
                AddRace(jo, no, Two(t / 60) + Two(t % 60), Day);
            }
        View.Rows = {Joken("05", "3", "12"), Joken("0809", "12", "12")};
        At(9, 0);
    }
    static std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
    // "race hh:nn:ss" of each processing, in order.
    std::vector<std::string> ProcessedAt() const {
        std::vector<std::string> out;
        for (const auto& c : Tasks.Processed) out.push_back(c.Race + " " + Hms(c.At));
        return out;
    }
    std::vector<std::string> Expected(const std::string& tokyo11) const {
        std::vector<std::string> out;
        for (int no = 3; no <= 12; ++no) {
            const int t = 9 * 60 + 50 + 35 * (no - 1) - 3;  // ShoriTimeNN 1: post - 3 minutes
            if (no == 11) continue;
            out.push_back("05-" + std::to_string(no) + " " + Two(t / 60) + ":" + Two(t % 60) + ":10");
            if (no == 10) out.push_back("05-11 " + tokyo11);
        }
        out.push_back("08-12 16:17:10");
        out.push_back("09-12 16:17:20");
        return out;
    }
};

TEST_F(AutoRunDay, RaceDayFromStartToTheEndNotice) {
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(Run->RaceList.size(), 36u);
    EXPECT_EQ(Run->TaishoRaceCount, 12u);
    EXPECT_TRUE(View.Timer);
    EXPECT_FALSE(View.Controls);
    EXPECT_TRUE(View.Indicator);
    EXPECT_FALSE(Log->ShowDialog);

    TickUntil(EncodeDateTime(2026, 12, 20, 17, 0, 0), [&] {
        if (Hms(FixedClock.Current) == "15:30:00") SetHasso("05", 11, "1550");
    });

    EXPECT_EQ(ProcessedAt(), Expected("15:47:10"));
    EXPECT_TRUE(MemoHas("※ 東京11Rの発走時刻変更を確認（15:40→15:50）"));
    // Every race judged at the first pass after post + 10 minutes; passes
    // come every 3 minutes from the start at 09:00.
    ASSERT_EQ(Tasks.Judged.size(), 12u);
    EXPECT_EQ(Tasks.Judged.front().Race + " " + Hms(Tasks.Judged.front().At), "05-3 11:12:00");
    for (const auto& j : Tasks.Judged) {
        const int64_t s = SecondsBetween(j.At, EncodeDateTime(2026, 12, 20, 9, 0, 0));
        EXPECT_EQ(s % 180, 0) << j.Race << " " << Hms(j.At);
    }
    EXPECT_EQ(Tasks.Judged.back().Race + " " + Hms(Tasks.Judged.back().At), "09-12 16:30:00");

    // The run ended with the last judgement.
    EXPECT_FALSE(Run->Running());
    EXPECT_EQ(Hms(FixedClock.Current), "16:30:00");
    EXPECT_FALSE(View.Timer);
    EXPECT_TRUE(View.Controls);
    EXPECT_FALSE(View.Indicator);
    EXPECT_TRUE(Log->ShowDialog);
    ASSERT_EQ(Tasks.Mails.size(), 1u);
    EXPECT_EQ(Tasks.Mails[0].Kind, 1);
    EXPECT_EQ(Tasks.Mails[0].Label, "");
    EXPECT_EQ(Tasks.Mails[0].Body, "16:30\r\n自動運転終了");
    const std::vector<std::string> texts = LogTexts();
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 5, texts.end()),
              (std::vector<std::string>{"全レースの処理を完了", "", "自動運転終了", "", ""}));
    // The run-log file holds the memo's text.
    EXPECT_EQ(ReadFileBytes(ToPath(Run->AutoLogFile())), Run->ScreenLog.Text());
    EXPECT_EQ(Run->AutoLogFile(), Config->AppDir + "/Auto/2026/12/20/AutoLog261220_90000.log");
}

TEST_F(AutoRunDay, ProcessingTimeOfTheOwnIndexPair) {
    struct Case {
        bool own;
        const char* tokyo11;
    };
    for (Case c : {Case{false, "15:37:10"}, Case{true, "15:38:10"}}) {
        Tasks.Processed.clear();
        Tasks.OwnSisu = c.own;
        At(9, 0);
        ASSERT_EQ(Start(), 0);
        TickUntil(EncodeDateTime(2026, 12, 20, 15, 45, 0));
        const auto it = std::find_if(Tasks.Processed.begin(), Tasks.Processed.end(),
                                     [](const auto& p) { return p.Race == "05-11"; });
        ASSERT_NE(it, Tasks.Processed.end());
        EXPECT_EQ(Hms(it->At), c.tokyo11) << c.own;
        Run->btnCancelClick();
        Run->timAutoTimer();
        ASSERT_FALSE(Run->Running());
    }
}

TEST_F(AutoRunDay, JudgementAfterAnHoursGap) {
    ASSERT_EQ(Start(), 0);
    TickUntil(EncodeDateTime(2026, 12, 20, 9, 5, 0));
    EXPECT_EQ(Hms(Run->LastHanteiTime), "09:03:00");
    FixedClock.Advance((62 * 60 + 25) * 1000);  // to 10:07:25
    Run->timAutoTimer();
    EXPECT_EQ(Hms(Run->LastHanteiTime), "10:07:25");
    TickUntil(EncodeDateTime(2026, 12, 20, 10, 10, 15));
    EXPECT_EQ(Hms(Run->LastHanteiTime), "10:07:25");
    TickUntil(EncodeDateTime(2026, 12, 20, 10, 10, 25));
    EXPECT_EQ(Hms(Run->LastHanteiTime), "10:10:25");
}

TEST_F(AutoRunDay, CancelStopsAtTheNextPass) {
    ASSERT_EQ(Start(), 0);
    TickUntil(EncodeDateTime(2026, 12, 20, 11, 0, 0));
    ASSERT_EQ(Tasks.Processed.size(), 1u);
    Run->btnCancelClick();
    EXPECT_TRUE(Run->Running());
    FixedClock.Advance(10000);
    Run->timAutoTimer();
    EXPECT_FALSE(Run->Running());
    EXPECT_TRUE(Run->StopFlag);
    EXPECT_FALSE(View.Timer);
    EXPECT_TRUE(View.Controls);
    EXPECT_TRUE(Tasks.Mails.empty());
    const std::vector<std::string>& lines = Run->ScreenLog.Lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[lines.size() - 6], "");
    EXPECT_EQ(lines[lines.size() - 5], "11:00:10 キャンセルされました");
    EXPECT_EQ(lines[lines.size() - 3], "11:00:10 自動運転終了");
    // A stray tick after the stop does nothing.
    Run->timAutoTimer();
    EXPECT_FALSE(View.Timer);
    EXPECT_EQ(Tasks.Processed.size(), 1u);
}

TEST_F(AutoRunDay, AnExceptionInAPassStopsTheRun) {
    Tasks.OnTask = [](TAutoHandle&, size_t) { throw ERangeError("boom"); };
    ASSERT_EQ(Start(), 0);
    TickUntil(EncodeDateTime(2026, 12, 20, 12, 0, 0));
    EXPECT_EQ(Tasks.Processed.size(), 1u);
    EXPECT_FALSE(Run->Running());
    EXPECT_FALSE(View.Timer);
    EXPECT_FALSE(View.Indicator);
    EXPECT_TRUE(View.Controls);
    EXPECT_TRUE(Log->ShowDialog);
    EXPECT_TRUE(LogContains("自動運転 - 定期処理"));
    EXPECT_TRUE(MemoHas("定期処理で例外エラーが発生（boom）"));
    ASSERT_EQ(Tasks.Mails.size(), 1u);
    EXPECT_EQ(Tasks.Mails[0].Body, "10:57\r\n自動運転終了\r\n定期処理で例外エラーが発生（boom）");
}

TEST_F(AutoRunDay, PowerOffAfterTheEndOnlyWithShutdown) {
    SetPowerOffLayer(&Tasks);
    Tasks.OnTask = [](TAutoHandle& run, size_t) { run.KonyuTotal += 100; };
    for (bool shutdown : {false, true}) {
        Tasks.PowerOffs = 0;
        Cfg->Shutdown = shutdown;
        View.Konyu = "100";
        At(9, 0);
        ASSERT_EQ(Start(), 0);
        TickUntil(EncodeDateTime(2026, 12, 20, 12, 0, 0));
        EXPECT_FALSE(Run->Running());
        EXPECT_TRUE(MemoHas("購入金額が設定額に達しました"));
        EXPECT_EQ(Tasks.PowerOffs, shutdown ? 1 : 0);
    }
    EXPECT_FALSE(Tasks.RunningAtPowerOff);
    // What closing the program writes was written first.
    EXPECT_EQ(View.JokenSaves, 1);
    EXPECT_TRUE(FileExists(Cfg->IniFileName()));
    // A refusal is logged and the window stays idle.
    Tasks.PowerOffResult = -5;
    EXPECT_EQ(Run->PowerOff(), -5);
    EXPECT_TRUE(LogContains("自動運転 - 電源切断"));
    SetPowerOffLayer(nullptr);
    std::string message;
    EXPECT_NE(PowerOffLayer().PowerOff(message), 0);
}

// Nothing installed: each due race ends unprocessed, the run ends with the
// last one, and the power-off is refused and logged.
TEST_F(AutoRunDay, DefaultCollaborators) {
    Run->SetRaceTask(nullptr);
    Run->SetHantei(nullptr);
    Run->SetReportMailer(nullptr);
    Run->SetSisuCheck(nullptr);
    Cfg->Shutdown = true;
    ASSERT_EQ(Start(), 0);
    TickUntil(EncodeDateTime(2026, 12, 20, 17, 0, 0));
    EXPECT_FALSE(Run->Running());
    EXPECT_EQ(Hms(FixedClock.Current), "16:17:20");
    EXPECT_TRUE(MemoHas("全レースの処理を完了"));
    EXPECT_TRUE(Tasks.Processed.empty());
    EXPECT_TRUE(LogContains("自動運転 - 電源切断"));
    EXPECT_TRUE(View.Controls);
}

}  // namespace

namespace {

// Twelve races of 東京 five minutes apart from 10:00, and a mail server that
// stalls: every mail takes 96 s (three tries of 30 s, two waits of 3 s).
// Each race mails two cancel notices, its listing and its vote report.
class AutoRunStalledMail : public TAutoRunFixture {
protected:
    struct TStallingMailer : TAutoReportMailer {
        TFixedClock* Clock = nullptr;
        int64_t StallMs = 96000;
        struct TSent {
            std::string Label;
            TDateTime At, Deadline;
        };
        std::vector<TSent> Sent;
        void SendReportMail(TAutoHandle& run, uint8_t, const std::string& label, const std::string&) override {
            Sent.push_back({label, Now(), run.MailDeadline()});
            Clock->Advance(StallMs);
        }
    };
    AutoRunStalledMail() {
        for (int no = 1; no <= 12; ++no) {
            const int t = 10 * 60 + 5 * (no - 1);
            AddRace("05", no, std::to_string(t / 60) + (t % 60 < 10 ? "0" : "") + std::to_string(t % 60), Day);
        }
        View.Rows = {Joken("05", "1", "12")};
        Cfg->MailEnabled = true;
        Cfg->MailTohyoCancel = true;
        Mailer.Clock = &FixedClock;
        Run->SetReportMailer(&Mailer);
        Tasks.OnTask = [](TAutoHandle& run, size_t i) {
            const _RaceKanriWork& r = run.RaceList.at(i);
            const std::string label = "東京" + std::to_string(r.RaceNo) + "R";
            run.NotifyTohyoChushi(2, 2, "オッズ情報読込エラー", 11, 0, r.JoCode, r.RaceNo);
            run.NotifyTohyoChushi(2, 2, "出走頭数が条件範囲外", 11, 0, r.JoCode, r.RaceNo);
            run.SendReportMail(2, label, "買い目リスト");
            run.SendReportMail(2, label, "投票結果");
        };
        At(9, 30);
    }
    static TDateTime Post(int no) { return EncodeDateTime(2026, 12, 20, 10, 5 * (no - 1), 0); }
    TStallingMailer Mailer;
};

TEST_F(AutoRunStalledMail, ARaceDueWhileMailsStallIsProcessedBeforeItsPost) {
    ASSERT_EQ(Start(), 0);
    TickUntil(EncodeDateTime(2026, 12, 20, 13, 0, 0));
    EXPECT_FALSE(Run->Running());

    ASSERT_EQ(Tasks.Processed.size(), 12u);
    for (size_t k = 0; k < 12; ++k) {
        const auto& p = Tasks.Processed[k];
        EXPECT_EQ(p.Race, "05-" + std::to_string(k + 1));
        // Never before its processing time, always before its post.
        EXPECT_GE(p.At, IncMinute(Post(int(k) + 1), -3)) << p.Race << " " << Hms(p.At);
        EXPECT_LT(p.At, Post(int(k) + 1)) << p.Race << " " << Hms(p.At);
    }
    // Every mail went, in the order made, the end notice last. One sent
    // while a race was still to come was bounded by that race's processing
    // time, at least half a minute ahead when it began.
    ASSERT_EQ(Mailer.Sent.size(), 12u * 4 + 1);
    EXPECT_EQ(Mailer.Sent[0].Label, "東京01R");
    EXPECT_EQ(Mailer.Sent[3].Label, "東京1R");
    EXPECT_EQ(Mailer.Sent[4].Label, "東京02R");
    EXPECT_EQ(Mailer.Sent.back().Label, "");
    EXPECT_EQ(Hms(Mailer.Sent[0].Deadline), "10:02:00");
    for (const auto& m : Mailer.Sent)
        if (m.Deadline.Value != 0) {
            EXPECT_GE(std::llround((m.Deadline.Value - m.At.Value) * MSecsPerDay), 30000) << Hms(m.At);
        }
    EXPECT_EQ(Run->QueuedMails(), 0u);
    EXPECT_TRUE(MemoHas("全レースの処理を完了"));
}

// A pass that comes after a race's post (the machine slept) skips the race:
// a line in the run log and the application log, nothing processed, and
// the next race, due and not yet off, is taken in the same pass.
TEST_F(AutoRunStalledMail, ARaceWhosePostHasPassedIsSkippedAndLogged) {
    Mailer.StallMs = 0;
    ASSERT_EQ(Start(), 0);
    TickUntil(EncodeDateTime(2026, 12, 20, 10, 10, 0));
    ASSERT_EQ(Tasks.Processed.size(), 3u);
    FixedClock.Advance(9 * 60 * 1000);  // to 10:19:00
    Run->timAutoTimer();
    ASSERT_EQ(Tasks.Processed.size(), 4u);
    EXPECT_EQ(Tasks.Processed[3].Race + " " + Hms(Tasks.Processed[3].At), "05-5 10:19:00");
    const _RaceKanriWork& r4 = Run->RaceList.at(3);
    EXPECT_TRUE(r4.ShoriZumi && r4.HanteiZumi);
    EXPECT_EQ(r4.RaceKingaku, 0);
    EXPECT_TRUE(MemoHas("※ 東京4Rは発走時刻（10:15）を過ぎたため投票しません"));
    EXPECT_TRUE(LogContains("[自動運転] ※ 東京4Rは発走時刻（10:15）を過ぎたため投票しません"));
    EXPECT_NE(ReadFileBytes(ToPath(Run->AutoLogFile())).find("※ 東京4Rは発走時刻（10:15）を過ぎたため投票しません\r\n"),
              std::string::npos);
    TickUntil(EncodeDateTime(2026, 12, 20, 13, 0, 0));
    EXPECT_EQ(Tasks.Processed.size(), 11u);
    EXPECT_FALSE(Run->Running());
}

}  // namespace
