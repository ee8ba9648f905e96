/*
 * A betting pad: marks on a grid of up to three rows are expanded into distinct combinations,
 * given an amount, collected as entries and sent together as one vote. Choosing a bet type or
 * method lays the grid out afresh, and later mark changes recount the combinations. Set freezes
 * the grid's masks and count into an entry, so the grid can change afterwards. Vote writes entry i
 * as line i and reads the results by the same index to decide which entries stay, so the order of
 * the entries must not change in between.
 */
#include "voting/ClassIpatStandard.h"

#include <algorithm>
#include <cstdio>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitVotingServices.h"
#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "voting/UnitIpatUtility.h"
#include "voting/UnitKaimeLine.h"

namespace {

// A keypad amount longer than the line's five digits could not be sent.
constexpr size_t KingakuDigits = 5;

void Box(const std::string& text, TMsgIcon icon) {
    UiServices().MessageBox(text, VotingCaption(IpatStandardCaption), icon, TMsgButtons::OK);
}

void LogButton(const std::string& button) {
    if (gErrorLog) gErrorLog->AddTagged(IpatStandardCaption, "「" + button + "」ボタン");
}

// The combination set: a flag per ordered triple, 0 for an unused leg.
class TComboSet {
public:
    // Treats the triple as a base 19 number, as legs run from 0 to 18: 1, 2, 3 lands at
    // (1*19+2)*19+3 = 402. Adding a triple again leaves the count alone, so overlapping rows are
    // not counted twice.
    void Add(int a, int b, int c) {
        bool& f = flags_.at(static_cast<size_t>((a * 19 + b) * 19 + c));
        if (!f) ++count_;
        f = true;
    }
    // Sorted for bets where order does not matter: 5-3 and 3-5 become the same triple 3, 5, 0.
    void Pair(int a, int b) { Add(std::min(a, b), std::max(a, b), 0); }
    void Triple(int a, int b, int c) {
        int v[3] = {a, b, c};
        std::sort(v, v + 3);
        Add(v[0], v[1], v[2]);
    }
    // The six finishing orders of three different numbers, kept as separate combinations.
    void AllOrders(int a, int b, int c) {
        Add(a, b, c), Add(a, c, b), Add(b, a, c), Add(b, c, a), Add(c, a, b), Add(c, b, a);
    }
    int32_t Count() const { return count_; }

private:
    std::array<bool, 19 * 19 * 19> flags_{};
    int32_t count_ = 0;
};

// Number n sits at position n-1, so marks 1 and 3 give "101" followed by zeros. The mask must be
// at least MaxNumber long, as the writes are not range checked.
std::string Mask(const TMarkGrid::TMarks& marks) {
    std::string m(UmabanMaskLength, '0');
    for (int n = 1; n <= TMarkGrid::MaxNumber; ++n)
        if (marks[static_cast<size_t>(n)]) m[static_cast<size_t>(n - 1)] = '1';
    return m;
}

// The reverse of Mask: "1010" with "," gives "1,3". A mask without marks gives an empty text,
// which RowTexts uses to skip the row.
std::string MaskNumbers(const std::string& mask, const char* sep) {
    std::string out;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] != '1') continue;
        if (!out.empty()) out += sep;
        out += std::to_string(i + 1);
    }
    return out;
}

// Methods whose partners (row 2 of the grid) go out in mask 3.
bool PartnersLast(int kakeshiki, int hoshiki) {
    // Methods with two axes are left out because their partners already stand in row 3: method 4
    // of type 7 and methods 6 to 8 of type 8.
    switch (kakeshiki) {
        case 3: case 4: case 5: return hoshiki == 3;
        case 6: return hoshiki == 3 || hoshiki == 4;
        case 7: return hoshiki == 3;
        case 8: return hoshiki >= 3 && hoshiki <= 5;
        default: return false;
    }
}

}  // namespace

// ---- Method lists and rows ---------------------------------------------------

