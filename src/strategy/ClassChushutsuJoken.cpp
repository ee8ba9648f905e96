/*
 * Turns the panel's texts into numeric bounds once, in the constructor, and answers the yes/no
 * predicates from those bounds. Computed odds and grid texts are compared as four-decimal
 * integers, the other values as doubles; both readings go through NumberText and so agree on which
 * texts are numbers. CheckRange and ExitCheckMessage read text when called instead, the first from
 * the stored values, the second from its argument. No predicate calls CheckRange, so a caller that
 * wants ill-formed ranges reported must call it.
 */
#include "strategy/ClassChushutsuJoken.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/UiServices.h"

namespace {

// The bounds' defaults where a field is empty or not a number. The range
// check reads every upper bound but the evaluation value's with 999999,
// the predicates keep their own (hit rate 999, float odds 99999999).
constexpr double CheckUpper = 999999;
// Evaluation values can be negative, so an empty lower field has to default below zero; with 0 a
// value of -5 would be dropped.
constexpr double HyoukachiLower = -9999;
constexpr double HyoukachiUpper = 99999;

// Whole number to Currency raw value: 3 becomes 30000.
constexpr int64_t Fixed(int64_t whole) { return whole * Currency::Scale; }

bool IsHyoukachiRow(TJokenRow row) { return row == TJokenRow::Hyoukachi; }

// The text between blanks when it is digits with at most one "." (and a
// leading "-" where allowed); empty otherwise.
std::string_view NumberText(const std::string& text, bool minusAllowed) {
    // Only blanks are trimmed, so a tab makes the text invalid. " 12.5 " gives "12.5", and "5."
    // and ".5" pass, while "-", "+5" and "1e5" do not. The result points into the caller's string
    // and must not outlive it.
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string_view t(text.data() + b, e - b);
    size_t i = minusAllowed && !t.empty() && t[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            digits = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            return {};
    }
    return digits ? t : std::string_view();
}

// The type of the default picks the overload: a double reads a double, an int64_t reads Currency
// raw values. A plain int default would be ambiguous.
double ReadOr(const std::string& text, bool minusAllowed, double def) {
    double v;
    return TryReadJokenNumber(text, minusAllowed, v) ? v : def;
}

// The same in four decimals (Currency raw values).
int64_t ReadOr(const std::string& text, bool minusAllowed, int64_t def) {
    Currency v;
    return TryReadJokenFixed(text, minusAllowed, v) ? v.Raw : def;
}

// Odds in four decimals; beyond the fixed-point range they saturate, so the
// comparisons still order them right.
int64_t ScaleOdds(double odds) {
    // At the limit the raw value is 9.0e18, still below the int64 maximum of about 9.22e18.
    constexpr double limit = 9.0e14;  // well inside int64 / 10000
    if (odds >= limit) return std::numeric_limits<int64_t>::max();
    if (odds <= -limit) return std::numeric_limits<int64_t>::min();
    return Currency::FromDouble(odds).Raw;
}

// Min and Max are both inclusive.
struct TExitCheck {
    TJokenField Field;
    double Min, Max;
    const char* Message;
};
constexpr double NoMax = std::numeric_limits<double>::infinity();

// Each upper field allows one unit more than its lower one, its bound being exclusive.
const TExitCheck ExitChecks[] = {
    {TJokenField::TekichuRitsu1, 0, 100, "的中率の値が不正です"},
    {TJokenField::TekichuRitsu2, 0, 101, "的中率の値が不正です"},
    {TJokenField::Kitaichi1, 0, NoMax, "期待値の値が不正です"},
    {TJokenField::Kitaichi2, 0, NoMax, "期待値の値が不正です"},
    {TJokenField::KitaichiGokei1, 0, NoMax, "期待値合計の値が不正です"},
    {TJokenField::KitaichiGokei2, 0, NoMax, "期待値合計の値が不正です"},
    {TJokenField::Odds1, 1, NoMax, "オッズの値が不正です"},
    {TJokenField::Odds2, 1, NoMax, "オッズの値が不正です"},
    {TJokenField::TekichuRitsuGokei1, 0, 300, "的中率合計の値が不正です"},
    {TJokenField::TekichuRitsuGokei2, 0, 301, "的中率合計の値が不正です"},
    {TJokenField::TekichuRitsuGokeiTHTR1, 0, 54, "的中率合計（単平均的率×ｎ指定）の値が不正です"},
    {TJokenField::TekichuRitsuGokeiTHTR2, 0, 55, "的中率合計（単勝平均的中率×ｎ指定）の値が不正です"},
};

// Returns nullptr for the fields without an entry: both evaluation fields, both average hit rate
// factors and None.
const TExitCheck* FindExitCheck(TJokenField field) {
    for (const TExitCheck& c : ExitChecks)
        if (c.Field == field) return &c;
    return nullptr;
}

}  // namespace

TJokenBounds& TChushutsuJokenValues::Row(TJokenRow row) {
    // Forwards to the const overload so the row mapping exists once; casting const away is
    // legitimate because this object is not const here.
    return const_cast<TJokenBounds&>(static_cast<const TChushutsuJokenValues*>(this)->Row(row));
}

