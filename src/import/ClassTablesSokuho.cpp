// The realtime side of the record reflectors: the dispatch of realtime
// streams, the realtime race tables, start-time and course changes, and the
// live-data files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "app/ClassConfig.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "import/ClassTablesBase.h"
#include "import/LinkWindowHooks.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

using namespace TablesField;

namespace {

// TC and CC records, CR LF included.
constexpr size_t kTcLength = 45;
constexpr size_t kCcLength = 50;

bool TwoDigits(const std::string& s) {
    return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9';
}

// The file of a live line: WE per course, the others per course and race.
// False when the bytes that name it are not digits.
bool SokuhoFileName(const std::string& line, std::string& name) {
    const std::string id = Cut(line, 1, 2), course = Cut(line, 20, 2);
    if (!TwoDigits(course)) return false;
    if (id == "WE") {
        name = id + course + ".dat";
        return true;
    }
    const std::string race = Cut(line, 26, 2);
    if (!TwoDigits(race)) return false;
    name = id + course + race + ".dat";
    return true;
}

// Whole lines in ascending order, ASCII letters without regard to case.
bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
        return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
    });
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch

void TTablesBase::ReadSokuhoHead(const std::string& record) {
    CurrentRecord = record;
    RecordId = Cut(record, 1, 2);
    DataKubun = Cut(record, 3, 1);
    // No stand-in date here: a record without a valid date is older than any row.
    CreatedDate = KeyDay(record, 4);
}

int TTablesBase::ReflectSokuhoRecord(const std::string& record) {
    try {
        ReadSokuhoHead(record);
        const std::string& id = RecordId;
        if (id == "RA") return ReflectSokuhoRA();
        if (id == "SE") return ReflectSokuhoSE();
        if (id == "HR") return ReflectSokuhoHR();
        if (int r = 0; ReflectCommonRecord(id, r)) return r;
        return -903;
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectSokuhoRecord", e.what(), Detail(19));
    }
}

// ---------------------------------------------------------------------------
// Realtime race tables

TTable& TTablesBase::SokuhoTable(TTableIndex table) {
    TTable* t = sokuho_[table].get();
    if (!t) throw EDatabaseError(std::string("速報用の接続がありません : ") + (table == kSE ? "馬毎レース情報" : "レース詳細"));
    if (!t->Active()) throw EDatabaseError("速報用のテーブルが開かれていません");
    return *t;
}

void TTablesBase::OpenSokuhoTables() {
    for (TTableIndex i : {kRA, kSE, kHR})
        if (!sokuho_[i]) throw EDatabaseError("速報用の接続がありません");
    columnFields_.clear();
    try {
        sokuho_[kRA]->Open();
        sokuho_[kSE]->Open();
        sokuho_[kSE]->SetIndexName("PrimaryKey");
        sokuho_[kHR]->Open();
        sokuho_[kRA]->Database().BeginTrans();
    } catch (...) {
        for (TTableIndex i : {kRA, kSE, kHR}) sokuho_[i]->Close();
        throw;
    }
}

void TTablesBase::CloseSokuhoTables(uint8_t commit) {
    for (TTableIndex i : {kRA, kSE, kHR}) {
        if (!sokuho_[i]) throw EDatabaseError("速報用の接続がありません");
        TTable& t = *sokuho_[i];
        // A row left in edit or insert mode by a failed record is never written.
        if (t.State() == TDataSetState::Edit || t.State() == TDataSetState::Insert) t.Cancel();
        t.Close();
    }
    TDatabase& db = sokuho_[kRA]->Database();
    if (commit == 1) db.CommitTrans();
    else db.RollbackTrans();
}

TTablesBase::TRowAction TTablesBase::SokuhoRowAction(const TTable& t) const {
    if (StoredNewer(t)) return TRowAction::Refuse;
    return KubunDigit() == 0 ? TRowAction::Delete : TRowAction::Rewrite;
}

