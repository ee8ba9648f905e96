// The journal of pending sends: an entry written before a send, removed once
// the vote log holds the result, and one left over reported once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "AppFixture.h"
#include "app/ClassConfig.h"
#include "platform/Files.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}
const std::string Empty = Mask({});
// 単勝 3 at 500 yen and a 馬連 box of three horses at 100 yen (3 points).
const std::string Tansho3 = MakeIpatKaimeLine({6, 2, "05", 11, 1, 0, {Mask({3}), Empty, Empty}, 5, false});
const std::string UmarenBox = MakeIpatKaimeLine({6, 2, "05", 11, 4, 2, {Mask({1, 2, 3}), Empty, Empty}, 1, false});

class TohyoPending : public TAppFixture {
protected:
    TohyoPending() {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 41, 7);
        Log->SetShowDialog(false);
        Config->IpatCodes[1] = {"メイン", "QA7K2M9Z", "48215937", "6093", "7718", "", "", ""};
        Config->IpatCodes[6] = {"", "", "", "", "", "604812337519", "19800314", "2751"};
    }
    std::string Folder() const { return TohyoLogDir(); }
    std::string Journal() const {
        std::string bytes;
        return ReadFileBytes(Folder() + "/" + PendingVoteFileName, bytes) ? bytes : std::string("<missing>");
    }
    // A send the program never finished: its note is dropped without Clear.
    void LeaveNote(const std::string& service, TKaimeLayout layout, std::vector<std::string> lines) {
        TPendingVoteNote note(Folder(), service, IpatAccountLabel("QA7K2M9Z"), layout, std::move(lines));
    }
};

}  // namespace

TEST_F(TohyoPending, AnEntryStandsWhileTheSendRunsAndGoesWithTheLog) {
    auto first = std::make_unique<TPendingVoteNote>(Folder(), "IPAT", IpatAccountLabel("QA7K2M9Z"),
                                                    TKaimeLayout::Ipat, std::vector<std::string>{Tansho3, UmarenBox});
    EXPECT_EQ(Journal(), "PENDINGVOTE001,1,\"2024/06/02 09:41:07\",IPAT,口座1（メイン）,Ipat,800," + Tansho3 + "," +
                             UmarenBox + "\r\n");
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 42, 0);
    TPendingVoteNote second(Folder(), "UMACA", UmacaAccountLabel(), TKaimeLayout::Ipat, {Tansho3});
    const std::vector<TPendingVote> votes = ReadPendingVotes(Folder());
    ASSERT_EQ(votes.size(), 2u);
    EXPECT_EQ(votes[0], (TPendingVote{1, EncodeDateTime(2024, 6, 2, 9, 41, 7), "IPAT", "口座1（メイン）",
                                      TKaimeLayout::Ipat, {Tansho3, UmarenBox}, 800}));
    EXPECT_EQ(votes[1].Id, 2);
    EXPECT_EQ(votes[1].Account, "口座6");
    EXPECT_EQ(votes[1].Amount, 500);

    // The sends still run: nothing is left over yet.
    EXPECT_EQ(ReportPendingVotes(Folder()), 0u);
    EXPECT_TRUE(Ui.Boxes.empty());

    first->Clear();
    first.reset();
    ASSERT_EQ(ReadPendingVotes(Folder()).size(), 1u);
    EXPECT_EQ(ReadPendingVotes(Folder())[0].Id, 2);
    second.Clear();
    EXPECT_EQ(Journal(), "<missing>");
}

