// Bet construction of the automatic mode on small races built in memory: the
// jockey-change exclusion, the plain builders and their candidate test, the
// walks of the wheel, box and formation methods, the decision with its limit
// and substitutes, and the run-log table and listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../race/RaceTestSupport.h"
#include "app/UnitGeneralCodes.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/ClassAutoHandleKaime.h"
#include "autorun/ClassAutoHandleListing.h"
#include "platform/Files.h"
#include "race/ClassTempKaime.h"
#include "race/RaceCellWalk.h"
#include "voting/ClassTohyoKaime.h"

namespace {

using V = std::vector<std::string>;

class AutoHandleKaime : public TRaceFixture {
protected:
    AutoHandleKaime()
        : Cfg(std::make_unique<TAutoHandleConfig>()),
          Run(std::make_unique<TAutoHandle>(View, *Cfg)),
          Race(NewRace()),
          Temp(std::make_unique<TTempKaime>()),
          Tohyo(std::make_unique<TTohyoKaime>()),
          Listing(std::make_unique<TAutoHandleListing>(*Run, *Tohyo)),
          Kaime(std::make_unique<TAutoHandleKaime>(*Run, Joken, *Race, *Temp, *Tohyo, *Listing)) {
        Cfg->HaibunTekichuRitsuKubun = 2;
        Run->AutoFolder = Config->AppDir + "/Auto";
        ForceDirectories(Run->AutoFolder);
        Joken.Rec.HaibunKingaku = "100";
    }

    // n starters in brackets 1..8 as the numbers go, every bet type on sale,
    // every cell at odds 10.0, the hit rate and expected value 100 %.
    void Runners(int n, double rate = 5) {
        std::vector<uint8_t> brackets;
        for (int i = 1; i <= n; ++i) brackets.push_back(static_cast<uint8_t>((i - 1) % 8 + 1));
        Brackets(brackets, rate);
    }
    void Brackets(const std::vector<uint8_t>& brackets, double rate = 5) {
        SetRunners(*Race, brackets);
        Race->KaisaiDate = EncodeDate(2026, 12, 20);
        Race->KeibajoCode = "05";
        Race->RaceNo = 11;
        Race->CalcWakuAndHeikinTekichuRitsu();
        const int n = static_cast<int>(brackets.size());
        for (int k = 1; k <= 8; ++k) {
            Race->HatsubaiFlag[k] = 1;
            ForEachKumibanCell(Race->KumibanTable, static_cast<uint8_t>(k), n, [&](TKumibanCell& c) {
                c.Odds = 100;
                c.TekichuRitsu = Currency::FromDouble(rate);
                c.Kitaichi = Currency::FromInt(100);
            });
        }
        Kaime->ApplyKishuHenkoJogai();
        Sets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {}, {});
    }
    void Sets(const std::vector<int>& s1, const std::vector<int>& s2, const std::vector<int>& s3) {
        Kaime->TaishoBa1.Fill(0);
        Kaime->TaishoBa2.Fill(0);
        Kaime->TaishoBa3.Fill(0);
        for (int h : s1) Kaime->TaishoBa1[h] = 1;
        for (int h : s2) Kaime->TaishoBa2[h] = 1;
        for (int h : s3) Kaime->TaishoBa3[h] = 1;
    }
    int32_t Make(uint8_t kakeshiki, uint8_t hoshiki = 0) {
        Joken.Rec.Kakeshiki = kakeshiki;
        Joken.Rec.Hoshiki = hoshiki;
        Tohyo->Clear();
        return Kaime->MakeKaime(kakeshiki);
    }
    // The candidates in list order; a substitute as "*", its bet type, ":"
    // and the planned combination.
    V Candidates() const {
        V out;
        for (int32_t i = 0; i < Temp->KaimeCount; ++i) {
            const TTempKaimeEntry& e = Temp->Entries.at(static_cast<size_t>(i));
            if (e.Num[1] == 1)
                out.push_back("*" + std::to_string(e.Num[2]) + ":" +
                              FormatKaime(Joken.Rec.Kakeshiki, e.Num[3], e.Num[4], e.Num[5]));
            else
                out.push_back(FormatKaime(e.Num[2], e.Num[3], e.Num[4], e.Num[5]));
        }
        return out;
    }
    V Tickets() const {
        V out;
        for (int32_t i = 0; i < Tohyo->KaimeCount; ++i) {
            const TTohyoKaimeItem& t = Tohyo->Kaime.at(static_cast<size_t>(i));
            out.push_back(FormatKaime(t.Kakeshiki, t.Umaban1, t.Umaban2, t.Umaban3) + " " +
                          std::to_string(t.Kingaku));
        }
        return out;
    }
    // The memo's lines without their time stamps.
    V Memo() const {
        V out;
        for (const std::string& l : Run->ScreenLog.Lines())
            out.push_back(l.size() > 9 && l[2] == ':' && l[5] == ':' ? l.substr(9) : l);
        return out;
    }
    // The memo line of a combination in the table or the listing.
    std::string MemoLine(const std::string& kumiban) const {
        for (const std::string& l : Memo())
            if (l.size() > 17 && l.compare(9, 8, std::string(8 - kumiban.size(), ' ') + kumiban) == 0) return l;
        return "(none)";
    }
    // The substitute of a planned 単勝 1 pays better: the win cell's expected
    // value is low and the 馬単 cells with runner 1 first are likely.
    void DaiyoTansho() {
        Race->KumibanTable.Tansho[1].Kitaichi = Currency::FromInt(50);
        for (int j = 2; j <= Race->TorokuTosu; ++j)
            Race->KumibanTable.Umatan[1][j].TekichuRitsu = Currency::FromInt(10);
        Cfg->DaiyoEnabled1 = true;
    }

