/*
 * Supplies an automatic run with index data: it confirms that the files needed by the ticked
 * conditions exist, downloads an index shortly before a race, patches the race's fill rate into
 * fixed-length record files and recomputes the race's rates. A fill-rate line passes from
 * UpdateJusokuRitsu, which fetches and validates it, through two thin writers into WriteRecord,
 * which overwrites bytes in place. The race key at the head of that line picks the record, so one
 * line serves every file. Failures in this path come back as codes after being logged, not as
 * exceptions.
 */
#include "autorun/ClassAutoHandleSisu.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "index/ClassDownload.h"
#include "index/ClassDownloadSisu.h"
#include "index/ClassSisu.h"
#include "index/UnitSisuRecordFile.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"

namespace {

constexpr const char* Caption = "QVVALMOR";
constexpr const char* kJusokuFailed = "充足率が計算できませんでした";
// Offsets count from 0 inside a record, and the record length includes its CR LF. Here the field
// fills bytes 85 to 105 of 360, so other data follows it.
constexpr size_t SisuRecordLength = 360, SisuFieldOffset = 85;
// The field fills bytes 102 to 122 and the CR LF bytes 123 and 124, so it is the last item of a
// correction record.
constexpr size_t HoseiRecordLength = 125, HoseiFieldOffset = 102;
// The key is eight date digits, the course code and a two-digit race number. Key and field
// together make the 33 bytes a fill-rate line must have.
constexpr size_t RaceKeyLength = 12, FieldLength = 21;

// Fetched before every race when the setting asks for it.
bool IsChokuzenProduct(const std::string& code) {
    // Only the first three characters count, so whatever follows them in the code does not matter.
    // An empty or shorter code matches nothing.
    const std::string p = code.substr(0, 3);
    return p == "VMR" || p == "VM2" || p == "VM3" || p == "QTP" || p == "MIN" || p == "KWX";
}

// Correction codes are ruled out before the prefix is looked at, so one that starts with a listed
// prefix still gives false. Unlike the list above, MIN is not included.
bool IsOwnProduct(const std::string& code) {
    if (code.find("HOSEIO") != std::string::npos) return false;
    const std::string p = code.substr(0, 3);
    return p == "VMR" || p == "VM2" || p == "VM3" || p == "QTP" || p == "KWX";
}

// True for the bytes of at most one line, with or without its line end.
bool IsOneShortLine(std::string_view tail) {
    // "abc", "abc\r\n" and an empty tail pass; "abc\r\ndef" and "abc\n\n" do not, because
    // something follows the first line end.
    const size_t end = tail.find_first_of("\r\n");
    if (end == std::string_view::npos) return true;
    const std::string_view rest = tail.substr(end);
    return rest == "\r\n" || rest == "\r" || rest == "\n";
}

// Turns a missing catalogue into an exception, so callers can use the reference without a null
// test. CheckSisuFiles does not catch it, so it reaches that method's caller.
TSisu& Sisu() {
    if (!gSisu) throw EInOutError("指数カタログがありません");
    return *gSisu;
}

// Pads to two digits, 7 giving "07", as the race key needs a fixed width.
std::string RaceNo2(uint8_t no) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%.2d", no);
    return buf;
}

// Saves after every line, so an entry does not wait for a later step to finish.
void LogTimed(TAutoHandle& run, const std::string& text) {
    run.AddScreenLog(text, 0, true, false);
    run.SaveScreenLog();
}

// Reports to the error log without a dialog, since nobody may be there to close one, and to the
// screen log even when no error log exists. The catch blocks that call it then return -999.
void ReportException(TAutoHandle& run, const TRace& race, const char* operation, const std::string& what) {
    if (gErrorLog)
        gErrorLog->ErrorNoDialog(-999, operation,
                                 "競馬場 = " + KeibajoName(race.KeibajoCode) + "\r\n" + "レース番号 = " +
                                     std::to_string(race.RaceNo),
                                 what);
    LogTimed(run, "投票タスク内で例外エラーが発生（" + what + "）");
}

}  // namespace

// ---- Start checks -------------------------------------------------------------