TEST_F(TohyoPending, AnEntryLeftOverIsReportedOnceAndRemovedWithTheBox) {
    LeaveNote("IPAT", TKaimeLayout::Ipat, {Tansho3, UmarenBox});
    std::vector<std::string> win5;
    for (int h = 1; h <= 12; ++h)
        win5.push_back(MakeWin5KaimeLine({6, 2, {Mask({h}), Mask({2}), Mask({3, 4}), Mask({4}), Mask({5})}, 2}));
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 50, 0);
    LeaveNote("IPAT WIN5", TKaimeLayout::Win5, win5);
    // A send running now stays out of the report and in the journal.
    TPendingVoteNote running(Folder(), "楽天", RakutenAccountLabel(), TKaimeLayout::Ipat, {Tansho3});

    EXPECT_EQ(ReportPendingVotes(Folder()), 2u);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text,
              "投票結果を確認できない送信があります\r\n"
              "\r\n2024/06/02 09:41:07　IPAT　口座1（メイン）\r\n金額：800円（2件）\r\n"
              "06/02 東京 11R 単勝 3 各500円\r\n06/02 東京 11R 馬連 ボックス 1,2,3 各100円\r\n"
              "\r\n2024/06/02 09:50:00　IPAT WIN5　口座1（メイン）\r\n金額：4,800円（12件）\r\n"
              "06/02 WIN5 1>2>3,4>4>5 各200円\r\n06/02 WIN5 2>2>3,4>4>5 各200円\r\n"
              "06/02 WIN5 3>2>3,4>4>5 各200円\r\n06/02 WIN5 4>2>3,4>4>5 各200円\r\n"
              "06/02 WIN5 5>2>3,4>4>5 各200円\r\n06/02 WIN5 6>2>3,4>4>5 各200円\r\n"
              "06/02 WIN5 7>2>3,4>4>5 各200円\r\n06/02 WIN5 8>2>3,4>4>5 各200円\r\n"
              "06/02 WIN5 9>2>3,4>4>5 各200円\r\n06/02 WIN5 10>2>3,4>4>5 各200円\r\nほか2件\r\n"
              "\r\nこれらの投票は投票履歴に載っていないことがあります。\r\n"
              "投票サービスの照会メニューで投票内容をご確認ください。");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
    // The log keeps what the box said.
    bool logged = false;
    for (const std::string& line : Log->Lines) logged |= line.find("投票結果を確認できない送信があります ") != std::string::npos;
    EXPECT_TRUE(logged);

    // Seen once: only the running send's entry is left.
    const std::vector<TPendingVote> left = ReadPendingVotes(Folder());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Service, "楽天");
    Ui.Boxes.clear();
    EXPECT_EQ(ReportPendingVotes(Folder()), 0u);
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(TohyoPending, TheJournalIsNeverSortedAndNamesNoCredential) {
    Config->SelectedIpat = {"QA7K2M9Z", "48215937", "6093", "7718"};
    LeaveNote("IPAT", TKaimeLayout::Ipat, {Tansho3});
    const std::string before = Journal();
    for (const char* secret : {"QA7K2M9Z", "48215937", "6093", "7718", "604812337519"})
        EXPECT_EQ(before.find(secret), std::string::npos) << secret;
    EXPECT_EQ(DivideLog(Folder()), 0);
    EXPECT_EQ(Journal(), before);
    EXPECT_FALSE(std::filesystem::exists(ToPath(Folder()) / "2024"));
}

