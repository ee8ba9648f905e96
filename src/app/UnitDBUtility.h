#pragma once
// Compaction of the database files in place, and the compaction command the
// main window runs over all eight files.
#include <functional>
#include <string>
#include <vector>

class TdmdQV;

// The first free name of path + "0", path + "1", ... for the compacted copy.
std::string CompactTempName(const std::string& path);

// Removes what a compaction or backup stopped in the middle (a killed
// program) left in the database folder: the compacted copies of the eight
// files (name + a number) and their copies being put in place (name +
// ".copying"), each with its SQLite side files. Nothing else is touched.
// Each removal is logged; returns the paths removed.
std::vector<std::string> RemoveMaintenanceLeftovers(const std::string& dbDir);

// Compacts one file: a compacted copy under the free temporary name, put
// over the file in one rename, then the temporary file deleted. The file
// stays as it was until the copy is complete. 0, or -900 on any failure
// (nothing is reported here). Its connections must be closed.
int CompactDatabaseFile(const std::string& path);

// What the compaction command shows while it runs: the wait window.
struct TCompactProgress {
    std::function<void()> Show;     // "データベース最適化実行中", no bar, no Cancel
    std::function<void()> Close;
    std::function<bool()> Visible;
};

// The command after its log entry: asks, closes the data module's file
// connections, compacts the files in their order until the first failure
// (its box names the file), and reopens in every case the connections that
// were open. Refused while other work holds the databases (UnitBusyGuard).
// 0 when all eight files were compacted; -900 when declined, refused or a
// file failed. compactFile replaces the compaction of one file (tests).
int ExecCompactDB(TdmdQV& dm, const std::string& dbDir, const TCompactProgress& progress,
                  const std::function<int(const std::string&)>& compactFile = CompactDatabaseFile);
