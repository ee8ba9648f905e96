/*
 * Keeps a list of multi-combination bets, gives it out as grid text and sends the ticked lines to
 * one betting service. AddKaime fills Lines and also sets RaceDate and Course; that last course
 * decides, through IsRegional, whether balance inquiry and vote go to Rakuten or to a JRA account.
 * Vote checks the ticked lines, turns them into text with RakutenLine or IpatLine, hands them to
 * TohyoKaime and writes the outcome back onto the same lines. The Bought and Unknown marks left
 * there make a later Vote ask before such a line is sent again.
 */
#include "voting/ClassPackTohyo.h"

#include <algorithm>
#include <cstdio>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitVotingServices.h"
#include "app/jString.h"
#include "import/UnitRakutenVote.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "voting/UnitIpatUtility.h"

namespace {

constexpr int JraLineMax = 9000;
constexpr int NarLineMax = 3000;

std::string Num2(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", n);
    return buf;
}

// The horse numbers of a mask joined by sep.
std::string MaskNumbers(const std::string& mask, const char* sep) {
    // Position i stands for number i + 1, so "0100100" with "," gives "2,5". A mask without a '1'
    // gives an empty text, which KaimeText takes as a place not used.
    std::string out;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] != '1') continue;
        if (!out.empty()) out += sep;
        out += std::to_string(i + 1);
    }
    return out;
}

// Method 0 joins the numbers inside a mask with a hyphen, the other methods with a comma, and the
// masks themselves are joined with a hyphen. Method 1 with 1 and 2 in the first mask and 5 and 7
// in the second reads "1,2-5,7".
std::string KaimeText(int kakeshiki, int hoshiki, const std::array<std::string, 3>& masks, bool multi) {
    // The method list names ３連複 軸2頭流し by its place in the list (4), the
    // race card by its line code (6).
    const std::string hoshikiName = kakeshiki == 7 && hoshiki == 6 ? HoshikiName(7, 4) : HoshikiName(kakeshiki, hoshiki);
    std::string combi;
    for (const std::string& m : masks) {
        std::string numbers = MaskNumbers(m, hoshiki == 0 ? "-" : ",");
        if (numbers.empty()) continue;
        if (!combi.empty()) combi += "-";
        combi += numbers;
    }
    std::string text = BetTypeName(kakeshiki) + " " + hoshikiName + " " + combi;
    if (multi) text += " マルチ";
    return text;
}

// ３連複 軸2頭流し: the line carries the first axis in mask 1, the second in
// mask 2 and the partners in mask 3.
bool IsTwoAxis(const TPackLine& l) { return l.Kakeshiki == 7 && l.Hoshiki == 6; }

// The list line holds both axes in mask 1 and the partners in mask 2, so they are spread over
// three masks here. The lowest marked number becomes the first axis and a later mark goes to the
// second: "0100100" splits into "0100000" and "0000100".
std::array<std::string, 3> SplitTwoAxis(const TPackLine& l) {
    std::string first(l.Masks[0].size(), '0'), second(l.Masks[0].size(), '0');
    bool seen = false;
    for (size_t i = 0; i < l.Masks[0].size(); ++i) {
        if (l.Masks[0][i] != '1') continue;
        (seen ? second : first)[i] = '1';
        seen = true;
    }
    return {first, second, l.Masks[1]};
}

// Month and day of a "yyyymmdd" text; EConvertError when they do not read.
void MonthDay(const std::string& ymd, int& month, int& day) {
    int32_t m = 0, d = 0;
    // The length is tested first because substr throws when its start lies past the end. The
    // outputs are written after both parts have parsed; "20240512" gives 5 and 12.
    if (ymd.size() != 8 || !TryStrToInt32(ymd.substr(4, 2), m) || !TryStrToInt32(ymd.substr(6, 2), d))
        throw EConvertError("開催日が不正です : " + ymd);
    month = m;
    day = d;
}

int32_t WholeNumber(const std::string& text) {
    int32_t v = 0;
    // The digit test keeps out signs and blanks, so "-100" gives 0; TryStrToInt32 then turns down
    // digits that do not fit 32 bits.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !TryStrToInt32(text, v))
        return 0;
    return v;
}

TMsgResult ErrorBox(const std::string& text) {
    return UiServices().MessageBox(text, VotingCaption(PackTohyoCaption), TMsgIcon::Error, TMsgButtons::OK);
}

}  // namespace

