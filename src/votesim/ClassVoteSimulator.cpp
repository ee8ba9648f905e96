/*
 * Holds one simulated betting account per service in memory and mirrors all of them to one INI
 * file. Construction fills in fresh accounts, then Load swaps in those of the file or of its good
 * copy, or zeroes them and sets refusing_. Purchases, deposits and payouts fetch their account
 * through Account, which first rolls a past day over, change it in place and call Save, which
 * writes the whole map. Scripted answers wait in a queue per service; the caller takes one with
 * NextScript and hands it to Bet, which does not look at the queue itself.
 */
#include "votesim/ClassVoteSimulator.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "voting/UnitTohyoPending.h"
#include "webvote/UnitIpatFunction.h"

namespace {

const char* SectionOf(TSimService s) {
    switch (s) {
        case TSimService::Ipat: return "Ipat";
        case TSimService::Umaca: return "Umaca";
        case TSimService::Rakuten: return "Rakuten";
    }
    return "Ipat";
}

constexpr TSimService kServices[] = {TSimService::Ipat, TSimService::Umaca, TSimService::Rakuten};

TDateTime TodayOf(TSimService s) {
    TDateTime now = Now();
    return s == TSimService::Rakuten ? DateOf(now) : RaceDayOf(now);
}

TSimAccount FreshAccount(TSimService s) {
    TSimAccount a;
    a.Day = TodayOf(s);
    a.Kaishi = a.Gendogaku = TVoteSimulator::StartBalance;
    a.KonyuKanouKensu = TVoteSimulator::DailyBetCount;
    return a;
}

// The order must match the fields array in ReadAccounts, which pairs key and member by index.
constexpr const char* kIntegerKeys[] = {"Kaishi", "Konyu", "Haraimodoshi", "Gendogaku", "KonyuKanouKensu",
                                        "ReceiptNo"};

// Reads every account of a file's bytes; false with the reason when the file
// does not read as a whole. A figure is never replaced by a default: a missing
// or damaged one would silently refill the account.
bool ReadAccounts(const std::string& file, const std::string& bytes, std::map<TSimService, TSimAccount>& out,
                  std::string& reason) {
    size_t line = 0;
    // The damage check works on the bytes, but the figures are then read by file name, so both
    // must be the same content.
    if (FindIniDamage(bytes, line, reason)) {
        if (line) reason = std::to_string(line) + "行目 : " + reason;
        return false;
    }
    TIniFile ini(file);
    // Collected in a local map so that a fault in the last section leaves out untouched; Load
    // depends on this when it tries the good copy.
    std::map<TSimService, TSimAccount> accounts;
    for (TSimService s : kServices) {
        const char* sec = SectionOf(s);
        if (!ini.SectionExists(sec)) {
            reason = std::string("[") + sec + "] がありません";
            return false;
        }
        auto bad = [&](const char* key) {
            const std::string text = ini.ReadString(sec, key, "");
            reason = std::string("[") + sec + "] " + key +
                     (ini.ValueExists(sec, key) ? "=" + text + " は正しい値ではありません" : " がありません");
            return false;
        };
        TSimAccount& a = accounts[s];
        if (!TryStrToDateTime(ini.ReadString(sec, "Day", ""), a.Day)) return bad("Day");
        int32_t* fields[] = {&a.Kaishi, &a.Konyu, &a.Haraimodoshi, &a.Gendogaku, &a.KonyuKanouKensu, &a.ReceiptNo};
        for (size_t i = 0; i < std::size(kIntegerKeys); ++i) {
            int32_t v = 0;
            if (!TryStrToInt32(ini.ReadString(sec, kIntegerKeys[i], ""), v) || v < 0) return bad(kIntegerKeys[i]);
            *fields[i] = v;
        }
    }
    out = std::move(accounts);
    return true;
}

}  // namespace

int32_t SimLinePrice(TKaimeLayout layout, const std::string& line) { return KaimeLinePrice(layout, line); }

TVoteSimulator::TVoteSimulator(std::string fileName) : fileName_(std::move(fileName)) {
    // Load returns early when there is no file, so these accounts must be in place first. Nothing
    // is written until the first Save.
    for (TSimService s : kServices) accounts_[s] = FreshAccount(s);
    Load();
}