int TAutoHandleSisu::CheckSisuFiles(TAutoHandle& run) {
    const bool download = run.Config().DownloadSisu;
    const std::string yyyy = FormatDateTime("yyyy", run.KaisaiDate), mmdd = FormatDateTime("mmdd", run.KaisaiDate);
    // A set, so an index that several conditions or courses lack is named once in the warning.
    std::set<std::string> missing;
    for (const TAutoHandleJokenRow& row : run.View().JokenRows()) {
        if (!row.Checked) continue;
        TAutoHandleJoken joken;
        joken.SetJokenLine(row.Line);
        const std::string code = joken.Rec.SisuCode;
        // These products are fetched just before the race when downloading is on, so their absence
        // now is no reason to warn.
        if (IsChokuzenProduct(code) && download) continue;
        // A correction code is looked up as it stands. Any other code is completed with the area
        // code of the course, so one condition can need a different file for each area.
        const bool hosei = code.find("HOSEIO") != std::string::npos;
        std::set<std::string> handled;
        const std::string& list = joken.Rec.JoList;
        // The list is a run of two-character course codes: "0506" gives "05" and "06". A single
        // character left at the end is ignored.
        for (size_t i = 0; i + 2 <= list.size(); i += 2) {
            const std::string jo = list.substr(i, 2);
            if (!handled.insert(jo).second) continue;
            // A course without a race in this run needs no index, so its file is not looked for.
            const bool raced = std::any_of(run.RaceList.begin(), run.RaceList.end(),
                                           [&](const _RaceKanriWork& r) { return !r.JoCode.empty() && r.JoCode == jo; });
            if (!raced) continue;
            // An unknown code is no file to look for, never another product's.
            const int32_t pos = Sisu().FindSisuCode(hosei ? code : code + TSisu::GetAreaCode(jo));
            if (pos < 0) continue;
            const std::string path =
                hosei ? Sisu().GetHoseiFilePath(pos, yyyy, mmdd) : Sisu().GetSisuFilePath(pos, yyyy, mmdd);
            if (!FileExists(path)) missing.insert(Sisu().GetSisuName(pos));
        }
    }
    // Gives 0 when nothing is missing, otherwise 1 after a single warning that lists all the
    // names.
    if (missing.empty()) return 0;
    std::string text = "以下の指数がありません。\r\n\r\n";
    for (const std::string& name : missing) text += name + "\r\n";
    UiServices().MessageBox(text, Caption, TMsgIcon::Warning, TMsgButtons::OK);
    return 1;
}

bool TAutoHandleSisu::CheckOwnSisuUsed(TAutoHandle& run) {
    // Cleared first, so a call made after conditions were unticked cannot keep an earlier true.
    run.OwnSisuUsed = false;
    for (const TAutoHandleJokenRow& row : run.View().JokenRows()) {
        if (!row.Checked) continue;
        TAutoHandleJoken joken;
        joken.SetJokenLine(row.Line);
        if (IsOwnProduct(joken.Rec.SisuCode)) run.OwnSisuUsed = true;
    }
    return run.OwnSisuUsed;
}

// ---- The index just before the race -------------------------------------------

int32_t TAutoHandleSisu::DownloadChokuzenSisu(TAutoHandle& run, const std::string& sisuCode) {
    // Without a loaded configuration the dialog is set up as if JV-Link were off.
    const bool jv = gConfig && gConfig->JVLinkEnabled;
    TDownloadSisu dialog(jv, DownloadSteps);
    dialog.SetupDownload(sisuCode, 1, 1);
    if (jv) dialog.SetTargetSisuCode(gConfig->SelectSisuCode);
    // Both options are forced off for this download and set again from the configuration once it
    // has been started, so these calls must stay on their own sides of btnStartClick.
    dialog.SetGetSisuAll(false);
    dialog.SetGetBachu(false);
    dialog.btnStartClick();
    dialog.SetGetSisuAll(gConfig && gConfig->GetSisuAll);
    dialog.SetGetBachu(gConfig && gConfig->GetBachu);
    // Codes other than the four tested below are returned without a log line, so the caller has to
    // look at the result.
    const int32_t r = dialog.GetDownloadResult();
    if (r == 0)
        LogTimed(run, "直前指数の取得成功");
    else if (r == -9004)
        LogTimed(run, "対象データが準備できていません\r\n販売元に問い合わせて下さい");
    else if (r == -9000 || r == -9001)
        LogTimed(run, "指数取得時の認証エラー");
    return r;
}

// ---- Fill rates ---------------------------------------------------------------

bool TAutoHandleSisu::IsJusokuRitsuLine(const std::string& line) {
    // The length test comes first because the loop indexes up to byte 32 without further checks.
    // Bytes after that are not examined.
    if (line.size() < RaceKeyLength + FieldLength) return false;
    for (size_t i = RaceKeyLength; i < RaceKeyLength + FieldLength; ++i) {
        // Where char is signed, bytes above 0x7F would be negative and fail the second range. The
        // ranges admit printable ASCII and the single-byte katakana of Shift_JIS, and keep out
        // control characters such as CR and LF that would break a record.
        const auto c = static_cast<unsigned char>(line[i]);
        if (!((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF))) return false;
    }
    return true;
}