// RaceDate and Course survive a clear, so IsRegional keeps answering for the last race until
// AddKaime sets a new one.
void TPackTohyo::ClearList() {
    Lines.clear();
    LineCount = 0;
    UiServices().ProcessMessages();
}

int32_t TPackTohyo::AddKaime(bool selected, const std::string& raceDate, const std::string& course,
                             const std::array<std::string, 3>& masks, int raceNo, int kakeshiki, int hoshiki,
                             int32_t tensu, int32_t tanka, bool multi) {
    try {
        // The line is complete before it is pushed: a throw from the product, the date or the text
        // leaves the list, LineCount and the current race as they were.
        TPackLine l;
        l.Selected = selected;
        l.RaceDate = raceDate;
        l.Course = course;
        l.RaceNo = raceNo;
        l.Kakeshiki = kakeshiki;
        l.Hoshiki = hoshiki;
        l.Masks = masks;
        l.Tensu = tensu;
        l.Tanka = tanka;
        // The product is formed in 64 bits, since points times yen can pass the 32-bit range of
        // its two factors.
        l.Gokei = CheckedMul<int64_t>(tensu, tanka);
        l.Multi = multi;
        int month = 0, day = 0;
        // Month and day are dropped here. The call is made to reject a date that Cell, which cuts
        // RaceDate at fixed positions, and the line builders could not read.
        MonthDay(raceDate, month, day);
        l.Kaime = KaimeText(kakeshiki, hoshiki, masks, multi);
        Lines.push_back(std::move(l));
        ++LineCount;
        RaceDate = raceDate;
        Course = course;
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "パック投票 - 買い目追加", "", e.what());
        return -999;
    }
}

std::string TPackTohyo::Cell(int line, int col) const {
    const TPackLine& l = Lines.at(static_cast<size_t>(line));
    switch (col) {
        case PackColNo: return std::to_string(line + 1);
        case PackColSelect: return l.Selected ? "1" : "0";
        case PackColDate: return l.RaceDate.substr(4, 2) + "/" + l.RaceDate.substr(6, 2);
        case PackColBasho: return KeibajoName(l.Course);
        case PackColRace: return std::to_string(l.RaceNo);
        case PackColKaime: return l.Kaime;
        case PackColTensu: return std::to_string(l.Tensu);
        case PackColTanka: return std::to_string(l.Tanka);
        case PackColGokei: return std::to_string(l.Gokei);
        case PackColRaceDate: return l.RaceDate;
        case PackColCourse: return l.Course;
        case PackColRaceNo: return Num2(l.RaceNo);
        case PackColKakeshiki: return std::to_string(l.Kakeshiki);
        case PackColHoshiki: return std::to_string(l.Hoshiki);
        // The three mask columns follow one another in TPackCol, so the distance from PackColMask1
        // is the mask index 0 to 2.
        case PackColMask1: case PackColMask2: case PackColMask3: return l.Masks.at(static_cast<size_t>(col - PackColMask1));
        case PackColMulti: return l.Multi ? "1" : "0";
        default: return {};
    }
}

bool TPackTohyo::SetTanka(int line, const std::string& text) {
    TPackLine& l = Lines.at(static_cast<size_t>(line));
    // Unreadable text becomes 0, which passes the test for 100 yen steps and is stored; Vote later
    // stops at such a line if it is ticked. A text of "150" is refused and the old price stays.
    const int32_t tanka = WholeNumber(text);
    if (tanka % 100 != 0) {
        ErrorBox("購入金額は100円単位でなければなりません");
        return false;
    }
    l.Tanka = tanka;
    l.Gokei = CheckedMul<int64_t>(l.Tensu, tanka);
    return true;
}

void TPackTohyo::SetSelected(int line, bool selected) {
    Lines.at(static_cast<size_t>(line)).Selected = selected;
}

int64_t TPackTohyo::Total() const {
    try {
        int64_t total = 0;
        for (const TPackLine& l : Lines) {
            // A line without display text ends the sum, so lines behind it do not count even when
            // ticked.
            if (l.Kaime.empty()) break;
            // An overflow throws and ends in a total of 0, which Vote treats as nothing to vote.
            if (l.Selected) total = CheckedAdd(total, l.Gokei);
        }
        return total;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "パック投票 - 合計計算", "", e.what());
        return 0;
    }
}

