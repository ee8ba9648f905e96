// Odds of a race from the odds day files, payout rates by course and date,
// and the estimated odds of 10 minutes before the start.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/jString.h"
#include "platform/DatabaseTable.h"
#include "platform/Files.h"
#include "race/ClassRace.h"
#include "race/RaceCellWalk.h"
#include "race/RaceDayFiles.h"
#include "race/RaceFields.h"

namespace {

using RaceField::Field;
using RaceField::IntOf;
using RaceField::IntOrZero;

// The casts are tried from top to bottom and the first match names the error, so a derived class
// has to stand before its base. Anything not listed is logged as plain "Exception".
std::string ClassNameOf(const std::exception& e) {
    if (dynamic_cast<const EIntOverflow*>(&e)) return "EIntOverflow";
    if (dynamic_cast<const ERangeError*>(&e)) return "ERangeError";
    if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
    if (dynamic_cast<const EInOutError*>(&e)) return "EInOutError";
    return "Exception";
}

// One odds kind of the day files: where its items lie and how they split.
struct TOddsKind {
    // The Id doubles as the folder name in the path that OddsDayFile builds.
    const char* Id;
    uint8_t Kakeshiki;  // first bet type of the kind
    size_t LineLength;  // record length without CR LF
    const char* Operation;
};

// This kind carries three bet types, 1 to 3, in one record. The five kinds after it carry one bet
// type each, which is why they can share ReadSingleKind.
constexpr TOddsKind kO1{"O1", 1, 960, "RaceClass - 単複枠オッズ読込"};
constexpr TOddsKind kO2{"O2", 4, 2040, "RaceClass - 馬連オッズ読込"};
constexpr TOddsKind kO3{"O3", 5, 2652, "RaceClass - ワイドオッズ読込"};
constexpr TOddsKind kO4{"O4", 6, 4029, "RaceClass - 馬単オッズ読込"};
constexpr TOddsKind kO5{"O5", 7, 12291, "RaceClass - ３連複オッズ読込"};
constexpr TOddsKind kO6{"O6", 8, 83283, "RaceClass - ３連単オッズ読込"};

// Items of a bet type in its record: first position, count, width, and the
// field widths in order with the labels of an error report.
struct TItemLayout {
    // Pos counts from 1, so it is lowered by one before use as a string index. Field widths add up
    // to Width (4 + 6 + 3 = 13 for type 4), and a width of 0 ends the list early and goes with a
    // null label.
    size_t Pos, Count, Width;
    int Fields[4];
    const char* Labels[4];
};

// Indexed directly by bet type 1 to 8 with no range check; entry 0 is only a filler that keeps the
// numbering.
const TItemLayout& LayoutOf(uint8_t kakeshiki) {
    static const TItemLayout layouts[9] = {
        {},
        {44, 28, 8, {2, 4, 2, 0}, {"買い目", "オッズ", "人気", nullptr}},
        {268, 28, 12, {2, 4, 4, 2}, {"買い目", "最低オッズ", "最高オッズ", "人気"}},
        {604, 36, 9, {2, 5, 2, 0}, {"買い目", "オッズ", "人気", nullptr}},
        {41, 153, 13, {4, 6, 3, 0}, {"買い目", "オッズ", "人気", nullptr}},
        {41, 153, 17, {4, 5, 5, 3}, {"買い目", "最低オッズ", "最高オッズ", "人気"}},
        {41, 306, 13, {4, 6, 3, 0}, {"買い目", "オッズ", "人気", nullptr}},
        {41, 816, 15, {6, 6, 3, 0}, {"買い目", "オッズ", "人気", nullptr}},
        {41, 4896, 17, {6, 7, 4, 0}, {"買い目", "オッズ", "人気", nullptr}},
    };
    return layouts[kakeshiki];
}

// Position, counted from 1, of each bet type's 11-character vote total, which follows the items.
// For type 4 the items start at 41 and take 153 x 13 = 1989 characters, so the total stands at
// 2030 and ends at 2040, the record length of O2. A change to one of the three tables must be
// carried to the others.
constexpr size_t kTotalPos[9] = {0, 928, 939, 950, 2030, 2642, 4019, 12281, 83273};

// Gives for example DbDir + "JRA/O1/2014/0607.DAT". No separator is put after DbDir, so the
// setting has to end with one. The exception for absent settings is caught by the readers, which
// log it and return RaceFailed.
std::string OddsDayFile(const TRace& race, const char* id, uint8_t jra) {
    if (gConfig == nullptr) throw EInOutError("No settings: the database folder is unknown");
    return gConfig->DbDir + (jra == 1 ? "JRA" : "NAR") + "/" + id + "/" + FormatDateTime("yyyy", race.KaisaiDate) +
           "/" + FormatDateTime("mmdd", race.KaisaiDate) + ".DAT";
}

// The race's record of the kind (the first matching line), padded to the
// kind's length. False when the file or the record is missing.
bool FindOddsRecord(const TRace& race, const TOddsKind& kind, uint8_t jra, std::string& record) {
    const std::string path = OddsDayFile(race, kind.Id, jra);
    const int32_t course = IntOf(race.KeibajoCode);
    // Course and race number are compared as numbers, so leading zeros make no difference. The
    // test for an empty line also drops the empty piece that the split below leaves between CR and
    // LF.
    auto matches = [&](std::string_view line) {
        return !line.empty() && IntOrZero(Field(line, 20, 2)) == course && IntOrZero(Field(line, 26, 2)) == race.RaceNo;
    };
    // When the race has a DayFiles object, its lines are the only source: a null result counts as
    // no record, and the disk is not tried afterwards.
    if (race.DayFiles != nullptr) {
        const std::vector<std::string>* lines = race.DayFiles->Lines(path);
        if (lines == nullptr) return false;
        for (const std::string& line : *lines) {
            if (!matches(line)) continue;
            record = Field(line, 1, kind.LineLength);
            return true;
        }
        return false;
    }
    // An absent file is an ordinary "no odds" result, while a file that exists but cannot be read
    // is an error and throws.
    if (!FileExists(path)) return false;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("Cannot open file " + path);
    std::string_view rest(bytes);
    while (!rest.empty()) {
        // At the last line without a line end, find_first_of gives npos: substr then takes the
        // whole remainder and rest becomes empty, which ends the loop.
        const size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!matches(line)) continue;
        record = Field(line, 1, kind.LineLength);
        return true;
    }
    return false;
}