const TJokenBounds& TChushutsuJokenValues::Row(TJokenRow row) const {
    switch (row) {
        case TJokenRow::TekichuRitsu: return TekichuRitsu;
        case TJokenRow::HeikinTekichuRitsu: return HeikinTekichuRitsu;
        case TJokenRow::Kitaichi: return Kitaichi;
        case TJokenRow::Hyoukachi: return Hyoukachi;
        case TJokenRow::Odds: return Odds;
        case TJokenRow::TekichuRitsuGokei: return TekichuRitsuGokei;
        case TJokenRow::TekichuRitsuGokeiTHTR: return TekichuRitsuGokeiTHTR;
        case TJokenRow::KitaichiGokei: return KitaichiGokei;
    }
    // Reached for values outside the enum, such as the row of TJokenField::None: 16 / 2 gives 8,
    // one past the last row.
    throw ERangeError("extraction row " + std::to_string(static_cast<int>(row)));
}

std::string& TChushutsuJokenValues::Text(TJokenField field) {
    // Fields come in lower/upper pairs in row order: Odds2 is 9, so 9 / 2 gives row 4, Odds, and
    // the odd number selects Upper.
    TJokenBounds& r = Row(JokenRowOf(field));
    return IsUpperField(field) ? r.Upper : r.Lower;
}

const std::string& TChushutsuJokenValues::Text(TJokenField field) const {
    const TJokenBounds& r = Row(JokenRowOf(field));
    return IsUpperField(field) ? r.Upper : r.Lower;
}

bool TryReadJokenNumber(const std::string& text, bool minusAllowed, double& out) {
    std::string_view t = NumberText(text, minusAllowed);
    if (t.empty()) return false;
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    // The whole text must be consumed and the value must fit a double; on failure out keeps its
    // old value.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = v;
    return true;
}

bool TryReadJokenFixed(const std::string& text, bool minusAllowed, Currency& out) {
    std::string_view t = NumberText(text, minusAllowed);
    return !t.empty() && Currency::TryParse(std::string(t), out);
}

TChushutsuJoken::TChushutsuJoken() : TChushutsuJoken(TChushutsuJokenValues{}) {}

TChushutsuJoken::TChushutsuJoken(const TChushutsuJokenValues& values) : Values_(values) {
    // The type of the lower default decides between a double and a fixed-point bound, so both
    // defaults must have the same type. "12.5" becomes 12.5 in the one and 125000 in the other.
    auto bound = [](const TJokenBounds& b, bool minus, auto lower, auto upper) {
        TBound<decltype(lower)> r;
        r.Lower = ReadOr(b.Lower, minus, lower);
        r.Upper = ReadOr(b.Upper, minus, upper);
        r.Range = b.Range;
        return r;
    };
    const TChushutsuJokenValues& v = Values_;
    // The upper defaults matter only with the range box ticked, since TBound ignores Upper
    // otherwise.
    TekichuRitsu_ = bound(v.TekichuRitsu, false, 0.0, 999.0);
    HeikinKeisu_ = bound(v.HeikinTekichuRitsu, false, 0.0, 999999.0);
    Kitaichi_ = bound(v.Kitaichi, false, 0.0, 999999.0);
    Hyoukachi_ = bound(v.Hyoukachi, true, HyoukachiLower, HyoukachiUpper);
    TekichuRitsuGokei_ = bound(v.TekichuRitsuGokei, false, 0.0, 999.0);
    THTRKeisu_ = bound(v.TekichuRitsuGokeiTHTR, false, 0.0, 999.0);
    KitaichiGokei_ = bound(v.KitaichiGokei, false, 0.0, 999999.0);
    Odds_ = bound(v.Odds, false, Fixed(0), Fixed(99999999));
    // The odds texts are read twice because the defaults differ: with the box ticked and the upper
    // field empty, odds of 2000000 pass MatchOdds but not MatchOddsText.
    OddsText_ = bound(v.Odds, false, Fixed(0), Fixed(999999));
    KitaichiText_ = bound(v.Kitaichi, false, Fixed(0), Fixed(999999));
    HyoukachiText_ = bound(v.Hyoukachi, true, Fixed(-9999), Fixed(99999));
}

