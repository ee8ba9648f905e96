// Folder clean-up, the trash, file checks and picture names on temporary folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "TestSupport.h"
#include "app/UnitGeneralFiles.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Points the user's data folder somewhere else for one test.
class TEnvGuard {
public:
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may stop being valid once the variable changes. The name is kept as a bare pointer, so it
    // must outlive the guard; the tests pass literals.
    TEnvGuard(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // An unset variable and an empty one are different states. That is why the old value is
    // optional: without one the variable is removed, not set to an empty string.
    ~TEnvGuard() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The names are sorted because directory_iterator promises no order, and hidden entries are
// included. With the error_code overload a missing folder gives an empty list instead of an
// exception, so an empty result does not prove that the folder exists.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FolderHelpers : public TUiClockFixture {
protected:
    TTempDir Temp;
    // The same folder as Temp.Dir(), but as a path for building and checking files. Temp.Dir() is
    // a string that already ends in a separator, so the tests append relative names to it
    // directly.
    fs::path Root() const { return Temp.Path(); }
};

TEST_F(FolderHelpers, DeleteFolderFilesKeepsHiddenFilesAndSubfolders) {
    fs::path dir = Root() / "Sokuho" / "20240601";
    WriteFileBytes(dir / "RA0501.dat", "x");
    WriteFileBytes(dir / ".keep", "x");
    WriteFileBytes(dir / "sub" / "inner.dat", "x");
    WriteFileBytes(Root() / "target.dat", "t");
    // On POSIX, removing a file needs write permission on its folder, not on the file, so a
    // read-only file is expected to go like the others.
    fs::permissions(dir / "RA0501.dat", fs::perms::owner_read);
    fs::create_symlink(Root() / "target.dat", dir / "link.dat");

    DeleteFolderFiles(Temp.Dir() + "Sokuho/20240601");

    // Both RA0501.dat and link.dat are gone; the hidden file and the subfolder stay, and the next
    // check shows that the subfolder's content was not touched either.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{".keep", "sub"}));
    EXPECT_TRUE(fs::exists(dir / "sub" / "inner.dat"));
    EXPECT_EQ(ReadFileBytes(Root() / "target.dat"), "t");  // a link goes, never its target
    EXPECT_NO_THROW(DeleteFolderFiles(Temp.Dir() + "missing"));
}

TEST_F(FolderHelpers, RecycleFolderWritesTheTrashLayout) {
    TEnvGuard data("XDG_DATA_HOME", (Root() / "data").string());
    fs::path trash = Root() / "data" / "Trash";
    // The name holds Japanese letters and a blank, so one folder covers both kinds of escaping in
    // the info file.
    fs::path cache = Root() / u8"キャッシュ 1";
    WriteFileBytes(cache / "a.dat", "a");

    // The path ends in a slash here, and the last component of such a path is empty. The entry in
    // the trash must still get the folder's own name, as the next checks show.
    ASSERT_TRUE(RecycleFolder(PathToString(cache) + "/"));
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(ReadFileBytes(trash / "files" / u8"キャッシュ 1" / "a.dat"), "a");
    // キ is E3 82 AD in UTF-8; blanks are escaped too.
    std::string escaped = fs::absolute(Root()).lexically_normal().string() +
                          "/%E3%82%AD%E3%83%A3%E3%83%83%E3%82%B7%E3%83%A5%201";
    // Only the folder's name is escaped in the expected text and the slashes stay. The temporary
    // root is inserted as it is, so the comparison holds as long as that path has no character
    // that needs escaping. The date is a constant, which ties the test to the fixture's clock.
    EXPECT_EQ(ReadFileBytes(trash / "info" / u8"キャッシュ 1.trashinfo"),
              "[Trash Info]\nPath=" + escaped + "\nDeletionDate=2024-06-01T10:00:00\n");

    // A second folder of the same name gets a name of its own.
    WriteFileBytes(cache / "b.dat", "b");
    // The first folder still occupies its name in the trash, so this one gets ".2" appended. The
    // entry under files and the .trashinfo under info must carry the same new name, since the name
    // is what pairs them.
    ASSERT_TRUE(RecycleFolder(PathToString(cache)));
    EXPECT_EQ(ReadFileBytes(trash / "files" / u8"キャッシュ 1.2" / "b.dat"), "b");
    EXPECT_TRUE(fs::exists(trash / "info" / u8"キャッシュ 1.2.trashinfo"));
    // Owner only, mode 0700: trashed files must not become readable to other users.
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
}

// The result is false and no message box appears. The data folder is not created either, so a
// missing source leaves no empty trash behind.
TEST_F(FolderHelpers, RecycleFolderOfAMissingFolderDoesNothing) {
    TEnvGuard data("XDG_DATA_HOME", (Root() / "data").string());
    EXPECT_FALSE(RecycleFolder(Temp.Dir() + "missing"));
    EXPECT_FALSE(fs::exists(Root() / "data"));
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(FolderHelpers, ClearFolderEmptiesTheFolder) {
    TEnvGuard data("XDG_DATA_HOME", (Root() / "data").string());
    fs::path dir = Root() / "JV" / "cache";
    WriteFileBytes(dir / "a.jvd", "a");
    WriteFileBytes(dir / ".hidden", "h");
    WriteFileBytes(dir / "sub" / "deep" / "b.jvd", "b");

    // Hidden files go too, unlike with DeleteFolderFiles. The subfolder is moved to the trash in
    // one piece, so b.jvd is found there below sub/deep.
    EXPECT_TRUE(ClearFolder(Temp.Dir() + "JV/cache"));
    EXPECT_TRUE(Names(dir).empty());
    EXPECT_EQ(ReadFileBytes(Root() / "data" / "Trash" / "files" / "sub" / "deep" / "b.jvd"), "b");
    // A missing folder counts as already empty and gives true, while RecycleFolder answers false
    // for one.
    EXPECT_TRUE(ClearFolder(Temp.Dir() + "JV/missing"));
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(FolderHelpers, ClearFolderSaysWhenSomethingStayed) {
    // The trash cannot be made under a plain file.
    WriteFileBytes(Root() / "plain", "p");
    // Creating a folder below a regular file fails for every user, root included, whereas removed
    // permission bits would not stop root.
    TEnvGuard data("XDG_DATA_HOME", (Root() / "plain" / "data").string());
    fs::path dir = Root() / "cache";
    WriteFileBytes(dir / "a.jvd", "a");
    WriteFileBytes(dir / "sub" / "b.jvd", "b");

    EXPECT_FALSE(ClearFolder(Temp.Dir() + "cache"));
    // a.jvd is gone although no trash could be made, so files directly in the folder do not depend
    // on it. The subfolder could not be moved; it stays whole with its content, and that makes the
    // result false.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(ReadFileBytes(dir / "sub" / "b.jvd"), "b");
    EXPECT_FALSE(ClearFolder(Temp.Dir() + "plain"));  // not a folder
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(FolderHelpers, CountSubFolders) {
    fs::create_directories(Root() / "f" / "a");
    fs::create_directories(Root() / "f" / "b");
    fs::create_directories(Root() / "f" / ".hidden");
    WriteFileBytes(Root() / "f" / "file", "x");
    fs::create_directory_symlink(Root() / "f" / "a", Root() / "f" / "link");
    // Five entries exist, but only a and b count: the hidden folder, the plain file and the link
    // to a folder are left out. A missing folder gives 0, the same as one without subfolders.
    EXPECT_EQ(CountSubFolders(Temp.Dir() + "f"), 2);
    EXPECT_EQ(CountSubFolders(Temp.Dir() + "f/a"), 0);
    EXPECT_EQ(CountSubFolders(Temp.Dir() + "missing"), 0);
}

TEST_F(FolderHelpers, EnsureFile) {
    std::string path = Temp.Dir() + "db/JRA/WF.DAT";
    // The parent folders db and JRA do not exist yet, so the call has to create them along with
    // the empty file.
    EXPECT_TRUE(EnsureFile(path));
    EXPECT_TRUE(fs::is_regular_file(Root() / "db" / "JRA" / "WF.DAT"));
    EXPECT_EQ(ReadFileBytes(Root() / "db" / "JRA" / "WF.DAT"), "");

    // An existing file must survive the call. Opening it in a truncating mode would pass the first
    // half of this test and lose the record here.
    WriteFileBytes(Root() / "db" / "JRA" / "WF.DAT", "record\r\n");
    EXPECT_TRUE(EnsureFile(path));
    EXPECT_EQ(ReadFileBytes(Root() / "db" / "JRA" / "WF.DAT"), "record\r\n");

    EXPECT_THROW(EnsureFile(Temp.Dir() + "db/JRA/WF.DAT/x.dat"), EInOutError);  // folder is a file
    EXPECT_THROW(EnsureFile(Temp.Dir() + "db/JRA"), EInOutError);               // file is a folder
}

TEST_F(FolderHelpers, IsSameFile) {
    WriteFileBytes(Root() / "e1", "");
    WriteFileBytes(Root() / "e2", "");
    // 70000 equal bytes reach past 64 KiB (65536), so a comparison in blocks of up to that size
    // must go on after its first block to see that "abc" and "abd" differ. a4 is a1 without its
    // last byte, which covers files where one is the beginning of the other.
    WriteFileBytes(Root() / "a1", std::string(70000, 'x') + "abc");
    WriteFileBytes(Root() / "a2", std::string(70000, 'x') + "abc");
    WriteFileBytes(Root() / "a3", std::string(70000, 'x') + "abd");
    WriteFileBytes(Root() / "a4", std::string(70000, 'x') + "ab");
    fs::create_directory(Root() / "dir");
    struct Row {
        const char *A, *B;
        bool Same;
    };
    // Two empty files are the same. A missing file or a folder gives false even when compared with
    // itself, so true also means that both are files that could be compared.
    for (const Row& r : {Row{"e1", "e2", true}, Row{"a1", "a2", true}, Row{"a1", "a3", false},
                         Row{"a1", "a4", false}, Row{"a1", "missing", false}, Row{"missing", "missing", false},
                         Row{"dir", "dir", false}})
        EXPECT_EQ(IsSameFile(Temp.Dir() + r.A, Temp.Dir() + r.B), r.Same) << r.A << " " << r.B;
}

TEST(FileNames, SeparatorAndPictureNames) {
    // The separator removed is the slash, despite the function's name, and just one of them: "a//"
    // keeps its first slash.
    EXPECT_EQ(RemoveTrailingBackslash(""), "");
    EXPECT_EQ(RemoveTrailingBackslash("/a/b/"), "/a/b");
    EXPECT_EQ(RemoveTrailingBackslash("/a/b"), "/a/b");
    EXPECT_EQ(RemoveTrailingBackslash("a//"), "a/");

    // The name is "f", the text's bytes in hex, then ".bmp": "AB" is 41 42. The bytes are those of
    // Shift-JIS, not of the UTF-8 source: 赤 gives 90D4, where UTF-8 would give E8B5A4.
    EXPECT_EQ(GetFukuImageFileName(""), "f.bmp");
    EXPECT_EQ(GetFukuImageFileName("AB"), "f4142.bmp");
    EXPECT_EQ(GetFukuImageFileName("赤"), "f90D4.bmp");
    // Blanks, tabs and full-width blanks are trimmed at both ends, while the full-width comma
    // inside is kept. Text of nothing but a full-width blank thus ends up with the name for empty
    // text.
    EXPECT_EQ(GetFukuImageFileName(" \t　赤，白襷 　"), GetFukuImageFileName("赤，白襷"));
    EXPECT_EQ(GetFukuImageFileName("　"), "f.bmp");

    // Only the file name of the first argument is used and its folder is dropped. The program
    // folder may be given with or without a trailing slash.
    EXPECT_EQ(CourseImagePath("/tmp/jv/0516001120150301.gif", "/opt/qv"), "/opt/qv/CourseImage/0516001120150301.gif");
    EXPECT_EQ(CourseImagePath("0516001120150301.gif", "/opt/qv/"), "/opt/qv/CourseImage/0516001120150301.gif");
}

TEST(FileNames, LatestCourseImage) {
    TTempDir app;
    fs::path dir = app.Path() / "CourseImage";
    // A name reads as 05, 1600, 11 and the date 20150301. The set holds two files of equal date,
    // one for 24 instead of 11, a .bmp that must not be chosen and an upper-case .GIF that must
    // be.
    for (const char* name : {"0516001120150301.gif", "0516001120100101.gif", "0516001120100101b.gif",
                             "0516002420140101.gif", "0516001120130101.bmp", "0516001120120101.GIF"})
        WriteFileBytes(dir / name, "GIF");
    std::string folder = app.Dir() + "CourseImage/";
    auto latest = [&](int y, int m, int d) { return LatestCourseImage("05", 1600, 11, EncodeDate(y, m, d), app.Dir()); };

    EXPECT_EQ(latest(2011, 12, 31), folder + "0516001120100101.gif");  // the first listed of equal dates
    // Of the files up to this day the .bmp of 2013 is the newest, but it is passed over, and 2015
    // is too late, so 2012 wins.
    EXPECT_EQ(latest(2014, 12, 28), folder + "0516001120120101.GIF");
    // A picture dated on the very day already counts.
    EXPECT_EQ(latest(2015, 3, 1), folder + "0516001120150301.gif");
    // Each picture is newer than this day, so the result is empty instead of the oldest one.
    EXPECT_EQ(latest(2009, 6, 1), "");
    EXPECT_EQ(LatestCourseImage("05", 1600, 24, EncodeDate(2015, 1, 1), app.Dir()), folder + "0516002420140101.gif");
    EXPECT_EQ(LatestCourseImage("06", 1600, 11, EncodeDate(2015, 1, 1), app.Dir()), "");
    EXPECT_EQ(LatestCourseImage("05", 1600, 11, EncodeDate(2015, 1, 1), app.Dir() + "missing"), "");
}

class ProgramFolderPictures : public TAppFixture {};

TEST_F(ProgramFolderPictures, CoursePicturesOfTheProgramFolder) {
    for (const char* name : {"0516001120100101.gif", "0516001120150301.gif"})
        WriteFileBytes(Home.Path() / "CourseImage" / name, "GIF");
    std::string folder = Config->AppDir + "/CourseImage/";
    // Without a folder argument the pictures are looked up below Config->AppDir. The files were
    // written below Home, so the test also needs the fixture to make both the same folder.
    EXPECT_EQ(LatestCourseImage("05", 1600, 11, EncodeDate(2014, 12, 28)), folder + "0516001120100101.gif");
    EXPECT_EQ(LatestCourseImage("05", 1600, 11, EncodeDate(2015, 3, 1)), folder + "0516001120150301.gif");
    EXPECT_EQ(LatestCourseImage("05", 1600, 11, EncodeDate(2009, 12, 31)), "");
    EXPECT_EQ(CourseImagePath("/tmp/jv/0516001120150301.gif"), folder + "0516001120150301.gif");
}

class DriveReady : public TUiClockFixture {};

TEST_F(DriveReady, AbsoluteFoldersOnly) {
    TTempDir temp;
    EXPECT_TRUE(IsDriveReady(temp.Dir()));
    // The folder need not exist yet; an absolute path whose upper part exists is enough.
    EXPECT_TRUE(IsDriveReady(temp.Dir() + "not/yet/made"));
    EXPECT_TRUE(Ui.Boxes.empty());

    EXPECT_FALSE(IsDriveReady("backup"));
    EXPECT_FALSE(IsDriveReady(""));
    // Each of the two refused calls shows one box. ASSERT ends the test on a wrong count, since
    // the checks below index into the list.
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_EQ(Ui.Boxes[0].Text, "backupは無効なドライブです");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
}

}  // namespace

namespace {

// One row of cells "c0", "c1", ... of a grid with fixedCols fixed columns.
TGridCells ColumnGrid(int cols, int fixedCols) {
    // The texts carry the original column numbers, so the row shows after a change which columns
    // survived and where they went. The second row stays empty.
    TGridCells grid(cols, 2);
    grid.SetFixedCols(fixedCols);
    for (int c = 0; c < cols; ++c) grid.SetText(c, 0, "c" + std::to_string(c));
    return grid;
}

std::vector<std::string> Row0(const TGridCells& grid) {
    std::vector<std::string> cells;
    for (int c = 0; c < grid.ColCount(); ++c) cells.push_back(grid.Text(c, 0));
    return cells;
}

using Cells = std::vector<std::string>;

TEST(GridColumns, DeleteCols) {
    struct Row {
        int First, Last;
        Cells Expected;
    };
    // The bounds may come in either order and are cut to the non-fixed columns, here 1 to 4. So
    // -3..2 deletes 1..2, and 0..0 deletes nothing because nothing is left after the cut. At least
    // one non-fixed column remains: if all are to go, one stays with its text cleared.
    const std::vector<Row> rows = {
        {1, 4, {"c0", ""}},                 // every non-fixed column: one stays, emptied
        {1, 1, {"c0", "c2", "c3", "c4"}},
        {3, 1, {"c0", "c4"}},               // either order
        {2, 99, {"c0", "c1"}},              // cut at the last column
        {-3, 2, {"c0", "c3", "c4"}},        // raised to the first non-fixed column
        {0, 0, {"c0", "c1", "c2", "c3", "c4"}},  // fixed only
        {5, 9, {"c0", "c1", "c2", "c3", "c4"}},  // beyond the end
        {0, 4, {"c0", ""}},
    };
    for (const Row& r : rows) {
        // A new grid for each row, as the call changes the grid it gets.
        TGridCells grid = ColumnGrid(5, 1);
        GridDeleteCols(grid, r.First, r.Last);
        EXPECT_EQ(Row0(grid), r.Expected) << r.First << ".." << r.Last;
    }
    // With two fixed columns, 0..3 is cut to 2..3. Those are all the non-fixed ones, so again a
    // single emptied column remains.
    TGridCells grid = ColumnGrid(4, 2);
    GridDeleteCols(grid, 0, 3);
    EXPECT_EQ(Row0(grid), (Cells{"c0", "c1", ""}));
}

TEST(GridColumns, InsertCols) {
    TGridCells grid = ColumnGrid(4, 1);
    grid.SetColWidth(2, 40);
    GridInsertCols(grid, 2, 3);
    EXPECT_EQ(Row0(grid), (Cells{"c0", "c1", "", "", "", "c2", "c3"}));
    // Three columns were put in before column 2, so its width of 40 is now found at 2 + 3 = 5.
    EXPECT_EQ(grid.ColWidth(5), 40);  // the width moves with its column
    // A position beyond the end appends, so the new column becomes the eighth.
    GridInsertCols(grid, 20, 1);
    EXPECT_EQ(Row0(grid), (Cells{"c0", "c1", "", "", "", "c2", "c3", ""}));
    // A count of 0 and a negative position both change nothing: the count stays at 4 + 3 + 1 = 8.
    GridInsertCols(grid, 1, 0);
    GridInsertCols(grid, -1, 2);
    EXPECT_EQ(grid.ColCount(), 8);
}

}  // namespace
