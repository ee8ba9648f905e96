// The accounts of TConfig: the service and betting accounts of the per-user
// store, the checks that tell a voting library its account changed, and the
// day's balance figures of both betting services.
#include <functional>
#include <utility>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/ProtectedValue.h"
#include "platform/Registry.h"

namespace {

// An empty item counts as needing no quotes. Between commas it reads back as empty, and
// JoinCommaText handles the one case where that fails. The bytes are compared unsigned, so the
// bytes of double-byte characters (0x80 and up) do not pass for control bytes.
bool NeedsQuotes(const std::string& item) {
    for (char ch : item)
        if (static_cast<unsigned char>(ch) <= ' ' || ch == '"' || ch == ',') return true;
    return false;
}

// Blanks and control bytes that separate items outside quotes.
bool IsBlank(std::string_view text, size_t pos) {
    // A position at or past the end is no blank, which is what stops the skipping loops in
    // SplitCommaText.
    return pos < text.size() && static_cast<unsigned char>(text[pos]) <= ' ';
}

using TNote = std::function<void(const std::string& content, const std::string& valueName)>;

// Opens the account key for reading. A missing store or key gives false
// quietly; a store that cannot be read gives false and is noted.
bool OpenAccountKey(TRegistry& reg, const TNote& note) {
    try {
        return reg.OpenKeyReadOnly(RegistryKeyQV);
    } catch (const std::exception& e) {
        note(e.what(), RegistryKeyQV);
        return false;
    }
}

// One value in plain text; false (and plain empty) when it cannot be
// unprotected, which is noted without the value.
bool ReadAccountValue(const TRegistry& reg, const std::string& name, std::string& plain, const TNote& note) {
    // The loaders pass the same text buffer for one slot after another, so a failed read has to
    // leave it empty rather than holding the previous slot's account.
    TProtectStatus st = ReadProtectedString(reg, name, plain);
    if (st == TProtectStatus::Ok) return true;
    plain.clear();
    note(ProtectStatusText(st), name);
    return false;
}

// Protects every value first, so a failed protection writes none of them.
void WriteAccountValues(const std::vector<std::pair<std::string, std::string>>& values) {
    TRegistry reg;
    std::vector<std::string> stored(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Protection needs the store's folder, so the registry object exists before the first
        // value is protected, while the key is opened only after the last one succeeded.
        TProtectStatus st = ProtectValue(values[i].second, stored[i], reg.Folder());
        if (st != TProtectStatus::Ok) throw Exception(ProtectStatusText(st) + " (" + values[i].first + ")");
    }
    reg.OpenKey(RegistryKeyQV, true);
    for (size_t i = 0; i < values.size(); ++i) reg.WriteString(values[i].first, stored[i]);
    reg.CloseKey();
}

// Compares the account about to be used with the one last handed over. On a change it deletes the
// library's setting file and remembers the new account, so asking again with the same account
// gives false. The check is therefore not a pure query: it uses up the change it reports.
template <typename T>
bool TakeChangedAccount(T& last, const T& now, const std::string& settingFile) {
    if (last == now) return false;
    // A file that cannot be deleted does not hold the change back.
    DeleteFile(settingFile);
    last = now;
    return true;
}

// Filled by position, so the order here must follow the fields of TIpatAccount.
TIpatAccount IpatAccountOf(const TIpatCode& slot) {
    return {slot.InetID, slot.KanyushaNo, slot.AnshoNo, slot.ParsNo};
}

// The balance figures of one betting service.
struct TBook {
    // Pointers to members let BookZandaka and BookKonyu serve both services with the same
    // arithmetic. Both keep Kaishi + Haraimodoshi = Konyu + Gendogaku.
    int32_t TConfig::*Kaishi;
    int32_t TConfig::*Konyu;
    int32_t TConfig::*Haraimodoshi;
    int32_t TConfig::*Gendogaku;
    int32_t TConfig::*KonyuKanouKensu;
    std::string TConfig::*UpdateTime;
    TDateTime TConfig::*KanriDate;
};

// The initialisers go by position and the first five share one type, so two swapped entries would
// still compile and mix up the figures.
const TBook kIpatBook{&TConfig::IpatLatestKaishiKingaku,    &TConfig::IpatLatestKonyuKingaku,
                      &TConfig::IpatLatestHaraimodoshiKingaku, &TConfig::IpatLatestGendogaku,
                      &TConfig::IpatLatestKonyuKanouKensu, &TConfig::IpatLatestUpdateTime,
                      &TConfig::IpatLatestKanriDate};
const TBook kNarBook{&TConfig::NARLatestKaishiKingaku,    &TConfig::NARLatestKonyuKingaku,
                     &TConfig::NARLatestHaraimodoshiKingaku, &TConfig::NARLatestGendogaku,
                     &TConfig::NARLatestKonyuKanouKensu, &TConfig::NARLatestUpdateTime,
                     &TConfig::NARLatestKanriDate};

// Every figure is worked out before any is assigned, so an overflow leaves
// the book as it was.
void BookZandaka(TConfig& c, const TBook& b, TDateTime now, TDateTime day, int32_t bought, int32_t paidBack,
                 int32_t limit, int32_t count) {
    // Solves start + paid back = bought + limit for the start. With 3000 bought, a limit of 12000
    // and 5000 paid back, the start is 15000 - 5000 = 10000. The sum is checked on its own, so it
    // must fit in 32 bits even when the final result would.
    int32_t start = CheckedSub(CheckedAdd(bought, limit), paidBack);
    c.*b.Konyu = bought;
    c.*b.Haraimodoshi = paidBack;
    c.*b.Gendogaku = limit;
    c.*b.Kaishi = start;
    c.*b.KonyuKanouKensu = count;
    c.*b.UpdateTime = FormatDateTime("mm/dd hh:nn", now);
    c.*b.KanriDate = day;
}

// Adds one purchase to the book. The start figure stays as it is and the paid back amount is
// derived from it and the new limit.
void BookKonyu(TConfig& c, const TBook& b, TDateTime now, TDateTime day, int32_t bought, int32_t limit,
               int32_t count) {
    // A purchase on the book's own day adds to the total; on another day the total begins again
    // with this purchase. The stored date is compared here, so KanriDate may only be assigned
    // further down.
    int32_t konyu = DateOf(c.*b.KanriDate) == day ? CheckedAdd(c.*b.Konyu, bought) : bought;
    // Uses the new total, not the stored one. With a start of 10000, 3000 bought before, 2000
    // bought now and a limit of 13000, the total is 5000 and paid back is 13000 - 10000 + 5000 =
    // 8000; both sides of the balance then give 18000.
    int32_t paidBack = CheckedAdd(CheckedSub(limit, c.*b.Kaishi), konyu);
    c.*b.Konyu = konyu;
    c.*b.Gendogaku = limit;
    c.*b.Haraimodoshi = paidBack;
    c.*b.KonyuKanouKensu = count;
    c.*b.UpdateTime = FormatDateTime("mm/dd hh:nn", now);
    c.*b.KanriDate = day;
}

}  // namespace