std::vector<std::string> IpatHoshikiList(int kakeshiki) {
    // The position in the list is the method number that the grid, Recount and EntryLine switch
    // on, so new names cannot be inserted in the middle without changing them too.
    switch (kakeshiki) {
        case 3: case 4: case 5: return {"通常", "フォーメーション", "ボックス", "流し"};
        case 6: return {"通常", "フォーメーション", "ボックス", "1着流し", "2着流し"};
        case 7: return {"通常", "フォーメーション", "ボックス", "軸1頭流し", "軸2頭流し"};
        case 8:
            return {"通常", "フォーメーション", "ボックス", "1着流し", "2着流し", "3着流し", "1-2着流し",
                    "1-3着流し", "2-3着流し"};
        default: return {"通常"};
    }
}

// The flag of a row says whether it holds a single mark. Where it is written as hoshiki == 0, the
// normal method and the formation share their rows and differ just in that flag.
std::vector<TMarkRow> MarkRows(int kakeshiki, int hoshiki) {
    const bool waku = kakeshiki == 3;
    const std::string ban = waku ? "枠番" : "馬番";
    if (kakeshiki == 1 || kakeshiki == 2) return {{"馬番", true}};
    if (hoshiki == 2) return {{ban, false}};
    if (kakeshiki >= 3 && kakeshiki <= 5) {
        if (hoshiki == 3) return {{"軸" + ban, true}, {"相手" + ban, false}};
        return {{ban + "１", hoshiki == 0}, {ban + "２", hoshiki == 0}};
    }
    if (kakeshiki == 6) {
        if (hoshiki == 3) return {{"１着馬番", true}, {"２着馬番", false}};
        if (hoshiki == 4) return {{"２着馬番", true}, {"１着馬番", false}};
        return {{"１着馬番", hoshiki == 0}, {"２着馬番", hoshiki == 0}};
    }
    if (kakeshiki == 7) {
        if (hoshiki == 3) return {{"軸馬番", true}, {"相手馬番", false}};
        if (hoshiki == 4) return {{"軸馬番１", true}, {"軸馬番２", true}, {"相手馬番", false}};
        return {{"馬番１", hoshiki == 0}, {"馬番２", hoshiki == 0}, {"馬番３", hoshiki == 0}};
    }
    switch (hoshiki) {
        case 3: return {{"１着馬番", true}, {"相手馬番", false}};
        case 4: return {{"２着馬番", true}, {"相手馬番", false}};
        case 5: return {{"３着馬番", true}, {"相手馬番", false}};
        case 6: return {{"１着馬番", true}, {"２着馬番", true}, {"相手馬番", false}};
        case 7: return {{"１着馬番", true}, {"３着馬番", true}, {"相手馬番", false}};
        case 8: return {{"２着馬番", true}, {"３着馬番", true}, {"相手馬番", false}};
        default: return {{"１着馬番", hoshiki == 0}, {"２着馬番", hoshiki == 0}, {"３着馬番", hoshiki == 0}};
    }
}

// These are the cases in which Recount reads Multi; a change here needs the same change there.
bool MarkMultiShown(int kakeshiki, int hoshiki) {
    return (kakeshiki == 6 && (hoshiki == 3 || hoshiki == 4)) || (kakeshiki == 8 && hoshiki >= 3);
}

// ---- Mark grid ---------------------------------------------------------------

void TMarkGrid::Layout(int kakeshiki, int hoshiki) {
    Kakeshiki = kakeshiki;
    Hoshiki = hoshiki;
    // The rows can mean something else under the new method, so marks, count and the multi choice
    // do not carry over.
    Multi = false;
    Rows = MarkRows(kakeshiki, hoshiki);
    Marks = {};
    Count = 0;
    Warning.clear();
}

// Type 3 bets on brackets, of which there are 8 whatever the size of the field.
int TMarkGrid::Columns() const { return Kakeshiki == 3 ? 8 : std::min(Toroku, MaxNumber); }

int TMarkGrid::Starters(int waku) const { return waku >= 1 && waku <= 8 ? WakuTosu[static_cast<size_t>(waku - 1)] : 0; }

// A bracket runs when it has a starter; a horse runs when its flag is 1. The range test comes
// first because number - 1 is used as an index.
bool TMarkGrid::Runs(int number) const {
    if (number < 1 || number > Columns()) return false;
    if (Kakeshiki == 3) return Starters(number) > 0;
    return Shusso[static_cast<size_t>(number - 1)] == 1;
}