int TTablesBase::ReflectSokuhoRA() {
    try {
        const std::string& buf = Fill(kRA);
        const uint8_t race = ByteOf(IntOrZero(Cut(buf, 26, 2)), "レース番号");
        TTable& t = SokuhoTable(kRA);
        return WriteRow(t, {KeyDay(buf, 12), Cut(buf, 20, 2), static_cast<int32_t>(race)},
                        DataKubun != "9" && DataKubun != "0", [this](const TTable& r) { return SokuhoRowAction(r); },
                        [this](TTable& r) { return UpdateRA(r); });
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectRA", e.what(), Detail(19));
    }
}

int TTablesBase::ReflectSokuhoSE() {
    try {
        const std::string& buf = Fill(kSE);
        const uint8_t race = ByteOf(Strict(Cut(buf, 26, 2), "レース番号"), "レース番号");
        const uint8_t horse = ByteOf(Strict(Cut(buf, 29, 2), "馬番"), "馬番");
        // An early JRA issue, or a NAR runner without a number yet, is not stored.
        if (Nar() ? horse == 0 : DataKubun == "1") return 0;
        TTable& t = SokuhoTable(kSE);
        return WriteRow(t, {KeyDay(buf, 12), Cut(buf, 20, 2), static_cast<int32_t>(race), static_cast<int32_t>(horse)},
                        DataKubun != "9" && DataKubun != "0", [this](const TTable& r) { return SokuhoRowAction(r); },
                        [this](TTable& r) { return UpdateSE(r); });
    } catch (const std::exception& e) {
        return Fail(-900, "ReflectSE", e.what(), Detail(19));
    }
}

int TTablesBase::ReflectSokuhoHR() { return ReflectHR(true); }

// ---------------------------------------------------------------------------
// Start-time and course changes

int TTablesBase::ReflectSokuhoTC() {
    try {
        tcBuffer_.assign(CurrentRecord, 0, std::min(kTcLength, CurrentRecord.size()));
        const std::string& buf = tcBuffer_;
        THassoJikokuChange change;
        change.RaceDate = KeyDay(buf, 12);
        change.JyoCd = Cut(buf, 20, 2);
        change.RaceNum = ByteOf(IntOrZero(Cut(buf, 26, 2)), "レース番号");
        change.Hour = ByteOf(IntOrZero(Cut(buf, 36, 2)), "時");
        change.Minute = ByteOf(IntOrZero(Cut(buf, 38, 2)), "分");
        TTable& t = SokuhoTable(kRA);
        // Only a race card row takes the new time; results keep theirs.
        if (t.Seek({change.RaceDate, change.JyoCd, static_cast<int32_t>(change.RaceNum)}) &&
            t.GetString("データ区分") == "2") {
            t.Edit();
            t.SetValue("発走時刻", TDbValue(Cut(buf, 36, 2) + Cut(buf, 38, 2)));
            t.Post();
        }
        const TLinkWindowHooks& hooks = LinkWindowHooks();
        if (hooks.DenmaHassoJikokuChange) hooks.DenmaHassoJikokuChange(change);
        if (hooks.RaceBrowseHassoJikokuChange) hooks.RaceBrowseHassoJikokuChange(change);
        return 0;
    } catch (const std::exception& e) {
        if (sokuho_[kRA] && (sokuho_[kRA]->State() == TDataSetState::Edit)) sokuho_[kRA]->Cancel();
        return Fail(-900, "ReflectSokuhoTC", e.what(), Detail(19));
    }
}