// Each pass of the main loop reads one item and then the separator behind it. For example, 1,"My
// ""A""",,x gives the four items 1, My "A", an empty one and x. Empty or blank text gives no items
// at all, which the account readers see as too few.
std::vector<std::string> SplitCommaText(std::string_view text) {
    // Everything from the first zero byte on is ignored; without one, find returns npos and the
    // whole text is kept.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> items;
    size_t p = 0;
    while (IsBlank(text, p)) ++p;
    while (p < text.size()) {
        std::string item;
        if (text[p] == '"') {
            // Trail bytes of double-byte characters are never a quote, so
            // the scan may go byte by byte.
            ++p;
            while (p < text.size()) {
                if (text[p] == '"') {
                    // Two quotes in a row stand for one quote inside the item; a single one closes
                    // it.
                    if (p + 1 < text.size() && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            // A quote that is not the first character of an item is ordinary text here. When a
            // comma stands at the start position the item is empty, which is how two commas in a
            // row give an empty item.
            size_t start = p;
            while (p < text.size() && !IsBlank(text, p) && text[p] != ',') ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (IsBlank(text, p)) ++p;
        // Without a comma the loop simply goes on with the next item, so a b gives two items just
        // as a,b does.
        if (p < text.size() && text[p] == ',') {
            if (p + 1 == text.size()) items.emplace_back();  // a trailing comma ends with an empty item
            // Steps over the comma once in any case, then over the blanks behind it.
            do ++p;
            while (IsBlank(text, p));
        }
    }
    return items;
}

std::string JoinCommaText(const std::vector<std::string>& items) {
    // Joined plainly, a single empty item would give empty text, which SplitCommaText reads as no
    // items instead of one.
    if (items.size() == 1 && items[0].empty()) return "\"\"";
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& item = items[i];
        if (!NeedsQuotes(item)) {
            out += item;
            continue;
        }
        out += '"';
        for (char ch : item) {
            // An inner quote is written twice, so a"b becomes "a""b".
            if (ch == '"') out += '"';
            out += ch;
        }
        out += '"';
    }
    return out;
}

// ---- Reading --------------------------------------------------------------

void TConfig::NoteAccountFailure(const std::string& content, const std::string& valueName) {
    // Only the first failure text is kept, while the value names below are all collected. An empty
    // text is stored as "?" because an empty accountFailure_ means that nothing failed.
    if (accountFailure_.empty()) accountFailure_ = content.empty() ? std::string("?") : content;
    if (!accountFailedValues_.empty()) accountFailedValues_ += ", ";
    accountFailedValues_ += valueName;
}

bool TConfig::FinishAccountRead(const char* operation) {
    // The count goes down first, whether or not anything failed. LoadAccounts raises it to 1 and
    // each reader to 2, so a reader called from there returns to 1 and leaves its failures for the
    // outer call; a reader called alone reaches 0 and reports itself.
    if (--accountReadDepth_ > 0 || accountFailure_.empty()) return true;
    std::string content = std::move(accountFailure_);
    std::string names = std::move(accountFailedValues_);
    // A moved-from string may still hold text, so both are emptied explicitly; otherwise the next
    // load could report this failure again.
    accountFailure_.clear();
    accountFailedValues_.clear();
    if (!gErrorLog) {
        lastAccountReport_ = content + " (" + names + ")";
        ReportLater(-900, operation, content, names);
        return false;
    }
    try {
        gErrorLog->Error(-900, operation, content, names);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Holds one level of accountReadDepth_ over all three readers, so that their failures end up in a
// single report.
bool TConfig::LoadAccounts() {
    ++accountReadDepth_;
    LoadServiceAccounts();
    LoadIpatAccounts();
    LoadRakutenAccounts();
    return FinishAccountRead("ClassConfig - Load");
}

void TConfig::LoadServiceAccounts() {
    ++accountReadDepth_;
    TNote note = [this](const std::string& c, const std::string& n) { NoteAccountFailure(c, n); };
    try {
        TRegistry reg;
        if (OpenAccountKey(reg, note)) {
            static const std::pair<const char*, std::string TConfig::*> values[] = {
                {"CorvaneID", &TConfig::CorvaneID},       {"CorvanePass", &TConfig::CorvanePass},
                {"BrennID", &TConfig::BrennID},           {"BrennPass", &TConfig::BrennPass},
                {"DunmoreID", &TConfig::DunmoreID},       {"DunmorePass", &TConfig::DunmorePass},
                {"SharedServiceID", &TConfig::SharedServiceID}, {"SharedServicePass", &TConfig::SharedServicePass},
            };
            // A value that cannot be unprotected empties its own field only; the loop goes on with
            // the others.
            for (const auto& [name, field] : values) ReadAccountValue(reg, name, this->*field, note);
        }
    } catch (const std::exception& e) {
        note(e.what(), RegistryKeyQV);
    }
    // Stands outside the try block so that the count raised at the top is lowered after an
    // exception too. Otherwise later reads would look nested and never report.
    FinishAccountRead("ClassConfig - LoadServiceAccounts");
}

void TConfig::LoadIpatAccounts() {
    ++accountReadDepth_;
    TNote note = [this](const std::string& c, const std::string& n) { NoteAccountFailure(c, n); };
    // The selection is cleared before the store is touched, so a failed read leaves no account
    // selected.
    SelectedIpat = {};
    SelectedUmaca = {};
    IpatSelectedSlot = 0;
    try {
        TRegistry reg;
        if (OpenAccountKey(reg, note)) {
            std::string text;
            for (int n = 1; n <= 5; ++n) {
                TIpatCode& slot = IpatCodes[n];
                if (!ReadAccountValue(reg, "IPATCODE" + std::to_string(n), text, note)) {
                    slot = {};  // an unreadable account is no account, never a stale one
                    continue;
                }
                std::vector<std::string> items = SplitCommaText(text);
                // Six items are expected: the in-use flag, the name and four credentials. The test
                // comes before the flag is looked at, so a value that is too short cannot select
                // its slot.
                if (items.size() < 6) continue;
                // Later slots overwrite earlier ones: with slots 2 and 4 flagged, slot 4 stays
                // selected.
                if (items[0] == "1") {
                    SelectedIpat = {items[2], items[3], items[4], items[5]};
                    IpatSelectedSlot = static_cast<uint8_t>(n);
                }
                slot.Name = items[1];
                slot.InetID = items[2];
                slot.KanyushaNo = items[3];
                slot.AnshoNo = items[4];
                slot.ParsNo = items[5];
            }
            TIpatCode& card = IpatCodes[6];
            if (!ReadAccountValue(reg, "UMACA", text, note)) {
                card = {};
            } else if (std::vector<std::string> items = SplitCommaText(text); items.size() >= 5) {
                // Only the slot number moves to the card. With slot 3 and the card both flagged,
                // IpatSelectedSlot is 6 while SelectedIpat still holds the credentials of slot 3.
                if (items[0] == "1") IpatSelectedSlot = 6;
                SelectedUmaca = {items[2], items[3], items[4]};
                card.Name = items[1];
                card.UmacaCardNo = items[2];
                card.UmacaBirthday = items[3];
                card.UmacaAnshoNo = items[4];
            }
        }
    } catch (const std::exception& e) {
        note(e.what(), RegistryKeyQV);
    }
    FinishAccountRead("ClassConfig - LoadIpatAccounts");
}

void TConfig::LoadRakutenAccounts() {
    ++accountReadDepth_;
    TNote note = [this](const std::string& c, const std::string& n) { NoteAccountFailure(c, n); };
    SelectedRakuten = {};
    RakutenSelectedSlot = 0;
    try {
        TRegistry reg;
        if (OpenAccountKey(reg, note)) {
            std::string text;
            for (int n = 1; n <= 5; ++n) {
                TRakutenCode& slot = RakutenCodes[n];
                if (!ReadAccountValue(reg, "RAKUTENCODE" + std::to_string(n), text, note)) {
                    slot = {};
                    continue;
                }
                std::vector<std::string> items = SplitCommaText(text);
                // The flag, the name and three credentials; as with the IPAT slots, a shorter
                // value can neither select nor change its slot.
                if (items.size() < 5) continue;
                if (items[0] == "1") {
                    SelectedRakuten = {items[2], items[3], items[4]};
                    RakutenSelectedSlot = static_cast<uint8_t>(n);
                }
                slot = {items[1], items[2], items[3], items[4]};
            }
        }
    } catch (const std::exception& e) {
        note(e.what(), RegistryKeyQV);
    }
    FinishAccountRead("ClassConfig - LoadRakutenAccounts");
}

// After this, the next IPAT or UMACA check with a non-empty account counts as a change and deletes
// the setting file again.
void TConfig::ClearLastAccounts() {
    LastIpat = {};
    LastUmaca = {};
    LastRakuten = {};
}

// ---- Writing --------------------------------------------------------------

void TConfig::SaveServiceAccounts(const std::string& corvaneID, const std::string& corvanePass,
                                  const std::string& brennID, const std::string& brennPass,
                                  const std::string& dunmoreID, const std::string& dunmorePass) {
    WriteAccountValues({{"CorvaneID", corvaneID},
                        {"CorvanePass", corvanePass},
                        {"BrennID", brennID},
                        {"BrennPass", brennPass},
                        {"DunmoreID", dunmoreID},
                        {"DunmorePass", dunmorePass}});
}

void TConfig::SaveServiceAccount(uint8_t entryKind, const std::string& id, const std::string& pass) {
    switch (entryKind) {
        case 1: WriteAccountValues({{"BrennID", id}, {"BrennPass", pass}}); break;
        case 2: WriteAccountValues({{"CorvaneID", id}, {"CorvanePass", pass}}); break;
        case 3: WriteAccountValues({{"DunmoreID", id}, {"DunmorePass", pass}}); break;
        // An unknown kind throws before the store is opened, so nothing is written.
        default: throw ERangeError("Unknown account entry kind " + std::to_string(entryKind));
    }
}

void TConfig::SaveSharedServiceAccount(const std::string& id, const std::string& pass) {
    WriteAccountValues({{"SharedServiceID", id}, {"SharedServicePass", pass}});
}

// The item order must match what LoadIpatAccounts reads by index. Unused slots are written too: an
// empty one becomes 0,,,,, whose five commas split back into the six items the reader asks for.
void TConfig::SaveIpatAccounts(const TSlots<TIpatCode, 6>& slots, uint8_t selectedSlot) {
    std::vector<std::pair<std::string, std::string>> values;
    for (int n = 1; n <= 5; ++n) {
        const TIpatCode& s = slots[n];
        values.emplace_back("IPATCODE" + std::to_string(n),
                            JoinCommaText({selectedSlot == n ? "1" : "0", s.Name, s.InetID, s.KanyushaNo,
                                           s.AnshoNo, s.ParsNo}));
    }
    const TIpatCode& card = slots[6];
    // The card has one credential fewer than an IPAT slot, so its value holds five items.
    values.emplace_back("UMACA", JoinCommaText({selectedSlot == 6 ? "1" : "0", card.Name, card.UmacaCardNo,
                                                card.UmacaBirthday, card.UmacaAnshoNo}));
    WriteAccountValues(values);
}

// Same layout rule as the IPAT slots: the flag comes first, then the fields in the order
// LoadRakutenAccounts takes them by index.
void TConfig::SaveRakutenAccounts(const TSlots<TRakutenCode, 5>& slots, uint8_t selectedSlot) {
    std::vector<std::pair<std::string, std::string>> values;
    for (int n = 1; n <= 5; ++n) {
        const TRakutenCode& s = slots[n];
        values.emplace_back("RAKUTENCODE" + std::to_string(n),
                            JoinCommaText({selectedSlot == n ? "1" : "0", s.Name, s.RakutenID, s.RakutenPassword,
                                           s.RakutenAnshoNo}));
    }
    WriteAccountValues(values);
}

// ---- Account checks -------------------------------------------------------

bool TConfig::CheckIpatAccountChange() { return TakeChangedAccount(LastIpat, SelectedIpat, KobelSettingFile); }

// A slot outside 1 to 6 throws ERangeError from the slot access before anything is compared or
// deleted.
bool TConfig::CheckIpatSlotChange(int slot) {
    return TakeChangedAccount(LastIpat, IpatAccountOf(IpatCodes[slot]), KobelSettingFile);
}

bool TConfig::CheckUmacaAccountChange() {
    return TakeChangedAccount(LastUmaca, SelectedUmaca, TolletSettingFile);
}

// Unlike the IPAT and UMACA checks this changes nothing, so it keeps answering true until the
// login or the selection changes. Without an open login there is nothing to differ from.
bool TConfig::IsRakutenAccountChanged() const { return RakutenInUse && LastRakuten != SelectedRakuten; }

bool TConfig::IsRakutenSlotChanged(int slot) const {
    // Returns before the slot is looked up, so a slot number out of range throws only while a
    // login is open.
    if (!RakutenInUse) return false;
    const TRakutenCode& s = RakutenCodes[slot];
    return LastRakuten != TRakutenAccount{s.RakutenID, s.RakutenPassword, s.RakutenAnshoNo};
}

// ---- Balance bookkeeping --------------------------------------------------

void TConfig::SetIpatZandaka(int32_t bought, int32_t paidBack, int32_t limit, int32_t count) {
    // The clock is read once, so the time stamp and the race day come from the same moment even
    // when 18:00 passes during the call.
    TDateTime now = Now();
    BookZandaka(*this, kIpatBook, now, RaceDayOf(now), bought, paidBack, limit, count);
    // An overflow leaves through the exception before this line, so the file is not written
    // either.
    Save();
}

void TConfig::AddIpatKonyu(int32_t bought, int32_t limit, int32_t count) {
    TDateTime now = Now();
    BookKonyu(*this, kIpatBook, now, RaceDayOf(now), bought, limit, count);
    Save();
}

void TConfig::SetNarZandaka(int32_t bought, int32_t paidBack, int32_t limit, int32_t count) {
    TDateTime now = Now();
    // The NAR book turns over at midnight, so the plain date of the same clock reading is used
    // instead of RaceDayOf.
    BookZandaka(*this, kNarBook, now, DateOf(now), bought, paidBack, limit, count);
    Save();
}

void TConfig::AddNarKonyu(int32_t bought, int32_t limit, int32_t count) {
    TDateTime now = Now();
    // DateOf drops the time of day, which BookKonyu needs because it compares this day for
    // equality with the stored date.
    BookKonyu(*this, kNarBook, now, DateOf(now), bought, limit, count);
    Save();
}
