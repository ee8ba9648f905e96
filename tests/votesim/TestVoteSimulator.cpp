// The simulated accounts: pricing, the limit, scripts, the day and the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "VoteSimTestSupport.h"
#include "platform/IniFile.h"
#include "votesim/UnitRakutenSimulator.h"
#include "webvote/UnitIpatFunction.h"

namespace {

// One row of the price table. Price is the expected total in yen, and 0 stands for a line that
// cannot be priced, so a refusal and a price share one return value.
struct TPriceCase {
    const char* Name;
    TKaimeLayout Layout;
    std::string Line;
    int32_t Price;
};

}  // namespace

// The price is the number of combinations the line covers times its stake, which is counted in
// units of 100 yen. A line that breaks a rule of its layout gives 0; it neither throws nor yields
// a partial price.
TEST(SimLinePrice, PointsTimesStake) {
    std::string badDigit = Tansho(3, 1);
    badDigit[20] = 'x';
    // The products in the Price column are points times yen. The BOX of 4 taken in pairs gives 6
    // points at 3 units, 1800 yen. The multi line picks 2 of 3 partners (3 ways) and orders them
    // with the axis horse in 6 ways, so 18 points. For WIN5 the horses per leg multiply: 2 x 1 x 1
    // x 1 x 1 = 2 points.
    const TPriceCase cases[] = {
        {"単勝 100 yen", TKaimeLayout::Ipat, Tansho(3, 1), 100},
        {"馬連 BOX of 4 at 300 yen", TKaimeLayout::Ipat, Line(4, 2, {Mask({1, 2, 3, 4}), Mask({}), Mask({})}, 3),
         6 * 300},
        {"３連単 1着流しマルチ, 3 partners", TKaimeLayout::Ipat,
         Line(8, 3, {Mask({1}), Mask({}), Mask({2, 3, 4})}, 1, true), 18 * 100},
        {"馬単 1着流し, 2 partners", TKaimeLayout::Ipat, Line(6, 3, {Mask({2}), Mask({}), Mask({5, 6})}, 2), 2 * 200},
        {"WIN5, two horses in leg 1", TKaimeLayout::Win5, Win5Line({1, 7}, 3), 2 * 300},
        {"regional 馬連 normal", TKaimeLayout::Rakuten,
         MakeRakutenKaimeLine({6, 2, "44", 5, 4, 0, {Mask({1}), Mask({4}), Mask({})}, 5, false}), 500},
        {"単勝 naming two horses", TKaimeLayout::Ipat, Line(1, 0, {Mask({1, 2}), Mask({}), Mask({})}, 1), 0},
        {"no stake", TKaimeLayout::Ipat, Tansho(3, 0), 0},
        {"not a digit", TKaimeLayout::Ipat, badDigit, 0},
        {"too short", TKaimeLayout::Ipat, Tansho(3, 1).substr(1), 0},
        {"WIN5 leg without a horse", TKaimeLayout::Win5,
         MakeWin5KaimeLine({6, 2, {Mask({1}), Mask({}), Mask({3}), Mask({4}), Mask({5})}, 1}), 0},
    };
    for (const TPriceCase& c : cases) EXPECT_EQ(SimLinePrice(c.Layout, c.Line), c.Price) << c.Name;
}

// Adds a short form of the purchase call to the shared fixture, so that a test states only its
// lines and looks at the flags, the amount bought and the returned code.
class VoteSimulator : public TVoteSimFixture {
protected:
    // Joins the lines with no separator, as the library call expects one string, so the batch
    // splits correctly only if each line has its full length. The flags and the amount bought go
    // back to the caller; the other three results are dropped.
    int32_t Bet(const std::vector<std::string>& lines, std::string& flags, int32_t& bought) {
        std::string text;
        for (const std::string& l : lines) text += l;
        int32_t count = 0, third = 0, limit = 0;
        return IpatLibrary().IPATBet(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, text, 0, bought, count,
                                     third, limit, flags);
    }
};

