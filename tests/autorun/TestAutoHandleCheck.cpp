// The editor's checks with their messages, and the condition list's texts.
#include <gtest/gtest.h>

#include <functional>

#include "AppFixture.h"
#include "autorun/UnitAutoHandleCheck.h"
#include "platform/Exceptions.h"

namespace {

using TEdit = std::function<void(_AutoHandleJokenRec&)>;
using TCheck = int (*)(const _AutoHandleJokenRec&);

class AutoHandleCheck : public TAppFixture {
protected:
    struct Case {
        const char* name;
        TEdit edit;
        const char* message;  // nullptr: valid
    };
    // Each case edits a default record, so fields it does not name keep their defaults. A valid
    // record must give 0 without a box; an invalid one must give -900 and exactly one warning with
    // the expected text.
    void Run(TCheck check, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Adds the case's name to each failure message, as all cases share the same check
            // lines.
            SCOPED_TRACE(c.name);
            _AutoHandleJokenRec r;
            c.edit(r);
            // Boxes of the case before would otherwise be counted for this one.
            Ui.Boxes.clear();
            const int rc = check(r);
            if (!c.message) {
                EXPECT_EQ(rc, 0);
                EXPECT_TRUE(Ui.Boxes.empty());
                continue;
            }
            EXPECT_EQ(rc, -900);
            // ASSERT guards the access to Boxes[0]. It returns from this function only, so the
            // cases left in this call are skipped while the test goes on with its next Run.
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, c.message);
            EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
            EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
        }
    }
};

TEST_F(AutoHandleCheck, ExactValues) {
    const char* kyori = "距離の指定が不正です";
    // The two ends are compared only when the range switch is on: 1800 and 1600 pass without it
    // and fail with it. Equal ends are allowed here, unlike in several of the decimal checks
    // below.
    Run(CheckKyori, {
                        {"off, anything", [](auto& r) { r.Kyori1 = "1800"; r.Kyori2 = "1600"; }, nullptr},
                        {"off, star", [](auto& r) { r.Kyori1 = "*"; }, nullptr},
                        {"range 1800-1600", [](auto& r) { r.KyoriRange = true; r.Kyori1 = "1800"; r.Kyori2 = "1600"; }, kyori},
                        {"range equal", [](auto& r) { r.KyoriRange = true; r.Kyori1 = "1600"; r.Kyori2 = "1600"; }, nullptr},
                        {"range lower beyond the default", [](auto& r) { r.KyoriRange = true; r.Kyori1 = "10000"; }, kyori},
                    });
    // As with the distance, a reversed range fails, and so does a lower end of 100 when the upper
    // end is left alone.
    Run(CheckTosu, {
                       {"range 10-9", [](auto& r) { r.TosuRange = true; r.Tosu1 = "10"; r.Tosu2 = "9"; }, "頭数の指定が不正です"},
                       {"range 100-", [](auto& r) { r.TosuRange = true; r.Tosu1 = "100"; }, "頭数の指定が不正です"},
                   });
    _AutoHandleJokenRec r;
    // 65536 is one more than 16 bits hold and 256 one more than 8 bits. Such values raise
    // ERangeError instead of showing a message, and do so even though neither range switch is on.
    r.Kyori1 = "65536";
    EXPECT_THROW(CheckKyori(r), ERangeError);
    r.Tosu1 = "256";
    EXPECT_THROW(CheckTosu(r), ERangeError);
}