    TNullAutoHandleView View;
    std::unique_ptr<TAutoHandleConfig> Cfg;
    std::unique_ptr<TAutoHandle> Run;
    std::unique_ptr<TRace> Race;
    std::unique_ptr<TTempKaime> Temp;
    std::unique_ptr<TTohyoKaime> Tohyo;
    std::unique_ptr<TAutoHandleListing> Listing;
    TAutoHandleJoken Joken;
    std::unique_ptr<TAutoHandleKaime> Kaime;
};

}  // namespace

// ---- Jockey change ----------------------------------------------------------------

TEST_F(AutoHandleKaime, JockeyChangeExclusion) {
    struct TCase {
        bool On;
        std::vector<int> Changed;
        const char* Line;  // nullptr: no line
    };
    const TCase cases[] = {
        {false, {3, 7}, nullptr},
        {true, {}, "騎手変更により馬券対象外となる馬番 = なし"},
        {true, {7, 3}, "騎手変更により馬券対象外となる馬番 = 03,07"},
    };
    Runners(8);
    Run->RaceList.resize(1);
    Run->CurrentRace = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line ? c.Line : "off");
        for (int h = 1; h <= 8; ++h) {
            Race->Members[h].KishuCode = 1000 + h;
            Run->RaceList[0].KishuCode[static_cast<size_t>(h)] = 1000 + h;
        }
        for (int h : c.Changed) Race->Members[h].KishuCode = 2000;
        Cfg->KishuHenkoJogai = c.On;
        const size_t before = Run->ScreenLog.Lines().size();
        Kaime->ApplyKishuHenkoJogai();
        for (int h = 1; h <= 18; ++h) {
            const bool cleared = c.On && (h == 3 || h == 7) && !c.Changed.empty();
            EXPECT_EQ(Kaime->BakenTaishoFlag[h], cleared ? 0 : 1) << h;
        }
        if (!c.Line) {
            EXPECT_EQ(Run->ScreenLog.Lines().size(), before);
        } else {
            ASSERT_EQ(Run->ScreenLog.Lines().size(), before + 1);
            EXPECT_EQ(Memo().back(), c.Line);
        }
    }
    // An excluded runner is bought in no combination.
    Sets({1, 2, 3, 4}, {}, {});
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Candidates(), (V{"01", "02", "04"}));

    EXPECT_THROW(Kaime->IsSameKishu(19), ERangeError);
    Run->CurrentRace = 1;
    EXPECT_THROW(Kaime->IsSameKishu(1), ERangeError);
}