int TChushutsuJoken::CheckRange(TJokenField& focus) const {
    struct TStep {
        TJokenRow Row;
        const char* Message;
    };
    // The hit rate row is checked in the form its switch selects; both sum
    // rows are checked whatever their switch says.
    const TStep steps[] = {
        Values_.HeikinTekichuRitsuEnabled ? TStep{TJokenRow::HeikinTekichuRitsu, "平均的中率の範囲指定が不正です"}
                                          : TStep{TJokenRow::TekichuRitsu, "的中率の範囲指定が不正です"},
        {TJokenRow::Kitaichi, "期待値の範囲指定が不正です"},
        {TJokenRow::Hyoukachi, "評価値の範囲指定が不正です"},
        {TJokenRow::Odds, "オッズの範囲指定が不正です"},
        {TJokenRow::TekichuRitsuGokei, "的中率合計の範囲指定が不正です"},
        {TJokenRow::TekichuRitsuGokeiTHTR, "的中率合計（単平均的率指定）の範囲指定が不正です"},
        {TJokenRow::KitaichiGokei, "期待値合計の範囲指定が不正です"},
    };
    focus = TJokenField::None;
    for (const TStep& s : steps) {
        const TJokenBounds& b = Values_.Row(s.Row);
        // An unticked row has no effective upper bound, so its two fields cannot contradict each
        // other.
        if (!b.Range) continue;
        bool minus = IsHyoukachiRow(s.Row);
        double lower = ReadOr(b.Lower, minus, minus ? HyoukachiLower : 0);
        // With an exclusive upper bound, 10 to 10 would admit nothing and counts as ill-formed,
        // except for odds.
        double upper = ReadOr(b.Upper, minus, minus ? HyoukachiUpper : CheckUpper);
        // Equal odds bounds name one exact odds value, the odds upper bound being inclusive.
        bool bad = s.Row == TJokenRow::Odds ? lower > upper : lower >= upper;
        if (!bad) continue;
        UiServices().MessageBox(s.Message, "警告", TMsgIcon::Warning, TMsgButtons::OK);
        // The cursor goes to the lower field whichever bound is wrong, and returning here keeps it
        // to one box.
        focus = JokenField(s.Row, false);
        return -900;
    }
    return 0;
}

bool TChushutsuJoken::MatchTekichuRitsu(double tekichuRitsu) const { return TekichuRitsu_.Pass(tekichuRitsu); }

bool TChushutsuJoken::MatchHeikinTekichuRitsu(double heikinTekichuRitsu, double tekichuRitsu) const {
    // The bounds are factors of the average: with an average of 8 and factors 1.5 to 2, rates from
    // 12 to below 16 pass. HeikinTekichuRitsuEnabled is not consulted, so choosing between this
    // and MatchTekichuRitsu is up to the caller.
    return tekichuRitsu >= HeikinKeisu_.Lower * heikinTekichuRitsu &&
           (!HeikinKeisu_.Range || tekichuRitsu < HeikinKeisu_.Upper * heikinTekichuRitsu);
}

bool TChushutsuJoken::MatchKitaichi(double kitaichi) const { return Kitaichi_.Pass(kitaichi); }

bool TChushutsuJoken::MatchHyoukachi(double hyoukachi) const {
    // Text left in a hidden row must not filter candidates.
    return !Values_.HyoukachiVisible || Hyoukachi_.Pass(hyoukachi);
}

bool TChushutsuJoken::MatchOdds(double odds) const {
    // NaN has to stop here, as it would slip past both limit tests in ScaleOdds.
    if (odds == 0 || std::isnan(odds)) return false;
    return Odds_.PassInclusive(ScaleOdds(odds));
}

bool TChushutsuJoken::MatchTekichuRitsuGokei(double gokei) const { return TekichuRitsuGokei_.Pass(gokei); }

bool TChushutsuJoken::MatchTekichuRitsuGokeiTHTR(double heikinTanshoTekichuRitsu, double gokei) const {
    // Same scheme with the sum: an average of 7 and factors 3 to 5 accept sums from 21 to below
    // 35. TekichuRitsuGokeiTHTREnabled is left to the caller too.
    return gokei >= THTRKeisu_.Lower * heikinTanshoTekichuRitsu &&
           (!THTRKeisu_.Range || gokei < THTRKeisu_.Upper * heikinTanshoTekichuRitsu);
}

bool TChushutsuJoken::MatchKitaichiGokei(double gokei) const { return KitaichiGokei_.Pass(gokei); }

bool TChushutsuJoken::MatchKitaichiText(const std::string& kitaichi) const {
    // A minus is accepted in the cell although the bound fields refuse it: "-5" then reads as
    // -50000 and fails a lower bound of 0, instead of counting as 0 and passing.
    return KitaichiText_.Pass(ReadOr(kitaichi, true, Fixed(0)));
}

bool TChushutsuJoken::MatchHyoukachiText(const std::string& hyoukachi) const {
    if (!Values_.HyoukachiVisible) return true;
    return HyoukachiText_.Pass(ReadOr(hyoukachi, true, Fixed(0)));
}

bool TChushutsuJoken::MatchOddsText(const std::string& odds) const {
    // An empty or non-numeric cell reads as 0 and is rejected, just as MatchOdds rejects odds of
    // 0.
    int64_t v = ReadOr(odds, true, Fixed(0));
    return v != 0 && OddsText_.PassInclusive(v);
}

bool TChushutsuJoken::HasExitCheck(TJokenField field) { return FindExitCheck(field) != nullptr; }

const char* TChushutsuJoken::ExitCheckMessage(TJokenField field, const std::string& text) {
    const TExitCheck* c = FindExitCheck(field);
    // Empty text leaves before the reading, otherwise an empty odds field would count as 0 and
    // fall below its minimum of 1.
    if (!c || text.empty()) return nullptr;
    // Unreadable text counts as 0, so "abc" passes in a hit rate field but brings the message in
    // an odds field.
    double v = ReadOr(text, false, 0.0);
    return v >= c->Min && v <= c->Max ? nullptr : c->Message;
}