TEST_F(AutoHandleCheck, Rates) {
    const char* msg = "充足率の指定が不正です";
    // Equal ends are refused, so 100-100 fails. The upper end may be 101 but not 102. A lower end
    // of 101 fails without the range switch as well, so the switch does not turn off the check of
    // the lower end.
    Run(CheckJusokuRitsu, {
                              {"0-101", [](auto& r) { r.JusokuRitsuRange = true; r.JusokuRitsu1 = "0"; r.JusokuRitsu2 = "101"; }, nullptr},
                              {"empty", [](auto&) {}, nullptr},
                              {"100-100", [](auto& r) { r.JusokuRitsuRange = true; r.JusokuRitsu1 = "100"; r.JusokuRitsu2 = "100"; }, msg},
                              {"lower 101", [](auto& r) { r.JusokuRitsu1 = "101"; }, msg},
                              {"upper 102", [](auto& r) { r.JusokuRitsuRange = true; r.JusokuRitsu2 = "102"; }, msg},
                              {"lower 100 alone", [](auto& r) { r.JusokuRitsu1 = "100"; }, nullptr},
                          });
    // This rate and the next follow the same limit for the lower end; what differs is the field
    // they read and the message they show.
    Run(CheckHatsuBabaJotaiRitsu, {{"lower 101", [](auto& r) { r.HatsuBabaJotaiRitsu1 = "101"; }, "初馬場状態率の指定が不正です"}});
    Run(CheckHatsuSyussoRitsu, {{"lower 101", [](auto& r) { r.HatsuSyussoRitsu1 = "101"; }, "初出走頭数率の指定が不正です"}});
}

TEST_F(AutoHandleCheck, DecimalRanges) {
    const char* need = "期待値の指定は必須です";
    const char* bad = "期待値の指定が不正です";
    // This value is required: empty and "*" both count as not given and get a message of their
    // own, while 0 is a real value and passes. A range with equal ends is refused.
    Run(CheckKitaichi, {
                           {"both empty", [](auto&) {}, need},
                           {"both star", [](auto& r) { r.Kitaichi1 = "*"; r.Kitaichi2 = "*"; }, need},
                           {"lower 0", [](auto& r) { r.Kitaichi1 = "0"; }, nullptr},
                           {"lower 1000000", [](auto& r) { r.Kitaichi1 = "1000000"; }, bad},
                           {"range equal", [](auto& r) { r.KitaichiRange = true; r.Kitaichi1 = "1.5"; r.Kitaichi2 = "1.5"; }, bad},
                       });
    const char* odds = "オッズの指定が不正です";
    // Equal ends are allowed for odds, so 2.5-2.5 passes where the expected value above refuses
    // 1.5-1.5. A negative value fails without the range switch too.
    Run(CheckOdds, {
                       {"range equal", [](auto& r) { r.OddsRange = true; r.Odds1 = "2.5"; r.Odds2 = "2.5"; }, nullptr},
                       {"range reversed", [](auto& r) { r.OddsRange = true; r.Odds1 = "3"; r.Odds2 = "2.5"; }, odds},
                       {"single", [](auto& r) { r.Odds1 = "999999"; }, nullptr},
                       {"negative", [](auto& r) { r.Odds1 = "-1"; }, odds},
                   });
    const char* thtr = "的中率合計（単勝平均的中率×ｎ）の指定が不正です";
    // 54 passes as a lower end and 60 does not; as an upper end 56 is already too much. The first
    // case fails although the field's own on switch was not set, so turning the condition off does
    // not spare its values from the check.
    Run(CheckTekichuRitsuGokeiTHTR, {
                                        {"lower 60, switch off", [](auto& r) { r.TekichuRitsuGokeiTHTR1 = "60"; }, thtr},
                                        {"lower 54", [](auto& r) { r.TekichuRitsuGokeiTHTR1 = "54"; }, nullptr},
                                        {"upper 56", [](auto& r) { r.TekichuRitsuGokeiTHTRRange = true; r.TekichuRitsuGokeiTHTR2 = "56"; }, thtr},
                                    });
    // 10-10 is refused because the ends may not be equal, yet 100 alone is a valid lower end.
    Run(CheckTekichuRitsu, {
                               {"range 10-10", [](auto& r) { r.TekichuRitsuRange = true; r.TekichuRitsu1 = "10"; r.TekichuRitsu2 = "10"; }, "的中率の指定が不正です"},
                               {"lower 100", [](auto& r) { r.TekichuRitsu1 = "100"; }, nullptr},
                           });
    // Unlike the expected value this field may stay empty. Negative input is possible, but -10000
    // is already out of range.
    Run(CheckHyoukachi, {
                            {"empty", [](auto&) {}, nullptr},
                            {"lower -10000", [](auto& r) { r.Hyoukachi1 = "-10000"; }, "評価値の指定が不正です"},
                        });
    // Here the on switch does decide: -5 passes while the condition is off. Once it is on, the
    // reversed range 2-1 is refused.
    Run(CheckHeikinTekichuRitsu, {
                                     {"off", [](auto& r) { r.HeikinTekichuRitsuKeisu1 = "-5"; }, nullptr},
                                     {"on, reversed", [](auto& r) { r.HeikinTekichuRitsuEnabled = r.HeikinTekichuRitsuRange = true; r.HeikinTekichuRitsuKeisu1 = "2"; r.HeikinTekichuRitsuKeisu2 = "1"; }, "平均的中率の指定が不正です"},
                                 });
    Run(CheckTekichuRitsuGokei, {{"lower 301", [](auto& r) { r.TekichuRitsuGokei1 = "301"; }, "的中率合計の指定が不正です"}});
    Run(CheckKitaichiGokei, {{"lower 1000000", [](auto& r) { r.KitaichiGokei1 = "1000000"; }, "期待値合計の指定が不正です"}});
}