int TTablesBase::ReflectSokuhoCC() {
    try {
        ccBuffer_.assign(CurrentRecord, 0, std::min(kCcLength, CurrentRecord.size()));
        const std::string& buf = ccBuffer_;
        TCourseChange change;
        change.RaceDate = KeyDay(buf, 12);
        change.JyoCd = Cut(buf, 20, 2);
        change.RaceNum = ByteOf(IntOrZero(Cut(buf, 26, 2)), "レース番号");
        change.Kyori = IntOrZero(Cut(buf, 36, 4));
        change.TrackCd = IntOrZero(Cut(buf, 40, 2));
        TTable& t = SokuhoTable(kRA);
        if (t.Seek({change.RaceDate, change.JyoCd, static_cast<int32_t>(change.RaceNum)}) &&
            t.GetString("データ区分") == "2") {
            t.Edit();
            t.SetValue("距離", TDbValue(change.Kyori));
            t.SetValue("トラックコード", TDbValue(change.TrackCd));
            t.Post();
        }
        // The race card does not follow course changes.
        const TLinkWindowHooks& hooks = LinkWindowHooks();
        if (hooks.RaceBrowseCourseChange) hooks.RaceBrowseCourseChange(change);
        return 0;
    } catch (const std::exception& e) {
        if (sokuho_[kRA] && (sokuho_[kRA]->State() == TDataSetState::Edit)) sokuho_[kRA]->Cancel();
        return Fail(-900, "ReflectSokuhoCC", e.what(), Detail(19));
    }
}

// ---------------------------------------------------------------------------
// Live-data files

int TTablesBase::AddSokuhoLine() {
    try {
        std::string line = CurrentRecord.size() >= 2 ? CurrentRecord.substr(0, CurrentRecord.size() - 2) : std::string();
        // The line's bytes name its file: anything but digits could lead outside the day folder.
        std::string name;
        if (!SokuhoFileName(line, name)) return -900;
        SokuhoLines.push_back(std::move(line));
        return 0;
    } catch (const std::exception&) {
        return -900;
    }
}

std::string TTablesBase::SokuhoFolder(TDateTime day) {
    return (gConfig ? gConfig->AppDir : std::string(".")) + "/Sokuho/" + FormatDateTime("yyyymmdd", day);
}

void TTablesBase::PrepareSokuhoFolder(TDateTime day) {
    SokuhoLines.clear();
    const std::string folder = SokuhoFolder(day);
    if (!DirectoryExists(folder) && !ForceDirectories(folder)) throw EInOutError("フォルダを作成できません : " + folder);
}

int TTablesBase::WriteSokuhoFiles(TDateTime day) {
    if (SokuhoLines.empty()) return -902;
    try {
        const std::string folder = IncludeTrailingPathDelimiter(SokuhoFolder(day));
        std::stable_sort(SokuhoLines.begin(), SokuhoLines.end(), LessNoCase);
        // Every line's file, in the order of first use; nothing is touched
        // when a line cannot name its file.
        std::vector<std::string> order;
        std::map<std::string, std::string> content;
        for (const std::string& line : SokuhoLines) {
            std::string name;
            if (!SokuhoFileName(line, name)) return -900;
            auto [it, added] = content.try_emplace(name);
            if (added) order.push_back(name);
            it->second += line;
            it->second += "\r\n";
        }
        // JRA and NAR share the day folder: each removes only the files of
        // its own courses (and any it is about to write), never the other's.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(ToPath(folder), ec)) {
            if (!e.is_regular_file() && !e.is_symlink()) continue;
            const std::string name = PathToString(e.path().filename());
            const bool own = name.size() >= 4 && IsJraKeibajo(name.substr(2, 2)) != Nar();
            if (own || content.count(name)) DeleteFile(folder + name);
        }
        if (ec) throw EInOutError("フォルダを読めません : " + folder);
        for (const std::string& name : order) {
            std::ofstream out(ToPath(folder + name), std::ios::binary | std::ios::app);
            out << content[name];
            out.close();
            if (!out) throw EInOutError("書き込めません : " + folder + name);
        }
    } catch (const std::exception&) {
        return -900;
    }
    // Readers of the folder get a moment before the caller goes on.
    WaitMs(1000);
    return 0;
}