void TMarkGrid::SetMark(int row, int number, bool checked) {
    TMarks& m = Marks.at(static_cast<size_t>(row));
    if (number < 1 || number > MaxNumber) return;
    // A row for a single mark acts like radio buttons: the new mark replaces the old one.
    // Unchecking needs no reset.
    if (checked && Rows.at(static_cast<size_t>(row)).Single) m.reset();
    m[static_cast<size_t>(number)] = checked;
    Recount();
}

void TMarkGrid::CheckAll(int row) {
    TMarks& m = Marks.at(static_cast<size_t>(row));
    for (int n = 1; n <= Columns(); ++n)
        if (Runs(n)) m[static_cast<size_t>(n)] = true;
    Recount();
}

void TMarkGrid::ClearRow(int row) {
    Marks.at(static_cast<size_t>(row)).reset();
    Recount();
}

void TMarkGrid::SetMulti(bool multi) {
    Multi = multi;
    Recount();
}

// The lowest marked number, or 0 for an empty row; 0 is never a valid mark.
int TMarkGrid::First(int row) const {
    const TMarks& m = Marks[static_cast<size_t>(row)];
    for (int n = 1; n <= MaxNumber; ++n)
        if (m[static_cast<size_t>(n)]) return n;
    return 0;
}

std::vector<int> TMarkGrid::List(int row) const {
    std::vector<int> out;
    const TMarks& m = Marks[static_cast<size_t>(row)];
    for (int n = 1; n <= MaxNumber; ++n)
        if (m[static_cast<size_t>(n)]) out.push_back(n);
    return out;
}