void TVoteSimulator::Load() {
    if (!FileExists(fileName_)) return;  // first use, or reset by the user
    std::string bytes;
    // Unreadable is not damaged: the exception leaves the constructor, and neither the good copy
    // nor the .bad file comes into play.
    if (!ReadFileBytes(fileName_, bytes))
        throw EInOutError("Cannot read file " + fileName_ + ": " + std::strerror(errno));
    std::string reason;
    if (ReadAccounts(fileName_, bytes, accounts_, reason)) return;

    // Kept for a person to look at; the file itself is replaced only by a
    // sound account.
    std::string detail = reason;
    const std::string kept = DamagedName(fileName_);
    try {
        WriteFileAtomic(kept, bytes);
        detail += " (" + ExtractFileName(kept) + "に保存)";
    } catch (const std::exception&) {
    }
    const std::string good = GoodCopyName(fileName_);
    std::string goodBytes, goodReason;
    // A faulty good copy leaves accounts_ as it was, and the box shows the reason found in the
    // main file, not goodReason.
    if (FileExists(good) && ReadFileBytes(good, goodBytes) && ReadAccounts(good, goodBytes, accounts_, goodReason)) {
        try {
            WriteFileAtomic(fileName_, goodBytes);
        } catch (const std::exception&) {
            // The next save writes it; until then a restart restores again.
        }
        detail += "\r\n前回保存した控え " + ExtractFileName(good) + " から口座を戻しました";
    } else {
        refusing_ = true;
        // Zeros rather than FreshAccount, so that the 100000 of a new account is not shown for one
        // whose real figures are unknown.
        for (TSimService s : kServices) {
            accounts_[s] = TSimAccount{};
            accounts_[s].Day = TodayOf(s);
        }
        detail += "\r\n" + RefusalText();
    }
    UiServices().MessageBox("SYSTEM-ERROR\r\n模擬投票ファイル読込エラー\r\n" + fileName_ + "\r\n" + detail, "QVVALMOR",
                            TMsgIcon::Error, TMsgButtons::OK);
    if (gErrorLog)
        gErrorLog->ErrorNoDialog(-900, "模擬投票 - 口座ファイル読込", "模擬投票ファイル読込エラー " + fileName_, detail);
}

std::string TVoteSimulator::FileNameIn(const std::string& appDir) { return appDir + "/Data/VoteSimulator.ini"; }
std::string TVoteSimulator::GoodCopyName(const std::string& fileName) { return fileName + ".good"; }
std::string TVoteSimulator::DamagedName(const std::string& fileName) { return fileName + ".bad"; }

std::string TVoteSimulator::RefusalText() const {
    return "模擬投票の口座ファイルが壊れていて控えもないため、模擬投票の購入と入金を受け付けません。\r\n"
           "口座を作り直すには、QVVALMORを終了して " + fileName_ + " を削除してください。";
}

void TVoteSimulator::ReportRefusal(const std::string& operation) const {
    UiServices().MessageBox(RefusalText(), "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
    if (gErrorLog) gErrorLog->ErrorNoDialog(-900, operation, fileName_, RefusalText());
}

TSimAccount& TVoteSimulator::Account(TSimService service) {
    TSimAccount& a = accounts_[service];
    if (refusing_) return a;  // no new day refills an account that cannot be read
    TDateTime today = TodayOf(service);
    // Any other day triggers the rollover, an earlier one too if the clock was set back. With
    // 15000 spent out of 100000, Gendogaku is 85000; the next day Kaishi becomes 85000, Konyu 0
    // and the count 1000. The change stays in memory until the next Save; a restart before that
    // simply repeats it.
    if (DateOf(a.Day) != today) {
        a.Day = today;
        a.Kaishi = a.Gendogaku;
        a.Konyu = a.Haraimodoshi = a.ReceiptNo = 0;
        a.KonyuKanouKensu = DailyBetCount;
    }
    return a;
}

void TVoteSimulator::Script(TSimService service, TSimScript script) { scripts_[service].push_back(std::move(script)); }

TSimScript TVoteSimulator::NextScript(TSimService service) {
    std::deque<TSimScript>& q = scripts_[service];
    if (q.empty()) return TSimScript{TSimScript::TKind::Accept, {}, 0};
    TSimScript s = q.front();
    // Removed before the throw, so a Raise hits one call and the next call gets the following
    // answer.
    q.pop_front();
    if (s.Kind == TSimScript::TKind::Raise) throw std::runtime_error("模擬投票：スクリプトによる例外");
    return s;
}

TSimBetResult TVoteSimulator::Bet(TSimService service, TKaimeLayout layout, const std::vector<std::string>& lines,
                                  const TSimScript& script, int32_t stepOffset) {
    TSimBetResult r;
    r.Flags.assign(lines.size(), '1');
    if (script.Kind == TSimScript::TKind::Fail) {
        r.Code = script.Code;
        return r;
    }
    if (refusing_) {
        ReportRefusal("模擬投票 - 購入");
        r.Code = stepOffset + ipatGeneral;
        return r;
    }
    // Indexes count only for Accept and only when there are some; LoseReply books as if all lines
    // were open.
    const bool chosen = script.Kind == TSimScript::TKind::Accept && !script.Indexes.empty();
    TSimAccount& a = Account(service);
    int32_t total = 0, count = a.KonyuKanouKensu, refusal = 0;
    bool limitReached = false;
    // A refused line does not stop the loop, and it gets the reason of the first check it fails.
    // With a limit of 1000 and prices 500, 600 and 300, the first is taken, the second would make
    // 1100, and the third is refused too although 800 would fit: Flags is "011", Bought 500, and
    // Code carries ipatLimitOver.
    for (size_t i = 0; i < lines.size(); ++i) {
        auto refuse = [&](int32_t reason) {
            if (refusal == 0) refusal = reason;
        };
        const int32_t price = SimLinePrice(layout, lines[i]);
        if (price <= 0) {
            refuse(ipatBadParam);
            continue;
        }
        if (chosen && std::find(script.Indexes.begin(), script.Indexes.end(), static_cast<int>(i)) ==
                          script.Indexes.end()) {
            refuse(ipatNotAccepted);
            continue;
        }
        if (limitReached || CheckedAdd(total, price) > a.Gendogaku) {
            limitReached = true;
            refuse(ipatLimitOver);
            continue;
        }
        if (count <= 0) {
            refuse(ipatBetCountOver);
            continue;
        }
        total += price;
        --count;
        r.Flags[i] = '0';
    }
    const TSimAccount before = a;
    try {
        a.Konyu = CheckedAdd(a.Konyu, total);
        a.Gendogaku -= total;
        a.KonyuKanouKensu = count;
        // One receipt number covers the whole batch; a batch with nothing bought uses none. Save
        // runs even then, which also stores a rollover made by Account.
        if (total > 0) ++a.ReceiptNo;
        Save();
    } catch (const std::exception& e) {
        // A purchase the account file cannot hold is not made: the answer
        // says nothing was bought, and that must stay true.
        a = before;
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "模擬投票 - 購入", fileName_, e.what());
        r.Code = stepOffset + ipatGeneral;
        r.Flags.assign(lines.size(), '1');
        return r;
    }
    // Outside the try, because an exception from here must not undo figures that are already in
    // the file.
    if (total > 0 && AfterBooking) AfterBooking();
    r.Code = refusal == 0 ? 0 : stepOffset + refusal;
    r.Bought = total;
    if (script.Kind == TSimScript::TKind::LoseReply) {
        // The purchase stands at the service, but its answer never arrived.
        r.Code = ipatStepKekka + ipatTimeOver;
        r.Bought = 0;
        r.Flags.assign(lines.size(), '1');
    }
    return r;
}

