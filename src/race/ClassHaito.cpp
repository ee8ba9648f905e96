/*
 * Looks up what a bet pays, from two separate sources. For the ordinary bet types, FindRace must
 * first place the table cursor on a race's row; the payout, text and list methods then read that
 * row slot by slot, and an empty slot ends the list. The Win5 and triple methods leave the table
 * alone and walk the fixed-width items of a text record passed in, noting in a member how far the
 * ticket matched. Either way a result of 0 means that no payout was found.
 */
#include "race/ClassHaito.h"

#include <algorithm>
#include <array>
#include <exception>

#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "import/LinkWindowHooks.h"
#include "platform/Exceptions.h"
#include "race/ClassHaitoTripleUmatan.h"
#include "race/ClassRace.h"
#include "race/HaraimodoshiColumns.h"

namespace {

// Upper limits in yen for GetWin5HaraimodoshiJogen, chosen by the date in the record. Both must
// fit an int32_t, since the result is narrowed to one.
constexpr int32_t CapBefore20140607 = 200000000;
constexpr int32_t CapFrom20140607 = 600000000;

struct TSlotColumns {
    std::string Kumiban;
    std::string Haraimodoshi;
};

// Column names of every bet type's slots, built once.
const TSlotColumns& SlotColumns(int kakeshiki, int n) {
    static const auto names = [] {
        // Bet types and slots count from 1, so row 0 and column 0 stay empty; there is room for 8
        // types of up to 7 slots.
        std::array<std::array<TSlotColumns, 8>, 9> t;
        for (int k = 1; k <= 8; ++k)
            for (int s = 1; s <= HaraimodoshiColumns[k].Slots; ++s) {
                const std::string no = std::to_string(s);
                t[k][s] = {HaraimodoshiColumns[k].Kumiban + no, HaraimodoshiColumns[k].Haraimodoshi + no};
            }
        return t;
    }();
    // A type or slot outside the table throws std::out_of_range here instead of reading past the
    // arrays.
    return names.at(static_cast<size_t>(kakeshiki)).at(static_cast<size_t>(n));
}

// An integer field of the text, 0 when it is not numeric.
int32_t IntOrZero(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(text), v) ? v : 0;
}

int64_t Int64OrZero(const std::string& text) {
    const std::string t = JTrim(text);
    // Any number of 18 digits fits an int64_t, so stoll cannot overflow; longer text counts as 0.
    return AllDigits(t) && t.size() <= 18 ? std::stoll(t) : 0;
}

// Indexed by bet type, 1 to 8.
const char* const Labels[9] = {"", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};

bool Blank(const std::string& s) { return JTrim(s).empty(); }

// Legs matched in order from leg 1 against two-digit numbers of the text.
template <size_t N>
int MatchedLegs(const std::string& digits, const std::array<uint8_t, N>& wanted) {
    int legs = 0;
    for (size_t i = 0; i < N; ++i) {
        // The first miss ends the count, even if later legs would match: "0312050110" against 3,
        // 12, 7, 1, 10 gives 2.
        if (IntOrZero(digits.substr(i * 2, 2)) != wanted[i]) break;
        ++legs;
    }
    return legs;
}

}  // namespace

// An item is 10 characters of combination, 9 of payout and 10 of votes. Returns false, with item
// untouched, when the record ends before the whole item does, which also ends the callers' loops.
bool THaito::ReadDayItem(const std::string& record, size_t k, TDayItem& item) {
    const size_t at = ItemStart + k * ItemLength;
    if (at + ItemLength > record.size()) return false;
    item.Kumiban = record.substr(at, 10);
    item.Haraimodoshi = IntOrZero(record.substr(at + 10, 9));
    item.Votes = Int64OrZero(record.substr(at + 19, 10));
    return true;
}

THaito::THaito() : THaito(dmdQV->conRace) {}

THaito::THaito(TDatabase& conRace) : tblHaraimodoshi_(std::make_unique<TTable>(conRace, "払戻", "PrimaryKey")) {
    tblHaraimodoshi_->SetReadOnly(true);
    tblHaraimodoshi_->Open();
}

// The key is remembered even when no row is found. ShussoTosu changes only on success, so check
// the result or Found before using it.
int32_t THaito::FindRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime date) {
    KaisaiDate = date;
    KeibajoCode = keibajoCode;
    RaceNo = raceNo;
    // The cursor closes with its connection; once the connection is back
    // (the data module reconnects after live data), it opens again.
    if (!tblHaraimodoshi_->Active()) tblHaraimodoshi_->Open();
    if (!tblHaraimodoshi_->Seek({TDbValue(date), TDbValue(keibajoCode), TDbValue(raceNo)})) {
        Found = 0;
        return RaceNoData;
    }
    ShussoTosu = CheckedCast<uint8_t>(tblHaraimodoshi_->GetInteger("出走頭数"));
    Found = 1;
    return RaceOk;
}