int32_t TAutoHandleSisu::UpdateJusokuRitsu(TAutoHandle& run, const TRace& race, const std::string& productCode) {
    try {
        const std::string yyyy = FormatDateTime("yyyy", race.KaisaiDate);
        const std::string mmdd = FormatDateTime("mmdd", race.KaisaiDate);
        // Race 7 at course "05" gives the date's eight digits followed by 0507.
        const std::string key = yyyy + mmdd + race.KeibajoCode + RaceNo2(race.RaceNo);
        const std::string fileName = TSisu::GetJusokuFileName(race.KeibajoCode);
        std::string line;
        int32_t r = 0;
        if (FetchJusokuRitsu) {
            r = FetchJusokuRitsu(fileName, key, line);
        } else {
            TDownload download;
            r = download.GetJusokuRitsuRec("newdata", fileName, line, true, key);
        }
        // A line that would put other bytes than the field into binary
        // records is no fill rate.
        if (r == 0 && !IsJusokuRitsuLine(line)) r = -902;
        // Nothing has been written yet, so a failed fetch or a rejected line leaves the stored
        // files as they were.
        if (r != 0) {
            LogTimed(run, kJusokuFailed);
            return r;
        }
        LogTimed(run, "充足率の取得成功");

        const std::string area = TSisu::GetAreaCode(race.KeibajoCode);
        const std::string data = (gConfig ? gConfig->AppDir : ProgramFolder()) + "/Data";
        std::vector<std::string> entries;
        std::error_code ec;
        // With the error code passed in, a Data folder that cannot be opened gives an empty loop
        // instead of an exception.
        for (const auto& e : std::filesystem::directory_iterator(ToPath(data), ec))
            entries.push_back(PathToString(e.path().filename()));
        // Directory order is unspecified; sorting fixes which files are already updated when a
        // later one fails.
        std::sort(entries.begin(), entries.end());
        for (const std::string& name : entries) {
            // Compares the end of the folder name with the area code. The test for an empty area
            // is needed because every name ends with an empty string.
            const bool ofArea = !area.empty() && name.size() >= area.size() &&
                                name.compare(name.size() - area.size(), area.size(), area) == 0;
            if (!ofArea && !(area == "JRA" && name.starts_with("MIN"))) continue;
            const std::string path = data + "/" + name + "/" + yyyy + "/" + mmdd + ".DAT";
            // A product without a file for this day is skipped and does not count as a failure.
            if (!FileExists(path)) continue;
            // The first failure ends the update; files written before it keep the new figure.
            if ((r = WriteJusokuRitsuSisu(run, race, path, line)) != 0) {
                LogTimed(run, kJusokuFailed);
                return r;
            }
        }
        // The write touches the race's record alone, so the file is not first
        // rewritten with every line brought to length: the other records keep
        // theirs, and a file without the race keeps every byte.
        const std::string hosei = data + "/Hosei/" + productCode + "/" + yyyy + "/" + mmdd + ".DAT";
        if (FileExists(hosei) && (r = WriteJusokuRitsuHosei(run, race, hosei, line)) != 0) {
            LogTimed(run, kJusokuFailed);
            return r;
        }
        return 0;
    } catch (const std::exception& e) {
        ReportException(run, race, "自動運転 - 充足率取得", e.what());
        return -999;
    }
}

int32_t TAutoHandleSisu::WriteJusokuRitsuSisu(TAutoHandle& run, const TRace& race, const std::string& path,
                                              const std::string& line) {
    // The key starts at byte 1, after one leading byte. No line end is written, as it would
    // overwrite the data behind the field.
    return WriteRecord(run, race, path, line, SisuRecordLength, 1, SisuFieldOffset, false);
}

int32_t TAutoHandleSisu::WriteJusokuRitsuHosei(TAutoHandle& run, const TRace& race, const std::string& path,
                                               const std::string& line) {
    // The key starts at byte 0. The field ends the record, so its CR LF is written along with it.
    return WriteRecord(run, race, path, line, HoseiRecordLength, 0, HoseiFieldOffset, true);
}