TEST_F(AutoHandleCheck, AmountsAndPlainFields) {
    const char* jogen = "上限金額は100円以上か、もしくは空白でなければなりません";
    // Empty is allowed and 100 is the smallest amount that passes. Text that is no number gets the
    // same message as 99, not an exception.
    Run(CheckJogenKingaku, {
                               {"empty", [](auto&) {}, nullptr},
                               {"100", [](auto& r) { r.JogenKingaku = "100"; }, nullptr},
                               {"99", [](auto& r) { r.JogenKingaku = "99"; }, jogen},
                               {"abc", [](auto& r) { r.JogenKingaku = "abc"; }, jogen},
                           });
    // In contrast to the upper amount, the amount to allocate must be given, and 0 is not
    // accepted.
    Run(CheckHaibunKingaku, {
                                {"empty", [](auto&) {}, "配分金額の値が不正です"},
                                {"0", [](auto& r) { r.HaibunKingaku = "0"; }, "配分金額の値が不正です"},
                                {"100", [](auto& r) { r.HaibunKingaku = "100"; }, nullptr},
                            });
    // Race numbers have no range switch, so both ends are always looked at: 13 is refused as an
    // end and 5-4 as reversed.
    Run(CheckRaceNo, {
                         {"empty", [](auto&) {}, nullptr},
                         {"13", [](auto& r) { r.RaceNo2 = "13"; }, "レース番号の指定が不正です"},
                         {"5-4", [](auto& r) { r.RaceNo1 = "5"; r.RaceNo2 = "4"; }, "レース番号の指定が不正です"},
                     });
    // At least one of the four going flags must be set; the default record has none.
    Run(CheckBabaJotai, {
                            {"none", [](auto&) {}, "対象となる馬場状態が一つも指定されていません"},
                            {"不良", [](auto& r) { r.BabaJotai4 = true; }, nullptr},
                        });
    Run(CheckKakeshiki, {{"0", [](auto&) {}, "馬券種類が指定されていません"}});
    Run(CheckTohyoArea, {{"-1", [](auto& r) { r.TohyoArea = -1; }, "投票場所が指定されていません"}});
}