THaito::TSlot THaito::Slot(int kakeshiki, int n) const {
    const TSlotColumns& col = SlotColumns(kakeshiki, n);
    TSlot slot;
    slot.Haraimodoshi = tblHaraimodoshi_->GetInteger(col.Haraimodoshi);
    // A payout of 0 marks an unused slot; its combination is not read.
    if (slot.Haraimodoshi == 0) return slot;
    const std::string t = tblHaraimodoshi_->GetString(col.Kumiban);
    // Text too short for a number gives 0 for it, where substr alone would throw once the start
    // lies past the end.
    auto part = [&](size_t at, size_t width) { return at < t.size() ? IntOrZero(t.substr(at, width)) : 0; };
    // The width of a number depends on the type: type 3 has one digit each ("38" is 3 and 8),
    // types 4 to 6 two digits ("0312" is 3 and 12), types 7 and 8 three such pairs.
    switch (kakeshiki) {
        case 1:
        case 2: slot.Numbers[0] = IntOrZero(t); break;
        case 3: slot.Numbers[0] = part(0, 1), slot.Numbers[1] = part(1, 1); break;
        case 4:
        case 5:
        case 6: slot.Numbers[0] = part(0, 2), slot.Numbers[1] = part(2, 2); break;
        default: slot.Numbers[0] = part(0, 2), slot.Numbers[1] = part(2, 2), slot.Numbers[2] = part(4, 2); break;
    }
    return slot;
}

int32_t THaito::GetHaraimodoshi(uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3) {
    if (kakeshiki < 1 || kakeshiki > 8) return 0;
    try {
        // How many of h1 to h3 count for this type; the others are ignored.
        const int count = kakeshiki <= 2 ? 1 : kakeshiki <= 6 ? 2 : 3;
        const int wanted[3] = {h1, h2, h3};
        for (int n = 1; n <= HaraimodoshiColumns[kakeshiki].Slots; ++n) {
            const TSlot slot = Slot(kakeshiki, n);
            if (slot.Haraimodoshi == 0) return 0;
            // Compared position by position without sorting: 12 and 3 do not match a slot stored
            // as "0312", so the caller passes the numbers in the table's order.
            if (std::equal(wanted, wanted + count, slot.Numbers)) return slot.Haraimodoshi;
        }
        return 0;
    } catch (const std::exception&) {
        // A database fault must not settle a winning ticket as lost.
        return RaceFailed;
    }
}

// Type 99 lists every bet type under a heading, 1 to 8 just that one, and any other value gives an
// empty text. The result is built aside and assigned at the end; after an error the text is empty,
// not partial.
void THaito::GetHaraimodoshiText(uint8_t kakeshiki, std::string& text) {
    try {
        std::string out = kakeshiki == 99 ? "[払戻金]" : "";
        for (int k = 1; k <= 8; ++k) {
            if (kakeshiki != 99 && kakeshiki != k) continue;
            const std::string label = Labels[k];
            // Types 6 and 8 depend on the finishing order, which the arrow shows.
            const char* joiner = k == 6 || k == 8 ? ">" : "-";
            for (int n = 1; n <= HaraimodoshiColumns[k].Slots; ++n) {
                const TSlot slot = Slot(k, n);
                if (slot.Haraimodoshi == 0) break;
                std::string numbers = std::to_string(slot.Numbers[0]);
                const int count = k <= 2 ? 1 : k <= 6 ? 2 : 3;
                for (int i = 1; i < count; ++i) numbers += joiner + std::to_string(slot.Numbers[i]);
                // Only the first slot of a type carries the label; dead-heat lines below it are
                // indented instead.
                out += "\r\n" + (n == 1 ? label : std::string(label.size(), ' ')) + " " + numbers + " " +
                       FormatThousands(slot.Haraimodoshi) + "円";
            }
        }
        text = out;
    } catch (const std::exception& e) {
        const auto& hooks = LinkWindowHooks();
        if (hooks.AutoHandleScreenLog)
            hooks.AutoHandleScreenLog(std::string("本文構成（払戻情報）処理時エラー（") + e.what() + "）");
        text.clear();
    }
}

