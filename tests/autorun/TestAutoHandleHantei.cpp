/*
 * Runs the judging of a finished race against real tables and files in the fixture's folders. A
 * test lists a race, stores its payout row, writes votes to a vote log and then calls
 * TekichuHantei, which refreshes live data, reads the day file, picks this run's records, prices
 * them and mails the outcome. The results are read from the shared run state, the captured mails
 * and the logs. The payout total starts at 500, so expected totals are written as 500 plus the
 * winnings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "AutoRunTestSupport.h"
#include "app/ClassConfig.h"
#include "autorun/ClassAutoHandleHantei.h"
#include "autorun/ClassAutoHandleListing.h"
#include "import/LinkRequestHooks.h"
#include "platform/DatabaseTable.h"
#include "platform/Files.h"
#include "race/ClassHaito.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitTohyoLog.h"

namespace {

// Horse n sets character n - 1, so {3} gives a 1 in the third of 18 places. Numbers must lie
// within 1 to 18, since the index is not checked.
std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}

// A vote-log record: tag, race, bet type, method, three masks, stake in 100 yen.
std::string Record(const std::string& tag, const std::string& jo, int raceNo, int kakeshiki, int hoshiki,
                   const std::string& m1, const std::string& m2, const std::string& m3, int units,
                   const std::string& ymd = "20240602") {
    char no[4], u[8];
    std::snprintf(no, sizeof no, "%02d", raceNo);
    // The stake is zero-padded to five digits: 3 units become 00003, which is 300 yen.
    std::snprintf(u, sizeof u, "%05d", units);
    // The order of the fields is the record format. The three masks form one field, which puts the
    // stake at index 12, where the damaged-line test overwrites it.
    return JoinTohyoRecord({tag, ymd, "0000", "09:35", "00", ymd, jo, no, std::to_string(kakeshiki),
                            std::to_string(hoshiki), m1 + m2 + m3, "0", u, "****", "1"});
}

const std::string Empty(18, '0');
// The middle part is the run's start time and matches RunStartTime 93015 with a leading zero. This
// is how a record is tied to this run.
const std::string Tag = "KOBELLOG001_093015_001";

// Holds one judge with the objects it depends on, and helpers that write the inputs in the form
// the judging reads.
class HanteiTest : public TAutoRunFixture {
protected:
    HanteiTest() {
        Run->KaisaiDate = EncodeDate(2024, 6, 2);
        Run->AutoFolder = Config->AppDir + "/Auto/2024/06/02";
        Run->RunStartTime = 93015;
        Run->KonyuTotal = 2000;
        Run->HaraimodoshiTotal = 500;
        Cfg->MailEnabled = true;
        Cfg->MailTekichuHantei = true;
        // Both links get a hook that notes the requested date and returns SokuhoResult, so a test
        // can see which link was asked and can make the request fail.
        for (auto* link : {&JVSokuhoOddsRequest(), &NVSokuhoOddsRequest()}) {
            const bool jv = link == &JVSokuhoOddsRequest();
            link->RequestSokuhoInfo = [this, jv](TDateTime date) {
                (jv ? JvDates : NvDates).push_back(date);
                return SokuhoResult;
            };
        }
    }
    // The hooks are shared and their lambdas hold this fixture's pointer, so they must be emptied
    // before the object goes away.
    ~HanteiTest() override {
        JVSokuhoOddsRequest() = {};
        NVSokuhoOddsRequest() = {};
    }
    // Adds a race that is processed but not judged and returns its index, which the judging takes.
    // Track 11 and 1600 m appear in the mail header as 芝1600m.
    size_t AddListRace(const std::string& jo, uint8_t no) {
        _RaceKanriWork r;
        r.JoCode = jo;
        r.RaceNo = no;
        r.TrackCode = 11;
        r.Kyori = 1600;
        r.JokenCount = 1;
        r.ShoriZumi = true;
        r.RaceKingaku = 1000;
        r.SeisekiMail = true;
        Run->RaceList.push_back(r);
        return Run->RaceList.size() - 1;
    }
    // Sets the key columns and the number of runners, then just the payout columns passed in, so a
    // test decides which bet types pay.
    void AddPayoutRow(const std::string& jo, int no, const std::map<std::string, TDbValue>& columns) {
        TTable t(Dm->conRace, "払戻", "PrimaryKey");
        t.Open();
        t.Append();
        t.SetValue("開催年月日", TDbValue(EncodeDate(2024, 6, 2)));
        t.SetValue("競馬場コード", TDbValue(jo));
        t.SetValue("レース番号", TDbValue(no));
        t.SetValue("出走頭数", TDbValue(16));
        for (const auto& [name, value] : columns) t.SetValue(name, value);
        t.Post();
    }
    // 馬連 3-5 450 yen, ワイド 3-5 200, 3-7 310, 5-7 520, 単勝 3 160.
    void StandardPayout(const std::string& jo = "05", int no = 11) {
        AddPayoutRow(jo, no,
                     {{"単勝払戻馬番1", "03"}, {"単勝払戻払戻金1", 160}, {"馬連払戻組番1", "0305"},
                      {"馬連払戻払戻金1", 450}, {"ワイド払戻組番1", "0305"}, {"ワイド払戻払戻金1", 200},
                      {"ワイド払戻組番2", "0307"}, {"ワイド払戻払戻金2", 310}, {"ワイド払戻組番3", "0507"},
                      {"ワイド払戻払戻金3", 520}});
    }
    // This run: 馬連 03-05 at 300 yen, ワイド 3 to 5,7 流し at 100 yen; an earlier
    // run of the race, a manual vote, another race of this run.
    std::vector<std::string> StandardRecords(const std::string& jo = "05", const std::string& kind = "KOBELLOG001") {
        // With the standard payout only the first and fourth records count: 3 x 450 = 1350 for the
        // quinella, 200 + 310 for the wheel, 1860 in all. The others differ in start time, lack
        // one, or belong to race 10, and would raise the total if taken by mistake.
        const std::string tag = kind + "_093015_001";
        return {Record(tag, jo, 11, 4, 0, Mask({3}), Mask({5}), Empty, 3),
                Record(kind + "_090000_002", jo, 11, 4, 0, Mask({3}), Mask({5}), Empty, 10),
                Record(kind, jo, 11, 4, 0, Mask({3}), Mask({5}), Empty, 20),
                Record(tag, jo, 11, 5, 1, Mask({3}), Empty, Mask({5, 7}), 1),
                Record(tag, jo, 10, 4, 0, Mask({3}), Mask({5}), Empty, 50)};
    }
    // Records reach the day file through a vote log, as the voting leaves them.
    void WriteVoteLog(const std::vector<std::string>& records, const std::string& prefix = "ipat") {
        AppendVoteLog(VoteLogFileName(TohyoLogDir(), prefix, Now()), records);
    }
    std::string DayFile(const std::string& prefix) const {
        return TohyoRirekiDayFile(TohyoLogDir(), prefix, "20240602");
    }
    // Builds the expected payout text with the same class that reads the payout row, so the mail
    // tests check which texts appear and where, not their wording. It reads race 11 of course 05
    // only.
    std::string PayText(int kakeshiki) {
        THaito h;
        EXPECT_EQ(h.FindRace("05", 11, EncodeDate(2024, 6, 2)), 0);
        std::string t;
        h.GetHaraimodoshiText(static_cast<uint8_t>(kakeshiki), t);
        return t;
    }

    int SokuhoResult = 0;
    std::vector<TDateTime> JvDates, NvDates;
    TTohyoKaime Kaime;
    // Members are constructed in declaration order: the listing refers to Kaime and the judge to
    // the listing, so this order must stay.
    TAutoHandleListing Listing{*Run, Kaime};
    TAutoHandleHantei H{Listing};
};

// The full path of a race with winnings: result lines, running total, live-data request, mail and
// log sequence.
TEST_F(HanteiTest, JudgesThisRunsRecordsOfTheRaceAndMailsTheResult) {
    const size_t i = AddListRace("05", 11);
    StandardPayout();
    WriteVoteLog(StandardRecords());

    EXPECT_EQ(H.TekichuHantei(*Run, i), 0);

    EXPECT_TRUE(Run->RaceList[i].HanteiZumi);
    // One line per winning combination, not per ticket: the wheel on 3 with 5 and 7 wins twice and
    // is listed twice.
    EXPECT_EQ(H.TekichuLines, (std::vector<std::string>{"03-05 (1350)円", "3-5,7 (200)円", "3-5,7 (310)円"}));
    EXPECT_EQ(Run->HaraimodoshiTotal, 500 + 1350 + 200 + 310);
    EXPECT_TRUE(FileExists(DayFile("skjra")));
    // Course 05 goes to the JRA link alone, with the run's race day as the date.
    ASSERT_EQ(JvDates.size(), 1u);
    EXPECT_EQ(JvDates[0], Run->KaisaiDate);
    EXPECT_TRUE(NvDates.empty());

    ASSERT_EQ(Tasks.Mails.size(), 1u);
    EXPECT_EQ(Tasks.Mails[0].Kind, 3);
    EXPECT_EQ(Tasks.Mails[0].Label, "東京11R");
    const std::string& body = Tasks.Mails[0].Body;
    EXPECT_EQ(body.substr(0, body.find("\r\n")), "東京11R芝1600m");
    // The first sum is this race's payout of 1860; the last is the run's total, 500 + 1860 = 2360.
    // The purchase total is shown as it was set.
    const std::string tail =
        "\r\n\r\n○ 的中あり\r\n03-05 (1350)円\r\n3-5,7 (200)円\r\n3-5,7 (310)円\r\n"
        "\r\n\r\n払戻計   (1860)円\r\n投票累計 (2000)円\r\n払戻累計 (2360)円";
    // The minimum keeps the start position from wrapping when the body is shorter than the tail;
    // the comparison then simply fails.
    EXPECT_EQ(body.substr(body.size() - std::min(body.size(), tail.size())), tail);

    // The whole log is compared, so an added, missing or reordered step fails here.
    const std::vector<std::string> want = {"東京11R 的中判定", "速報データの取得", "投票ログ読込開始",
                                           "投票ログ読込終了", "配当データ読込開始", "配当データ読込終了",
                                           "的中判定メール送信準備", "本文構成（ヘッダ）", "本文構成（的中情報）",
                                           "本文構成（フッタ）", "メール送信実行", "東京11R 的中判定完了"};
    EXPECT_EQ(LogTexts(), want);
}

// Each case takes away one input and expects an error code, an unjudged race, an unchanged total
// and no mail. The race can thus be tried again on a later pass.
TEST_F(HanteiTest, RacesThatCannotBeJudgedYetStayOpen) {
    struct TCase {
        const char* Name;
        int Sokuho;
        bool Payout;
        bool Records;
        std::vector<std::string> Only;  // the day file's records when Records is false
        int Want;
        const char* Line;
    } cases[] = {
        {"live data", -900, true, true, {}, -900, "的中判定時の速報データ取得エラー"},
        {"no day file", 0, true, false, {}, -902, "投票ログ読込失敗"},
        {"no payout row", 0, false, true, {}, -902, "配当データ無し"},
        {"only other runs",
         0,
         true,
         false,
         {Record("KOBELLOG001_090000_002", "05", 11, 4, 0, Mask({3}), Mask({5}), Empty, 10),
          Record("KOBELLOG001", "05", 11, 4, 0, Mask({3}), Mask({5}), Empty, 20)},
         -902,
         "投票ログに一致するレコードが見つからないため、このレースをスキップ"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Run->RaceList.clear();
        // A fresh log keeps MemoHas from finding the line of an earlier case.
        Run->ScreenLog = TAutoHandleScreenLog();
        Tasks.Mails.clear();
        std::filesystem::remove_all(ToPath(Config->AppDir + "/TohyoLog"));
        TStatement(Dm->conRace, "DELETE FROM 払戻").ExecSQL();
        // The judge is shared by all cases, so the lines it holds from an earlier day file are
        // dropped along with the file.
        H.DayLines.clear();
        const size_t i = AddListRace("05", 11);
        SokuhoResult = c.Sokuho;
        if (c.Payout) StandardPayout();
        if (c.Records) WriteVoteLog(StandardRecords());
        if (!c.Only.empty()) WriteVoteLog(c.Only);

        EXPECT_EQ(H.TekichuHantei(*Run, i), c.Want);
        EXPECT_FALSE(Run->RaceList[i].HanteiZumi);
        EXPECT_TRUE(MemoHas(c.Line));
        EXPECT_EQ(Run->HaraimodoshiTotal, 500);
        EXPECT_TRUE(Tasks.Mails.empty());
    }
}

// A 馬単 流し line from axis 3 to 5 and 7 is two tickets, 3>5 and 3>7: it
// pays on 3>5; the same line read as its reverse order would not.
TEST_F(HanteiTest, ExactaWheelPaysOnAxisThenPartner) {
    const size_t i = AddListRace("05", 11);
    AddPayoutRow("05", 11, {{"馬単払戻組番1", "0305"}, {"馬単払戻払戻金1", 1200}});
    // The first record pays 2 x 1200 = 2400. The second, with axis 5, stands for 5>3 and 5>7 and
    // must win nothing.
    WriteVoteLog({Record(Tag, "05", 11, 6, 1, Mask({3}), Empty, Mask({5, 7}), 2),
                  Record(Tag, "05", 11, 6, 1, Mask({5}), Empty, Mask({3, 7}), 1)});

    EXPECT_EQ(H.TekichuHantei(*Run, i), 0);
    EXPECT_EQ(H.TekichuLines, std::vector<std::string>{"3>5,7 (2400)円"});
    EXPECT_EQ(Run->HaraimodoshiTotal, 500 + 2400);
}

// A race without winnings is still a finished judgement: it returns 0, is marked as judged and is
// mailed with a payout of 0.
TEST_F(HanteiTest, AllLostStillMailsAndJudges) {
    const size_t i = AddListRace("05", 11);
    StandardPayout();
    // The tickets are 1-2, 9-1 and 9-2, none of which is in the payout row.
    WriteVoteLog({Record(Tag, "05", 11, 4, 0, Mask({1}), Mask({2}), Empty, 3),
                  Record(Tag, "05", 11, 5, 1, Mask({9}), Empty, Mask({1, 2}), 1)});

    EXPECT_EQ(H.TekichuHantei(*Run, i), 0);
    EXPECT_TRUE(Run->RaceList[i].HanteiZumi);
    EXPECT_EQ(Run->HaraimodoshiTotal, 500);
    ASSERT_EQ(Tasks.Mails.size(), 1u);
    const std::string& body = Tasks.Mails[0].Body;
    EXPECT_NE(body.find("\r\n\r\n× 的中なし\r\n\r\n払戻計   (0)円\r\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("的中あり"), std::string::npos);
}

TEST_F(HanteiTest, MailSettingsShapeTheBody) {
    const size_t i = AddListRace("05", 11);
    StandardPayout();
    WriteVoteLog(StandardRecords());

    // Brief content: the mark without the ticket lines; the payouts of the
    // run's bet types only, in bet-type order.
    Cfg->MailNaiyoKubun = 1;
    Cfg->MailPutSeisekiInfo = true;
    Cfg->MailSeisekiInfoPay = true;
    // Limits the payouts to types 4 and 5, the ones in this run's records. The row also pays on
    // type 1, whose text must therefore be absent.
    Cfg->MailSeisekiInfoPayTogaiOnly = true;
    EXPECT_EQ(H.TekichuHantei(*Run, i), 0);
    ASSERT_EQ(Tasks.Mails.size(), 1u);
    const std::string& body = Tasks.Mails[0].Body;
    EXPECT_NE(body.find("\r\n\r\n[払戻金]" + PayText(4) + PayText(5) + "\r\n\r\n○ 的中あり\r\n\r\n払戻計"),
              std::string::npos)
        << body;
    EXPECT_EQ(body.find(PayText(1)), std::string::npos);
    EXPECT_EQ(body.find("03-05"), std::string::npos);
    EXPECT_TRUE(MemoHas("当該賭式のみ"));
}

// Course 44 must use the regional day file and link. The record in the other log would add 9 x 450
// = 4050 if both files were read.
TEST_F(HanteiTest, RegionalRaceReadsItsOwnDayFileAndLiveData) {
    const size_t i = AddListRace("44", 11);
    StandardPayout("44", 11);
    // A JRA record of the same course and race must not count.
    WriteVoteLog({Record(Tag, "44", 11, 4, 0, Mask({3}), Mask({5}), Empty, 9)});
    // The regional log has its own tag prefix, while the start time in the tag is the same.
    WriteVoteLog(StandardRecords("44", "XRAKULOG001"), "nar");

    EXPECT_EQ(H.TekichuHantei(*Run, i), 0);
    EXPECT_TRUE(FileExists(DayFile("sknar")));
    EXPECT_EQ(NvDates.size(), 1u);
    EXPECT_TRUE(JvDates.empty());
    EXPECT_EQ(Run->HaraimodoshiTotal, 500 + 1860);
}

TEST_F(HanteiTest, DamagedLinesAreSkippedAndTheOthersJudged) {
    const size_t i = AddListRace("05", 11);
    StandardPayout();
    std::vector<std::string> lines = StandardRecords();
    // A line cut off after two fields, placed between good ones to show that reading continues
    // past it.
    lines.insert(lines.begin() + 1, Tag + ",20240602");
    // A record of this race whose stake is no number.
    std::vector<std::string> bad = SplitTohyoRecord(Record(Tag, "05", 11, 4, 0, Mask({3}), Mask({5}), Empty, 3));
    bad[12] = "abc";
    lines.push_back(JoinTohyoRecord(bad));
    ForceDirectories(ExtractFilePath(DayFile("skjra")));
    // The day file is written directly, so the damaged lines reach the judging exactly as given.
    // Its folder has to be created first.
    WriteFileAtomic(DayFile("skjra"), JoinLinesCrLf(lines));

    EXPECT_EQ(H.TekichuHantei(*Run, i), 0);
    EXPECT_TRUE(Run->RaceList[i].HanteiZumi);
    EXPECT_EQ(Run->HaraimodoshiTotal, 500 + 1860);
    // Both damaged lines are counted; records of other runs or races are readable and do not add
    // to the number.
    EXPECT_TRUE(MemoHas("投票ログの読めない行をスキップ（2行）"));
}

TEST_F(HanteiTest, ResultsMailOfARaceAndItsFailure) {
    Cfg->MailAllSeisekiInfo = true;
    Cfg->MailSeisekiInfoPay = true;
    const size_t i = AddListRace("05", 11);
    StandardPayout();

    H.SendSeisekiMail(*Run, i);
    ASSERT_EQ(Tasks.Mails.size(), 1u);
    EXPECT_EQ(Tasks.Mails[0].Kind, 4);
    EXPECT_NE(Tasks.Mails[0].Body.find("\r\n\r\n" + PayText(99) + "\r\n\r\n"), std::string::npos);
    // A successful send clears the flag, so the results of a race are not mailed twice.
    EXPECT_FALSE(Run->RaceList[i].SeisekiMail);
    EXPECT_TRUE(MemoHas("東京11R 成績メール送信完了"));

    // A mailer that raises: logged, the mail stays due for the next pass.
    struct TThrowing : TAutoReportMailer {
        void SendReportMail(TAutoHandle&, uint8_t, const std::string&, const std::string&) override {
            throw std::runtime_error("smtp down");
        }
    } throwing;
    Run->SetReportMailer(&throwing);
    // The first send cleared the flag, so it is set again to make the mail due.
    Run->RaceList[i].SeisekiMail = true;
    EXPECT_NO_THROW(H.SendSeisekiMail(*Run, i));
    EXPECT_TRUE(Run->RaceList[i].SeisekiMail);
    // The failure must not open a message box, which would hold up an unattended run.
    EXPECT_EQ(Ui.Boxes.size(), 0u);
    // The throwing mailer is a local object, so the run gets the fixture's mailer back before it
    // goes out of scope.
    Run->SetReportMailer(&Tasks);
}

}  // namespace
