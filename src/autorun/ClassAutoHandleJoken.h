#pragma once
// One automatic-betting condition: which races the automatic mode looks at
// and which bets it buys there. The record travels as one comma line of 153
// fields (AutoHandleJokenLine), the unit of AutoHandleJoken.dat and of the
// condition files.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Numeric.h"
#include "strategy/UnitAutoJokenTarget.h"

class TStatement;

// One target-horse rule (対象馬設定).
struct TTaishoBaRule {
    std::string RuleNumOrder1, RuleNumOrder2;
    uint8_t RitsuKubun = 0;  // 0 単勝率, 1 連勝率, 2 複勝率
    std::string Ritsu1, Ritsu2;
    std::string TanshoKitaichi1, TanshoKitaichi2;  // unused by the 通常 group
    bool HeikinTekichuRitsu = false;
    std::string HeikinTekichuRitsuKeisu1, HeikinTekichuRitsuKeisu2;
    bool operator==(const TTaishoBaRule&) const = default;
};

struct _AutoHandleJokenRec {
    std::string Reserved;                                            // 0
    bool Enabled = false;                                            // 1
    int32_t TohyoArea = 0;                                           // 2
    std::string JoList;                                              // 3
    uint8_t Track = 0;                                               // 4
    bool KyoriRange = false;                                         // 5
    std::string Kyori1, Kyori2;                                      // 6-7
    bool BabaJotai1 = false, BabaJotai2 = false, BabaJotai3 = false, BabaJotai4 = false;  // 8-11
    uint8_t ShubetsuCode = 0;                                        // 12
    std::string ShubetsuName;                                        // 13
    uint16_t JokenCode = 0;                                          // 14
    std::string JokenName;                                           // 15
    uint8_t JuryoCode = 0;                                           // 16
    std::string JuryoName;                                           // 17
    bool TosuRange = false;                                          // 18
    std::string Tosu1, Tosu2;                                        // 19-20
    std::string RaceNo1, RaceNo2;                                    // 21-22
    bool JusokuRitsuRange = false;                                   // 23
    std::string JusokuRitsu1, JusokuRitsu2;                          // 24-25
    bool HatsuSyussoRitsuRange = false;                              // 26
    std::string HatsuSyussoRitsu1, HatsuSyussoRitsu2;                // 27-28
    bool YasumiakeRitsuRange = false;                                // 29
    std::string YasumiakeRitsu1, YasumiakeRitsu2;                    // 30-31
    bool HatsuTrackRitsuRange = false;                               // 32
    std::string HatsuTrackRitsu1, HatsuTrackRitsu2;                  // 33-34
    bool HatsuKyoriRitsuRange = false;                               // 35
    std::string HatsuKyoriRitsu1, HatsuKyoriRitsu2;                  // 36-37
    bool HatsuCourseRitsuRange = false;                              // 38
    std::string HatsuCourseRitsu1, HatsuCourseRitsu2;                // 39-40
    bool HatsuBabaJotaiRitsuRange = false;                           // 41
    std::string HatsuBabaJotaiRitsu1, HatsuBabaJotaiRitsu2;          // 42-43
    uint8_t Hoshiki = 0;                                             // 44: 0 通常, 1 流し, 2 BOX, 3 ﾌｫｰﾒｰｼｮﾝ
    TTaishoBaRule NagashiJiku;                                       // 45, 143, 46-53
    TTaishoBaRule NagashiAite;                                       // 54-63
    TTaishoBaRule Box;                                               // 64-73
    TTaishoBaRule Frm1, Frm2, Frm3;                                  // 74-83, 84-93, 94-103
    int32_t Kakeshiki = 0;                                           // 104
    bool TekichuRitsuRange = false;                                  // 105
    std::string TekichuRitsu1, TekichuRitsu2;                        // 106-107
    bool KitaichiRange = false;                                      // 108
    std::string Kitaichi1, Kitaichi2;                                // 109-110
    bool OddsRange = false;                                          // 111
    std::string Odds1, Odds2;                                        // 112-113
    bool TekichuRitsuGokeiRange = false;                             // 114
    std::string TekichuRitsuGokei1, TekichuRitsuGokei2;              // 115-116
    bool HeikinTekichuRitsuEnabled = false;                          // 117
    bool HeikinTekichuRitsuRange = false;                            // 118
    std::string HeikinTekichuRitsuKeisu1, HeikinTekichuRitsuKeisu2;  // 119-120
    uint8_t HaibunKubun = 0;                                         // 121
    std::string HaibunKingaku;                                       // 122
    std::string SisuCode;                                            // 123
    uint8_t OddsKubun = 0;                                           // 124
    uint8_t TekichuRitsuChoseiOption = 0;                            // 125
    Currency TekichuRitsuGensanKeisu;                                // 126
    Currency TekichuRitsuChoseiKeisu;                                // 127
    // The factor was left empty: it counts as 0 and is written back empty,
    // so that the editor shows the box as the user left it.
    bool TekichuRitsuGensanKeisuEmpty = false, TekichuRitsuChoseiKeisuEmpty = false;
    bool HoseiNyuryoku = false;                                      // 128
    std::string JogenKingaku;                                        // 129
    uint8_t JogenKingakuKubun = 0;                                   // 130
    uint8_t PatNo = 0;                                               // 131
    bool HyoukachiRange = false;                                     // 132
    std::string Hyoukachi1, Hyoukachi2;                              // 133-134
    uint8_t TanshoRitsuKeisan = 0;                                   // 135
    bool TekichuRitsuGokeiTHTREnabled = false;                       // 136
    bool TekichuRitsuGokeiTHTRRange = false;                         // 137
    std::string TekichuRitsuGokeiTHTR1, TekichuRitsuGokeiTHTR2;      // 138-139
    bool KitaichiGokeiRange = false;                                 // 140
    std::string KitaichiGokei1, KitaichiGokei2;                      // 141-142
    bool NagashiMulti = false;                                       // 144
    TTaishoBaRule TsuJo;                                             // 145-152 (no win expected values)
    bool operator==(const _AutoHandleJokenRec&) const = default;
};

