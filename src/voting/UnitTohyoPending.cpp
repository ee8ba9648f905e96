#include "voting/UnitTohyoPending.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <set>
#include <utility>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitVotingServices.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "voting/ClassShushiKanri.h"

namespace {

const char* const kTag = "PENDINGVOTE001";
const char* const kTimeFormat = "yyyy/mm/dd hh:nn:ss";
const char* const kOperation = "投票 - 送信記録";
constexpr size_t kFixedFields = 7;    // tag, id, time, service, account, layout, amount
constexpr size_t kLinesShown = 10;    // per entry in the report

// Entries of sends that run in this process: not left over yet.
std::set<std::pair<std::string, int>>& Running() {
    static std::set<std::pair<std::string, int>> running;
    return running;
}

std::string JournalPath(const std::string& folder) { return folder + "/" + PendingVoteFileName; }

const char* LayoutName(TKaimeLayout layout) {
    switch (layout) {
        case TKaimeLayout::Ipat: return "Ipat";
        case TKaimeLayout::Rakuten: return "Rakuten";
        case TKaimeLayout::Win5: return "Win5";
    }
    return "Ipat";
}

bool LayoutOf(const std::string& name, TKaimeLayout& layout) {
    for (TKaimeLayout l : {TKaimeLayout::Ipat, TKaimeLayout::Rakuten, TKaimeLayout::Win5})
        if (name == LayoutName(l)) {
            layout = l;
            return true;
        }
    return false;
}

bool DecimalDigits(const std::string& s) {
    return !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string EntryLine(const TPendingVote& v) {
    std::vector<std::string> fields = {kTag,      std::to_string(v.Id),      FormatDateTime(kTimeFormat, v.Time),
                                       v.Service, v.Account,                 LayoutName(v.Layout),
                                       std::to_string(v.Amount)};
    fields.insert(fields.end(), v.Lines.begin(), v.Lines.end());
    return JoinCommaText(fields);
}

bool ParseEntry(const std::string& line, TPendingVote& v) {
    const std::vector<std::string> f = SplitCommaText(line);
    if (f.size() < kFixedFields || f[0] != kTag || !DecimalDigits(f[1]) || !DecimalDigits(f[6])) return false;
    if (!TryStrToDateTime(f[2], v.Time) || !LayoutOf(f[5], v.Layout)) return false;
    v.Id = std::stoi(f[1].substr(0, 9));
    v.Service = f[3];
    v.Account = f[4];
    v.Amount = std::stoll(f[6]);
    v.Lines.assign(f.begin() + kFixedFields, f.end());
    return true;
}

std::vector<std::string> ReadRaw(const std::string& folder) {
    const std::string path = JournalPath(folder);
    if (!FileExists(path)) return {};
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("送信記録を読めません : " + path);
    return SplitLines(bytes);
}

void WriteRaw(const std::string& folder, const std::vector<std::string>& lines) {
    const std::string path = JournalPath(folder);
    if (lines.empty()) {
        if (FileExists(path) && !DeleteFile(path)) throw EInOutError("送信記録を削除できません : " + path);
        return;
    }
    if (!ForceDirectories(folder)) throw EInOutError("フォルダを作成できません : " + folder);
    WriteFileAtomic(path, JoinLinesCrLf(lines));
}

// Removes the entries of the ids; other lines stay as they are.
void RemoveEntries(const std::string& folder, const std::set<int>& ids) {
    std::vector<std::string> raw = ReadRaw(folder);
    const size_t before = raw.size();
    std::erase_if(raw, [&](const std::string& line) {
        TPendingVote v;
        return ParseEntry(line, v) && ids.count(v.Id) > 0;
    });
    if (raw.size() != before) WriteRaw(folder, raw);
}

void Report(const std::exception& e) {
    if (gErrorLog) gErrorLog->ErrorNoDialog(-999, kOperation, "", e.what());
}

std::string Label(int slot, const std::string& name) {
    return "口座" + std::to_string(slot) + (name.empty() ? std::string() : "（" + name + "）");
}

std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", n);
    return buf;
}

}  // namespace

int32_t KaimeLinePrice(TKaimeLayout layout, const std::string& line) {
    try {
        int32_t points = 0, units = 0;
        if (layout == TKaimeLayout::Win5) {
            const TWin5KaimeLine k = ReadWin5KaimeLine(line);
            if (!IsValidDate(2000, k.Month, k.Day)) return 0;
            points = 1;
            for (const std::string& m : k.Masks)
                points = CheckedMul(points, static_cast<int32_t>(std::count(m.begin(), m.end(), '1')));
            units = k.Units;
        } else {
            const TKaimeLine k = layout == TKaimeLayout::Ipat ? ReadIpatKaimeLine(line) : ReadRakutenKaimeLine(line);
            // The expansion needs no payouts, so no connection is opened.
            static TDatabase none;
            static TShushiKanri table(none);
            table.ExpandKaime(k.Kakeshiki, std::to_string(k.Hoshiki), k.Masks, k.Multi ? 1 : 0);
            points = table.KaimeCount();
            // A single bet covers exactly one combination.
            if (k.Hoshiki == 0 && points != 1) points = 0;
            units = k.Units;
        }
        if (points <= 0 || units <= 0) return 0;
        return CheckedMul(CheckedMul(points, units), int32_t{100});
    } catch (const std::exception&) {
        return 0;
    }
}