// The detail of a bad item: the race, the item's fields, and for the kinds
// that keep storing after a bad item, the item text.
std::string BadItemDetail(const TRace& race, uint8_t kakeshiki, const std::string& item, bool withText) {
    const TItemLayout& layout = LayoutOf(kakeshiki);
    std::string detail = race.RaceDetailText();
    size_t pos = 1;
    // Stops at the first zero width, so the null label of a three-field layout is never turned
    // into a string.
    for (int f = 0; f < 4 && layout.Fields[f] > 0; ++f) {
        detail += "\r\n" + std::string(layout.Labels[f]) + " = " + Field(item, pos, static_cast<size_t>(layout.Fields[f]));
        pos += static_cast<size_t>(layout.Fields[f]);
    }
    if (withText) detail += "\r\n" + item;
    return detail;
}

// Stop makes ReadItems return false. Continue goes on with the next item. SkipRest leaves the
// remaining items unread but still returns true, so the caller carries on as after a full read.
enum class TBadItem { Stop, Continue, SkipRest };

// Visits the items of one bet type in record order. A bad item clears the
// bet type's flag and is reported; the policy says what happens next.
// False when the policy stops the reader.
bool ReadItems(TRace& race, const TOddsKind& kind, uint8_t kakeshiki, const std::string& record, TBadItem policy) {
    const TItemLayout& layout = LayoutOf(kakeshiki);
    for (size_t i = 0; i < layout.Count; ++i) {
        // Turns the position counted from 1 into a string index: item 2 of type 4 starts at 41 - 1
        // + 2 x 13 = 66. The record must already have its full length, which FindOddsRecord
        // provides by padding.
        const std::string item = record.substr(layout.Pos - 1 + i * layout.Width, layout.Width);
        // An item that begins with a blank is an unused slot and is passed over without a report.
        if (item[0] == ' ') continue;
        try {
            race.SetOddsItem(kakeshiki, item);
        } catch (const std::exception& e) {
            // Items stored before the bad one stay in the table. Clearing the flag is what makes
            // later steps such as the 10-minute estimates leave the whole bet type alone, so the
            // flag has to be set before this function is called, not after.
            race.HatsubaiFlag[kakeshiki] = 0;
            if (gErrorLog != nullptr)
                gErrorLog->Error(RaceException, kind.Operation, ClassNameOf(e) + " " + e.what(),
                                 BadItemDetail(race, kakeshiki, item, policy != TBadItem::SkipRest));
            if (policy == TBadItem::Stop) return false;
            if (policy == TBadItem::SkipRest) return true;
        }
    }
    return true;
}