// The target-horse and racecourse dialogs of the back-test write into it
// through TAutoJokenTarget while the automatic-operation window is open.
class TAutoHandleJoken : public TAutoJokenTarget {
public:
    static constexpr int FieldCount = 153;

    TAutoHandleJoken();
    ~TAutoHandleJoken() override;
    TAutoHandleJoken(const TAutoHandleJoken&) = delete;
    TAutoHandleJoken& operator=(const TAutoHandleJoken&) = delete;

    _AutoHandleJokenRec Rec;

    // Derived by CalcRange.
    uint8_t RaceNoFrom = 0, RaceNoTo = 0;
    uint16_t KyoriFrom = 0, KyoriTo = 0;
    uint8_t TosuFrom = 0, TosuTo = 0;
    uint8_t JusokuRitsuFrom = 0, JusokuRitsuTo = 0;
    uint8_t HatsuSyussoRitsuFrom = 0, HatsuSyussoRitsuTo = 0;
    uint8_t YasumiakeRitsuFrom = 0, YasumiakeRitsuTo = 0;
    uint8_t HatsuTrackRitsuFrom = 0, HatsuTrackRitsuTo = 0;
    uint8_t HatsuKyoriRitsuFrom = 0, HatsuKyoriRitsuTo = 0;
    uint8_t HatsuCourseRitsuFrom = 0, HatsuCourseRitsuTo = 0;
    uint8_t HatsuBabaJotaiRitsuFrom = 0, HatsuBabaJotaiRitsuTo = 0;

    // Set when a parsed line's empty win-rate formula was taken from the
    // settings; never reset.
    bool TanshoRitsuKeisanFilled = false;

    void Clear();
    void ClearTaishoBa() override;
    void ClearJoList();

    // The method and the groups it takes (all three formation legs); 通常
    // holds no win expected values.
    void StoreTaishoBa(uint8_t hoshiki, const TTaishoBaSetting& setting) override;
    std::string JoList() const override { return Rec.JoList; }
    void SetJoList(const std::string& list) override {
        Rec.JoList = list;
        joListOpen_ = false;
    }
    int32_t JoArea() const override { return Rec.TohyoArea; }

    // Parses a line into the record. Throws ERangeError, the record left as
    // it was, for a line that is no whole condition: fewer than 129 fields
    // (a blank line has none), a NUL byte, or a number beyond its field.
    void SetJokenLine(const std::string& line);
    // An open course list ("" or "0") read by SetJokenLine is written back
    // as read while the record still holds the area's default list.
    void GetJokenLine(std::string& line);

    static void GetDefaultJoList(int area, const std::string& list, std::string& result);
    static bool IsAllJo(int area, int count);

    void CalcRange();
    // The query of the races of one day the race filters admit; every value
    // (the day included) is bound as a parameter of st.
    void GetRaceSql(TStatement& st, TDateTime day);

    bool MatchTekichuRitsu(double x) const;
    bool MatchHeikinTekichuRitsu(double x, double average) const;
    bool MatchKitaichi(double x) const;
    bool MatchHyoukachi(double x) const;
    bool MatchOdds(double x) const;
    bool MatchTekichuRitsuGokei(double x) const;
    bool MatchTekichuRitsuGokeiTHTR(double x, double average) const;
    bool MatchKitaichiGokei(double x) const;

    static void GetClassName(const std::string& name, std::string& result);

private:
    std::vector<std::string> Items;  // the reused work list
    // The course list of the line parsed last was open (joListRead_ as read).
    bool joListOpen_ = false;
    std::string joListRead_;
};

extern TAutoHandleJoken* gAutoHandleJoken;

// Numbers as the condition's texts hold them.
namespace AutoHandleNum {
// A decimal integer (optional sign); false for anything else.
bool TryInt(const std::string& text, int64_t& out);
// A decimal number with up to four decimals; false for anything else.
bool TryDec(const std::string& text, double& out);
}  // namespace AutoHandleNum
