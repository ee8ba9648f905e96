#include "votesim/ClassVoteSimulator.h"

#include <algorithm>
#include <stdexcept>

#include "app/UnitGeneral.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Numeric.h"
#include "voting/ClassShushiKanri.h"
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

int32_t Points(const std::array<std::string, 3>& masks, int kakeshiki, int hoshiki, bool multi) {
    // The expansion needs no payouts, so no connection is opened.
    static TDatabase none;
    static TShushiKanri table(none);
    table.ExpandKaime(kakeshiki, std::to_string(hoshiki), masks, multi ? 1 : 0);
    const int n = table.KaimeCount();
    // A single bet covers exactly one combination.
    return hoshiki == 0 && n != 1 ? 0 : n;
}

}  // namespace

int32_t SimLinePrice(TKaimeLayout layout, const std::string& line) {
    try {
        int32_t points = 0, units = 0;
        if (layout == TKaimeLayout::Win5) {
            TWin5KaimeLine k = ReadWin5KaimeLine(line);
            if (!IsValidDate(2000, k.Month, k.Day)) return 0;
            points = 1;
            for (const std::string& m : k.Masks)
                points = CheckedMul(points, static_cast<int32_t>(std::count(m.begin(), m.end(), '1')));
            units = k.Units;
        } else {
            TKaimeLine k = layout == TKaimeLayout::Ipat ? ReadIpatKaimeLine(line) : ReadRakutenKaimeLine(line);
            points = Points(k.Masks, k.Kakeshiki, k.Hoshiki, k.Multi);
            units = k.Units;
        }
        if (points <= 0 || units <= 0) return 0;
        return CheckedMul(CheckedMul(points, units), int32_t{100});
    } catch (const std::exception&) {
        return 0;
    }
}

TVoteSimulator::TVoteSimulator(std::string fileName) : fileName_(std::move(fileName)) {
    TIniFile ini(fileName_);
    for (TSimService s : kServices) {
        TSimAccount a = FreshAccount(s);
        const char* sec = SectionOf(s);
        if (ini.SectionExists(sec)) {
            a.Day = ini.ReadDateTime(sec, "Day", a.Day);
            a.Kaishi = ini.ReadInteger(sec, "Kaishi", a.Kaishi);
            a.Konyu = ini.ReadInteger(sec, "Konyu", 0);
            a.Haraimodoshi = ini.ReadInteger(sec, "Haraimodoshi", 0);
            a.Gendogaku = ini.ReadInteger(sec, "Gendogaku", a.Gendogaku);
            a.KonyuKanouKensu = ini.ReadInteger(sec, "KonyuKanouKensu", a.KonyuKanouKensu);
            a.ReceiptNo = ini.ReadInteger(sec, "ReceiptNo", 0);
        }
        accounts_[s] = a;
    }
}

std::string TVoteSimulator::FileNameIn(const std::string& appDir) { return appDir + "/Data/VoteSimulator.ini"; }

TSimAccount& TVoteSimulator::Account(TSimService service) {
    TSimAccount& a = accounts_[service];
    TDateTime today = TodayOf(service);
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
    const bool chosen = script.Kind == TSimScript::TKind::Accept && !script.Indexes.empty();
    TSimAccount& a = Account(service);
    int32_t total = 0, count = a.KonyuKanouKensu, refusal = 0;
    bool limitReached = false;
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
    a.Konyu = CheckedAdd(a.Konyu, total);
    a.Gendogaku -= total;
    a.KonyuKanouKensu = count;
    if (total > 0) ++a.ReceiptNo;
    Save();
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

void TVoteSimulator::Deposit(TSimService service, int32_t amount) {
    TSimAccount& a = Account(service);
    a.Kaishi = CheckedAdd(a.Kaishi, amount);
    a.Gendogaku = CheckedAdd(a.Gendogaku, amount);
    Save();
}

void TVoteSimulator::PayOut(TSimService service, int32_t amount) {
    TSimAccount& a = Account(service);
    a.Haraimodoshi = CheckedAdd(a.Haraimodoshi, amount);
    a.Gendogaku = CheckedAdd(a.Gendogaku, amount);
    Save();
}

void TVoteSimulator::Note(TSimService service, const std::string& call, int lines, int32_t result) {
    Journal.push_back({service, call, lines, result});
}

void TVoteSimulator::Save() {
    ForceDirectories(ExtractFilePath(fileName_));
    TIniFile ini(fileName_);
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
}