// ---- Plain builders ---------------------------------------------------------------

// Brackets 1, 2, 3, 3, 4, 4, 5, 6: runner 6 is not flagged, runner 8
// scratched. 3-3 has two flagged starters; 4-4 one; 6 none.
TEST_F(AutoHandleKaime, WakurenAdmission) {
    Brackets({1, 2, 3, 3, 4, 4, 5, 6});
    Race->Members[8].ScratchFlag = 1;
    Race->CalcWakuAndHeikinTekichuRitsu();
    Kaime->BakenTaishoFlag[6] = 0;
    EXPECT_EQ(Make(3), 0);
    EXPECT_EQ(Candidates(), (V{"01-02", "01-03", "01-04", "01-05", "02-03", "02-04", "02-05", "03-03", "03-04",
                               "03-05", "04-05"}));
}

TEST_F(AutoHandleKaime, PlainBuildersAndAdmission) {
    struct TCase {
        uint8_t Kakeshiki;
        int32_t Count;
        V First;
    };
    const TCase cases[] = {
        {1, 3, {"01", "03", "04"}},  // the 通常 set {1, 3, 4, 5}; 5 scratched
        {2, 3, {"01", "03", "04"}},
        {4, 6, {"01-02", "01-03", "01-04"}},
        {5, 6, {"01-02", "01-03", "01-04"}},
        {6, 12, {"01>02", "01>03", "01>04"}},
        {7, 4, {"01-02-03", "01-02-04", "01-03-04"}},
        {8, 24, {"01>02>03", "01>02>04", "01>03>02"}},
    };
    Runners(5);
    Race->Members[5].ScratchFlag = 1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kakeshiki));
        Sets({1, 3, 4, 5}, {}, {});
        EXPECT_EQ(Make(c.Kakeshiki), 0);
        EXPECT_EQ(Temp->KaimeCount, c.Count);
        const V all = Candidates();
        EXPECT_EQ(V(all.begin(), all.begin() + 3), c.First);
        EXPECT_EQ(Tohyo->KaimeCount, c.Count);
        EXPECT_EQ(Tohyo->KingakuSum, int64_t{100} * c.Count);
    }
}

// Ranges, odds and stakes of the candidate test.
TEST_F(AutoHandleKaime, CandidateTest) {
    Runners(4);
    // No odds: refused by the odds range even without bounds.
    Race->KumibanTable.Tansho[2].Odds = 0;
    Race->KumibanTable.Tansho[3].TekichuRitsu = Currency::FromInt(1);
    Joken.Rec.TekichuRitsu1 = "2";
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Candidates(), (V{"01", "04"}));

    // The average form: at least 0.5 x the average 単勝 hit rate (25 %).
    Joken.Rec.HeikinTekichuRitsuEnabled = true;
    Joken.Rec.HeikinTekichuRitsuKeisu1 = "0.5";
    Race->KumibanTable.Tansho[4].TekichuRitsu = Currency::FromDouble(12.5);
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Candidates(), (V{"04"}));
}

// 的中率買い: 単価 x hit rate, rounded to 100 yen; the stake-weighted
// expected value of the tickets.
TEST_F(AutoHandleKaime, StakesAndWeightedExpectedValue) {
    Runners(2);
    Race->KumibanTable.Tansho[2].TekichuRitsu = Currency::FromInt(15);
    Joken.Rec.HaibunKubun = 1;
    Joken.Rec.HaibunKingaku = "20";
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), (V{"01 100", "02 300"}));
    // (100 x 50 + 300 x 150) / 400
    EXPECT_NEAR(Tohyo->KitaichiSum, 125.0, 1e-9);

    // A 単価 that is no number fails the plain builder.
    Joken.Rec.HaibunKingaku = "1O0";
    EXPECT_EQ(Make(1), -999);
    EXPECT_TRUE(LogContains("自動運転 - 買い目構成（単勝）"));
    EXPECT_EQ(Tohyo->KaimeCount, 0);
}