TEST_F(AutoHandleCheck, PatNoOverTheAccounts) {
    // Slot 2 is made usable by its INET-ID and slot 6 by its card number. Slot 1 is left empty for
    // the failing case.
    Config->IpatCodes[2].InetID = "ABCD1234";
    Config->IpatCodes[6].UmacaCardNo = "1234567890";
    // The last case uses the same empty slot 1 that failed before, but with a regional area the
    // slots are not consulted, so it passes.
    Run(CheckPatNo, {
                        {"none", [](auto&) {}, "使用する投票口座が選択されていません"},
                        {"slot with INET-ID", [](auto& r) { r.PatNo = 2; }, nullptr},
                        {"empty slot", [](auto& r) { r.PatNo = 1; }, "無効な投票口座が選択されています"},
                        {"card set", [](auto& r) { r.PatNo = 6; }, nullptr},
                        {"regional, empty slot", [](auto& r) { r.TohyoArea = 2; r.PatNo = 1; }, nullptr},
                    });
    // Slot 6 depends on the card number, and without it the message speaks of a UMACA account
    // instead of the general one for slot 1.
    Config->IpatCodes[6].UmacaCardNo.clear();
    Run(CheckPatNo, {{"card missing", [](auto& r) { r.PatNo = 6; }, "無効なUMACA投票口座が選択されています"}});
    _AutoHandleJokenRec r;
    // The slots end at 6. A number past them raises ERangeError instead of being reported as an
    // empty account.
    r.PatNo = 7;
    EXPECT_THROW(CheckPatNo(r), ERangeError);
}

TEST_F(AutoHandleCheck, AllChecksStopAtTheFirstFailure) {
    _AutoHandleJokenRec r;
    // These fields are refused at their defaults, so they are filled in to let the checks get as
    // far as the upper amount of 50.
    r.BabaJotai1 = true;
    r.Kakeshiki = 1;
    r.Kitaichi1 = "1";
    r.HaibunKingaku = "100";
    r.PatNo = 0;
    r.JogenKingaku = "50";
    EXPECT_EQ(CheckAutoHandleJoken(r), -900);
    // One box for the whole record: the checks end with the first failure instead of collecting
    // messages.
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "上限金額は100円以上か、もしくは空白でなければなりません");
    r.JogenKingaku = "";
    // Area 1 is handled like area 2 in the account test: PatNo 1 is accepted although no account
    // was entered in that slot.
    r.TohyoArea = 1;
    r.PatNo = 1;
    EXPECT_EQ(CheckAutoHandleJoken(r), 0);
}