// The O2 .. O6 readers: one bet type per kind.
int32_t ReadSingleKind(TRace& race, const TOddsKind& kind, uint8_t jra, TBadItem policy) {
    const uint8_t k = kind.Kakeshiki;
    std::string record;
    try {
        // Cleared before the search, so that a race without a file or record ends with RaceOk and
        // the bet type marked as not on sale, rather than with the flag of an earlier read.
        race.HatsubaiFlag[k] = 0;
        if (!FindOddsRecord(race, kind, jra, record)) return RaceOk;
        // Index 39 is position 40 of the record. Only the character '7' marks the bet type as on
        // sale; with any other value neither items nor total are read.
        race.HatsubaiFlag[k] = record[39] == '7' ? 1 : 0;
        if (race.HatsubaiFlag[k] != 1) return RaceOk;
        // The result can be ignored because the readers using this function pass only Continue or
        // SkipRest, which never give false. The vote total is therefore read even after a bad
        // item.
        ReadItems(race, kind, k, record, policy);
        race.Hyosu[k] = IntOrZero(Field(record, kTotalPos[k], 11));
        return RaceOk;
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, kind.Operation, ClassNameOf(e) + " " + e.what(), race.RaceDetailText());
        return RaceFailed;
    }
}

// Payout rates of one row: 単勝, 複勝, 枠連, 枠単, 馬連, ワイド, 馬単, ３連複, ３連単.
void SetRow(TRace& race, const double (&row)[9]) {
    // The row is indexed 0 to 8 and has a place for 枠単, so from 馬連 on its index is not bet type
    // minus one. CalcTenMAOddsVirHyo holds the mapping.
    for (int i = 0; i < 9; ++i) race.HaraimodoshiRitsu[i] = row[i];
}

// The time of day is cut off first, so the whole of the named day counts as on or after it.
bool OnOrAfter(TDateTime date, int y, int m, int d) { return DateOf(date) >= EncodeDate(y, m, d); }

// Caps in odds x10 by bet type, index 0 unused. Each is all nines in the width of that type's odds
// field: four digits for 単勝 give 9999, that is 999.9.
constexpr int32_t kOddsCap[9] = {0, 9999, 9999, 99999, 999999, 99999, 999999, 999999, 9999999};

// Odds x10 rounded to the nearest whole number, halves away from zero, then
// held at the bet type's cap.
int32_t Capped(uint8_t kakeshiki, double odds10) {
    const double rounded = std::round(odds10);
    // Written as "not below the cap" so that infinity and NaN also end at the cap and never reach
    // the cast to a 32-bit integer.
    if (!(rounded < kOddsCap[kakeshiki])) return kOddsCap[kakeshiki];
    return static_cast<int32_t>(rounded);
}

}  // namespace

// ---- Odds readers ----------------------------------------------------------

int32_t TRace::ReadOddsKakeshikiJRA(uint8_t kakeshiki) {
    // The second argument 1 selects the JRA folder. Bet types 1 to 3 share one record, so their
    // number is passed on to choose which items are stored.
    switch (kakeshiki) {
        case 1:
        case 2:
        case 3:
            return ReadOddsTanFukuWaku(kakeshiki, 1);
        case 4:
            return ReadOddsUmaren(1);
        case 5:
            return ReadOddsWide(1);
        case 6:
            return ReadOddsUmatan(1);
        case 7:
            return ReadOddsSanrenpuku(1);
        case 8:
            return ReadOddsSanrentan(1);
        // Type 0 is refused here too, although ReadOddsTanFukuWaku itself takes 0 to mean all
        // three of its bet types.
        default:
            return RaceFailed;
    }
}

