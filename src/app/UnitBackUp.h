#pragma once
// The backup of the eight database files and the settings file into the
// backup folder, without the dialog: sizes, the target check with its space
// rule, and the copy loop. The dialog (FormBackUp) shows what this reports.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Bytes free for the user on the file system of the folder (or of its
// nearest existing parent); -1 when it reports nothing.
int64_t FolderFreeSpace(const std::string& folder);

// The backup folder as the edit box's text gives it: one trailing "/" dropped.
std::string BackUpDirOfText(const std::string& text);

class TBackUp {
public:
    static constexpr int kAllCopied = 8;
    std::array<int64_t, 8> Sizes{};  // of the files in their fixed order; 0 when missing
    int64_t Total = 0;
    int64_t FreeSpace = 0;
    bool Canceled = false;
    // The free-space source (tests replace it).
    std::function<int64_t(const std::string& folder)> FreeSpaceOf = FolderFreeSpace;

    // Fills Sizes and Total from the files in dbDir.
    void GetDbFileSizes(const std::string& dbDir);
    // The bar's maximum: Total in whole thousands of bytes, at least 1.
    int BarMax() const;
    // The bar's position after file n (0 to 7): files 0 to n in thousands.
    int ProgressAfter(int n) const;

    // 0 when the folder can take the backup; -900 (warning box shown) when
    // its drive is not ready, reports no free space or has too little;
    // -901 when the user declined to create the missing folder.
    // Needed = Total + 500,000,000 - the bytes of same-named files already there.
    int CheckBackUpTarget(const std::string& folder);

    // Copies the eight files (each a consistent copy, also of a file being
    // written) and then the settings file, pumping and asking Canceled
    // before each file; showProgress(n) after file n, showProgress(kAllCopied)
    // after the settings file, before the completion box. 0 done ("バックアップが
    // 完了しました" shown); -901 cancelled ("処理を中止します"); -999 a copy
    // failed: logged and shown with the file, no completion box. Files
    // already copied stay.
    int Run(const std::string& dbDir, const std::string& folder, const std::string& iniFile,
            const std::function<void(int)>& showProgress);
};