bool TPackTohyo::IsRegional() const {
    int32_t code = 0;
    // Code "10" still counts as JRA and "11" as regional. A course that does not parse, such as
    // the empty one before the first AddKaime, counts as JRA.
    return TryStrToInt32(Course, code) && code > 10;
}

TPackBalances TPackTohyo::Balances() const { return NaviPatInfo(IsRegional()); }

int32_t TPackTohyo::GetZandaka() {
    int32_t result = -999;
    try {
        int32_t limit = 0, purchases = 0, payouts = 0, fourth = 0, count = 0;
        if (IsRegional()) {
            result = RakutenGetZandaka(limit, purchases, payouts, count);
            // The figures are booked after a result of 0, so a failed inquiry leaves the stored
            // balance untouched.
            if (result == 0 && gConfig) gConfig->SetNarZandaka(purchases, payouts, limit, count);
        } else {
            // The card votes and answers for itself when it is the chosen account.
            result = gConfig && gConfig->IpatSelectedSlot == 6
                         ? CallUmacaGetZandaka(limit, purchases, payouts, count)
                         : CallIPATGetZandaka(limit, purchases, payouts, fourth, count);
            if (result == 0 && gConfig) gConfig->SetIpatZandaka(purchases, payouts, limit, count);
        }
    } catch (const std::exception& e) {
        // Logged without a dialog because the box below already tells the user, for a returned
        // failure as well as a thrown one.
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "パック投票 - 残高照会", "", e.what());
        result = -999;
    }
    if (result != 0) ErrorBox("投票口座残高を照会できませんでした");
    return result;
}

std::string TPackTohyo::IpatLine(const TPackLine& l) {
    TKaimeLine k;
    MonthDay(l.RaceDate, k.Month, k.Day);
    k.Course = l.Course;
    k.RaceNo = l.RaceNo;
    k.Kakeshiki = l.Kakeshiki;
    // Both codes of the ３連複 two-axis wheel, 4 from the method list and 6 from the race card, go
    // out as 6.
    k.Hoshiki = l.Kakeshiki == 7 && l.Hoshiki == 4 ? 6 : l.Hoshiki;
    // Types 3, 4, 5 and 7 have a single one-axis method, type 6 has two and type 8 three. Their
    // partners sit in mask 2 of the list line, so masks 2 and 3 trade places for them.
    const int b = l.Kakeshiki, h = l.Hoshiki;
    // One-axis wheels carry their partners in mask 3 on the JRA line.
    const bool partnersLast = ((b == 3 || b == 4 || b == 5 || b == 7) && h == 3) || (b == 6 && (h == 3 || h == 4)) ||
                              (b == 8 && h >= 3 && h <= 5);
    if (IsTwoAxis(l))
        k.Masks = SplitTwoAxis(l);
    else if (partnersLast)
        k.Masks = {l.Masks[0], l.Masks[2], l.Masks[1]};
    else
        k.Masks = l.Masks;
    // The line counts the stake in units of 100 yen: a price of 500 becomes 5.
    k.Units = l.Tanka / 100;
    k.Multi = l.Multi;
    return MakeIpatKaimeLine(k);
}

std::string TPackTohyo::RakutenLine(const TPackLine& l) {
    TKaimeLine k;
    MonthDay(l.RaceDate, k.Month, k.Day);
    k.Course = l.Course;
    k.RaceNo = l.RaceNo;
    k.Kakeshiki = l.Kakeshiki;
    // An unknown method goes out as the regional code 0.
    k.Hoshiki = l.Hoshiki >= 0 && l.Hoshiki <= 8 ? l.Hoshiki : 0;
    // A two-axis line has method 6, outside the range 3 to 5 tested below, so its split masks are
    // not swapped again.
    const std::array<std::string, 3> grid = IsTwoAxis(l) ? SplitTwoAxis(l) : l.Masks;
    // The regional line keeps the grid's order; the builder moves a one-axis
    // wheel's partners from mask 3 to mask 2, so they are handed over there.
    const bool oneAxis = k.Hoshiki >= 3 && k.Hoshiki <= 5;
    k.Masks = oneAxis ? std::array<std::string, 3>{grid[0], grid[2], grid[1]} : grid;
    k.Units = l.Tanka / 100;
    k.Multi = l.Multi;
    return MakeRakutenKaimeLine(k);
}

void TPackTohyo::Stop(const std::string& message, int line, int col) {
    // The cell is stored before the box opens; -1 and -1 mean that no cell is to be selected.
    SelectLine = line;
    SelectCol = col;
    ErrorBox(message);
}