// 上限金額: below 100 no limit; kind 0 all or nothing, kind 1 the best scores
// within the amount.
TEST_F(AutoHandleKaime, UpperLimit) {
    struct TCase {
        const char* Jogen;
        uint8_t Kind;
        int32_t Result;
        V Tickets;
    };
    const V all{"01 100", "02 100", "03 100", "04 100", "05 100"};
    const TCase cases[] = {
        {"", 0, 0, all},
        {"99", 0, 0, all},
        {"abc", 0, 0, all},
        {"500", 0, 0, all},
        {"499", 0, -902, {}},
        {"100", 0, -902, {}},
        {"300", 1, 0, {"04 100", "02 100", "05 100"}},
        {"100", 1, 0, {"04 100"}},
    };
    Runners(5);
    const double rates[] = {0, 5, 9, 4, 10, 8};
    for (int h = 1; h <= 5; ++h) Race->KumibanTable.Tansho[h].TekichuRitsu = Currency::FromDouble(rates[h]);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Jogen);
        Joken.Rec.JogenKingaku = c.Jogen;
        Joken.Rec.JogenKingakuKubun = c.Kind;
        EXPECT_EQ(Make(1), c.Result);
        EXPECT_EQ(Tickets(), c.Tickets);
    }
}

// ---- Substitutes --------------------------------------------------------------------

TEST_F(AutoHandleKaime, SubstituteAtBuildTime) {
    Runners(6);
    Sets({1}, {}, {});
    DaiyoTansho();
    Cfg->LogDetailOutput = true;
    Joken.Rec.HaibunKingaku = "1000";
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Candidates(), (V{"*6:01"}));  // the substitute's bet type, the planned horse
    EXPECT_EQ(Temp->Entries[0].Odds.Raw, 0);
    EXPECT_EQ(Tickets(), (V{"01>02 200", "01>03 200", "01>04 200", "01>05 200", "01>06 200"}));
    // The 単勝 table marks the adopted substitute.
    EXPECT_EQ(MemoLine("01").substr(MemoLine("01").size() - 3), " ○");

    // With the subtraction option the set is valued at the runner's own hit
    // rate (2.0 x 5 % = 10 %): not better than the win bet.
    Joken.Rec.TekichuRitsuChoseiOption = 1;
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), (V{"01 1000"}));
    Joken.Rec.TekichuRitsuChoseiOption = 2;
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Candidates(), (V{"*6:01"}));

    // Predicted odds: no substitute, whatever the keys say.
    Joken.Rec.OddsKubun = 1;
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), (V{"01 1000"}));
}

// 均等払い戻し: candidates at stake 0, then the equal-payout allocation; the
// substitute is looked for only in the decision, with the allocated stake.
TEST_F(AutoHandleKaime, EqualPayoutAndLateSubstitute) {
    Runners(6);
    Sets({1, 2}, {}, {});
    DaiyoTansho();
    Joken.Rec.HaibunKubun = 2;
    Joken.Rec.HaibunKingaku = "1000";
    Temp->Clear();
    EXPECT_EQ(Kaime->MakeKaimeTansho(), 0);
    EXPECT_EQ(Candidates(), (V{"01", "02"}));
    EXPECT_EQ(Temp->TotalKingaku, 0);

    Cfg->NagashiMatome = true;
    Listing->ClearDaiyoList();
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), (V{"01>02 100", "01>03 100", "01>04 100", "01>05 100", "01>06 100", "02 500"}));
    EXPECT_EQ(Tohyo->KingakuSum, 1000);
    EXPECT_EQ(Listing->DaiyoList[0], (std::array<uint8_t, 2>{1, 6}));

    // 400 yen on runner 1 buy four tickets: too few for the five of the set.
    Joken.Rec.HaibunKingaku = "800";
    EXPECT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), (V{"01 400", "02 400"}));
}