// Same dispatch as ReadOddsKakeshikiJRA, with 0 selecting the NAR folder; a bet type added to one
// belongs in the other as well.
int32_t TRace::ReadOddsKakeshikiNAR(uint8_t kakeshiki) {
    switch (kakeshiki) {
        case 1:
        case 2:
        case 3:
            return ReadOddsTanFukuWaku(kakeshiki, 0);
        case 4:
            return ReadOddsUmaren(0);
        case 5:
            return ReadOddsWide(0);
        case 6:
            return ReadOddsUmatan(0);
        case 7:
            return ReadOddsSanrenpuku(0);
        case 8:
            return ReadOddsSanrentan(0);
        default:
            return RaceFailed;
    }
}

int32_t TRace::ReadOddsTanFukuWaku(uint8_t kakeshiki, uint8_t jra) {
    std::string record;
    try {
        // All three flags are reset and then set from the record even when only one bet type is
        // asked for, since they come from the same record.
        for (int k = 1; k <= 3; ++k) HatsubaiFlag[k] = 0;
        if (!FindOddsRecord(*this, kO1, jra, record)) return RaceOk;
        // Indexes 39, 40 and 41 hold the sale marks of 単勝, 複勝 and 枠連 in that order.
        for (int k = 1; k <= 3; ++k) HatsubaiFlag[k] = record[static_cast<size_t>(38 + k)] == '7' ? 1 : 0;

        OddsKubun = record.substr(2, 1);
        // These indexes count from 0, unlike the positions given to Field. The four digits "1425"
        // become "14:25".
        OddsJikoku = record.substr(31, 2) + ":" + record.substr(33, 2);
        // 単勝 decides for the whole record: when it is not on sale, no totals or items are read,
        // while the other two flags keep what the record says.
        if (HatsubaiFlag[1] != 1) return RaceOk;
        for (int k = 1; k <= 3; ++k) Hyosu[k] = IntOrZero(Field(record, kTotalPos[k], 11));
        // Only a bad 単勝 item fails the reader, and it leaves before the other bet types are read.
        // A bad 複勝 or 枠連 item merely clears its own flag and the result stays RaceOk.
        if ((kakeshiki == 0 || kakeshiki == 1) && !ReadItems(*this, kO1, 1, record, TBadItem::Stop))
            return RaceFailed;
        if ((kakeshiki == 0 || kakeshiki == 2) && HatsubaiFlag[2] == 1)
            ReadItems(*this, kO1, 2, record, TBadItem::Continue);
        if ((kakeshiki == 0 || kakeshiki == 3) && HatsubaiFlag[3] == 1)
            ReadItems(*this, kO1, 3, record, TBadItem::Continue);
        // SetOddsItem stores no 人気 for 単勝, only the odds. This call follows the items and runs
        // whichever bet type was asked for.
        SetTanshoNinkiFromOdds();
        return RaceOk;
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, kO1.Operation, ClassNameOf(e) + " " + e.what(), RaceDetailText());
        return RaceFailed;
    }
}

int32_t TRace::ReadOddsUmaren(uint8_t jra) { return ReadSingleKind(*this, kO2, jra, TBadItem::Continue); }
int32_t TRace::ReadOddsWide(uint8_t jra) { return ReadSingleKind(*this, kO3, jra, TBadItem::Continue); }
int32_t TRace::ReadOddsUmatan(uint8_t jra) { return ReadSingleKind(*this, kO4, jra, TBadItem::Continue); }
// With SkipRest a damaged record gives a single log entry instead of up to 816 here or 4896 for
// ３連単.
int32_t TRace::ReadOddsSanrenpuku(uint8_t jra) { return ReadSingleKind(*this, kO5, jra, TBadItem::SkipRest); }
int32_t TRace::ReadOddsSanrentan(uint8_t jra) { return ReadSingleKind(*this, kO6, jra, TBadItem::SkipRest); }