// Rebuilds the count from the marks. It also has side effects: it can remove partner marks that
// repeat an axis, and it shows a box when it sets a warning.
int32_t TMarkGrid::Recount() {
    TComboSet s;
    Warning.clear();
    const int h = Hoshiki;
    // Copies taken before any partner is dropped. The axis cases must use the list read
    // afterwards, or an axis would be paired with itself.
    const std::vector<int> r1 = List(0), r2 = List(1), r3 = List(2);
    // A partner repeating an axis is taken off the partner row.
    auto dropFromPartners = [&](int row, int axis1, int axis2) {
        for (int a : {axis1, axis2})
            if (a > 0) Marks[static_cast<size_t>(row)][static_cast<size_t>(a)] = false;
        return List(row);
    };
    // Calls f once for each unordered pair: 1, 3, 5 gives 1-3, 1-5 and 3-5.
    auto pairs = [](const std::vector<int>& v, auto&& f) {
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j) f(v[i], v[j]);
    };
    switch (Kakeshiki) {
        case 1:
        case 2:
            if (OneMark(0)) s.Add(First(0), 0, 0);
            break;
        case 3:
            if (h == 0 && OneMark(0) && OneMark(1)) {
                const int a = First(0), b = First(1);
                // A bracket can be paired with itself only if two horses start from it; otherwise
                // the warning is set and the count ends as 0.
                if (a != b || Starters(a) >= 2) s.Pair(a, b);
                else Warning = "このゾロ目は存在しません";
            }
            // With 1 and 2 marked in both rows, two starters in bracket 1 and one in bracket 2,
            // the result is 1-1 and 1-2. 2-1 is the same pair and 2-2 is skipped, so the count is
            // 2.
            if (h == 1 && !r1.empty() && !r2.empty())
                for (int a : r1)
                    for (int b : r2)
                        if (a != b || Starters(a) >= 2) s.Pair(a, b);
            if (h == 2 && r1.size() >= 2) pairs(r1, [&](int a, int b) { s.Pair(a, b); });
            if (h == 3 && !r1.empty() && !r2.empty()) {
                const int a = r1.front();
                // With two or more starters the axis bracket may stay among its own partners,
                // giving the same-bracket pair.
                if (Starters(a) < 2) dropFromPartners(1, a, 0);
                for (int b : List(1)) s.Pair(a, b);
            }
            break;
        case 4:
        case 5:
            // The normal method and the formation share the loops. Rows 1, 2 and 2, 3 give 1-2,
            // 1-3 and 2-3; the meeting of 2 with 2 is left out.
            if ((h == 0 && OneMark(0) && OneMark(1)) || (h == 1 && !r1.empty() && !r2.empty()))
                for (int a : r1)
                    for (int b : r2)
                        if (a != b) s.Pair(a, b);
            if (h == 2 && r1.size() >= 2) pairs(r1, [&](int a, int b) { s.Pair(a, b); });
            if (h == 3 && OneMark(0) && !r2.empty())
                for (int b : dropFromPartners(1, First(0), 0)) s.Pair(First(0), b);
            break;
        case 6:
            if ((h == 0 && OneMark(0) && OneMark(1)) || (h == 1 && !r1.empty() && !r2.empty()))
                for (int a : r1)
                    for (int b : r2)
                        if (a != b) s.Add(a, b, 0);
            // Order counts for this type, so a box adds both directions: 3 numbers give 6
            // combinations.
            if (h == 2 && r1.size() >= 2) pairs(r1, [&](int a, int b) { s.Add(a, b, 0), s.Add(b, a, 0); });
            if ((h == 3 || h == 4) && OneMark(0) && !r2.empty()) {
                const int x = First(0);
                // The axis goes first for method 3 and second for method 4; Multi adds the other
                // direction. Axis 5 with partners 1 and 2 gives 2 combinations, or 4 with Multi.
                for (int b : dropFromPartners(1, x, 0)) {
                    if (h == 3 || Multi) s.Add(x, b, 0);
                    if (h == 4 || Multi) s.Add(b, x, 0);
                }
            }
            break;
        case 7:
            // Triple sorts its numbers, so the same three marked in all rows come out as one
            // combination.
            if ((h == 0 && OneMark(0) && OneMark(1) && OneMark(2)) ||
                (h == 1 && !r1.empty() && !r2.empty() && !r3.empty()))
                for (int a : r1)
                    for (int b : r2)
                        for (int c : r3)
                            if (a != b && a != c && b != c) s.Triple(a, b, c);
            // Takes each number with the pairs that follow it, so no trio is formed twice: 5
            // numbers give 10.
            if (h == 2 && r1.size() >= 3)
                for (size_t i = 0; i < r1.size(); ++i)
                    pairs(std::vector<int>(r1.begin() + static_cast<long>(i) + 1, r1.end()),
                          [&](int b, int c) { s.Triple(r1[i], b, c); });
            // One axis and a pair of partners: 4 partners make 6 pairs and thus 6 combinations.
            if (h == 3 && OneMark(0) && !r2.empty()) {
                const int x = First(0);
                pairs(dropFromPartners(1, x, 0), [&](int b, int c) { s.Triple(x, b, c); });
            }
            // The same number on both axes leaves the count at 0 without a warning.
            if (h == 4 && OneMark(0) && OneMark(1) && !r3.empty() && First(0) != First(1))
                for (int c : dropFromPartners(2, First(0), First(1))) s.Triple(First(0), First(1), c);
            break;
        case 8:
            if ((h == 0 && OneMark(0) && OneMark(1) && OneMark(2)) ||
                (h == 1 && !r1.empty() && !r2.empty() && !r3.empty()))
                for (int a : r1)
                    for (int b : r2)
                        for (int c : r3)
                            if (a != b && a != c && b != c) s.Add(a, b, c);
            // As in the box of type 7, but each trio counts in six orders: 4 numbers give 4 trios
            // and 24 combinations.
            if (h == 2 && r1.size() >= 3)
                for (size_t i = 0; i < r1.size(); ++i)
                    pairs(std::vector<int>(r1.begin() + static_cast<long>(i) + 1, r1.end()),
                          [&](int b, int c) { s.AllOrders(r1[i], b, c); });
            if (h >= 3 && h <= 5 && OneMark(0) && !r2.empty()) {
                const int x = First(0);
                // The axis keeps its place while the two partners swap: 3 partners make 3 pairs
                // and 6 combinations. With Multi the axis may take any place, which makes 18.
                pairs(dropFromPartners(1, x, 0), [&](int b, int c) {
                    if (Multi) s.AllOrders(x, b, c);
                    else if (h == 3) s.Add(x, b, c), s.Add(x, c, b);
                    else if (h == 4) s.Add(b, x, c), s.Add(c, x, b);
                    else s.Add(b, c, x), s.Add(c, b, x);
                });
            }
            if (h >= 6 && h <= 8 && OneMark(0) && OneMark(1) && !r3.empty() && First(0) != First(1)) {
                const int a = First(0), b = First(1);
                // Two fixed places and one partner: 3 partners give 3 combinations, or 18 with
                // Multi.
                for (int c : dropFromPartners(2, a, b)) {
                    if (Multi) s.AllOrders(a, b, c);
                    else if (h == 6) s.Add(a, b, c);
                    else if (h == 7) s.Add(a, c, b);
                    else s.Add(c, a, b);
                }
            }
            break;
        default:
            break;
    }
    // A warning forces the count to 0, which makes Set refuse the marks.
    Count = Warning.empty() ? s.Count() : 0;
    if (!Warning.empty()) Box(Warning, TMsgIcon::Warning);
    return Count;
}