// No send without its note: a journal that cannot be written refuses it,
// and one that cannot be read is no empty journal.
TEST_F(TohyoPending, AJournalThatCannotBeWrittenRefusesTheNote) {
    namespace fs = std::filesystem;
    const fs::path folder = ToPath(Folder());
    struct Case {
        const char* Name;
        std::function<void()> Block;
        bool Unreadable;
    };
    const Case cases[] = {
        {"a file in the folder's place", [&] { WriteFileBytes(folder, "not a folder"); }, false},
        {"a folder in the journal's place", [&] { fs::create_directories(folder / PendingVoteFileName); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(folder);
        c.Block();
        EXPECT_THROW(TPendingVoteNote(Folder(), "IPAT", "", TKaimeLayout::Ipat, {Tansho3}), EPendingVoteNote);
        EXPECT_THROW(CheckPendingVotesWritable(Folder()), EInOutError);
        if (c.Unreadable) {
            EXPECT_THROW(ReadPendingVotes(Folder()), EInOutError);
            EXPECT_THROW(ReadAutoSentRaces(Folder(), EncodeDate(2024, 6, 2)), EInOutError);
        }
    }

    // A folder that takes it: made, and left as it was.
    fs::remove_all(folder);
    CheckPendingVotesWritable(Folder());
    EXPECT_TRUE(fs::is_empty(folder));
    LeaveNote("IPAT", TKaimeLayout::Ipat, {Tansho3});
    const std::string journal = Journal();
    CheckPendingVotesWritable(Folder());
    EXPECT_EQ(Journal(), journal);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(TohyoPending, LinePricesAndTexts) {
    struct Case {
        const char* Name;
        TKaimeLayout Layout;
        std::string Line;
        int32_t Price;
        std::string Text;
    };
    const Case cases[] = {
        {"単勝", TKaimeLayout::Ipat, Tansho3, 500, "06/02 東京 11R 単勝 3 各500円"},
        {"馬連 box", TKaimeLayout::Ipat, UmarenBox, 300, "06/02 東京 11R 馬連 ボックス 1,2,3 各100円"},
        {"regional 馬連", TKaimeLayout::Rakuten,
         MakeRakutenKaimeLine({6, 1, "42", 9, 4, 0, {Mask({1}), Mask({4}), Empty}, 2, false}), 200,
         "06/01 浦和 9R 馬連 1-4 各200円"},
        {"WIN5", TKaimeLayout::Win5,
         MakeWin5KaimeLine({6, 2, {Mask({1, 7}), Mask({2}), Mask({3}), Mask({4}), Mask({5})}, 3}), 600,
         "06/02 WIN5 1,7>2>3>4>5 各300円"},
        {"not a line", TKaimeLayout::Ipat, "x123", 0, "x123"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KaimeLinePrice(c.Layout, c.Line), c.Price) << c.Name;
        EXPECT_EQ(PendingLineText(c.Layout, c.Line), c.Text) << c.Name;
    }
}

// An automatic run's send: the entry names the tag of its records.
TEST_F(TohyoPending, AnAutomaticEntryIsReportedOnceAndKeptForItsDay) {
    { TPendingVoteNote stopped(Folder(), "IPAT", "口座1", TKaimeLayout::Ipat, {Tansho3}, "KOBELLOG001_093015_004"); }
    ASSERT_EQ(ReadPendingVotes(Folder()).size(), 1u);
    EXPECT_EQ(ReadPendingVotes(Folder())[0].Origin, "KOBELLOG001_093015_004");

    EXPECT_EQ(ReportPendingVotes(Folder()), 1u);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("2024/06/02 09:41:07　IPAT　口座1　自動運転\r\n金額：500円（1件）"),
              std::string::npos)
        << Ui.Boxes[0].Text;
    EXPECT_NE(Ui.Boxes[0].Text.find("自動運転で送信したレースは、その日の自動運転では再び投票しません。"),
              std::string::npos);
    // Kept for the day's automatic runs, never reported again.
    const std::vector<TPendingVote> kept = ReadPendingVotes(Folder());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].Reported);
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 23, 59, 0);
    EXPECT_EQ(ReportPendingVotes(Folder()), 0u);
    EXPECT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(ReadPendingVotes(Folder()).size(), 1u);
    FixedClock.Current = EncodeDateTime(2024, 6, 3, 8, 0, 0);
    EXPECT_EQ(ReportPendingVotes(Folder()), 0u);
    EXPECT_EQ(Journal(), "<missing>");
}

