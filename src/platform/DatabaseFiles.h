#pragma once
// The database files as files: creating them from the schema SQL of
// data/schema, and consistent copies for compaction and backup.
#include <array>
#include <string>
#include <vector>

// The eight files in their fixed order (settings, compaction and backup order).
const std::array<std::string, 8>& DatabaseFileNames();

// Creates a new database file from schema SQL (UTF-8 text, the contents of a
// data/schema file). The file is built under a temporary name and renamed
// into place only when complete. Throws EDatabaseError when the file exists
// or the SQL fails, EInOutError on file failures.
void CreateDatabase(const std::string& cp932Path, const std::string& schemaSqlUtf8);

// For each of the eight files missing in the folder (created when missing),
// runs <schemaDir>/<file name without ".mdb">.sql. Existing files are left
// as they are. Returns the names of the files created, in file order.
std::vector<std::string> CreateMissingDatabases(const std::string& folder, const std::string& schemaDir);

// A complete, consistent copy of a database file (committed data still in
// its WAL included), written under a temporary name and renamed over the
// target; stale WAL files of the target are removed. For backups, and for
// putting a compacted copy in place of the original. The target's
// connections must be closed.
void CopyDatabaseFile(const std::string& source, const std::string& target);
// The temporary name CopyDatabaseFile writes the copy under.
std::string CopyingName(const std::string& target);

// Writes a compacted copy of a database file to a new file (which must not
// exist).
void VacuumDatabaseFile(const std::string& source, const std::string& target);