std::array<std::string, 3> TMarkGrid::EntryMasks() const {
    std::array<std::string, 3> m = {Mask(Marks[0]), Mask(Marks[1]), Mask(Marks[2])};
    // 枠連 フォーメーション: a bracket in both rows also goes into mask 3.
    if (Kakeshiki == 3 && Hoshiki == 1) m[2] = Mask(Marks[2] | (Marks[0] & Marks[1]));
    return m;
}

// ---- The pad -----------------------------------------------------------------

int32_t TIpatStandard::SetTohyoYoko(const _TohyoYoko& yoko) {
    try {
        Yoko = yoko;
        Starters = 0;
        for (int i = 0; i < std::min<int>(yoko.Toroku, 18); ++i)
            if (yoko.Shusso[static_cast<size_t>(i)] == 1) ++Starters;
        Grid.Shusso = yoko.Shusso;
        Grid.WakuTosu = yoko.WakuTosu;
        Grid.Toroku = yoko.Toroku;
        // Offers only the bet types on sale for this race, so a position in Combo is not the bet
        // type number; the type is read from the item.
        Combo.clear();
        for (int k = 1; k <= 8; ++k)
            if (yoko.Hatsubai[static_cast<size_t>(k - 1)] == 1)
                Combo.push_back({BetTypeName(k), std::to_string(k), k});
        // Selecting the first type also lays out the grid, which drops the marks made for the race
        // before.
        if (!Combo.empty()) SelectKakeshiki(0);
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "標準IPAT - 投票要項セット", "", e.what());
        return -999;
    }
}

std::string TIpatStandard::HeaderDate() const { return FormatDateTime("mm\"月 \"dd \"日（\"ddd\"）\"", Yoko.RaceDate); }
std::string TIpatStandard::HeaderCourse() const { return KeibajoName(Yoko.Course); }
std::string TIpatStandard::HeaderRace() const { return std::to_string(Yoko.RaceNo) + "R"; }

// A new bet type starts at method 0, since the method numbers mean different things from type to
// type.
void TIpatStandard::SelectKakeshiki(int index) { Grid.Layout(Combo.at(static_cast<size_t>(index)).Kakeshiki, 0); }

void TIpatStandard::SelectHoshiki(int index) { Grid.Layout(Grid.Kakeshiki, index); }

// The first digit after a reset or a press of Set starts a new amount, later ones are appended: 1,
// 2 gives "12", and after Set a 3 gives "3". A leading 0 leaves the amount empty, and digits
// beyond the fifth are ignored.
void TIpatStandard::KeyDigit(int digit) {
    if (!NewEntry && !Kingaku.empty() && Kingaku != "0") {
        if (Kingaku.size() < KingakuDigits) Kingaku += static_cast<char>('0' + digit);
    } else {
        Kingaku = digit == 0 ? "" : std::string(1, static_cast<char>('0' + digit));
    }
    NewEntry = false;
}

void TIpatStandard::KeyClear() {
    Kingaku.clear();
    NewEntry = true;
}