// The answer of an automatic send is logged when a record of one of its lines
// stands under its tag, written at or after the send began; the program may
// have stopped before removing the entry.
TEST_F(TohyoPending, AnAutomaticEntryWhoseAnswerIsLoggedGoesWithoutAReport) {
    const std::string tag = "KOBELLOG001_093015_004";
    const TDateTime day = EncodeDate(2024, 6, 2);
    struct Case {
        const char* Name;
        std::string Tag;
        std::string Line;
        TDateTime Written;
        bool Divided;
        bool Settled;
    };
    const Case cases[] = {
        {"in the vote log", tag, UmarenBox, EncodeDateTime(2024, 6, 2, 9, 41, 9), false, true},
        {"in the day file", tag, UmarenBox, EncodeDateTime(2024, 6, 2, 9, 41, 9), true, true},
        {"another run's tag", "KOBELLOG001_101500_004", Tansho3, EncodeDateTime(2024, 6, 2, 9, 42, 0), false, false},
        {"a window's record", "KOBELLOG001", Tansho3, EncodeDateTime(2024, 6, 2, 9, 42, 0), false, false},
        {"another line", tag, MakeIpatKaimeLine({6, 2, "05", 11, 1, 0, {Mask({4}), Empty, Empty}, 5, false}),
         EncodeDateTime(2024, 6, 2, 9, 42, 0), false, false},
        {"written a minute before the send", tag, Tansho3, EncodeDateTime(2024, 6, 2, 9, 40, 59), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(ToPath(Folder()));
        Ui.Boxes.clear();
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 41, 7);
        { TPendingVoteNote stopped(Folder(), "IPAT", "口座1", TKaimeLayout::Ipat, {Tansho3, UmarenBox}, tag); }
        AppendVoteLog(VoteLogFileName(Folder(), "ipat", c.Written),
                      {MakeIpatLogRecord(c.Tag, c.Line, c.Written, day, {1, "QA7K2M9Z"})});
        if (c.Divided) {
            ASSERT_EQ(DivideLog(Folder()), 0);
        }
        EXPECT_EQ(ReportPendingVotes(Folder()), c.Settled ? 0u : 1u);
        EXPECT_EQ(Ui.Boxes.size(), c.Settled ? 0u : 1u);
        EXPECT_EQ(ReadPendingVotes(Folder()).empty(), c.Settled);
    }
}

TEST_F(TohyoPending, TheRacesAnAutomaticRunSentOnADay) {
    const TDateTime day = EncodeDate(2024, 6, 2), at = EncodeDateTime(2024, 6, 2, 9, 30, 0);
    const auto line = [](const std::string& jo, int race, int horse, int units, int month = 6, int d = 2) {
        return MakeIpatKaimeLine({month, d, jo, race, 1, 0, {Mask({horse}), Empty, Empty}, units, false});
    };
    const auto record = [&](const std::string& tag, const std::string& l, TDateTime raceDate) {
        return MakeIpatLogRecord(tag, l, at, raceDate, {1, "QA7K2M9Z"});
    };
    // 東京 11R: a 馬連 box of the morning's run sorted into the day file, and a
    // 単勝 of the run restarted at 10:15 still in its log; 東京 12R only in the
    // journal; a window's vote and another day's run count for nothing.
    AppendVoteLog(VoteLogFileName(Folder(), "ipat", at),
                  {record("KOBELLOG001_091000_001", UmarenBox, day), record("KOBELLOG001", line("05", 10, 1, 9), day),
                   record("KOBELLOG001_091000_002", line("05", 9, 1, 9, 6, 1), EncodeDate(2024, 6, 1))});
    ASSERT_EQ(DivideLog(Folder()), 0);
    AppendVoteLog(VoteLogFileName(Folder(), "nar", at),
                  {MakeRakutenLogRecord("XRAKULOG001_101500_003",
                                        MakeRakutenKaimeLine({6, 2, "42", 9, 1, 0, {Mask({2}), Empty, Empty}, 2, false}),
                                        at, day)});
    AppendVoteLog(VoteLogFileName(Folder(), "ipat", at), {record("KOBELLOG001_101500_001", Tansho3, day)});
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 10, 20, 0);
    { TPendingVoteNote stopped(Folder(), "IPAT", "口座1", TKaimeLayout::Ipat, {line("05", 12, 4, 3)}, "KOBELLOG001_101500_005"); }
    { TPendingVoteNote stopped(Folder(), "IPAT", "口座1", TKaimeLayout::Ipat, {line("05", 8, 4, 3)}); }

    std::vector<TAutoSentRace> races = ReadAutoSentRaces(Folder(), day);
    std::sort(races.begin(), races.end(), [](const auto& a, const auto& b) {
        return std::tie(a.JoCode, a.RaceNo) < std::tie(b.JoCode, b.RaceNo);
    });
    ASSERT_EQ(races.size(), 3u);
    EXPECT_EQ(races[0].JoCode, "05");
    EXPECT_EQ(races[0].RaceNo, 11);
    EXPECT_EQ(races[0].Logged, 800);
    EXPECT_FALSE(races[0].Unknown);
    EXPECT_EQ(races[0].Runs, (std::vector<int32_t>{91000, 101500}));
    EXPECT_EQ(races[1].RaceNo, 12);
    EXPECT_EQ(races[1].Logged, 0);
    EXPECT_TRUE(races[1].Unknown);
    EXPECT_EQ(races[1].UnknownAmount, 300);
    EXPECT_TRUE(races[1].Runs.empty());
    EXPECT_EQ(races[2].JoCode, "42");
    EXPECT_EQ(races[2].RaceNo, 9);
    EXPECT_EQ(races[2].Logged, 200);
    EXPECT_EQ(races[2].Runs, (std::vector<int32_t>{101500}));
    // Read from where they stand: the logs were sorted first.
    EXPECT_TRUE(FileExists(TohyoRirekiDayFile(Folder(), "sknar", "20240602")));

    EXPECT_TRUE(IsAutoTohyoTag("XRAKULOG001_101500_003"));
    for (const char* tag : {"KOBELLOG001", "KOBELLOG001_10150_003", "KOBELLOG001_1015a0_003", "KOBELWIN5LOG001_101500"})
        EXPECT_FALSE(IsAutoTohyoTag(tag)) << tag;
}

