#pragma once
// File-system helpers the windows and the import share: folder clean-up, the
// user's trash, file checks, the silks and course picture names, and the
// column arithmetic of string grids. Paths are CP932 with "/" separators.
//
// Linux has no archive, hidden or system attributes. Here:
//  - a "file" is an entry whose own type is a regular file or a symbolic
//    link (a link is removed as a link; its target is never touched);
//  - a name starting with "." is hidden;
//  - nothing is a system file; sockets, pipes and devices are not ours and
//    are left alone.
//
// Short waits that keep windows alive are WaitMs in platform/Clock.h.
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/GridCells.h"

// Deletes every non-hidden file directly in the folder; subfolders are not
// entered; a file that cannot be deleted stays, silently.
void DeleteFolderFiles(const std::string& folder);

// Empties the folder: subfolders go to the trash (RecycleFolder), files,
// hidden ones included, are deleted. True when everything was removed (also
// when the folder does not exist); false when anything stayed.
bool ClearFolder(const std::string& folder);

// Moves the folder with its contents to the user's trash
// ($XDG_DATA_HOME/Trash, freedesktop.org layout) without asking. A missing
// folder does nothing. True when the folder is in the trash; callers that
// only want it gone may ignore the result.
bool RecycleFolder(const std::string& folder);

// Number of visible subfolders directly in the folder (links not counted);
// 0 when it cannot be listed.
int CountSubFolders(const std::string& folder);
// Names of those subfolders, sorted; empty when the folder cannot be listed.
std::vector<std::string> SubFolderNames(const std::string& folder);
// Names of the visible files directly in the folder whose extension is ext
// in any case (".DAT" also finds "0530.dat", as a Windows listing does),
// sorted; empty when the folder cannot be listed.
std::vector<std::string> FolderFileNames(const std::string& folder, const std::string& ext);

// Creates the file's folders and the file (empty) when missing; an existing
// file is left as it is. Throws EInOutError when either cannot be created.
bool EnsureFile(const std::string& path);

// Same size and same bytes; false when either cannot be read.
bool IsSameFile(const std::string& path1, const std::string& path2);

// The text without a trailing path separator ("/" here).
std::string RemoveTrailingBackslash(const std::string& text);

// "f" + the bytes of the trimmed description as upper-case hex + ".bmp".
std::string GetFukuImageFileName(const std::string& fukuText);

// appDir + "/CourseImage/" + the file-name part of the argument.
std::string CourseImagePath(const std::string& pathOrName, const std::string& appDir);
// The same in the program folder (gConfig's AppDir).
std::string CourseImagePath(const std::string& pathOrName);

// The newest course picture in appDir/CourseImage for the course, distance
// and track whose valid-from date (name characters 9-16) is not after the
// race date; "" when none.
std::string LatestCourseImage(const std::string& keibajoCode, int kyori, int trackCode, TDateTime raceDate,
                              const std::string& appDir);
// The same in the program folder (gConfig's AppDir).
std::string LatestCourseImage(const std::string& keibajoCode, int kyori, int trackCode, TDateTime raceDate);

// Whether the file system holding the folder is there and reports a size.
// A folder that is not an absolute path names no drive: an error box
// "<folder>は無効なドライブです" and false.
bool IsDriveReady(const std::string& folder);

// The column operations of the grids (TGridCells, whose fixed columns are
// never removed): GridInsertCols grows the grid by count empty columns at
// index (at the end when past it), nothing when count <= 0 or index < 0;
// GridDeleteCols removes first..last (either order), emptying instead the
// last non-fixed column.
void GridInsertCols(TGridCells& grid, int index, int count);
void GridDeleteCols(TGridCells& grid, int first, int last);