std::string PendingLineText(TKaimeLayout layout, const std::string& line) {
    try {
        if (layout == TKaimeLayout::Win5) {
            const TWin5KaimeLine k = ReadWin5KaimeLine(line);
            return TwoDigits(k.Month) + "/" + TwoDigits(k.Day) + " WIN5 " + MaskToKumibanTextWin5(k.Masks) + " 各" +
                   FormatThousands(static_cast<int64_t>(k.Units) * 100) + "円";
        }
        const TKaimeLine k = layout == TKaimeLayout::Ipat ? ReadIpatKaimeLine(line) : ReadRakutenKaimeLine(line);
        std::string text = TwoDigits(k.Month) + "/" + TwoDigits(k.Day) + " " + KeibajoNameOrCode(k.Course) + " " +
                           std::to_string(k.RaceNo) + "R " + BetTypeName(k.Kakeshiki);
        if (const std::string hoshiki = HoshikiName(k.Kakeshiki, k.Hoshiki); !hoshiki.empty()) text += " " + hoshiki;
        if (k.Multi) text += " マルチ";
        return text + " " + MaskToKumibanText(k.Kakeshiki, k.Masks) + " 各" +
               FormatThousands(static_cast<int64_t>(k.Units) * 100) + "円";
    } catch (const std::exception&) {
        return line;
    }
}

std::string IpatAccountLabel(const std::string& inetId) {
    if (!gConfig || inetId.empty()) return {};
    for (int slot = 1; slot <= 5; ++slot)
        if (gConfig->IpatCodes[slot].InetID == inetId) return Label(slot, gConfig->IpatCodes[slot].Name);
    return {};
}

std::string UmacaAccountLabel() { return gConfig ? Label(6, gConfig->IpatCodes[6].Name) : std::string(); }

std::string RakutenAccountLabel() {
    if (!gConfig || gConfig->RakutenSelectedSlot < 1 || gConfig->RakutenSelectedSlot > 5) return {};
    return Label(gConfig->RakutenSelectedSlot, gConfig->RakutenCodes[gConfig->RakutenSelectedSlot].Name);
}

std::vector<TPendingVote> ReadPendingVotes(const std::string& folder) {
    std::vector<TPendingVote> votes;
    for (const std::string& line : ReadRaw(folder)) {
        TPendingVote v;
        if (ParseEntry(line, v)) votes.push_back(std::move(v));
    }
    return votes;
}

TPendingVoteNote::TPendingVoteNote(std::string folder, std::string service, std::string account,
                                   TKaimeLayout layout, std::vector<std::string> lines)
    : folder_(std::move(folder)) {
    try {
        std::vector<std::string> raw = ReadRaw(folder_);
        int id = 0;
        for (const std::string& line : raw) {
            TPendingVote v;
            if (ParseEntry(line, v)) id = std::max(id, v.Id);
        }
        TPendingVote v{id + 1, Now(), std::move(service), std::move(account), layout, std::move(lines), 0};
        for (const std::string& line : v.Lines) v.Amount = CheckedAdd<int64_t>(v.Amount, KaimeLinePrice(layout, line));
        raw.push_back(EntryLine(v));
        WriteRaw(folder_, raw);
        id_ = v.Id;
        Running().insert({folder_, id_});
    } catch (const std::exception& e) {
        Report(e);
    }
}

TPendingVoteNote::~TPendingVoteNote() {
    if (id_ != 0) Running().erase({folder_, id_});
}

void TPendingVoteNote::Clear() {
    if (id_ == 0) return;
    Running().erase({folder_, id_});
    try {
        RemoveEntries(folder_, {id_});
    } catch (const std::exception& e) {
        Report(e);
    }
    id_ = 0;
}

std::string PendingVoteReportText(const std::vector<TPendingVote>& votes) {
    std::string text = PendingVoteReportHeading;
    for (const TPendingVote& v : votes) {
        text += "\r\n\r\n" + FormatDateTime(kTimeFormat, v.Time) + "　" + v.Service;
        if (!v.Account.empty()) text += "　" + v.Account;
        text += "\r\n金額：" + FormatThousands(v.Amount) + "円（" + std::to_string(v.Lines.size()) + "件）";
        for (size_t i = 0; i < v.Lines.size() && i < kLinesShown; ++i)
            text += "\r\n" + PendingLineText(v.Layout, v.Lines[i]);
        if (v.Lines.size() > kLinesShown) text += "\r\nほか" + std::to_string(v.Lines.size() - kLinesShown) + "件";
    }
    return text + "\r\n\r\nこれらの投票は投票履歴に載っていないことがあります。\r\n"
                  "投票サービスの照会メニューで投票内容をご確認ください。";
}

size_t ReportPendingVotes(const std::string& folder) {
    try {
        std::vector<TPendingVote> left = ReadPendingVotes(folder);
        std::erase_if(left, [&](const TPendingVote& v) { return Running().count({folder, v.Id}) > 0; });
        if (left.empty()) return 0;
        const std::string text = PendingVoteReportText(left);
        if (gErrorLog) {
            std::string line = text;
            for (size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
            gErrorLog->Add(line);
        }
        UiServices().MessageBox(text, VotingCaption("QVVALMOR"), TMsgIcon::Warning, TMsgButtons::OK);
        // Seen: the user has the times, lines and amounts to check.
        std::set<int> ids;
        for (const TPendingVote& v : left) ids.insert(v.Id);
        RemoveEntries(folder, ids);
        return left.size();
    } catch (const std::exception& e) {
        Report(e);
        return 0;
    }
}