int32_t TIpatStandard::Set() {
    LogButton("セット");
    // Set before the checks, so the next digit starts a new amount even after a refusal. The old
    // amount stays until then and serves a second press of Set.
    NewEntry = true;
    if (Grid.Count == 0) {
        Box("有効なベットがありません", TMsgIcon::Warning);
        return Stopped;
    }
    int32_t units = 0;
    // The amount is in units of 100 yen, as RowTexts and TotalYen show.
    if (Kingaku.empty() || !TryStrToInt32(Kingaku, units) || units <= 0) {
        Box("金額を設定して下さい", TMsgIcon::Warning);
        return NoAmount;
    }
    try {
        // Thrown inside the try, so a full list ends in the handler below: logged, -999 returned
        // and no entry added.
        if (static_cast<int>(Entries.size()) >= MaxEntries) throw ERangeError("買い目は2700件までです");
        _KaimePara e;
        e.RaceDate = Yoko.RaceDate;
        e.Course = Yoko.Course;
        e.RaceNo = Yoko.RaceNo;
        e.Kakeshiki = static_cast<uint8_t>(Grid.Kakeshiki);
        e.Hoshiki = static_cast<uint8_t>(Grid.Hoshiki);
        e.Masks = Grid.EntryMasks();
        e.Count = Grid.Count;
        e.Units = units;
        e.Multi = Grid.Multi ? 1 : 0;
        Entries.push_back(std::move(e));
        return 0;
    } catch (const std::exception& ex) {
        if (gErrorLog) gErrorLog->Error(-999, "標準IPAT - 買い目セット", "", ex.what());
        return -999;
    }
}

void TIpatStandard::DeleteEntry(int index) {
    try {
        Entries.erase(Entries.begin() + static_cast<long>(index), Entries.begin() + static_cast<long>(index) + 1);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "標準IPAT - 1行削除", "", e.what());
    }
}

void TIpatStandard::DeleteAll() { Entries.clear(); }

std::array<std::string, 7> TIpatStandard::RowTexts(int index) const {
    const _KaimePara& e = Entries.at(static_cast<size_t>(index));
    std::string combi;
    for (const std::string& m : e.Masks) {
        // The normal method joins numbers with "-", the others with commas inside a row: rows 1
        // and 2, 3 of a formation read "1-2,3".
        const std::string numbers = MaskNumbers(m, e.Hoshiki == 0 ? "-" : ",");
        if (numbers.empty()) continue;
        if (!combi.empty()) combi += "-";
        combi += numbers;
    }
    if (e.Multi) combi += " マルチ";
    const std::string method = e.Hoshiki == 0 ? "" : HoshikiName(e.Kakeshiki, e.Hoshiki);
    // The price of one combination in yen. 5 units are 500 yen, and with 6 combinations the last
    // column shows 3,000.
    const int64_t tanka = CheckedMul<int64_t>(e.Units, 100);
    return {std::to_string(index + 1),
            KeibajoName(e.Course) + "（" + FormatDateTime("ddd", e.RaceDate) + "）",
            std::to_string(e.RaceNo),
            BetTypeName(e.Kakeshiki) + method + " " + combi,
            FormatThousands(static_cast<int64_t>(e.Count)),
            FormatThousands(tanka),
            FormatThousands(CheckedMul<int64_t>(e.Count, tanka))};
}

// Summed with checked additions; an exception is logged and the total shown is 0 rather than a
// partial sum.
int64_t TIpatStandard::TotalBets() const {
    try {
        int64_t sum = 0;
        for (const _KaimePara& e : Entries) sum = CheckedAdd<int64_t>(sum, e.Count);
        return sum;
    } catch (const std::exception& ex) {
        if (gErrorLog) gErrorLog->Error(-999, "標準IPAT - 合計計算", "", ex.what());
        return 0;
    }
}

int64_t TIpatStandard::TotalYen() const {
    try {
        int64_t sum = 0;
        // Combinations times units times 100, widened to 64 bits before multiplying: 6
        // combinations of 5 units add 3000 yen.
        for (const _KaimePara& e : Entries)
            sum = CheckedAdd(sum, CheckedMul<int64_t>(CheckedMul<int64_t>(e.Count, e.Units), 100));
        return sum;
    } catch (const std::exception& ex) {
        if (gErrorLog) gErrorLog->Error(-999, "標準IPAT - 合計計算", "", ex.what());
        return 0;
    }
}