// A substitute of another bet type than 単勝 is not marked in the table;
// ３連単 is never replaced.
TEST_F(AutoHandleKaime, SubstituteMarksAndSanrentan) {
    Runners(4);
    Sets({}, {}, {});
    Cfg->LogDetailOutput = true;
    Cfg->DaiyoEnabled4 = Cfg->DaiyoEnabled8 = true;
    // 馬連 1-2 at 2.0; the 枠連 ticket 1-2 pays 10.0.
    Race->KumibanTable.Umaren[1][2].Odds = 20;
    EXPECT_EQ(Make(4), 0);
    EXPECT_EQ(Candidates()[0], "*3:01-02");
    EXPECT_EQ(Candidates()[1], "01-03");
    EXPECT_EQ(MemoLine("01-02").find("○"), std::string::npos);
    EXPECT_NE(MemoLine("01-03").find(" ○"), std::string::npos);

    EXPECT_EQ(Make(8), 0);
    for (const std::string& c : Candidates()) EXPECT_NE(c[0], '*');
}

// ---- Walks ------------------------------------------------------------------------

TEST_F(AutoHandleKaime, Walks) {
    struct TCase {
        uint8_t Kakeshiki, Hoshiki;
        bool Multi;
        std::vector<int> S1, S2, S3;
        int32_t Result;
        V Candidates;
    };
    const TCase cases[] = {
        {4, 1, false, {1, 2}, {1, 2, 3}, {}, 0, {"01-02", "01-03", "02-03"}},
        {5, 3, false, {3, 5}, {3, 5}, {}, 0, {"03-05"}},
        {4, 2, false, {1, 3, 4}, {}, {}, 0, {"01-03", "01-04", "03-04"}},
        {6, 1, true, {1}, {2, 3}, {}, 0, {"01>02", "01>03", "02>01", "03>01"}},
        {6, 1, false, {1}, {2, 3}, {}, 0, {"01>02", "01>03"}},
        {6, 2, false, {1, 2}, {}, {}, 0, {"01>02", "02>01"}},
        {6, 3, false, {1, 2}, {2, 3}, {}, 0, {"01>02", "01>03", "02>03"}},
        {7, 1, false, {1}, {2, 3}, {}, -900, {}},
        {7, 2, false, {1, 2, 3, 4}, {}, {}, 0, {"01-02-03", "01-02-04", "01-03-04", "02-03-04"}},
        {7, 3, false, {1}, {1, 2}, {2, 3}, 0, {"01-02-03"}},
        {8, 1, false, {1}, {2, 3, 4}, {}, 0,
         {"01>02>03", "01>02>04", "01>03>02", "01>03>04", "01>04>02", "01>04>03"}},
        {8, 1, true, {1}, {2, 3}, {}, 0, {"01>02>03", "01>03>02", "02>01>03", "02>03>01", "03>01>02", "03>02>01"}},
        {8, 2, false, {2, 3, 4}, {}, {}, 0, {"02>03>04", "02>04>03", "03>02>04", "03>04>02", "04>02>03", "04>03>02"}},
        // A horse in every leg never meets itself.
        {8, 3, false, {1, 2}, {1, 2}, {1, 2, 3}, 0, {"01>02>03", "02>01>03"}},
    };
    Runners(6);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kakeshiki) + " " + std::to_string(c.Hoshiki) + (c.Multi ? " multi" : ""));
        Joken.Rec.NagashiMulti = c.Multi;
        Sets(c.S1, c.S2, c.S3);
        EXPECT_EQ(Make(c.Kakeshiki, c.Hoshiki), c.Result);
        EXPECT_EQ(Candidates(), c.Candidates);
    }
    Joken.Rec.Hoshiki = 4;
    EXPECT_EQ(Kaime->MakeKaimeHoshikiUmaren(), -900);
}