// Stores one item in the cell its horse or bracket numbers name. Odds text that is not a number
// leaves the cell unchanged and raises nothing, whereas an exception from the other steps goes up
// to ReadItems, which reports the item.
void TRace::SetOddsItem(uint8_t kakeshiki, const std::string& item) {
    if (item.empty() || item[0] < '0' || item[0] > '9') return;
    auto field = [&item](size_t pos, size_t len) { return Field(item, pos, len); };
    auto number = [&field](size_t pos, size_t len) { return IntOf(field(pos, len)); };
    // Which of the lowest and highest odds a range cell holds.
    auto ranged = [&number](int32_t low, size_t highPos, size_t width, int tekiyo, int32_t& odds) {
        // Choice 0 takes the lowest odds, 1 the mean and 2 the highest; any other value gives
        // false and the cell is left alone. The highest odds are parsed only when the choice needs
        // them.
        if (tekiyo == 0) odds = low;
        else if (tekiyo == 1) odds = static_cast<int32_t>((static_cast<int64_t>(low) + number(highPos, width)) / 2);
        else if (tekiyo == 2) odds = number(highPos, width);
        else return false;
        return true;
    };
    TKumibanSet& t = KumibanTable;
    int32_t odds = 0;
    switch (kakeshiki) {
        case 1:
            if (!TryStrToInt32(field(3, 4), odds)) return;
            t.Tansho[number(1, 2)].Odds = odds;
            break;
        case 2: {
            int32_t low = 0;
            if (!TryStrToInt32(field(3, 4), low)) return;
            // Without settings the lowest odds are used; ワイド below follows the same rule with its
            // own setting.
            const int tekiyo = gConfig != nullptr ? gConfig->DenmaFukushoTekiyo : 0;
            const int32_t horse = number(1, 2);
            if (ranged(low, 7, 4, tekiyo, odds)) t.Fukusho[horse].Odds = odds;
            break;
        }
        case 3:
            if (!TryStrToInt32(field(3, 5), odds)) return;
            // Bracket numbers take one digit each, so the odds start at position 3 as they do for
            // a single horse number.
            t.Wakuren[number(1, 1)][number(2, 1)].Odds = odds;
            break;
        case 4:
            if (!TryStrToInt32(field(5, 6), odds)) return;
            t.Umaren[number(1, 2)][number(3, 2)].Odds = odds;
            break;
        case 5: {
            int32_t low = 0;
            if (!TryStrToInt32(field(5, 5), low)) return;
            const int tekiyo = gConfig != nullptr ? gConfig->DenmaWideTekiyo : 0;
            const int32_t h1 = number(1, 2), h2 = number(3, 2);
            if (ranged(low, 10, 5, tekiyo, odds)) t.Wide[h1][h2].Odds = odds;
            break;
        }
        case 6: {
            if (!TryStrToInt32(field(5, 6), odds)) return;
            TKumibanCell& c = t.Umatan[number(1, 2)][number(3, 2)];
            c.Odds = odds;
            // 馬単 is the one bet type whose 人気 is stored from the record here.
            c.Ninki = IntOrZero(field(11, 3));
            break;
        }
        case 7: {
            if (!TryStrToInt32(field(7, 6), odds)) return;
            const int32_t h1 = number(1, 2), h2 = number(3, 2), h3 = number(5, 2);
            // An item with a zero horse number is dropped silently.
            if (h1 != 0 && h2 != 0 && h3 != 0) t.Sanrenpuku[h1][h2][h3].Odds = odds;
            break;
        }
        case 8: {
            const std::string text = field(7, 7);
            if (!TryStrToInt32(text, odds)) return;
            const bool maxOdds = gConfig != nullptr && gConfig->SetMaxOddsSanrentan;
            // Seven zeros become the highest odds 9999999 when the setting asks for it. Otherwise
            // the cell gets 0, which the 10-minute estimates treat as having no odds. The text is
            // compared because the number alone would not tell "0000000" from other spellings of
            // zero.
            t.Sanrentan[number(1, 2)][number(3, 2)][number(5, 2)].Odds =
                text == "0000000" && maxOdds ? 9999999 : odds;
            break;
        }
        default:
            ThrowIndexError(kakeshiki, 1, 8);
    }
}

// ---- Payout rates ----------------------------------------------------------

void TRace::SetHaraimodoshiRitsu() {
    // The default for all nine rates must come first: a course not listed below, or a date before
    // a course's first change, leaves it standing.
    HaraimodoshiRitsu.Fill(73.8);
    int32_t course = 0;
    // A course code that is not a number counts as 0 and so falls into the first branch, 0 to 10.
    if (!TryStrToInt32(KeibajoCode, course)) course = 0;
    if (course >= 0 && course <= 10) SetHaraimodoshiRitsuChuo();
    else if (course == 30 || course == 58) SetHaraimodoshiRitsuMonbetsu();
    else if (course == 33 || course == 83) SetHaraimodoshiRitsuObihiro();
    else if (course == 35 || course == 36) SetHaraimodoshiRitsuMorioka();
    else if (course >= 42 && course <= 45) SetHaraimodoshiRitsuMinamiKanto();
    else if (course == 46) SetHaraimodoshiRitsuKanazawa();
    else if (course == 47 || course == 48) SetHaraimodoshiRitsuKasamatsu();
    else if (course == 50) SetHaraimodoshiRitsuSonoda();
    else if (course == 54) SetHaraimodoshiRitsuKochi();
    else if (course == 55) SetHaraimodoshiRitsuSaga();
}