TEST_F(VoteSimulator, AFreshAccountAndItsFile) {
    const TSimAccount& a = Sim->Account(TSimService::Ipat);
    EXPECT_EQ(a.Kaishi, 100000);
    EXPECT_EQ(a.Gendogaku, 100000);
    EXPECT_EQ(a.Konyu, 0);
    EXPECT_EQ(a.Day, EncodeDate(2024, 6, 1));
    std::string flags;
    int32_t bought = 0;
    // The first line costs 500 yen and the BOX 6 x 300 = 1800. The flags hold one character per
    // line in the order sent, '0' for bought and '1' for refused.
    ASSERT_EQ(Bet({Tansho(1, 5), Line(4, 2, {Mask({1, 2, 3, 4}), Mask({}), Mask({})}, 3)}, flags, bought), 0);
    EXPECT_EQ(flags, "00");
    EXPECT_EQ(bought, 500 + 1800);

    // The figures survive a reload; the file holds figures only.
    TVoteSimulator again(Sim->FileName());
    const TSimAccount& b = again.Account(TSimService::Ipat);
    EXPECT_EQ(b.Konyu, 2300);
    EXPECT_EQ(b.Gendogaku, 100000 - 2300);
    // The remaining count falls by one per line, not per point: the BOX covers 6 combinations but
    // uses up one bet, so two lines take 2.
    EXPECT_EQ(b.KonyuKanouKensu, TVoteSimulator::DailyBetCount - 2);
    EXPECT_EQ(again.Account(TSimService::Rakuten).Gendogaku, 100000);
}

TEST_F(VoteSimulator, LinesBeyondTheLimitAreRefused) {
    // Account hands out a reference to the live figures, so a test can set the limit directly.
    // With 250 yen the first two lines leave 50, and the third, at 100, no longer fits.
    Sim->Account(TSimService::Ipat).Gendogaku = 250;
    std::string flags;
    int32_t bought = 0;
    int32_t code = Bet({Tansho(1, 1), Tansho(2, 1), Tansho(3, 1)}, flags, bought);
    EXPECT_EQ(flags, "001");
    EXPECT_EQ(bought, 200);
    // A partly filled batch still returns an error code, so a caller must read the flags and the
    // amount to learn what was bought. The code is the sum of a step and a reason, which
    // SplitIpatCode takes apart again.
    EXPECT_EQ(code, ipatStepTohyo + ipatLimitOver);
    EXPECT_EQ(SplitIpatCode(code).Reason, 803);
    EXPECT_TRUE(IsIpatCodeFinal(code));
    // Once the limit stops a line, a cheaper later one is refused too.
    Sim->Account(TSimService::Ipat).Gendogaku = 150;
    // The first line needs 200 of the 150 yen left and is refused. The second costs 100 and would
    // fit, yet it is flagged as well, because lines after the stop are not tried.
    Bet({Tansho(1, 2), Tansho(2, 1)}, flags, bought);
    EXPECT_EQ(flags, "11");
}

TEST_F(VoteSimulator, AMalformedLineIsFlaggedAndTheOthersBought) {
    std::string bad = Tansho(2, 1);
    bad[10] = '9';  // no bet type 9
    std::string flags;
    int32_t bought = 0;
    // The bad line has the right length, so the batch still splits and its neighbours go through:
    // 100 + 200 = 300 yen. A batch of the wrong length is refused as a whole instead.
    int32_t code = Bet({Tansho(1, 1), bad, Tansho(3, 2)}, flags, bought);
    EXPECT_EQ(flags, "010");
    EXPECT_EQ(bought, 300);
    EXPECT_EQ(code, ipatStepTohyo + ipatBadParam);
}

