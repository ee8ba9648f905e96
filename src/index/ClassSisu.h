#pragma once
// The catalogue of index products: the lines of Data/item.dat under the
// program folder followed by twelve built-in kinds (two data-mining kinds and
// ten correction-input slots). An entry's position is its index kind
// everywhere else in the system. One instance, gSisu, lives from start-up to
// shut-down; the settings object gConfig must be set while it is used (the
// program folder and the provider settings come from there).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

// What a combo box shows after a fill: its items and the selected position
// (-1 none). The windows copy it into their widget; the catalogue never
// touches a widget.
struct TSisuCombo {
    std::vector<std::string> Items;
    int ItemIndex = -1;
};

// The nine regions of the all-regions QTP pack, in download order.
inline constexpr std::array<const char*, 9> QtpRegionCodes{"QTPNAN", "QTPHOK", "QTPIWA", "QTPKAN", "QTPTOK",
                                                           "QTPHYO", "QTPKOC", "QTPSAG", "QTPBAN"};

// Download-combo item of the all-regions pack; it maps back to QTPNAR.
inline constexpr const char* QtpAllRegionsName = "QV☆Tarn!Pellum「全地方」";
// Download-combo item of the data-mining kinds; it maps back to MINTIM.
inline constexpr const char* DataMiningComboName = "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ";

class TSisu {
public:
    TSisu();

    // Work lists of the last combo fill: family names in order of first
    // appearance, and the code of the entry that gave each.
    std::vector<std::string> FamilyNames;
    std::vector<std::string> FamilyCodes;
    std::vector<std::string> PadLines;  // work list of PadHoseiFile

    int32_t Count = 0;  // file entries + 12; 0 when the file was missing (or bad) at the last load
    std::vector<std::string> Names;
    std::vector<std::string> Codes;
    std::vector<std::string> FirstMonths;  // "yyyymm"
    std::vector<std::string> StoreTexts;
    std::vector<std::string> Captions;  // as in the file, "#13" marking a line break

    int32_t GaibuCount = 3;
    std::vector<std::string> GaibuCodes;
    std::vector<std::string> GaibuNames;

    // Data/item.dat exists in the program folder.
    bool ItemFileExists() const;
    // (Re)loads the catalogue. A missing file empties it (Count 0, the arrays
    // keep their old contents). A line of fewer than seven fields raises
    // ERangeError, an unreadable file EInOutError; Count is then 0. Blank
    // lines are skipped.
    void LoadItemList();

    // Entry fields; a position outside the arrays raises ERangeError.
    std::string GetSisuCode(int32_t index) const;
    std::string GetSisuName(int32_t index) const;
    // The caption with every "#13" turned into a CR.
    std::string GetSisuCaption(int32_t index) const;

    // Position of the first entry with exactly that code; -1 when the code is
    // not listed (never another product's position).
    int32_t IndexOfSisuCode(const std::string& code) const;
    int32_t FindSisuCode(const std::string& code) const;  // the same; -1 when absent
    // The product joined with the course's area code; -1 when not listed.
    int32_t IndexOfVmrSisu(const std::string& jyoCd) const;
    int32_t IndexOfVm2Sisu(const std::string& jyoCd) const;
    int32_t IndexOfVm3Sisu(const std::string& jyoCd) const;
    int32_t IndexOfQtpSisu(const std::string& jyoCd) const;

    // Course codes are read as numbers ("1" and "01" alike).
    static std::string GetAreaCode(const std::string& jyoCd);        // "JRA", "NAN", ...; "" for others
    static std::string GetJusokuFileName(const std::string& jyoCd);  // "101.TXT" .. "111.TXT"; "" for others
    static int32_t GetKeibajoKubun(const std::string& jyoCd);        // 0 JRA, 1 南関東, 2 any other
    static std::string GetAreaCaption(const std::string& areaCode);  // "「中央」", ...; "「全地方」" for NAR
    // Region file by the area letters (4-6) of an index code; "101.TXT" for MIN.
    static std::string GetJusokuFileNameBySisuCode(const std::string& sisuCode);
    // Area kubun 0 中央, 1 地方, 2 南関東, 3 南関東以外の地方 <-> position in the
    // area combo 中央, 南関東, 南関東以外の地方, 地方; -1 for any other input.
    static int32_t AreaKubunToComboIndex(int32_t kubun);
    static int32_t ComboIndexToAreaKubun(int32_t index);