std::string TIpatStandard::EntryLine(const _KaimePara& e) {
    TKaimeLine k;
    int year = 0;
    // The line carries month and day alone; the year is decoded and dropped. Vote hands the full
    // race date to the send separately.
    DecodeDate(e.RaceDate, year, k.Month, k.Day);
    k.Course = e.Course;
    k.RaceNo = e.RaceNo;
    k.Kakeshiki = e.Kakeshiki;
    // ３連複 軸2頭流し stands fourth in the method list; the line's code is 6.
    k.Hoshiki = e.Kakeshiki == 7 && e.Hoshiki == 4 ? 6 : e.Hoshiki;
    // Swaps masks 2 and 3: axis 5 with partners 1 and 2 goes out as 5, an empty mask, then 1 and
    // 2. The entry keeps the grid's order, which RowTexts relies on.
    k.Masks = PartnersLast(e.Kakeshiki, e.Hoshiki) ? std::array<std::string, 3>{e.Masks[0], e.Masks[2], e.Masks[1]}
                                                   : e.Masks;
    k.Units = e.Units;
    k.Multi = e.Multi != 0;
    return MakeIpatKaimeLine(k);
}

int32_t TIpatStandard::Vote() {
    LogButton("投票");
    DialogShown = false;
    // Compares days without the time, so a race of today passes here whatever the hour.
    if (DateOf(Now()) > DateOf(Yoko.RaceDate)) {
        Box("過去日付（" + FormatDateTime("yyyy/mm/dd", Yoko.RaceDate) + "）のレースは投票できません",
            TMsgIcon::Warning);
        return Stopped;
    }
    if (Entries.empty()) {
        Box(NothingToVoteText, TMsgIcon::Warning);
        return Stopped;
    }
    // An entry whose earlier send ended as unknown may already be bought, so the user must confirm
    // before it goes out again.
    if (std::any_of(Entries.begin(), Entries.end(), [](const _KaimePara& e) { return e.Unknown; }) &&
        !ConfirmResendUnknown(IpatStandardCaption))
        return Stopped;
    // Slot 6 means voting by card through UMACA; the other slots use the IPAT account.
    bool card = gConfig && gConfig->IpatSelectedSlot == 6;
    if (gConfig && (card ? gConfig->SelectedUmaca.UmacaCardNo.empty() : gConfig->SelectedIpat.InetID.empty())) {
        DialogShown = true;
        const auto& show = IpatUtilityHooks().ShowIpatNinshoCode;
        if (!show || !show()) return Stopped;
        // Read again because the account dialog can have changed the selected slot.
        card = gConfig->IpatSelectedSlot == 6;
    }
    UiServices().ProcessMessages();
    TBusyCursor busy;
    int32_t result = -999;
    TohyoKaime.InitKekka(0);  // nothing counts as bought until a send says so
    try {
        // Entries fill the front of a fixed number of lines and the rest stay empty. LineArray
        // must not be smaller than the number of entries, as lines[i] is not range checked.
        std::vector<std::string> lines(LineArray);
        for (size_t i = 0; i < Entries.size(); ++i) lines[i] = EntryLine(Entries[i]);
        result = card ? TohyoKaime.ExecUmacaBet(lines, Yoko.RaceDate) : TohyoKaime.ExecIpatBet(lines, Yoko.RaceDate);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "標準IPAT - 投票", "", e.what());
        // No return here: the list must still be sorted out below, because part of the bets may
        // have been bought before the exception.
        result = -999;
    }
    // A bought entry left in the list would be bought again by the next press
    // (also after the account dialog); entry i went out as line i.
    std::vector<_KaimePara> left;
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (TohyoKaime.LineBought(i)) continue;
        left.push_back(Entries[i]);
        // Sets the mark that makes the next press ask first. A mark from an earlier vote is copied
        // with the entry and stays until the entry is bought or deleted.
        if (TohyoKaime.LineUnknown(i)) left.back().Unknown = true;
    }
    Entries = std::move(left);
    return result;
}