// Each script answers one call and is then used up, so the steps below depend on their order, and
// the Konyu checks add up over the calls before them.
TEST_F(VoteSimulator, ScriptedAnswers) {
    std::string flags;
    int32_t bought = 0;
    const std::vector<std::string> three = {Tansho(1, 1), Tansho(2, 1), Tansho(3, 1)};

    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Accept, {0, 2}, 0});
    EXPECT_EQ(Bet(three, flags, bought), ipatStepTohyo + ipatNotAccepted);
    EXPECT_EQ(flags, "010");
    EXPECT_EQ(bought, 200);

    // The scripted number comes back unchanged as the result and nothing is booked, so Konyu stays
    // at the 200 yen of the call before.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Fail, {}, -11002});
    EXPECT_EQ(Bet(three, flags, bought), -11002);
    EXPECT_EQ(bought, 0);
    EXPECT_EQ(Sim->Account(TSimService::Ipat).Konyu, 200);

    // A lost reply: the purchase is booked, the answer says nothing was
    // bought; the account read afterwards finds the purchase, so the result
    // is unknown.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::LoseReply, {}, 0});
    // The reason equals that of the partly accepted batch above, but the step differs:
    // ipatStepKekka in place of ipatStepTohyo. That step is how a caller tells an unknown outcome
    // from a plain refusal. The 300 yen booked bring Konyu from 200 to 500.
    EXPECT_EQ(Bet(three, flags, bought), ipatStepKekka + ipatNotAccepted);
    EXPECT_EQ(bought, 0);
    EXPECT_EQ(flags, "111");
    EXPECT_EQ(Sim->Account(TSimService::Ipat).Konyu, 500);

    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Raise, {}, 0});
    EXPECT_THROW(Bet(three, flags, bought), std::runtime_error);
    // The guard was released: the next call runs.
    EXPECT_EQ(Bet(three, flags, bought), 0);

    ASSERT_EQ(Sim->Journal.size(), 4u);  // the raised call never answered
    EXPECT_EQ(Sim->Journal[0].Call, "IPATBet");
    EXPECT_EQ(Sim->Journal[0].Lines, 3);
    EXPECT_EQ(Sim->Journal[1].Result, -11002);
}

TEST_F(VoteSimulator, ABadAccountOrBatchIsRefusedBeforeAnyPurchase) {
    std::string flags;
    int32_t bought = 0, count = 0, third = 0, limit = 0;
    // The three calls fail on different grounds: a wrong number in place of kAnshoNo, a text one
    // character short, and one line more than 50. Only the first code carries the login step; the
    // two batch errors come back as the bare reason.
    EXPECT_EQ(IpatLibrary().IPATBet(nullptr, kInetID, kKanyushaNo, "123", kParsNo, Tansho(1, 1), 0, bought, count,
                                    third, limit, flags),
              ipatStepLogin + ipatLoginFailed);
    EXPECT_EQ(IpatLibrary().IPATBet(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, Tansho(1, 1).substr(1), 0,
                                    bought, count, third, limit, flags),
              ipatBadParam);
    std::string fiftyOne;
    for (int i = 0; i < 51; ++i) fiftyOne += Tansho(1, 1);
    EXPECT_EQ(IpatLibrary().IPATBet(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, fiftyOne, 0, bought, count,
                                    third, limit, flags),
              ipatBadParam);
    // One check covers all three calls, since a purchase booked by any of them would still show in
    // this total.
    EXPECT_EQ(Sim->Account(TSimService::Ipat).Konyu, 0);
}

TEST_F(VoteSimulator, ANewDayCarriesTheBalanceOver) {
    std::string flags;
    int32_t bought = 0;
    Bet({Tansho(1, 10)}, flags, bought);
    // A payout adds to the balance of the running day. It reaches the starting figure only when
    // the day changes.
    Sim->PayOut(TSimService::Ipat, 3000);
    // 18:00 on Saturday is already Sunday's race day for JRA, not for Rakuten.
    FixedClock.Current = EncodeDateTime(2024, 6, 1, 18, 30, 0);
    // Nothing else touches the account after the clock moves, so it is this read that notices the
    // new day and carries the figures over. The new Kaishi is 100000 - 1000 + 3000 = 102000, while
    // purchases, payouts and the bet count start again.
    const TSimAccount& a = Sim->Account(TSimService::Ipat);
    EXPECT_EQ(a.Day, EncodeDate(2024, 6, 2));
    EXPECT_EQ(a.Kaishi, 100000 - 1000 + 3000);
    EXPECT_EQ(a.Konyu, 0);
    EXPECT_EQ(a.Haraimodoshi, 0);
    EXPECT_EQ(a.KonyuKanouKensu, TVoteSimulator::DailyBetCount);
    EXPECT_EQ(Sim->Account(TSimService::Rakuten).Day, EncodeDate(2024, 6, 1));
}

