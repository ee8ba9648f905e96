#pragma once
// External index values of other analysis programs taken into a correction
// slot (HOSEIO .. HOSEIO10): the CSV files of the TARGET external-index
// format, and the day-file merge that this import and the BaoZ reader share.
// The race model reads the slot's day files as corrections.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDownload;

// What the external-index imports ask of the windows: the folder picker.
// The window library installs it (InstallIndexDialogs); tests install a fake.
// Empty, it answers as a user who leaves the picker without a folder.
struct TGaibuSisuDialogs {
    // True with the chosen folder (no trailing "/").
    std::function<bool(const std::string& caption, std::string& folder)> SelectFolder;
};
TGaibuSisuDialogs& GaibuSisuDialogs();

// Imports every CSV file of a folder the user picks into the correction
// files of the slot. The engine gives the log, the count field, the cancel
// flag and the fill-rate downloads. The kind code ("GS1") is not used
// otherwise. 0 (also when the user leaves without a folder), -901
// cancelled, -999 after a logged error. The race windows reload at the end
// whatever the outcome.
int32_t ImportTargetGaibuSisu(TDownload& engine, const std::string& gaibuSisuCode, const std::string& slotCode);

// Checks the columns of CSV line lineIndex (0-based); false after logging
// why the line is refused.
bool CheckGaibuSisuLine(const std::vector<std::string>& columns, int lineIndex);

// One correction value: "%5.1f" of the value; false when that takes more
// than the field's 5 characters (it is never cut into another number).
bool FormatHoseiValue(double value, std::string& text);

// Writes the lines of one day into its correction file: lines already there
// whose race key (first 12 characters) none of the new lines has are kept,
// and the whole is sorted by text; a new file takes the lines in their
// order. Creates the folders; empties lines. Throws when the file cannot be
// read or written.
void MergeHoseiDay(const std::string& path, std::vector<std::string>& lines);

// Whether a file name ends with the extension (".csv"), in any case.
bool HasExtensionNoCase(const std::string& name, const std::string& ext);
