/*
 * Compacts the database files one by one and clears away working files that an interrupted run
 * left beside them. ExecCompactDB asks the user, claims the busy state, closes the data module's
 * connections, passes each file to compactFile and reopens what was open. CompactDatabaseFile does
 * the work for one file through a temporary neighbour. CompactTempName and IsLeftoverOf have to
 * agree on how such neighbours are named, or leftovers would stay behind or other files would be
 * deleted.
 */
#include "app/UnitDBUtility.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitBusyGuard.h"
#include "platform/Clock.h"
#include "platform/DatabaseFiles.h"
#include "platform/Files.h"
#include "platform/UiServices.h"

namespace {

// A name whose check fails counts as taken, so that a file that cannot be examined is not picked
// as the temporary one.
bool NameTaken(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(ToPath(path), ec) || ec;
}

// Removes a database together with its SQLite side files; errors, such as a side file that is not
// there, are ignored.
void RemoveQuietly(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(ToPath(path + suffix), ec);
}

void Pump() { UiServices().ProcessMessages(); }

// "0" or a number without leading zeros: the names CompactTempName gives.
bool IsTempNumber(const std::string& s) {
    // 20 digits is the longest number an unsigned long long can print.
    if (s.empty() || s.size() > 20 || (s[0] == '0' && s.size() > 1)) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// True when name is one the maintenance of the database file base makes.
bool IsLeftoverOf(const std::string& name, const std::string& base) {
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) return false;
    std::string rest = name.substr(base.size());
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        const std::string s = side;
        // The rest must be longer than the suffix. For base X.db, the name X.db12-wal is cut to 12
        // and matches, while X.db-wal, a side file of the live database, keeps its rest and fails
        // the number test.
        if (rest.size() > s.size() && rest.compare(rest.size() - s.size(), s.size(), s) == 0) {
            rest.resize(rest.size() - s.size());
            break;
        }
    }
    return IsTempNumber(rest) || base + rest == CopyingName(base);
}

}  // namespace

// Tries path0, path1 and so on and returns the first free name. Nothing is created, so the name is
// not reserved.
std::string CompactTempName(const std::string& path) {
    for (unsigned long long n = 0;; ++n) {
        std::string name = path + std::to_string(n);
        if (!NameTaken(name)) return name;
    }
}

std::vector<std::string> RemoveMaintenanceLeftovers(const std::string& dbDir) {
    std::vector<std::string> removed;
    if (dbDir.empty()) return removed;
    const std::string dir = IncludeTrailingPathDelimiter(dbDir);
    std::error_code ec;
    // A folder that cannot be opened sets ec, which skips the loop and gives an empty list.
    std::filesystem::directory_iterator it(ToPath(dir), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Never follows a link: only files of the folder itself go.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const std::string name = PathToString(it->path().filename());
        bool ours = false;
        for (const std::string& base : DatabaseFileNames()) ours = ours || IsLeftoverOf(name, base);
        if (!ours) continue;
        std::error_code rec;
        // Only files really deleted are listed and logged; one that cannot be removed is passed
        // over and the scan goes on.
        if (std::filesystem::remove(it->path(), rec)) {
            removed.push_back(dir + name);
            if (gErrorLog) gErrorLog->Add("データベース作業の残りファイルを削除しました : " + dir + name);
        }
    }
    return removed;
}

// Vacuums path into a temporary file such as path0 and then copies that back over path, so a
// failed vacuum comes before the copy that replaces the database. Every exception ends as -900.
int CompactDatabaseFile(const std::string& path) {
    std::string tmp;
    try {
        RemoveMaintenanceLeftovers(ExtractFilePath(path));
        tmp = CompactTempName(path);
        VacuumDatabaseFile(path, tmp);
        Pump();
        CopyDatabaseFile(tmp, path);
        Pump();
        RemoveQuietly(tmp);
        Pump();
        return 0;
    } catch (...) {
        // An empty tmp means the failure came before a name was chosen; the suffixes alone would
        // then name files like "-wal" in the current directory.
        if (!tmp.empty()) RemoveQuietly(tmp);
        return -900;
    }
}