// The counter of a run's tag has three digits up to 999 and more from 1000 on:
// every tag the run writes is its own, however long the day.
TEST_F(TohyoPending, EveryTagARunWritesIsReadAsTheRuns) {
    const TDateTime day = EncodeDate(2024, 6, 2), at = EncodeDateTime(2024, 6, 2, 9, 30, 0);
    struct TCase {
        const char* Tag;
        bool Run;
    };
    const TCase cases[] = {
        {"KOBELLOG001_091000_999", true},        {"KOBELLOG001_091000_1000", true},
        {"XRAKULOG001_091000_12345", true},      {"KOBELLOG001_091000_65535", true},
        {"KOBELLOG001_091000_99", false},        {"KOBELLOG001_091000_", false},
        {"KOBELLOG001_091000_10a0", false},      {"KOBELLOG001_091000_1000_", false},
        {"KOBELLOG001_091000-1000", false},      {"KOBELLOG001_09100_1000", false},
        {"KOBELLOG002_091000_1000", false},      {"KOBELWIN5LOG001_091000_1000", false},
    };
    // One race each, 100 yen a race number, written as the run writes them.
    std::vector<std::string> records;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Tag);
        EXPECT_EQ(IsAutoTohyoTag(cases[i].Tag), cases[i].Run);
        const int race = static_cast<int>(i) + 1;
        records.push_back(MakeIpatLogRecord(
            cases[i].Tag, MakeIpatKaimeLine({6, 2, "05", race, 1, 0, {Mask({1}), Empty, Empty}, race, false}), at, day,
            {1, "QA7K2M9Z"}));
    }
    AppendVoteLog(VoteLogFileName(Folder(), "ipat", at), records);

    std::vector<TAutoSentRace> races = ReadAutoSentRaces(Folder(), day);
    std::sort(races.begin(), races.end(), [](const auto& a, const auto& b) { return a.RaceNo < b.RaceNo; });
    std::vector<int> want, got;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].Run) want.push_back(static_cast<int>(i) + 1);
    for (const TAutoSentRace& r : races) {
        got.push_back(r.RaceNo);
        EXPECT_EQ(r.Logged, 100 * r.RaceNo) << r.RaceNo;
        EXPECT_EQ(r.Runs, std::vector<int32_t>{91000}) << r.RaceNo;
    }
    EXPECT_EQ(got, want);
}