int32_t TPackTohyo::Vote() {
    SelectLine = SelectCol = -1;
    const bool nar = IsRegional();
    bool card = false;
    if (!nar && gConfig) {
        card = gConfig->IpatSelectedSlot == 6;
        const bool missing = card ? gConfig->SelectedUmaca.UmacaCardNo.empty() : gConfig->SelectedIpat.InetID.empty();
        if (missing) {
            // Without credentials the vote would be refused anyway: it goes on
            // only when the accounts were saved.
            const auto& show = IpatUtilityHooks().ShowIpatNinshoCode;
            if (!show || !show()) return Stopped;
            // Read again because the dialog may have changed the chosen account, and this flag
            // picks the sender further down.
            card = gConfig->IpatSelectedSlot == 6;
        }
    }

    const int most = nar ? NarLineMax : JraLineMax;
    // Sized to the service's limit from the start; slots behind the last ticked line stay empty.
    std::vector<std::string> lines(static_cast<size_t>(most));
    std::vector<size_t> sentLines;  // the list line of each bet line, in order
    int used = 0;
    // With no line ticked nothing would reach the service but an empty batch.
    if (std::none_of(Lines.begin(), Lines.end(), [](const TPackLine& l) { return l.Selected; })) {
        Stop(NothingToVoteText, -1, -1);
        return Stopped;
    }
    try {
        for (size_t i = 0; i < Lines.size(); ++i) {
            const TPackLine& l = Lines[i];
            if (!l.Selected) continue;
            const int row = static_cast<int>(i);
            if (used >= most) {
                Stop("投票数が多過ぎます", -1, -1);
                return Stopped;
            }
            if (l.Tanka == 0) {
                Stop("単価が入力されていません", row, PackColTanka);
                return Stopped;
            }
            // Reached with a price other than 0, for instance when the line has 0 points.
            if (l.Gokei == 0) {
                Stop("合計金額が不正です。単価から入力し直して下さい", row, PackColGokei);
                return Stopped;
            }
            // The bet line at position k and sentLines[k] belong together. The write-back after
            // the send relies on this, so both must grow in the same step.
            lines[static_cast<size_t>(used++)] = nar ? RakutenLine(l) : IpatLine(l);
            sentLines.push_back(i);
        }
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "パック投票 - 投票", "", e.what());
        return -999;
    }
    if (Total() == 0) {
        Stop(NothingToVoteText, -1, -1);
        return Stopped;
    }
    TDateTime raceDate;
    if (!TryParseYmd(RaceDate, raceDate)) {
        if (gErrorLog) gErrorLog->Error(-999, "パック投票 - 投票", "開催日が不正です", RaceDate);
        return -999;
    }
    // Asked before anything is sent, so refusing here or at the next question leaves the marks and
    // ticks unchanged.
    const bool unknown = std::any_of(sentLines.begin(), sentLines.end(), [&](size_t i) { return Lines[i].Unknown; });
    if (unknown && !ConfirmResendUnknown(PackTohyoCaption)) return Stopped;
    std::vector<std::string> bought;
    for (size_t i : sentLines)
        if (Lines[i].Bought) bought.push_back(Lines[i].Kaime);
    if (!bought.empty() && !ConfirmResendBought(PackTohyoCaption, bought)) return Stopped;
    int32_t result = -999;
    // Must come before the send: if that throws early, LineBought below would otherwise answer
    // from the previous vote.
    TohyoKaime.InitKekka(0);  // nothing counts as bought until a send says so
    try {
        result = nar    ? TohyoKaime.ExecRakutenBet(lines, raceDate)
                 : card ? TohyoKaime.ExecUmacaBet(lines, raceDate)
                        : TohyoKaime.ExecIpatBet(lines, raceDate);
    } catch (const std::exception& e) {
        // Batches bought before the failure stay bought.
        if (gErrorLog) gErrorLog->Error(-999, "パック投票 - 投票", "", e.what());
    }
    // Runs after a failure too, because some batches may have been bought before it.
    for (size_t k = 0; k < sentLines.size(); ++k) {
        TPackLine& l = Lines[sentLines[k]];
        if (TohyoKaime.LineBought(k)) {
            l.Bought = true;
            l.Unknown = false;
            l.Selected = false;
        } else if (TohyoKaime.LineUnknown(k)) {
            // The tick stays, so the next vote includes the line and asks about it first.
            l.Unknown = true;
        }
    }
    return result;
}