void TRace::SetHaraimodoshiRitsuChuo() {
    // Both sides of the date set a full row, so the 73.8 default never survives for these courses.
    if (OnOrAfter(KaisaiDate, 2014, 6, 7)) SetRow(*this, {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5});
    else SetRow(*this, {78.8, 78.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8});
}

void TRace::SetHaraimodoshiRitsuMonbetsu() {
    if (OnOrAfter(KaisaiDate, 2014, 4, 1)) SetRow(*this, {80, 80, 75, 73.8, 75, 80, 75, 70, 70});
}

void TRace::SetHaraimodoshiRitsuObihiro() {
    if (OnOrAfter(KaisaiDate, 2014, 4, 1)) SetRow(*this, {80, 80, 73.8, 73.8, 75, 73.8, 75, 72.5, 72.5});
}

void TRace::SetHaraimodoshiRitsuMorioka() {
    if (OnOrAfter(KaisaiDate, 2014, 4, 1)) SetRow(*this, {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5});
}

void TRace::SetHaraimodoshiRitsuMinamiKanto() {
    if (!OnOrAfter(KaisaiDate, 2014, 4, 1)) return;
    // 大井 kept 75 for every bet type until its own change on 2014-04-20.
    if (KeibajoCode == "44" && !OnOrAfter(KaisaiDate, 2014, 4, 20)) SetRow(*this, {75, 75, 75, 75, 75, 75, 75, 75, 75});
    else SetRow(*this, {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5});
}

void TRace::SetHaraimodoshiRitsuKanazawa() {
    if (OnOrAfter(KaisaiDate, 2014, 4, 1)) SetRow(*this, {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5});
}

void TRace::SetHaraimodoshiRitsuKasamatsu() {
    if (OnOrAfter(KaisaiDate, 2014, 4, 1)) SetRow(*this, {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5});
}

void TRace::SetHaraimodoshiRitsuSonoda() {
    // The later date has to be tested first, because a day in 2015 also satisfies the 2014 test. A
    // race on 2015-04-01 gets 75 for ワイド, one on the day before 77.5.
    if (OnOrAfter(KaisaiDate, 2015, 4, 1)) SetRow(*this, {80, 80, 75, 73.8, 77.5, 75, 75, 72.5, 72.5});
    else if (OnOrAfter(KaisaiDate, 2014, 4, 1)) SetRow(*this, {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5});
}

void TRace::SetHaraimodoshiRitsuKochi() {
    if (!OnOrAfter(KaisaiDate, 2014, 4, 1)) return;
    SetRow(*this, {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5});
    // Must follow SetRow, which would overwrite it. Only the ３連単 rate changes, from 72.5 to 77,
    // and the table is searched only when the date condition holds.
    if (OnOrAfter(KaisaiDate, 2014, 6, 7) && IsKochiLastRace(KeibajoCode, RaceNo, KaisaiDate))
        HaraimodoshiRitsu[8] = 77;
}

void TRace::SetHaraimodoshiRitsuSaga() {
    if (OnOrAfter(KaisaiDate, 2014, 4, 1)) SetRow(*this, {80, 80, 75, 73.8, 75, 75, 75, 75, 72.5});
}

bool TRace::IsKochiLastRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate) {
    if (keibajoCode != "54") return false;
    try {
        // The last table row for the day and course decides: the race counts as the last one when
        // that row carries its number. No such row, or a failed lookup, gives false, so the
        // ordinary rate stays.
        TTable& races = RaceTable();
        if (!races.Seek({TDbValue(DateOf(kaisaiDate)), TDbValue(std::string("54"))}, TSeekOption::LastEq))
            return false;
        return races.GetInteger("レース番号") == raceNo;
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - 高知最終レース判断", e.what(),
                             "開催日 = " + FormatDateTime("yyyy/mm/dd", kaisaiDate) +
                                 "\r\nレース番号 = " + std::to_string(raceNo));
        return false;
    }
}