TEST_F(AutoHandleCheck, ListTexts) {
    // Used by the "account slot" case, which expects the name stored in slot 3 as its text.
    Config->IpatCodes[3].Name = "口座Ｃ";
    _AutoHandleJokenRec r;
    struct Case {
        const char* name;
        TEdit edit;
        std::string (*text)(const _AutoHandleJokenRec&);
        const char* want;
    };
    // "*" stands for no restriction, so all four goings together read the same as an empty rate.
    // Without the range switch the second value is ignored: 80 and 90 give "80～". A switched-off
    // average keeps its factor behind "×", while a switched-off THTR shows "*". The class follows
    // the code and not the stored name. FromRaw(5000) is 0.5, as Currency counts in
    // ten-thousandths. Areas and compositions without a text give an empty one.
    const std::vector<Case> cases = {
        {"going 良+重", [](auto& r) { r.BabaJotai1 = r.BabaJotai3 = true; }, GetBabaJotaiText, "良,重"},
        {"going 不良", [](auto& r) { r.BabaJotai4 = true; }, GetBabaJotaiText, "不良"},
        {"going all", [](auto& r) { r.BabaJotai1 = r.BabaJotai2 = r.BabaJotai3 = r.BabaJotai4 = true; }, GetBabaJotaiText, "*"},
        {"average off, factor", [](auto& r) { r.HeikinTekichuRitsuKeisu1 = "1.2"; }, GetHeikinTekichuRitsuText, "× 1.2"},
        {"average on, range", [](auto& r) { r.HeikinTekichuRitsuEnabled = r.HeikinTekichuRitsuRange = true; r.HeikinTekichuRitsuKeisu1 = "1"; }, GetHeikinTekichuRitsuText, "○ 1～"},
        {"average empty", [](auto&) {}, GetHeikinTekichuRitsuText, "*"},
        {"rate single", [](auto& r) { r.JusokuRitsu1 = "80"; r.JusokuRitsu2 = "90"; }, GetJusokuRitsuText, "80～"},
        {"rate range", [](auto& r) { r.OddsRange = true; r.Odds2 = "10"; }, GetOddsText, "～10"},
        {"rate empty", [](auto&) {}, GetKitaichiText, "*"},
        {"hit rate under average", [](auto& r) { r.HeikinTekichuRitsuEnabled = true; r.TekichuRitsu1 = "5"; }, GetTekichuRitsuText, "*"},
        {"THTR off", [](auto& r) { r.TekichuRitsuGokeiTHTR1 = "2"; }, GetTekichuRitsuGokeiTHTRText, "*"},
        {"THTR on", [](auto& r) { r.TekichuRitsuGokeiTHTREnabled = true; r.TekichuRitsuGokeiTHTR1 = "2"; }, GetTekichuRitsuGokeiTHTRText, " 2～"},
        {"distance exact", [](auto& r) { r.Kyori1 = "1600"; }, GetKyoriText, "1600"},
        {"race numbers", [](auto& r) { r.RaceNo1 = "1"; }, GetRaceNoText, "1～"},
        {"area 2", [](auto& r) { r.TohyoArea = 2; }, GetTohyoAreaText, "南関東以外の地方"},
        {"area 4", [](auto& r) { r.TohyoArea = 4; }, GetTohyoAreaText, ""},
        {"track 2", [](auto& r) { r.Track = 2; }, GetTrackText, "ダート"},
        {"class", [](auto& r) { r.JokenCode = 5; r.JokenName = "５００万円以下"; }, GetJokenText, "１勝クラス"},
        {"class any", [](auto& r) { r.JokenName = "x"; }, GetJokenText, "*"},
        {"adjustment 1", [](auto& r) { r.TekichuRitsuChoseiOption = 1; r.TekichuRitsuGensanKeisu = Currency::FromRaw(5000); }, GetTekichuRitsuChoseiText, "減算0.5"},
        {"formula 3", [](auto& r) { r.TanshoRitsuKeisan = 3; }, GetTanshoRitsuKeisanText, "単勝率計算式(3)"},
        {"corrected input, HOSEIO", [](auto& r) { r.SisuCode = "HOSEIO1"; }, GetHoseiNyuryokuText, "-"},
        {"upper amount 0", [](auto& r) { r.JogenKingaku = "0"; }, GetJogenKingakuText, "*"},
        {"upper amount", [](auto& r) { r.JogenKingaku = "5000"; }, GetJogenKingakuText, "5000"},
        {"account none", [](auto&) {}, GetPatNoText, "未設定"},
        {"account slot", [](auto& r) { r.PatNo = 3; }, GetPatNoText, "口座Ｃ"},
        {"account regional", [](auto& r) { r.TohyoArea = 3; r.PatNo = 1; }, GetPatNoText, "楽天銀行"},
        {"composition 3", [](auto& r) { r.Hoshiki = 3; }, GetHoshikiText, "ﾌｫｰﾒｰｼｮﾝ"},
        {"composition 4", [](auto& r) { r.Hoshiki = 4; }, GetHoshikiText, ""},
        {"allocation 2", [](auto& r) { r.HaibunKubun = 2; }, GetHaibunText, "均等払戻"},
        {"bet type 7", [](auto& r) { r.Kakeshiki = 7; }, GetKakeshikiText, "３連複"},
    };
    for (const Case& c : cases) {
        // A separate record for each case, so no edit carries over; r is left for the checks after
        // the loop.
        _AutoHandleJokenRec rec;
        c.edit(rec);
        EXPECT_EQ(c.text(rec), c.want) << c.name;
    }

    // GetJoListText is not in the table because it also writes to the record: "0" stands for all
    // courses and is replaced by the ten two-digit codes 01 to 10.
    r.JoList = "0";
    EXPECT_EQ(GetJoListText(r), "*");
    EXPECT_EQ(r.JoList, "01020304050607080910");
    // The list is read two digits at a time: 01 is 札幌 and 05 is 東京. Anything short of all ten
    // courses is spelled out by name.
    r.JoList = "0105";
    EXPECT_EQ(GetJoListText(r), "札幌,東京");
}

}  // namespace