    // Day-file paths under the program folder (yyyy and mmdd as texts).
    std::string GetSisuFilePath(int32_t index, const std::string& yyyy, const std::string& mmdd) const;
    std::string GetHoseiFilePath(int32_t index, const std::string& yyyy, const std::string& mmdd) const;
    // Data/Jusoku/{"newdata" for today or later, else the year}/{region file}.
    std::string GetJusokuFilePath(const std::string& jyoCd, TDateTime date) const;
    // Fill-rate folder of a race date given as text starting yyyymmdd: its
    // first 8 characters compared as text with today's date, smaller giving
    // the year (the first 4), anything else "newdata".
    static std::string GetJusokuFolder(const std::string& raceDate);

    // The family (name up to the first "「") of the first entry whose code
    // begins with the product code; for a whole MIN or HOSEIO code the name
    // of that entry. "" when none, for an empty code and for a name without "「".
    std::string GetSisuFamilyName(const std::string& code) const;
    // Exact name -> code; else MINTIM for a text holding "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ", QTPNAR
    // for one holding "全地方"; else "".
    std::string GetSisuCodeByName(const std::string& text) const;
    // Exact name -> whole code; family name -> product code; else "".
    std::string GetSisuCodeByComboText(const std::string& text) const;
    // The code of the first entry whose name holds the text: for a course
    // code the whole code of an entry of the course's area, without one the
    // product code; data-mining and correction texts need an exact name.
    std::string GetSisuCodeForKeibajo(const std::string& text, const std::string& jyoCd = "") const;
    // Field of the first entry whose name holds the text; for a text holding
    // "全地方" that no name holds, the field of the entry after QTPJRA.
    std::string GetSisuFirstMonth(const std::string& text) const;
    std::string GetSisuStoreText(const std::string& text) const;

    // Provider "1", "2", "3" or "" of a product family (first three letters
    // of the code count); only VMR/VM2/VM3/QTP/KWX and QLL have one. Set
    // changes the settings field (the caller saves) and answers whether the
    // product has a provider setting.
    std::string GetDataProvider(const std::string& code) const;
    bool SetDataProvider(const std::string& code, const std::string& provider);

    // Combo fillers; each reloads the catalogue first (so a load error
    // raises) and returns 1. Families come in catalogue order, each once.
    int32_t FillSisuCombo(TSisuCombo& combo);
    // Families of the entries usable for the area type (see IsSisuUsable).
    int32_t FillSisuComboForArea(TSisuCombo& combo, int32_t areaType, const std::string& courseName = "");
    int32_t FillSisuComboForKeibajo(TSisuCombo& combo, const std::string& jyoCd, bool selectSaved);
    // With selectSaved the family of the setting SelectSisuCode is chosen.
    int32_t FillSisuComboForKubun(TSisuCombo& combo, int32_t kubun, const std::string& courseName,
                                  bool selectSaved);
    // The list of the download dialogs; 0 when the catalogue is empty.
    int32_t FillDownloadSisuCombo(TSisuCombo& combo, bool withDataMining, bool withBlank, const std::string& code);
    // The item a code selects in a download combo; 0 when it is not listed.
    int32_t DownloadComboIndexOf(const TSisuCombo& combo, const std::string& code) const;
    // Position of the code's family in the FillSisuCombo list; 0 when absent.
    int32_t GetSisuComboIndex(const std::string& code);

    bool IsSisuUsable(int32_t areaType, const std::string& courseName, const std::string& code) const;
    // Area text "中央", "地方", "南関東" or "南関東以外の地方".
    bool IsSisuForArea(const std::string& areaText, const std::string& courseName, const std::string& code) const;
    static bool IsMinamiKantoCourse(const std::string& courseName);

    int32_t IndexOfGaibuSisuCode(const std::string& code) const;  // 0 when absent
    std::string GetGaibuSisuCode(const std::string& name) const;  // "" when absent
    int32_t IndexOfHoseiSisu(const std::string& code) const;      // HOSEIO = 0; 0 when absent

    // Brings every line of a correction file to exactly 123 characters;
    // 0, or -999 on any failure (nothing is shown).
    int32_t PadHoseiFile(const std::string& path);

private:
    std::string ItemFilePath() const;
    void CheckIndex(int32_t index) const;
    // Families of the entries the filter accepts, into FamilyNames/FamilyCodes.
    template <class Accept>
    void BuildFamilies(Accept accept);
    void FamiliesToCombo(TSisuCombo& combo) const;
};

extern TSisu* gSisu;