int ExecCompactDB(TdmdQV& dm, const std::string& dbDir, const TCompactProgress& progress,
                  const std::function<int(const std::string&)>& compactFile) {
    if (UiServices().MessageBox("データベース最適化を行います。\r\nよろしいですか？\r\n\r\n"
                                "※ 実行中の処理を全て終了させて下さい。\r\n※ 数分～数十分を要する場合があります。",
                                "QVVALMOR", TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes)
        return -900;
    // The connections stay closed until the end: nothing else may use them.
    TBusyGuard busy(BusyWork::CompactDB);
    if (!busy.Held()) return -900;

    // Runs before a result box and again at the end, so progress.Close must tolerate a second
    // call.
    auto closeProgress = [&] {
        if (progress.Close) progress.Close();
    };
    auto progressVisible = [&] { return progress.Visible && progress.Visible(); };

    if (progress.Show) progress.Show();
    Pump();
    UiServices().SetBusyCursor(true);

    // conBaoZ belongs to the external-index reader and is left alone.
    TDatabase* const connections[] = {&dm.conHorse,  &dm.conRace,   &dm.conMaster,       &dm.conRacese,
                                      &dm.conCode,   &dm.conCustom, &dm.conTrain,        &dm.conSokuhoRace,
                                      &dm.conSokuhoRacese, &dm.conLCustomyosocomment};
    std::vector<TDatabase*> wasOpen;
    // Stays -900 unless every file was compacted, so an exception on the way needs no assignment
    // of its own.
    int result = -900;
    try {
        // Set before the first Close, because the pumping below lets timers and commands run while
        // the connections are down.
        busy.SetConnectionsClosed(true);
        for (TDatabase* db : connections) {
            // Noted before Close is called, so that a connection whose closing throws is still
            // among those to reopen.
            if (db->Connected()) wasOpen.push_back(db);
            db->Close();
        }
        const std::string dir = IncludeTrailingPathDelimiter(dbDir);
        bool failed = false;
        for (const std::string& name : DatabaseFileNames()) {
            // The first failure ends the loop; files compacted before it stay compacted.
            if (compactFile(dir + name) == 0) continue;
            closeProgress();
            UiServices().SetBusyCursor(false);
            Pump();
            WaitMs(600);
            UiServices().MessageBox("データベースの最適化に失敗しました\r\n\r\nデータベース : " + dir + name, "QVVALMOR",
                                    TMsgIcon::Error, TMsgButtons::OK);
            UiServices().SetBusyCursor(true);  // balanced by the closing step
            failed = true;
            break;
        }
        if (!failed) {
            Pump();
            closeProgress();
            UiServices().SetBusyCursor(false);
            // This wait and the loop after it add up to about 600 + 50 x 100 = 5600 ms at most.
            WaitMs(600);
            // The wait window may take a moment to go; never wait for ever.
            for (int i = 0; i < 50 && progressVisible(); ++i) WaitMs(100);
            Pump();
            UiServices().MessageBox("データベースの最適化を完了しました", "QVVALMOR", TMsgIcon::Information,
                                    TMsgButtons::OK);
            UiServices().SetBusyCursor(true);  // balanced by the closing step
            result = 0;
        }
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "データベース最適化", e.what(), "");
    }

    // Every connection that was open is opened again, also after a failure.
    for (TDatabase* db : connections) {
        bool reopen = false;
        for (TDatabase* open : wasOpen) reopen = reopen || open == db;
        if (!reopen) continue;
        // Each connection has its own try block, so one that fails to open does not keep the
        // others closed.
        try {
            db->Open();
        } catch (const std::exception& e) {
            if (gErrorLog) gErrorLog->Error(-999, "データベース最適化", e.what(), db->FileName());
            // Turns even a finished compaction into a failure for the caller, although the
            // completion box has been shown by then.
            result = -900;
        }
    }
    // Lifted after the reopening and before the last Pump, so that handlers run there find the
    // connections usable again.
    busy.SetConnectionsClosed(false);
    closeProgress();
    UiServices().SetBusyCursor(false);
    Pump();
    return result;
}