// The order tested shows where a full list ends a walk; the extra orders of
// マルチ pass over a full list.
TEST_F(AutoHandleKaime, FullListEndsWalk) {
    Runners(6);
    const auto fill = [&](int32_t free) {
        Temp->Clear();
        for (int32_t i = 0; i < TTempKaime::Capacity - free; ++i) Temp->AddKaime(0, 4, 9, 10, 0, 1, 100, 100);
    };
    const auto tail = [&](int n) {
        const V all = Candidates();
        return V(all.end() - n, all.end());
    };
    Joken.Rec.NagashiMulti = false;
    Sets({1}, {2, 3, 4}, {});
    fill(3);
    EXPECT_EQ(Kaime->MakeSanrentanNagashi(), -906);
    EXPECT_EQ(tail(3), (V{"01>02>03", "01>03>02", "01>02>04"}));

    Joken.Rec.NagashiMulti = true;
    Sets({1}, {2, 3}, {});
    fill(1);
    EXPECT_EQ(Kaime->MakeUmatanNagashi(), -906);  // (2, 1) full and passed over; (1, 3) ends the walk
    EXPECT_EQ(tail(1), (V{"01>02"}));
    fill(2);
    EXPECT_EQ(Kaime->MakeUmatanNagashi(), -906);
    EXPECT_EQ(tail(2), (V{"01>02", "02>01"}));

    // ３連単 マルチ: the axis's orders, then those led by the lower partner; the
    // list sorted at the end.
    fill(4);
    EXPECT_EQ(Kaime->MakeSanrentanNagashi(), 0);
    const V sorted = Candidates();
    EXPECT_EQ(V(sorted.begin(), sorted.begin() + 4), (V{"01>02>03", "01>03>02", "02>01>03", "02>03>01"}));
}

// A scratched horse may be in a set; no check lets it pass, and the listing
// shows its combinations unmarked.
TEST_F(AutoHandleKaime, ScratchedInSetAndListing) {
    Runners(4);
    Race->Members[2].ScratchFlag = 1;
    Cfg->LogDetailOutput = true;
    EXPECT_EQ(Make(4, 2), 0);
    EXPECT_EQ(Candidates(), (V{"01-03", "01-04", "03-04"}));
    EXPECT_EQ(MemoLine("01-02"), std::string(9, ' ') + "   01-02   5.0000    100.0000      0.0000      10.0");
    EXPECT_EQ(MemoLine("01-03"), std::string(9, ' ') + "   01-03   5.0000    100.0000      0.0000      10.0 ○");
    const V memo = Memo();
    EXPECT_EQ(memo[memo.size() - 9], std::string(9, ' ') + "  買い目   的中率      期待値      評価値    オッズ");
    EXPECT_EQ(memo[memo.size() - 8], std::string(9, ' ') + std::string(54, '-'));
    EXPECT_EQ(memo.back(), std::string(9, ' ') + std::string(42, '-'));

    // ３連単: every ordered triple listed, first place slowest.
    Sets({1, 3, 4}, {}, {});
    EXPECT_EQ(Make(8, 2), 0);
    EXPECT_EQ(MemoLine("01>02>03").find("○"), std::string::npos);
    EXPECT_EQ(MemoLine("01>03>04"), std::string(9, ' ') + "01>03>04   5.0000    100.0000      0.0000      10.0 ○");
    size_t listed = 0;
    for (const std::string& l : Memo()) listed += l.find('>') != std::string::npos ? 1 : 0;
    EXPECT_EQ(listed, 24u);

    // Listing off: nothing listed, the marks kept.
    Cfg->LogDetailOutput = false;
    const size_t lines = Run->ScreenLog.Lines().size();
    EXPECT_EQ(Make(4, 2), 0);
    EXPECT_EQ(Run->ScreenLog.Lines().size(), lines);
    EXPECT_EQ(Kaime->KaimeMark(1, 3, 4), 1);
}