int32_t TVoteSimulator::Deposit(TSimService service, int32_t amount) {
    if (refusing_) {
        ReportRefusal("模擬投票 - 入金");
        return ipatGeneral;
    }
    TSimAccount& a = Account(service);
    const TSimAccount before = a;
    try {
        // Raising both keeps Gendogaku equal to Kaishi + Haraimodoshi - Konyu: 100000 + 0 - 15000
        // = 85000 becomes 110000 + 0 - 15000 = 95000.
        a.Kaishi = CheckedAdd(a.Kaishi, amount);
        a.Gendogaku = CheckedAdd(a.Gendogaku, amount);
    } catch (const EIntOverflow&) {
        // Needed because the first sum may already be stored when the second overflows.
        a = before;
        return ipatLimitOver;
    }
    try {
        Save();
    } catch (...) {
        a = before;
        throw;
    }
    return 0;
}

void TVoteSimulator::PayOut(TSimService service, int32_t amount) {
    if (refusing_) throw EInOutError(RefusalText());
    TSimAccount& a = Account(service);
    a.Haraimodoshi = CheckedAdd(a.Haraimodoshi, amount);
    a.Gendogaku = CheckedAdd(a.Gendogaku, amount);
    Save();
}

void TVoteSimulator::Note(TSimService service, const std::string& call, int lines, int32_t result) {
    Journal.push_back({service, call, lines, result});
}

void TVoteSimulator::Save() {
    // Keeps the zeroed accounts of the refusing state from replacing the damaged file.
    if (refusing_) throw EInOutError(RefusalText());
    ForceDirectories(ExtractFilePath(fileName_));
    TIniFile ini(fileName_);
    // All services are written each time, since ReadAccounts rejects a file that lacks one of the
    // sections.
    for (const auto& [s, a] : accounts_) {
        const char* sec = SectionOf(s);
        ini.WriteDateTime(sec, "Day", a.Day);
        ini.WriteInteger(sec, "Kaishi", a.Kaishi);
        ini.WriteInteger(sec, "Konyu", a.Konyu);
        ini.WriteInteger(sec, "Haraimodoshi", a.Haraimodoshi);
        ini.WriteInteger(sec, "Gendogaku", a.Gendogaku);
        ini.WriteInteger(sec, "KonyuKanouKensu", a.KonyuKanouKensu);
        ini.WriteInteger(sec, "ReceiptNo", a.ReceiptNo);
    }
    ini.UpdateFile();
    // Runs after UpdateFile, so a failed main write leaves the previous good copy alone. A failure
    // here must not escape: Bet would roll back a purchase that the file already holds.
    try {
        WriteFileAtomic(GoodCopyName(fileName_), ini.Text());
    } catch (const std::exception& e) {
        // The account itself is saved; only the stand-in for a damaged file is missing.
        if (gErrorLog) gErrorLog->ErrorNoDialog(-900, "模擬投票 - 控えの保存", GoodCopyName(fileName_), e.what());
    }
}