TEST_F(VoteSimulator, Win5LinesReachTheWin5VoteLog) {
    // 120 lines make groups of 50, 50 and 20. The empty string closes the list, so the line added
    // after it must not be sent.
    std::vector<std::string> lines(120, Win5Line({1}, 1));
    lines[1] = Win5Line({1, 2}, 2);
    lines.push_back("");  // ends the lines
    lines.push_back(Win5Line({9}, 1));
    int32_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    // The question comes after a group while lines remain: Yes sends the second group, No keeps
    // back the last 20 lines. That is why two boxes are expected for 100 lines bought.
    Ui.Answers = {TMsgResult::Yes, TMsgResult::No};
    int32_t code = Win5BetRetry(kInetID, kKanyushaNo, kAnshoNo, kParsNo, lines, 0, o1, o2, o3, o4);
    EXPECT_EQ(code, 0);
    // Two groups bought (one line of 2 points x 200 yen), the third declined.
    EXPECT_EQ(o1, 99 * 100 + 400);
    EXPECT_EQ(o4, 100000 - o1);
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_EQ(Ui.Boxes[0].Text, "1回目の投票が終わりました\r\n残りの投票を続けますか？");
    EXPECT_EQ(Ui.Boxes[0].Caption, "QVVALMOR");

    std::vector<std::string> files;
    // Both groups must end up in one log file, named after the clock's time, so the listing has to
    // hold exactly one entry.
    for (const auto& e : std::filesystem::directory_iterator(Home.Path() / "TohyoLog"))
        files.push_back(e.path().filename().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], "ipatWin5240601100000.log");
    std::string text = ReadFileBytes(Home.Path() / "TohyoLog" / files[0]);
    std::vector<std::string> records;
    // Only text closed by CRLF counts as a record. A last line without its line end would be left
    // out and show up as a wrong count.
    for (size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
        records.push_back(text.substr(p, q - p));
    ASSERT_EQ(records.size(), 100u);
    // The line number within a receipt starts at 00, so the second record carries 01.
    EXPECT_EQ(records[1], "KOBELWIN5LOG001,20240601,0001,10:00,01,20240602," + Mask({1, 2}) + Mask({2}) + Mask({3}) +
                              Mask({4}) + Mask({5}) + ",2,*****");
    EXPECT_EQ(records[99].substr(0, 47), "KOBELWIN5LOG001,20240601,0002,10:00,49,20240602");

    // The automatic flavour never asks; a failed attempt that bought nothing is tried again.
    Ui.Boxes.clear();
    // The scripted failure meets only the first attempt. The repeat finds no script left and buys
    // normally.
    Sim->Script(TSimService::Ipat, {TSimScript::TKind::Fail, {}, -11002});
    // Cutting to 60 lines also drops the empty end marker and the line behind it. What remains is
    // 59 lines of 100 yen and the one of 400. The amount is counted afresh, not added to the 10300
    // still in o1.
    lines.resize(60);
    code = Win5BetAutoRetry(kInetID, kKanyushaNo, kAnshoNo, kParsNo, lines, 0, 0, 1, o1, o2, o3, o4);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(o1, 59 * 100 + 400);
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(VoteSimulator, ErrorCaptionsExplainTheCode) {
    std::string text;
    IpatLibrary().IPATDLLGetErrorCaption(text, ipatStepTohyo + ipatLimitOver);
    EXPECT_EQ(text, GetIpatErrorDetail(ipatStepTohyo + ipatLimitOver));
    // The text still holds the caption of the call before, so this shows that code 0 clears it and
    // does not leave it as it was.
    IpatLibrary().IPATDLLGetErrorCaption(text, 0);
    EXPECT_EQ(text, "");
}

// ---------------------------------------------------------------------------
// A damaged account file

namespace {

// The file as Save writes it, with the IPAT figures given.
std::string SimFile(int32_t kaishi, int32_t konyu, int32_t gendogaku) {
    std::string text;
    for (const char* sec : {"Ipat", "Umaca", "Rakuten"}) {
        const bool ipat = std::string(sec) == "Ipat";
        text += std::string(text.empty() ? "" : "\r\n") + "[" + sec + "]\r\nDay=2024/06/01\r\n" +
                "Kaishi=" + std::to_string(ipat ? kaishi : 100000) + "\r\nKonyu=" + std::to_string(ipat ? konyu : 0) +
                "\r\nHaraimodoshi=0\r\nGendogaku=" + std::to_string(ipat ? gendogaku : 100000) +
                "\r\nKonyuKanouKensu=998\r\nReceiptNo=1\r\n";
    }
    return text;
}

// One way to spoil the file: the raw bytes to write, and the beginning of the reason the message
// must give. Some reasons are cut short, so they are compared as a prefix or searched for, not
// matched whole.
struct TDamage {
    const char* Name;
    std::string Bytes;
    const char* Reason;
};

std::vector<TDamage> Damages() {
    const std::string good = SimFile(100000, 2300, 97700);
    // Changes the first match, which lies in the IPAT section because that comes first. If the
    // text is not found, replace throws std::out_of_range, so a misspelt case cannot slip through
    // as an undamaged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Some cases look almost right on purpose: 9770O ends in the letter O, and 0x17DA4 is 97700 in
    // hexadecimal. The cut inside a line leaves "Gen" as the sixth line of the file, hence the
    // line number in its reason. The cut after a line is well formed and shows only by the missing
    // section.
    return {
        {"binary bytes", Bytes("00ff13fe8000a0b1c2d3e4f5") + "\r\n" + Bytes("7f0102"), "1行目 : 制御文字があります"},
        {"empty", "", "ファイルが空です"},
        {"no limit", replaced("Gendogaku=97700\r\n", ""), "[Ipat] Gendogaku がありません"},
        {"limit no number", replaced("Gendogaku=97700", "Gendogaku=9770O"), "[Ipat] Gendogaku=9770O は正しい値ではありません"},
        {"limit in hexadecimal", replaced("Gendogaku=97700", "Gendogaku=0x17DA4"), "[Ipat] Gendogaku=0x17DA4"},
        {"negative purchases", replaced("Konyu=2300", "Konyu=-2300"), "[Ipat] Konyu=-2300"},
        {"no day", replaced("Day=2024/06/01\r\nKaishi=100000\r\nKonyu=2300", "Kaishi=100000\r\nKonyu=2300"),
         "[Ipat] Day がありません"},
        {"an account missing", good.substr(0, good.find("[Rakuten]")), "[Rakuten] がありません"},
        {"cut in a line", good.substr(0, good.find("Gendogaku=97700") + 3), "6行目 : 設定の行ではありません"},
        {"cut after a line", good.substr(0, good.find("[Umaca]")), "[Umaca] がありません"},
    };
}

}  // namespace

TEST_F(VoteSimulator, ADamagedFileComesBackFromTheLastGoodCopyWithAMessage) {
    std::string flags;
    int32_t bought = 0;
    ASSERT_EQ(Bet({Tansho(1, 5), Line(4, 2, {Mask({1, 2, 3, 4}), Mask({}), Mask({})}, 3)}, flags, bought), 0);
    const std::filesystem::path file = Home.Path() / "Data" / "VoteSimulator.ini";
    const std::string saved = SimFileText();
    // A successful save leaves a second copy with the same bytes. The recovery below rests on it.
    ASSERT_EQ(ReadFileBytes(Home.Path() / "Data" / "VoteSimulator.ini.good"), saved);

    for (const TDamage& d : Damages()) {
        SCOPED_TRACE(d.Name);
        Ui.Boxes.clear();
        Log->Lines.clear();
        WriteFileBytes(file, d.Bytes);
        // Loading happens in the constructor, so the damage must be on disk and the boxes and log
        // emptied before this line. The good copy has to survive each recovery, as the next round
        // relies on it again.
        TVoteSimulator again(Sim->FileName());
        EXPECT_FALSE(again.Refusing());
        const TSimAccount& a = again.Account(TSimService::Ipat);
        EXPECT_EQ(a.Konyu, 2300);
        EXPECT_EQ(a.Gendogaku, 100000 - 2300);
        EXPECT_EQ(a.KonyuKanouKensu, TVoteSimulator::DailyBetCount - 2);
        // Reported with the file and the reason, the damage kept beside it, the file restored.
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        const std::string& text = Ui.Boxes[0].Text;
        // rfind with position 0 matches only at the start, so this is a prefix test on the
        // message.
        EXPECT_EQ(text.rfind("SYSTEM-ERROR\r\n模擬投票ファイル読込エラー\r\n" + Sim->FileName() + "\r\n" + d.Reason, 0), 0u)
            << text;
        EXPECT_NE(text.find("VoteSimulator.ini.good から口座を戻しました"), std::string::npos) << text;
        EXPECT_EQ(ReadFileBytes(Home.Path() / "Data" / "VoteSimulator.ini.bad"), d.Bytes);
        EXPECT_EQ(SimFileText(), saved);
        bool logged = false;
        for (const std::string& line : Log->Lines)
            logged = logged || line.find("内容 : 模擬投票ファイル読込エラー " + Sim->FileName()) != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

TEST_F(VoteSimulator, WithoutAGoodCopyADamagedAccountRefusesPurchasesUntilTheFileIsDeleted) {
    const std::filesystem::path file = Home.Path() / "Data" / "VoteSimulator.ini";
    for (const TDamage& d : Damages()) {
        SCOPED_TRACE(d.Name);
        Ui.Boxes.clear();
        std::filesystem::create_directories(file.parent_path());
        WriteFileBytes(file, d.Bytes);
        // Removed in each round, because the binary case below puts a copy there that the next
        // case must not meet. A file that does not exist is no error for remove.
        std::filesystem::remove(Home.Path() / "Data" / "VoteSimulator.ini.good");
        // A damaged copy stands in for nothing.
        if (std::string(d.Name) == "binary bytes")
            WriteFileBytes(Home.Path() / "Data" / "VoteSimulator.ini.good", Bytes("0001"));

        for (int start = 0; start < 2; ++start) {  // a restart does not make it a fresh account
            Ui.Boxes.clear();
            TVoteSimulator sim(Sim->FileName());
            EXPECT_TRUE(sim.Refusing());
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_NE(Ui.Boxes[0].Text.find(d.Reason), std::string::npos) << Ui.Boxes[0].Text;
            EXPECT_NE(Ui.Boxes[0].Text.find(sim.RefusalText()), std::string::npos) << Ui.Boxes[0].Text;
            EXPECT_NE(sim.RefusalText().find("QVVALMORを終了して " + Sim->FileName() + " を削除してください"),
                      std::string::npos);
            // A refusing account shows a limit of 0, not the starting balance, so it offers
            // nothing to spend.
            EXPECT_EQ(sim.Account(TSimService::Ipat).Gendogaku, 0);

            // Built on the local sim, since the fixture's library works on Sim, which did not load
            // the damaged file.
            TIpatSimulator ipat(sim, Config->AppDir + "/TohyoLog");
            int32_t bought = 0, count = 0, third = 0, limit = 0;
            std::string flags;
            EXPECT_EQ(ipat.IPATBet(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, Tansho(1, 1), 0, bought, count,
                                   third, limit, flags),
                      ipatStepTohyo + ipatGeneral);
            EXPECT_EQ(flags, "1");
            EXPECT_EQ(bought, 0);
            ASSERT_EQ(Ui.Boxes.size(), 2u);
            EXPECT_EQ(Ui.Boxes[1].Text, sim.RefusalText());
            EXPECT_EQ(ipat.IPATDLLSokuPatNyukin(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo),
                      ipatStepMenu + ipatGeneral);
            TRakutenSimulator rakuten(sim);
            // The login still succeeds; the refusal comes only when money would move.
            ASSERT_EQ(rakuten.Login("id", "pw"), 0);
            EXPECT_EQ(rakuten.Deposit(), ipatGeneral);
            // Save throws while the account refuses, which keeps the damaged bytes on disk for the
            // user and for the next start.
            EXPECT_THROW(sim.Save(), EInOutError);
            // Nothing was written over the damage.
            EXPECT_EQ(ReadFileBytes(file), d.Bytes);
        }
    }

    // Deleting the file starts afresh.
    std::filesystem::remove(file);
    Ui.Boxes.clear();
    // A file that is absent means a new account and gives no message, whereas an empty file counts
    // as damage. No good copy is left at this point either, so the figures come from the starting
    // values.
    TVoteSimulator fresh(Sim->FileName());
    EXPECT_FALSE(fresh.Refusing());
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(fresh.Account(TSimService::Ipat).Gendogaku, TVoteSimulator::StartBalance);
}

TEST_F(VoteSimulator, ADepositBeyondWhatTheFiguresHoldIsRefusedWithACode) {
    const std::filesystem::path file = Home.Path() / "Data" / "VoteSimulator.ini";
    std::filesystem::create_directories(file.parent_path());
    // Only 5000 yen below the largest int32_t, so a larger deposit would overflow the figures. The
    // value itself is valid, and the file loads without refusal.
    const int32_t nearTop = 2147483647 - 5000;
    WriteFileBytes(file, SimFile(nearTop, 0, nearTop));
    TVoteSimulator sim(Sim->FileName());
    ASSERT_FALSE(sim.Refusing());
    TIpatSimulator ipat(sim, Config->AppDir + "/TohyoLog");
    const int32_t code = ipat.IPATDLLSokuPatNyukin(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo);
    EXPECT_EQ(code, ipatStepMenu + ipatLimitOver);
    // A refused deposit is journalled too, with the code the caller got.
    EXPECT_EQ(sim.Journal.back().Result, code);
    EXPECT_EQ(sim.Account(TSimService::Ipat).Gendogaku, nearTop);
    EXPECT_EQ(sim.Account(TSimService::Ipat).Kaishi, nearTop);
    EXPECT_EQ(ReadFileBytes(file), SimFile(nearTop, 0, nearTop));

    // The same for Rakuten's deposit; a deposit that fits still goes in.
    TRakutenSimulator rakuten(sim);
    ASSERT_EQ(rakuten.Login("id", "pw"), 0);
    // Only the limit is raised here, while Kaishi keeps its normal value, so one figure without
    // room is enough to refuse the deposit. Rakuten returns the bare reason with no step added.
    sim.Account(TSimService::Rakuten).Gendogaku = nearTop;
    EXPECT_EQ(rakuten.Deposit(), ipatLimitOver);
    sim.Account(TSimService::Rakuten).Gendogaku = 1000;
    EXPECT_EQ(rakuten.Deposit(), 0);
    EXPECT_EQ(sim.Account(TSimService::Rakuten).Gendogaku, 1000 + TRakutenSimulator::DepositAmount);
}

// A purchase whose booking cannot be saved is not made, and no exception
// leaves the library call.
TEST_F(VoteSimulator, APurchaseThatCannotBeSavedBuysNothing) {
    // A copy, not a reference: Account returns the live record, and a reference would change along
    // with it and make the comparisons below meaningless.
    const TSimAccount before = Sim->Account(TSimService::Ipat);
    // A folder where the account file goes: every save fails.
    std::filesystem::remove(ToPath(Sim->FileName()));
    // The inner folder keeps the outer one from being empty, so it cannot simply be removed or
    // replaced by a file of that name.
    std::filesystem::create_directories(ToPath(Sim->FileName()) / "blocked");
    std::string flags;
    // Starts at -1 so that the 0 below proves the call set it.
    int32_t bought = -1;
    EXPECT_EQ(Bet({Tansho(1, 1)}, flags, bought), ipatStepTohyo + ipatGeneral);
    EXPECT_EQ(flags, "1");
    EXPECT_EQ(bought, 0);
    const TSimAccount& after = Sim->Account(TSimService::Ipat);
    // The booking is undone in memory as well, the receipt number included, so the figures held by
    // the simulator do not run ahead of what could be saved.
    EXPECT_EQ(after.Konyu, before.Konyu);
    EXPECT_EQ(after.Gendogaku, before.Gendogaku);
    EXPECT_EQ(after.ReceiptNo, before.ReceiptNo);
}