int32_t TAutoHandleSisu::WriteRecord(TAutoHandle& run, const TRace& race, const std::string& path,
                                     const std::string& line, size_t recordLength, size_t keyOffset,
                                     size_t fieldOffset, bool crLf) {
    try {
        // Tested again because the two public writers can be called without going through
        // UpdateJusokuRitsu.
        if (!IsJusokuRitsuLine(line)) throw EConvertError("充足率データが不正です");
        // Opening for both reading and writing keeps the content and fails if the file does not
        // exist. Binary mode keeps CR LF as two bytes, on which every offset depends.
        std::fstream f(ToPath(path), std::ios::in | std::ios::out | std::ios::binary);
        if (!f) throw EInOutError("cannot open " + path);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Whole records and at most one short last record (a file cut short):
        // a write at a record's offset would shift or cut the lines of any
        // other layout, so such a file keeps its old figures.
        const size_t whole = bytes.size() / recordLength * recordLength;
        // A file of 800 bytes with records of 360 has 720 whole bytes, and the other 80 must be a
        // single line.
        if (!IsWholeRecords(std::string_view(bytes).substr(0, whole), recordLength) ||
            !IsOneShortLine(std::string_view(bytes).substr(whole))) {
            // The result is still 0, so the caller carries on with its remaining files.
            CheckWholeRecords(bytes, recordLength, "自動運転 - 充足率書込", path);
            return 0;
        }
        const std::string key = line.substr(0, RaceKeyLength);
        const std::string jusoku = line.substr(RaceKeyLength, FieldLength);
        for (size_t start = 0; start < bytes.size(); start += recordLength) {
            std::string out;
            size_t at = start;
            if (start < whole) {
                // Records of other races are passed over; the first match is written and ends the
                // loop.
                if (bytes.compare(start + keyOffset, RaceKeyLength, key) != 0) continue;
                out = jusoku + (crLf ? "\r\n" : "");
                at += fieldOffset;
            } else {
                // The short last record reads as its line filled up with
                // blanks; the race's is written back whole, with its line end.
                out = bytes.substr(start, bytes.find_first_of("\r\n", start) - start);
                // Filling up comes before the comparison, so that key and field lie inside the
                // string however short the tail is. Two bytes are left for the line end.
                out.resize(recordLength - 2, ' ');
                out += "\r\n";
                if (out.compare(keyOffset, RaceKeyLength, key) != 0) continue;
                out.replace(fieldOffset, FieldLength, jusoku);
            }
            f.clear();
            // A file stream needs a seek between reading and writing, and this one also sets the
            // place to overwrite.
            f.seekp(static_cast<std::streamoff>(at));
            f.write(out.data(), static_cast<std::streamsize>(out.size()));
            // Flushed before the test so that a failed write shows up here and not when the stream
            // is closed.
            f.flush();
            if (!f) throw EInOutError("cannot write " + path);
            break;
        }
        return 0;
    } catch (const std::exception& e) {
        ReportException(run, race, "自動運転 - 充足率書込", e.what());
        return -999;
    }
}

// ---- Rates --------------------------------------------------------------------

void TAutoHandleSisu::CalcRates(TRace& race, int32_t sisuPos, const _AutoHandleJokenRec& joken, uint8_t option) {
    // The adjusted hit rate is computed first, followed by the expectation and evaluation figures.
    race.CalcTekichuRitsu(sisuPos, 99, option, joken.TekichuRitsuGensanKeisu, joken.TekichuRitsuChoseiKeisu);
    race.CalcKitaichi(99);
    race.CalcHyoukachi(99);
    // Ranking and CalcRentaiRitsu are skipped only when Hoshiki is 0 and Kakeshiki is neither 1
    // nor 2.
    if (joken.Hoshiki != 0 || joken.Kakeshiki == 1 || joken.Kakeshiki == 2) {
        race.CalcSisuRanking(sisuPos);
        race.CalcRentaiRitsu();
    }
}

std::string TAutoHandleSisu::MakeChoseiOptionText(int option, double keisu1, double keisu2) {
    char buf[64];
    std::string text = "的中率調整オプション = ";
    // Option 1 prints keisu1 and option 2 keisu2, each with one decimal: option 1 with 0.5 shows
    // ×0.5. An unknown option leaves the heading alone.
    switch (option) {
        case 0: text += "使用しない"; break;
        case 1:
            std::snprintf(buf, sizeof buf, "%3.1f", keisu1);
            text += "平均的中率×" + std::string(buf) + "を誤差として的中率から減算する";
            break;
        case 2:
            std::snprintf(buf, sizeof buf, "%3.1f", keisu2);
            text += "的中率×" + std::string(buf) + "を誤差補正した的中率として扱う";
            break;
        default: break;
    }
    return text;
}

double TAutoHandleSisu::OutputGoseiShare(TAutoHandle& run, const TRace& race) {
    const std::string dash(16, '-');
    run.AddScreenLog("馬番  合成シェア", 0, false, true);
    run.AddScreenLog(dash, 0, false, true);
    int zero = 0;
    const int n = race.TorokuTosu;
    // Runners are numbered from 1, so entry 0 of Members is not read.
    for (int r = 1; r <= n; ++r) {
        const double share = race.Members[r].YosoShijiRitsu;
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.2d   %6.2f", r, share);
        run.AddScreenLog(buf, 0, false, true);
        // Only an exact zero counts: a share of 0.004 is listed as 0.00 but is not included.
        if (share == 0) ++zero;
    }
    run.AddScreenLog(dash, 0, false, true);
    run.SaveScreenLog();
    // The cast avoids integer division: 4 zero shares among 16 runners give 0.25.
    return n == 0 ? 0.0 : static_cast<double>(zero) / n;
}
