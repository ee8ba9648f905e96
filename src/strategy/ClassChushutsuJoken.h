#pragma once
// Extraction conditions on bet candidates: the values of the condition panel
// (TfraChushutsuJoken) without its widgets, the check of its ranges and the
// yes/no predicates the embedding windows ask once per candidate.
//
// Windows take one snapshot of the panel (TChushutsuJokenValues), build a
// TChushutsuJoken from it once and judge every candidate with it: the bounds
// are read when it is built, so a predicate reads no text and no widget.
// Settings and condition records fill and read TChushutsuJokenValues.
//
// A field is a number only when its whole text is one (blanks around it
// allowed): digits with at most one ".", and a leading "-" in the evaluation
// fields only. Any other text ("1.2.3", ".", "-5" in a hit-rate field) counts
// as empty and takes the default of its bound.
#include <array>
#include <cstdint>
#include <string>

#include "platform/Numeric.h"

// The eight rows of the panel, top to bottom.
enum class TJokenRow {
    TekichuRitsu,           // 的中率
    HeikinTekichuRitsu,     // 平均的中率 × factor
    Kitaichi,               // 期待値
    Hyoukachi,              // 評価値
    Odds,                   // オッズ
    TekichuRitsuGokei,      // 的中率合計
    TekichuRitsuGokeiTHTR,  // 単平均的率 × factor
    KitaichiGokei,          // 期待値合計
};
constexpr int JokenRowCount = 8;

// The entry fields: each row's lower (…1) and upper (…2) field.
enum class TJokenField {
    TekichuRitsu1, TekichuRitsu2,
    HeikinTekichuRitsuKeisu1, HeikinTekichuRitsuKeisu2,
    Kitaichi1, Kitaichi2,
    Hyoukachi1, Hyoukachi2,
    Odds1, Odds2,
    TekichuRitsuGokei1, TekichuRitsuGokei2,
    TekichuRitsuGokeiTHTR1, TekichuRitsuGokeiTHTR2,
    KitaichiGokei1, KitaichiGokei2,
    None,
};
constexpr int JokenFieldCount = 16;

constexpr TJokenField JokenField(TJokenRow row, bool upper) {
    return static_cast<TJokenField>(static_cast<int>(row) * 2 + (upper ? 1 : 0));
}
constexpr TJokenRow JokenRowOf(TJokenField field) { return static_cast<TJokenRow>(static_cast<int>(field) / 2); }
constexpr bool IsUpperField(TJokenField field) { return static_cast<int>(field) % 2 == 1; }

// One row: the texts of its two fields and its "範囲指定" box.
struct TJokenBounds {
    std::string Lower, Upper;
    bool Range = false;
    bool operator==(const TJokenBounds&) const = default;
};

// Everything the panel holds. Texts are CP932 as typed.
struct TChushutsuJokenValues {
    TJokenBounds TekichuRitsu, HeikinTekichuRitsu, Kitaichi, Hyoukachi, Odds, TekichuRitsuGokei,
        TekichuRitsuGokeiTHTR, KitaichiGokei;
    bool HeikinTekichuRitsuEnabled = false;     // chkHeikinTekichuRitsuEnabled
    bool TekichuRitsuGokeiTHTREnabled = false;  // chkTekichuRitsuGokeiTHTREnabled
    bool HyoukachiVisible = true;               // edtHyoukachi1 shown (not hidden by the window)

    TJokenBounds& Row(TJokenRow row);
    const TJokenBounds& Row(TJokenRow row) const;
    std::string& Text(TJokenField field);
    const std::string& Text(TJokenField field) const;
    bool operator==(const TChushutsuJokenValues&) const = default;
};

// The number in a field's text; false when the text is not one (see above).
bool TryReadJokenNumber(const std::string& text, bool minusAllowed, double& out);
bool TryReadJokenFixed(const std::string& text, bool minusAllowed, Currency& out);

class TChushutsuJoken {
public:
    TChushutsuJoken();  // the empty panel
    explicit TChushutsuJoken(const TChushutsuJokenValues& values);

    const TChushutsuJokenValues& Values() const { return Values_; }

    // 0 when every ticked range is well formed; else one warning box for the
    // first ill-formed range, focus set to the field to put the cursor in,
    // and -900. focus is None on success.
    int CheckRange(TJokenField& focus) const;

    // Predicates; they never throw and never show a box. Each passes when the
    // value is at least the lower bound and, with the row's range box ticked,
    // below the upper bound (odds: at most). Percent values as the panel shows them.
    bool MatchTekichuRitsu(double tekichuRitsu) const;
    bool MatchHeikinTekichuRitsu(double heikinTekichuRitsu, double tekichuRitsu) const;
    bool MatchKitaichi(double kitaichi) const;
    bool MatchHyoukachi(double hyoukachi) const;  // true while the evaluation row is hidden
    bool MatchOdds(double odds) const;            // odds 0 never pass; compared in four decimals
    bool MatchTekichuRitsuGokei(double gokei) const;
    bool MatchTekichuRitsuGokeiTHTR(double heikinTanshoTekichuRitsu, double gokei) const;
    bool MatchKitaichiGokei(double gokei) const;
    // Text forms for values read from grid cells: the text as a four-decimal
    // number (0 when empty or not a number), compared with bounds read the same way.
    bool MatchKitaichiText(const std::string& kitaichi) const;
    bool MatchHyoukachiText(const std::string& hyoukachi) const;
    bool MatchOddsText(const std::string& odds) const;

    // The exit check of a field: its message when the non-empty text (0 when
    // not a number) is outside the field's allowed interval, else nullptr.
    // Fields without an exit check always pass.
    static const char* ExitCheckMessage(TJokenField field, const std::string& text);
    static bool HasExitCheck(TJokenField field);

private:
    // Bounds as read: doubles, or Currency raw values for the fixed-point forms.
    template <typename T>
    struct TBound {
        T Lower{}, Upper{};
        bool Range = false;
        bool Pass(T x) const { return x >= Lower && (!Range || x < Upper); }
        bool PassInclusive(T x) const { return x >= Lower && (!Range || x <= Upper); }
    };

    TChushutsuJokenValues Values_;
    TBound<double> TekichuRitsu_, HeikinKeisu_, Kitaichi_, Hyoukachi_, TekichuRitsuGokei_, THTRKeisu_,
        KitaichiGokei_;
    TBound<int64_t> Odds_, OddsText_, KitaichiText_, HyoukachiText_;
};