// In a walk a substitute replaces the planned combination, which is not marked.
TEST_F(AutoHandleKaime, WalkSubstitute) {
    Runners(4);
    Cfg->LogDetailOutput = true;
    Cfg->DaiyoEnabled4 = true;
    Race->KumibanTable.Umaren[1][2].Odds = 20;
    Sets({1, 2, 3}, {}, {});
    EXPECT_EQ(Make(4, 2), 0);
    ASSERT_EQ(Candidates(), (V{"*3:01-02", "01-03", "02-03"}));
    EXPECT_EQ(Temp->Entries[0].Num[2], 3);
    EXPECT_EQ(Temp->Entries[0].Odds.Raw, 0);
    EXPECT_EQ(Kaime->KaimeMark(1, 2, 0), 0);
    EXPECT_EQ(MemoLine("01-02").find("○"), std::string::npos);
}

// Horse numbers above 18 fail the check (logged with the race) or the
// plain builder, never a read beyond the tables.
TEST_F(AutoHandleKaime, NumbersAbove18) {
    Runners(19);
    Sets({18, 19}, {}, {});
    EXPECT_EQ(Make(4, 2), -999);
    // The operation's lines: label, date, course, race, horses.
    const std::vector<std::string> lines = Log->Lines;
    const std::vector<std::string> expected{"処理 : 自動運転 - 馬連買い目検証", "26/12/20", KeibajoName("05"), "11R", "18-19"};
    const auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
    EXPECT_NE(at, lines.end());
    EXPECT_EQ(Make(1), -999);
    EXPECT_TRUE(LogContains("自動運転 - 買い目構成（単勝）"));
    // The 単価 of a walk that is no number reads 0: nothing is bought.
    Runners(4);
    Joken.Rec.HaibunKingaku = "x";
    EXPECT_EQ(Make(4, 2), 0);
    EXPECT_EQ(Tohyo->KaimeCount, 0);
}

TEST_F(AutoHandleKaime, BadBetTypeAndEmptyList) {
    Runners(4);
    EXPECT_EQ(Make(9), -900);
    Temp->Clear();
    EXPECT_EQ(Kaime->DecideTohyoKaime(1), -902);
}

// ---- Target horses ------------------------------------------------------------------

TEST_F(AutoHandleKaime, TargetHorseSets) {
    Runners(6);
    for (int h = 1; h <= 6; ++h) {
        Race->Members[h].SisuRank[0] = static_cast<uint8_t>(h);
        Race->KumibanTable.Tansho[h].Kitaichi = Currency::FromInt(100 * h);
    }
    TAutoHandleJoken& j = Joken;
    j.Rec.Hoshiki = 3;
    j.Rec.Kakeshiki = 6;
    j.Rec.Frm1.RuleNumOrder2 = "2";      // ranks 1-2
    j.Rec.Frm2.TanshoKitaichi1 = "300";  // expected value from 300 %
    j.Rec.Frm3.RuleNumOrder1 = "1";      // leg 3 only for ３連複 and ３連単
    Kaime->SelectTaishoBa();
    const auto set = [](const TRangeArray<uint8_t, 1, 24>& s) {
        std::vector<int> out;
        for (int h = 1; h <= 24; ++h)
            if (s[h] == 1) out.push_back(h);
        return out;
    };
    EXPECT_EQ(set(Kaime->TaishoBa1), (std::vector<int>{1, 2}));
    EXPECT_EQ(set(Kaime->TaishoBa2), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_TRUE(set(Kaime->TaishoBa3).empty());
    j.Rec.Kakeshiki = 8;
    Kaime->SelectTaishoBa();
    EXPECT_EQ(set(Kaime->TaishoBa3).size(), 6u);
    j.Rec.Hoshiki = 0;
    j.Rec.TsuJo.RuleNumOrder1 = "6";
    Kaime->SelectTaishoBa();
    EXPECT_EQ(set(Kaime->TaishoBa1), (std::vector<int>{6}));
    EXPECT_TRUE(set(Kaime->TaishoBa2).empty());
}
