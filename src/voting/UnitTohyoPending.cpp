/*
 * Keeps a journal of bet sends whose outcome is still open, one comma-text line per send.
 * Constructing a TPendingVoteNote appends an entry and Clear removes it; an entry left with no
 * live note in this process is a send nobody has accounted for. SettlePendingVotes drops automatic
 * entries that the vote logs prove were recorded, ReportPendingVotes shows the user the rest, and
 * ReadAutoSentRaces combines logs and journal into the races automatic runs have already bet on.
 * Changes go through a read of the whole journal and a rewrite of it, and lines that do not parse
 * are carried over. The set in Running separates live sends from leftovers.
 */
#include "voting/UnitTohyoPending.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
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
#include "voting/UnitTohyoLog.h"

namespace {

// The tag decides how many fixed fields come before the bet lines, so a change to the field layout
// needs a new tag or existing journals will be misread.
const char* const kTag = "PENDINGVOTE001";
// An automatic run's entry: the fields of kTag, then its origin and whether it was reported.
const char* const kAutoTag = "PENDINGVOTE002";
const char* const kTimeFormat = "yyyy/mm/dd hh:nn:ss";
const char* const kOperation = "投票 - 送信記録";
// Fields from this index on are bet lines: a manual entry with two lines has 7 + 2 = 9 fields, an
// automatic one 9 + 2 = 11.
constexpr size_t kFixedFields = 7;    // tag, id, time, service, account, layout, amount
constexpr size_t kAutoFixedFields = 9;
constexpr size_t kLinesShown = 10;    // per entry in the report

TPendingVoteStepHook& StepHook() {
    static TPendingVoteStepHook hook;
    return hook;
}

// Runs before the change it names. A hook that throws therefore leaves the journal as it was
// before that step.
void Step(const char* what) {
    if (StepHook()) StepHook()(what);
}

// Entries of sends that run in this process: not left over yet.
std::set<std::pair<std::string, int>>& Running() {
    // Held in memory only, so after a restart every journal entry counts as left over. The key
    // holds the folder text as given, so a lookup must spell the folder exactly as the note did.
    static std::set<std::pair<std::string, int>> running;
    return running;
}

std::string JournalPath(const std::string& folder) { return folder + "/" + PendingVoteFileName; }

// These names are stored in the journal, and LayoutOf reads them back by comparing with this same
// function. Renaming one makes existing entries of that layout unreadable.
const char* LayoutName(TKaimeLayout layout) {
    switch (layout) {
        case TKaimeLayout::Ipat: return "Ipat";
        case TKaimeLayout::Rakuten: return "Rakuten";
        case TKaimeLayout::Win5: return "Win5";
    }
    return "Ipat";
}

// Leaves layout untouched when no name matches; ParseEntry then rejects the whole line.
bool LayoutOf(const std::string& name, TKaimeLayout& layout) {
    for (TKaimeLayout l : {TKaimeLayout::Ipat, TKaimeLayout::Rakuten, TKaimeLayout::Win5})
        if (name == LayoutName(l)) {
            layout = l;
            return true;
        }
    return false;
}

// Eighteen digits is the limit because any such number fits a signed 64-bit integer, which lets
// the amount go through stoll without overflow. Signs, blanks and the empty string fail.
bool DecimalDigits(const std::string& s) {
    return !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The inverse of ParseEntry; both must agree on the field order. The longer form is chosen when
// there is an origin or the reported flag is set, since the short form has no place for either.
std::string EntryLine(const TPendingVote& v) {
    const bool automatic = !v.Origin.empty() || v.Reported;
    std::vector<std::string> fields = {automatic ? kAutoTag : kTag, std::to_string(v.Id),
                                       FormatDateTime(kTimeFormat, v.Time), v.Service,
                                       v.Account,                      LayoutName(v.Layout),
                                       std::to_string(v.Amount)};
    if (automatic) {
        fields.push_back(v.Origin);
        fields.push_back(v.Reported ? "1" : "0");
    }
    fields.insert(fields.end(), v.Lines.begin(), v.Lines.end());
    return JoinCommaText(fields);
}

// Checks the field count before indexing and every convertible field before converting it. On
// false, v may be partly filled and must not be used.
bool ParseEntry(const std::string& line, TPendingVote& v) {
    const std::vector<std::string> f = SplitCommaText(line);
    if (f.empty() || (f[0] != kTag && f[0] != kAutoTag)) return false;
    const bool automatic = f[0] == kAutoTag;
    const size_t fixed = automatic ? kAutoFixedFields : kFixedFields;
    if (f.size() < fixed || !DecimalDigits(f[1]) || !DecimalDigits(f[6])) return false;
    if (!TryStrToDateTime(f[2], v.Time) || !LayoutOf(f[5], v.Layout)) return false;
    if (automatic && f[8] != "0" && f[8] != "1") return false;
    // Nine digits keep stoi in range: 999999999 is below the 32-bit maximum of 2147483647.
    v.Id = std::stoi(f[1].substr(0, 9));
    v.Service = f[3];
    v.Account = f[4];
    v.Amount = std::stoll(f[6]);
    v.Origin = automatic ? f[7] : std::string();
    v.Reported = automatic && f[8] == "1";
    v.Lines.assign(f.begin() + static_cast<std::ptrdiff_t>(fixed), f.end());
    return true;
}

// Returns the lines unparsed so that a rewrite can carry over those it does not understand. Throws
// instead of returning an empty list when the journal exists but cannot be read, because a caller
// would otherwise overwrite it as if it held nothing.
std::vector<std::string> ReadRaw(const std::string& folder) {
    const std::string path = JournalPath(folder);
    // Only a journal that is not there is empty: a folder or anything else
    // in its place could hide entries.
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(ToPath(path), ec).type();
    if (type == std::filesystem::file_type::not_found) return {};
    if (type != std::filesystem::file_type::regular) throw EInOutError("送信記録を読めません : " + path);
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("送信記録を読めません : " + path);
    return SplitLines(bytes);
}

// Replaces the whole journal. An empty list means no open sends and deletes the file, so a missing
// journal and an empty one mean the same to readers.
void WriteRaw(const std::string& folder, const std::vector<std::string>& lines) {
    const std::string path = JournalPath(folder);
    if (lines.empty()) {
        if (FileExists(path) && !DeleteFile(path)) throw EInOutError("送信記録を削除できません : " + path);
        return;
    }
    if (!ForceDirectories(folder)) throw EInOutError("フォルダを作成できません : " + folder);
    WriteFileAtomic(path, JoinLinesCrLf(lines));
}

// Passes every entry through keep, which may change it; false removes it.
// Lines that do not read as entries stay as they are.
void RewriteEntries(const std::string& folder, const std::function<bool(TPendingVote&)>& keep) {
    const std::vector<std::string> raw = ReadRaw(folder);
    std::vector<std::string> kept;
    for (const std::string& line : raw) {
        TPendingVote v;
        if (!ParseEntry(line, v)) {
            kept.push_back(line);
        } else if (keep(v)) {
            kept.push_back(EntryLine(v));
        }
    }
    // Without a difference nothing is written, so a pass that changes no entry leaves the file
    // alone. When the last line goes, WriteRaw deletes the journal.
    if (kept != raw) WriteRaw(folder, kept);
}

// Removes the entries of the ids; other lines stay as they are.
void RemoveEntries(const std::string& folder, const std::set<int>& ids) {
    RewriteEntries(folder, [&](const TPendingVote& v) { return ids.count(v.Id) == 0; });
}

bool IsRunning(const std::string& folder, int id) { return Running().count({folder, id}) > 0; }

// The race date of a bet line sent at time: its month and day in the year of
// the send (lines go out on their race day). False when the line does not read.
bool LineRace(TKaimeLayout layout, const std::string& line, TDateTime time, TKaimeLine& k, TDateTime& raceDate) {
    // The line carries no year, so the year of the send is supplied here. WIN5 lines give false
    // and thus take no part in settling or in the list of automatically sent races.
    try {
        if (layout == TKaimeLayout::Win5) return false;
        k = layout == TKaimeLayout::Ipat ? ReadIpatKaimeLine(line) : ReadRakutenKaimeLine(line);
        return TryEncodeDate(YearOf(time), k.Month, k.Day, raceDate);
    } catch (const std::exception&) {
        return false;
    }
}

// Yen of a JRA or regional record (its fields in program codes); 0 when it does not read.
int64_t RecordPrice(const std::vector<std::string>& f) {
    try {
        // Field 5 is the race date as yyyymmdd and field 10 holds three masks joined together. The
        // exact lengths are checked first so that the substr calls below cut whole pieces.
        if (f.size() < 13 || f[5].size() != 8 || f[10].size() != 3 * UmabanMaskLength) return 0;
        TKaimeLine k;
        k.Month = std::stoi(f[5].substr(4, 2));
        k.Day = std::stoi(f[5].substr(6, 2));
        k.Course = f[6];
        k.RaceNo = std::stoi(f[7]);
        k.Kakeshiki = std::stoi(f[8]);
        k.Hoshiki = std::stoi(f[9]);
        for (size_t m = 0; m < 3; ++m) k.Masks[m] = f[10].substr(m * UmabanMaskLength, UmabanMaskLength);
        k.Multi = f[11] == "1";
        k.Units = std::stoi(f[12]);
        // The record is turned back into an IPAT line, for regional records too, so that logged
        // and pending bets are priced by the same function.
        return KaimeLinePrice(TKaimeLayout::Ipat, MakeIpatKaimeLine(k));
    } catch (const std::exception&) {
        return 0;
    }
}

// Used where a journal failure must not stop the caller: it goes to the error log without a
// dialog, or nowhere if no log exists yet.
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

// Yen of one bet line: combinations x units x 100. Anything that cannot be read or priced gives 0
// instead of an exception, so callers can add up the results, but a total may then leave out such
// lines.
int32_t KaimeLinePrice(TKaimeLayout layout, const std::string& line) {
    try {
        int32_t points = 0, units = 0;
        if (layout == TKaimeLayout::Win5) {
            const TWin5KaimeLine k = ReadWin5KaimeLine(line);
            // The line has no year; 2000 is a leap year, so 29 February passes while 30 February
            // gives 0.
            if (!IsValidDate(2000, k.Month, k.Day)) return 0;
            // Combinations are the product of the marks in each mask. Masks with 2, 1, 3, 1 and 1
            // marks give 6 points, and at 2 units the price is 6 x 2 x 100 = 1200 yen. A mask with
            // no mark makes the product, and so the price, 0.
            points = 1;
            for (const std::string& m : k.Masks)
                points = CheckedMul(points, static_cast<int32_t>(std::count(m.begin(), m.end(), '1')));
            units = k.Units;
        } else {
            const TKaimeLine k = layout == TKaimeLayout::Ipat ? ReadIpatKaimeLine(line) : ReadRakutenKaimeLine(line);
            // The expansion needs no payouts, so no connection is opened.
            static TDatabase none;
            static TShushiKanri table(none);
            // The table is shared between calls and holds the result of the latest expansion, so
            // the count must be read before another line is expanded.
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

// Display text for one bet line. A line that cannot be read is returned as it is, so the user
// still sees something to check instead of a gap in the report.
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
    // The empty ID is turned away first, as it would otherwise match the first slot that has no
    // INET-ID set.
    if (!gConfig || inetId.empty()) return {};
    for (int slot = 1; slot <= 5; ++slot)
        if (gConfig->IpatCodes[slot].InetID == inetId) return Label(slot, gConfig->IpatCodes[slot].Name);
    return {};
}

std::string UmacaAccountLabel() { return gConfig ? Label(6, gConfig->IpatCodes[6].Name) : std::string(); }

std::string RakutenAccountLabel() {
    // The selected slot is used as an index below, so a value outside 1 to 5 gives an empty label
    // instead of reading beyond the slots.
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

// Tries what a later note will need (folder, readable journal, replacing a file through a new one)
// without touching the journal itself. Any failure throws, so a caller can learn of it before it
// builds a note.
void CheckPendingVotesWritable(const std::string& folder) {
    if (!ForceDirectories(folder)) throw EInOutError("フォルダを作成できません : " + folder);
    // The lines are not needed; the call is here for the exception it throws when the journal
    // cannot be read.
    ReadRaw(folder);
    // The journal is replaced through a new file beside it.
    const std::string probe = JournalPath(folder) + ".probe";
    WriteFileAtomic(probe, "");
    if (!DeleteFile(probe)) throw EInOutError("ファイルを削除できません : " + probe);
}

// The specific reason goes to the log alone; the message box shows the general text.
void ShowPendingVoteRefused(const std::string& operation, const std::string& reason) {
    if (gErrorLog) gErrorLog->ErrorNoDialog(PendingVoteRefused, operation, PendingVoteRefusedText, reason);
    UiServices().MessageBox(PendingVoteRefusedText, VotingCaption("QVVALMOR"), TMsgIcon::Error, TMsgButtons::OK);
}

TPendingVoteNote::TPendingVoteNote(std::string folder, std::string service, std::string account,
                                   TKaimeLayout layout, std::vector<std::string> lines, std::string origin)
    : folder_(std::move(folder)) {
    // Outside the try block, so an exception from the hook reaches the caller unchanged and not as
    // EPendingVoteNote.
    Step("note");
    try {
        std::vector<std::string> raw = ReadRaw(folder_);
        // The new id is one above the highest in the journal: with entries 3 and 7 it is 8. Since
        // the file is deleted when it empties, numbering then starts again at 1, so an id
        // identifies an entry only while that entry exists.
        int id = 0;
        for (const std::string& line : raw) {
            TPendingVote v;
            if (ParseEntry(line, v)) id = std::max(id, v.Id);
        }
        TPendingVote v{id + 1, Now(), std::move(service), std::move(account), layout, std::move(lines), 0,
                       std::move(origin), false};
        // A line that cannot be priced adds 0, so the stored amount can be lower than the stake
        // actually sent.
        for (const std::string& line : v.Lines) v.Amount = CheckedAdd<int64_t>(v.Amount, KaimeLinePrice(layout, line));
        raw.push_back(EntryLine(v));
        WriteRaw(folder_, raw);
        // Set only after the write has succeeded, so a note never claims an entry that did not
        // reach the journal.
        id_ = v.Id;
        Running().insert({folder_, id_});
    } catch (const std::exception& e) {
        throw EPendingVoteNote(e.what());
    }
}

// Ends the running state but leaves the entry in place. A note destroyed without Clear, for
// instance while an exception unwinds, thus turns its entry into a leftover for the next report.
TPendingVoteNote::~TPendingVoteNote() {
    if (id_ != 0) Running().erase({folder_, id_});
}

// For a send that is accounted for. A second call does nothing because the id is then 0. If the
// removal fails the error is only reported: the entry stays and counts as left over from then on.
void TPendingVoteNote::Clear() {
    if (id_ == 0) return;
    Step("clear");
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
    bool automatic = false;
    for (const TPendingVote& v : votes) {
        text += "\r\n\r\n" + FormatDateTime(kTimeFormat, v.Time) + "　" + v.Service;
        if (!v.Account.empty()) text += "　" + v.Account;
        if (!v.Origin.empty()) text += "　自動運転";
        automatic = automatic || !v.Origin.empty();
        text += "\r\n金額：" + FormatThousands(v.Amount) + "円（" + std::to_string(v.Lines.size()) + "件）";
        // At most ten lines are listed per entry; with 13, ten are shown and the closing line
        // tells of 3 more. The count and amount above cover them all.
        for (size_t i = 0; i < v.Lines.size() && i < kLinesShown; ++i)
            text += "\r\n" + PendingLineText(v.Layout, v.Lines[i]);
        if (v.Lines.size() > kLinesShown) text += "\r\nほか" + std::to_string(v.Lines.size() - kLinesShown) + "件";
    }
    text += "\r\n\r\nこれらの投票は投票履歴に載っていないことがあります。\r\n"
            "投票サービスの照会メニューで投票内容をご確認ください。";
    if (automatic)
        text += "\r\n自動運転で送信したレースは、その日の自動運転では再び投票しません。\r\n"
                "ご確認のうえ、必要な投票は手動で行ってください。";
    return text;
}

// Settles, shows what is left, and only then updates the journal. If the program stops while the
// box is open, the entries are still there and will be shown again. Returns the number shown, or 0
// after an error, which is logged and not thrown.
size_t ReportPendingVotes(const std::string& folder) {
    try {
        // A send whose answer is logged is accounted for: no report.
        try {
            SettlePendingVotes(folder);
        } catch (const std::exception& e) {
            Report(e);
        }
        std::vector<TPendingVote> left = ReadPendingVotes(folder);
        // An automatic entry shown earlier stays in the journal but is not shown twice, and sends
        // still running are not leftovers.
        std::erase_if(left, [&](const TPendingVote& v) { return v.Reported || IsRunning(folder, v.Id); });
        if (!left.empty()) {
            const std::string text = PendingVoteReportText(left);
            if (gErrorLog) {
                std::string line = text;
                // Flattens the text to one log line. The loop ends because the replacement
                // contains no line break.
                for (size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
                gErrorLog->Add(line);
            }
            UiServices().MessageBox(text, VotingCaption("QVVALMOR"), TMsgIcon::Warning, TMsgButtons::OK);
        }
        // Seen: the user has the times, lines and amounts to check. An
        // automatic run's entry stays for its day, so that the day's run
        // never sends its race again.
        std::set<int> shown;
        // The ids are collected because the rewrite reads the journal afresh: an entry that was
        // not in the box is neither removed nor marked as reported.
        for (const TPendingVote& v : left) shown.insert(v.Id);
        const TDateTime today = Date();
        RewriteEntries(folder, [&](TPendingVote& v) {
            if (IsRunning(folder, v.Id)) return true;
            // A manual entry goes once shown. An automatic one is marked and goes only when its
            // send day is past: shown on the day of the send it stays until a report on a later
            // day, shown first on a later day it goes at once.
            if (v.Origin.empty()) return shown.count(v.Id) == 0;
            v.Reported = v.Reported || shown.count(v.Id) > 0;
            return !(v.Reported && DateOf(v.Time) < today);
        });
        return left.size();
    } catch (const std::exception& e) {
        Report(e);
        return 0;
    }
}

// An automatic entry counts as settled as soon as one of its bet lines is found in the vote
// records; the other lines are not looked at. Manual entries have no origin tag to match and are
// skipped. Returns how many entries were removed.
size_t SettlePendingVotes(const std::string& folder) {
    std::map<std::string, std::vector<std::vector<std::string>>> records;  // by race date
    std::set<int> settled;
    for (const TPendingVote& v : ReadPendingVotes(folder)) {
        if (v.Origin.empty() || IsRunning(folder, v.Id)) continue;
        // Records carry the minute they were written.
        const std::string since = FormatDateTime("yyyymmdd", v.Time) + FormatDateTime("hh:nn", v.Time);
        for (const std::string& line : v.Lines) {
            TKaimeLine k;
            TDateTime raceDate;
            if (!LineRace(v.Layout, line, v.Time, k, raceDate)) continue;
            std::vector<std::string> want;
            try {
                // Builds the record this line would have produced, so both sides compare in
                // program codes. The account can stay empty because just fields 5 to 12, the race
                // date through the units, are compared.
                want = SplitTohyoRecord(v.Layout == TKaimeLayout::Rakuten
                                            ? MakeRakutenLogRecord(v.Origin, line, v.Time, raceDate)
                                            : MakeIpatLogRecord(v.Origin, line, v.Time, raceDate, {}));
            } catch (const std::exception&) {
                continue;
            }
            const std::string& ymd = want.at(5);
            // Records are read once per race date. A date without records is remembered too, since
            // the lookup below creates its empty entry.
            if (!records.count(ymd))
                for (const std::string& r : ReadVoteRecords(folder, ymd)) records[ymd].push_back(SplitTohyoRecord(r));
            const bool logged = std::any_of(records[ymd].begin(), records[ymd].end(), [&](const auto& f) {
                // The size test comes first because the comparison reads up to field 12. The tag
                // must equal the origin, so an identical bet from another run or made by hand does
                // not settle this entry.
                return f.size() >= 13 && f[0] == v.Origin && std::equal(f.begin() + 5, f.begin() + 13, want.begin() + 5) &&
                       f[1] + f[3] >= since;
            });
            if (logged) {
                settled.insert(v.Id);
                break;
            }
        }
    }
    if (!settled.empty()) RemoveEntries(folder, settled);
    return settled.size();
}

// Accepts tags such as KOBELLOG001_000123_007: a 12-character prefix, six digits, an underscore
// and three or more digits, at least 22 characters in all. The length test must stay first, as the
// digit checks index into the tag without testing its end.
bool IsAutoTohyoTag(const std::string& tag) {
    const auto digits = [&](size_t from, size_t n) {
        return std::all_of(tag.begin() + static_cast<std::ptrdiff_t>(from),
                           tag.begin() + static_cast<std::ptrdiff_t>(from + n),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    // The counter is written with at least three digits: a run's thousandth
    // set of bet lines has four.
    return tag.size() >= 22 && (tag.starts_with("KOBELLOG001_") || tag.starts_with("XRAKULOG001_")) &&
           digits(12, 6) && tag[18] == '_' && digits(19, tag.size() - 19);
}

// Lists each race of the date that automatic runs have bet on, with the logged yen and,
// separately, the yen of sends whose outcome is unknown. File errors from the reads are thrown, so
// a caller does not mistake them for an empty list.
std::vector<TAutoSentRace> ReadAutoSentRaces(const std::string& folder, TDateTime raceDate) {
    // A log the sorting cannot move is read where it stands.
    DivideLog(folder);
    // Must run before the journal is read below; otherwise a send already in the logs would count
    // both as logged and as unknown.
    SettlePendingVotes(folder);
    std::vector<TAutoSentRace> races;
    // Finds the race or adds it with zero amounts. The returned reference points into the vector
    // and is good only until the next call, which may make the vector grow.
    const auto race = [&](const std::string& jo, int no) -> TAutoSentRace& {
        for (TAutoSentRace& r : races)
            if (r.JoCode == jo && r.RaceNo == no) return r;
        races.push_back({jo, no, 0, false, 0, {}});
        return races.back();
    };
    for (const std::string& line : ReadVoteRecords(folder, FormatDateTime("yyyymmdd", raceDate))) {
        const std::vector<std::string> f = SplitTohyoRecord(line);
        if (f.size() < 13 || !IsAutoTohyoTag(f[0]) || !DecimalDigits(f[7])) continue;
        TAutoSentRace& r = race(f[6], std::stoi(f[7]));
        r.Logged = CheckedAdd(r.Logged, RecordPrice(f));
        // The six digits after the prefix are the run number: KOBELLOG001_000123_007 gives 123.
        // Each run is listed once per race, however many records it has.
        const int32_t run = std::stoi(f[0].substr(12, 6));
        if (std::find(r.Runs.begin(), r.Runs.end(), run) == r.Runs.end()) r.Runs.push_back(run);
    }
    // Entries already reported and sends still running are included on purpose here: both may have
    // reached the voting service.
    for (const TPendingVote& v : ReadPendingVotes(folder)) {
        if (v.Origin.empty()) continue;
        for (const std::string& line : v.Lines) {
            TKaimeLine k;
            TDateTime date;
            if (!LineRace(v.Layout, line, v.Time, k, date) || date != DateOf(raceDate)) continue;
            TAutoSentRace& r = race(k.Course, k.RaceNo);
            // Set even when the line prices at 0, so the flag and not the amount tells whether a
            // send is unresolved.
            r.Unknown = true;
            r.UnknownAmount = CheckedAdd<int64_t>(r.UnknownAmount, KaimeLinePrice(v.Layout, line));
        }
    }
    return races;
}

void SetPendingVoteStepHook(TPendingVoteStepHook hook) { StepHook() = std::move(hook); }