// Both spans must hold at least 3 elements. Unused places stay 0, and a database error reaches the
// caller, unlike in GetHaraimodoshi.
void THaito::GetTanshoHaraimodoshiList(std::span<uint8_t> umaban, std::span<int32_t> haraimodoshi) {
    for (size_t i = 0; i < 3; ++i) umaban[i] = 0, haraimodoshi[i] = 0;
    for (int n = 1; n <= 3; ++n) {
        const TSlot slot = Slot(1, n);
        if (slot.Haraimodoshi == 0) break;
        umaban[static_cast<size_t>(n - 1)] = CheckedCast<uint8_t>(slot.Numbers[0]);
        haraimodoshi[static_cast<size_t>(n - 1)] = slot.Haraimodoshi;
    }
}

void THaito::GetUmatanHaraimodoshiList(std::span<uint8_t> first, std::span<uint8_t> second,
                                       std::span<int32_t> haraimodoshi) {
    for (size_t i = 0; i < 3; ++i) first[i] = 0, haraimodoshi[i] = 0;
    // The shortest span limits how many slots are copied, so a row with more slots than the caller
    // has room for is cut off.
    const size_t reach = std::min({first.size(), second.size(), haraimodoshi.size()});
    for (int n = 1; n <= HaraimodoshiColumns[6].Slots && static_cast<size_t>(n) <= reach; ++n) {
        const TSlot slot = Slot(6, n);
        if (slot.Haraimodoshi == 0) break;
        const size_t i = static_cast<size_t>(n - 1);
        first[i] = CheckedCast<uint8_t>(slot.Numbers[0]);
        second[i] = CheckedCast<uint8_t>(slot.Numbers[1]);
        haraimodoshi[i] = slot.Haraimodoshi;
    }
}

int32_t THaito::GetWin5Haraimodoshi(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5,
                                    const std::string& record) {
    try {
        const std::array<uint8_t, 5> legs{h1, h2, h3, h4, h5};
        TDayItem item;
        for (size_t k = 0; k < ItemCount && ReadDayItem(record, k, item); ++k) {
            // A blank combination means the list has ended, so the ticket did not win.
            if (Blank(item.Kumiban)) return 0;
            const int hit = MatchedLegs(item.Kumiban, legs);
            if (hit < 5) {
                // Keeps the best partial match over the items read. The value held before the call
                // counts too: after a 3, an item with 2 legs leaves it at 3.
                Win5Tekichu = std::max<uint8_t>(Win5Tekichu, static_cast<uint8_t>(hit));
                continue;
            }
            Win5Tekichu = 5;
            // When nobody held the winning combination, the item's own payout is passed over and
            // the capped carried amount is returned.
            return item.Votes != 0 ? item.Haraimodoshi : GetWin5HaraimodoshiJogen(record);
        }
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t THaito::GetTripleUmatanHaraimodoshi(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5, uint8_t h6,
                                            const std::string& record) {
    try {
        const std::array<uint8_t, 6> horses{h1, h2, h3, h4, h5, h6};
        TDayItem item;
        for (size_t k = 0; k < ItemCount && ReadDayItem(record, k, item); ++k) {
            if (Blank(item.Kumiban)) return 0;
            // A damaged combination ends the list.
            std::array<int32_t, 6> paid{};
            if (!TTripleUmatanHaitoTable::DecodeKumiban(item.Kumiban, paid)) return 0;
            int matched = 0;
            while (matched < 6 && paid[static_cast<size_t>(matched)] == horses[static_cast<size_t>(matched)]) ++matched;
            // Horses come in pairs, two per race, and matching stops at the first wrong one. Five
            // matches thus make 2 races, and a wrong horse in the first race makes 0 whatever
            // follows.
            const int races = matched / 2;
            if (races < 3) {
                TripleUmatanTekichu = std::max<uint8_t>(TripleUmatanTekichu, static_cast<uint8_t>(races));
                continue;
            }
            TripleUmatanTekichu = 3;
            return item.Votes != 0 ? item.Haraimodoshi : GetWin5HaraimodoshiJogen(record);
        }
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t THaito::GetWin5HaraimodoshiJogen(const std::string& record) {
    const std::string date = record.size() >= 19 ? record.substr(11, 8) : std::string();
    // Eight-digit year-month-day text sorts like the dates themselves, so a string comparison is
    // enough.
    const int64_t cap = date < "20140607" ? CapBefore20140607 : CapFrom20140607;
    // The amount takes 15 digits from offset 151; a record that ends before offset 166 counts as
    // nothing carried.
    const int64_t carried = record.size() >= 166 ? Int64OrZero(record.substr(151, 15)) : 0;
    // With 350000000 carried, a record dated 20140606 gives 200000000 and one dated 20140607 gives
    // the full 350000000. The smaller value never exceeds the cap, so the cast loses nothing.
    return static_cast<int32_t>(std::min(cap, carried));
}