// ---- Estimated odds of 10 minutes before the start -------------------------

int64_t TRace::TenMAOddsNperDown(Currency odds, Currency drop) {
    // odds x 100 / (100 - d), exactly: both arrive as Currency, so the
    // quotient is a ratio of integers and 153.75 rounds to 154 as on paper.
    const int64_t denominator = CheckedMul<int64_t>(CheckedSub<int64_t>(100 * Currency::Scale, drop.Raw), 1000);
    // Reached for a drop of 100 % or more. CalcTenMAOddsNperDown relies on this -1 to give up
    // before it touches a cell.
    if (denominator <= 0) return -1;
    // The factor 1000 in the denominator turns Raw with four decimals into odds x10. For 12.3 and
    // a drop of 20: 123000 x 1000000 over 800000 x 1000 is 153.75, so q starts at 153 and the
    // remainder lifts it to 154.
    const int64_t numerator = CheckedMul<int64_t>(std::abs(odds.Raw), 100 * Currency::Scale);
    int64_t q = numerator / denominator;
    // Works on the absolute value and the sign comes back afterwards, so halves move away from
    // zero on both sides.
    if ((numerator % denominator) * 2 >= denominator) ++q;
    return odds.Raw < 0 ? -q : q;
}

double TRace::TenMAOddsVirHyo(double odds, double pool, int32_t boughtVotes) {
    // The votes already on the combination, derived from its odds, which must not be 0. With a
    // pool of 800000 and odds of 10.0 there are 80000; less 30000 bought votes, 800000 / 50000 =
    // 16.0 is returned as 160. When the bought votes reach or exceed the total, the result is the
    // odds of a single remaining vote.
    const double votes = pool / odds;
    // Halves away from zero, here for the cells and the preview alike (102.5 is 103).
    return std::round(boughtVotes >= votes ? pool * 10 : pool / (votes - boughtVotes) * 10);
}

void TRace::CalcTenMAOddsNperDown(Currency drop) {
    // A fall of 100 % or more has no odds.
    if (TenMAOddsNperDown(Currency::FromInt(1), drop) < 0) return;
    for (uint8_t k = 1; k <= 8; ++k) {
        if (HatsubaiFlag[k] != 1) continue;
        // The cells are overwritten in place, so a second call lowers the votes' share again on
        // top of the first; reread the odds to start afresh.
        ForEachKumibanCell(KumibanTable, k, TorokuTosu, [&](TKumibanCell& c) {
            if (c.Odds == 0) return;
            // Odds x10 become a Currency without passing through floating point: 123 x 1000 is Raw
            // 123000, or 12.3.
            const Currency odds = Currency::FromRaw(CheckedMul<int64_t>(c.Odds, Currency::Scale / 10));
            const int64_t q = TenMAOddsNperDown(odds, drop);
            // The cap is applied while the value is still 64 bits wide, so the narrowing cannot
            // overflow.
            c.Odds = static_cast<int32_t>(std::min<int64_t>(q, kOddsCap[k]));
        });
    }
}

void TRace::CalcTenMAOddsVirHyo(int32_t totalVotes, int32_t boughtVotes) {
    // The rates depend on course and date and have to be current before the pools below are
    // computed.
    SetHaraimodoshiRitsu();
    static constexpr int kRateIndex[9] = {0, 0, 1, 2, 4, 5, 6, 7, 8};  // 枠単 has no bet type here
    for (uint8_t k = 1; k <= 8; ++k) {
        if (HatsubaiFlag[k] != 1) continue;
        // Every bet type is given the same total votes and differs only by its rate: 1000000 votes
        // at 80 % make a pool of 800000.
        const double pool = static_cast<double>(totalVotes) * HaraimodoshiRitsu[kRateIndex[k]] / 100;
        ForEachKumibanCell(KumibanTable, k, TorokuTosu, [&](TKumibanCell& c) {
            // Zero means no odds, and it would be the divisor in TenMAOddsVirHyo.
            if (c.Odds == 0) return;
            // The stored x10 value is divided to real odds going in and comes back as x10, then
            // held at the cap. The result replaces the input of the calculation, so repeated calls
            // build on each other.
            c.Odds = Capped(k, TenMAOddsVirHyo(static_cast<double>(c.Odds) / 10, pool, boughtVotes));
        });
    }
}
