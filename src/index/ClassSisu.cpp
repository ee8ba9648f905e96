/*
 * Holds the catalogue of index products in memory and answers questions about it by position,
 * code, name, racecourse or area. Most lookups depend on LoadItemList having filled the parallel
 * arrays, in which one position describes one product across all five, and they scan the arrays in
 * order so that the first match wins. The combo fillers reload the catalogue themselves, reduce it
 * to families through BuildFamilies and a filter, then copy the result into the caller's combo. A
 * code is read as three letters of product followed by three of area, and a single course table
 * links course numbers, area letters and region files. File paths and provider settings go through
 * gConfig, which has to be set first.
 */
#include "index/ClassSisu.h"

#include <algorithm>

#include "app/ClassConfig.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "index/SisuRecords.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

TSisu* gSisu = nullptr;

namespace {

constexpr int kBuiltInCount = 12;
// Ends in the letter O, not a zero. Alone it is the code of slot 1, and slots 2 to 10 append their
// number, so one prefix test recognises all ten.
const char* const kHoseiPrefix = "HOSEIO";


bool Contains(const std::string& s, const std::string& sub) { return JFind(s, sub) != std::string::npos; }

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string ProductOf(const std::string& code) { return code.substr(0, 3); }

// The size test is needed because substr throws when the start lies beyond the end. "QTPNAN" gives
// "NAN", while "MINTIM" gives "TIM" and "HOSEIO" gives "EIO", neither of which is an area in the
// course table.
std::string AreaOf(const std::string& code) { return code.size() > 3 ? code.substr(3, 3) : std::string(); }

bool IsHoseiCode(const std::string& code) { return StartsWith(code, kHoseiPrefix); }

bool IsMinCode(const std::string& code) { return ProductOf(code) == "MIN"; }

bool IsValmorProduct(const std::string& product) {
    return product == "VMR" || product == "VM2" || product == "VM3" || product == "QTP" || product == "KWX";
}

// The family as a combo shows it: the name up to the first "「", or the
// whole name when it has none.
std::string ComboFamily(const std::string& name) {
    size_t at = JFind(name, "「");
    return at == std::string::npos ? name : name.substr(0, at);
}

// Text that does not parse becomes 0, a number that no area owns, so callers treat it like an
// unknown course.
int CourseNumber(const std::string& jyoCd) {
    int32_t n = 0;
    return TryStrToInt32(jyoCd, n) ? n : 0;
}

// One area as seen by the three lookups: the letters used in index codes, the name of its
// fill-rate file and the bracketed caption. FUK has an empty caption, so an empty caption does not
// prove that the area is unknown.
struct TArea {
    const char* Code;
    const char* RegionFile;
    const char* Caption;
};

// Area of a racecourse number; nullptr for any other course.
const TArea* AreaOfCourse(int n) {
    // Static storage keeps the returned pointers valid after the call.
    static const TArea jra{"JRA", "101.TXT", "「中央」"}, nan{"NAN", "102.TXT", "「南関東」"},
        hok{"HOK", "103.TXT", "「北海道」"}, iwa{"IWA", "104.TXT", "「岩手」"}, kan{"KAN", "105.TXT", "「金沢」"},
        tok{"TOK", "106.TXT", "「東海」"}, hyo{"HYO", "107.TXT", "「兵庫」"}, fuk{"FUK", "108.TXT", ""},
        koc{"KOC", "109.TXT", "「高知」"}, sag{"SAG", "110.TXT", "「佐賀」"}, ban{"BAN", "111.TXT", "「ばんえい」"};
    if (n >= 1 && n <= 10) return &jra;
    if (n >= 42 && n <= 45) return &nan;
    if (n >= 81 && n <= 84) return &ban;
    switch (n) {
    case 30: case 58: return &hok;
    case 35: case 36: return &iwa;
    case 46: return &kan;
    case 47: case 48: return &tok;
    case 50: case 51: return &hyo;
    case 53: return &fuk;
    case 54: return &koc;
    case 55: return &sag;
    default: return nullptr;
    }
}

// Tries one representative course number for each area, so the area data stays in AreaOfCourse
// alone. A new area needs one of its courses added to this list, or it cannot be found by its
// letters. Each number listed must belong to an area, because the result is used without a null
// test.
const TArea* AreaByCode(const std::string& area) {
    for (int n : {1, 42, 30, 35, 46, 47, 50, 53, 54, 55, 81}) {
        const TArea* a = AreaOfCourse(n);
        if (area == a->Code) return a;
    }
    return nullptr;
}

// Turns an unset settings object into an exception, so callers can use the reference without
// testing it.
TConfig& Config() {
    if (!gConfig) throw Exception("設定オブジェクトが作成されていません");
    return *gConfig;
}

}  // namespace

TSisu::TSisu() {
    // The two lists are parallel, and the blank last entry is a real choice: looking up an empty
    // code gives position 2.
    GaibuCodes = {"GS1", "BAO", ""};
    GaibuNames = {"TARGET外部指数形式", "馬王Ｚ", ""};
}

std::string TSisu::ItemFilePath() const { return Config().AppDir + "/Data/item.dat"; }

// Tests gConfig first, so asking before the settings exist answers false, whereas ItemFilePath
// would throw.
bool TSisu::ItemFileExists() const { return gConfig && FileExists(ItemFilePath()); }

void TSisu::LoadItemList() {
    // Cleared before anything can fail. Searches bounded by Count then find nothing after a
    // missing or bad file, even though the arrays still hold the previous catalogue.
    Count = 0;
    const std::string path = ItemFilePath();
    if (!FileExists(path)) return;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("商品一覧ファイルを読み込めません: " + path);

    // Built in full before anything is replaced, so a bad line leaves no
    // half-filled catalogue behind.
    std::vector<std::string> names, codes, months, stores, captions;
    const std::vector<std::string> lines = SplitLines(bytes);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> f = SplitCommaText(lines[i]);
        // A skipped line takes no position, so an index counts the product lines and not the lines
        // of the file.
        if (f.empty()) continue;  // a blank line
        // Field 6 is the highest one read, hence seven. The number in the message counts blank
        // lines too, so it matches what an editor shows.
        if (f.size() < 7)
            throw ERangeError("商品一覧ファイルの" + std::to_string(i + 1) + "行目の項目数が不足しています（" +
                              std::to_string(f.size()) + "項目）");
        names.push_back(f[0]);
        codes.push_back(f[1]);
        months.push_back(f[3]);
        stores.push_back(f[5]);
        captions.push_back(f[6]);
    }
    auto add = [&](const std::string& name, const std::string& code, const std::string& month,
                   const std::string& caption) {
        names.push_back(name);
        codes.push_back(code);
        months.push_back(month);
        stores.emplace_back();
        captions.push_back(caption);
    };
    // The built-in kinds always come last. With 40 products in the file, MINTIM is 40, MINOPP 41,
    // the correction slots 42 to 51, and Count is 52. Their captions already contain CR, unlike
    // those from the file, which carry "#13".
    add("ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(ﾀｲﾑ型)", "MINTIM", "200109", "ﾃﾞｰﾀ\rﾏｲﾆﾝｸﾞ\r(ﾀｲﾑ型)");
    add("ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(対戦型)", "MINOPP", "200109", "ﾃﾞｰﾀ\rﾏｲﾆﾝｸﾞ\r(対戦型)");
    for (int k = 1; k <= 10; ++k)
        add("補正入力" + std::to_string(k), k == 1 ? std::string(kHoseiPrefix) : kHoseiPrefix + std::to_string(k),
            "", "");

    // Only swaps remain from here, so the five arrays change together and Count is set once they
    // agree.
    Names.swap(names);
    Codes.swap(codes);
    FirstMonths.swap(months);
    StoreTexts.swap(stores);
    Captions.swap(captions);
    Count = static_cast<int32_t>(Names.size());
}

void TSisu::CheckIndex(int32_t index) const {
    // Checks against the array and not Count, so positions from the last good load still work
    // after a load that found no file.
    if (index < 0 || static_cast<size_t>(index) >= Codes.size())
        throw ERangeError("指数種別の位置が範囲外です: " + std::to_string(index));
}

std::string TSisu::GetSisuCode(int32_t index) const {
    CheckIndex(index);
    return Codes[index];
}

std::string TSisu::GetSisuName(int32_t index) const {
    CheckIndex(index);
    return Names[index];
}

std::string TSisu::GetSisuCaption(int32_t index) const {
    CheckIndex(index);
    std::string s = Captions[index];
    // Each pass removes one marker and the CR put in its place cannot form a new one, so the loop
    // ends. The stored caption is left alone because this works on a copy.
    for (size_t at; (at = s.find("#13")) != std::string::npos;) s.replace(at, 3, "\r");
    return s;
}

int32_t TSisu::IndexOfSisuCode(const std::string& code) const { return FindSisuCode(code); }

int32_t TSisu::FindSisuCode(const std::string& code) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Codes[i] == code) return i;
    return -1;
}

// Course "05" searches for "VMRJRA". A course without an area leaves the bare product "VMR" to be
// searched for, which gives -1 unless an entry has exactly that code.
int32_t TSisu::IndexOfVmrSisu(const std::string& jyoCd) const { return IndexOfSisuCode("VMR" + GetAreaCode(jyoCd)); }
int32_t TSisu::IndexOfVm2Sisu(const std::string& jyoCd) const { return IndexOfSisuCode("VM2" + GetAreaCode(jyoCd)); }
int32_t TSisu::IndexOfVm3Sisu(const std::string& jyoCd) const { return IndexOfSisuCode("VM3" + GetAreaCode(jyoCd)); }
int32_t TSisu::IndexOfQtpSisu(const std::string& jyoCd) const { return IndexOfSisuCode("QTP" + GetAreaCode(jyoCd)); }

std::string TSisu::GetAreaCode(const std::string& jyoCd) {
    const TArea* a = AreaOfCourse(CourseNumber(jyoCd));
    return a ? a->Code : "";
}

std::string TSisu::GetJusokuFileName(const std::string& jyoCd) {
    const TArea* a = AreaOfCourse(CourseNumber(jyoCd));
    return a ? a->RegionFile : "";
}

// The result matches the first three positions of the area combo, and FillSisuComboForKeibajo
// relies on that. Unreadable course text also gives 2.
int32_t TSisu::GetKeibajoKubun(const std::string& jyoCd) {
    int n = CourseNumber(jyoCd);
    if (n >= 1 && n <= 10) return 0;
    if (n >= 42 && n <= 45) return 1;
    return 2;
}

std::string TSisu::GetAreaCaption(const std::string& areaCode) {
    // NAR stands for several areas at once and has no course of its own, so the table cannot
    // supply it.
    if (areaCode == "NAR") return "「全地方」";
    const TArea* a = AreaByCode(areaCode);
    return a ? a->Caption : "";
}

std::string TSisu::GetJusokuFileNameBySisuCode(const std::string& sisuCode) {
    // The letters after MIN name a kind and not an area, so the table lookup would find nothing
    // for them.
    if (IsMinCode(sisuCode)) return "101.TXT";
    const TArea* a = AreaByCode(AreaOf(sisuCode));
    return a ? a->RegionFile : "";
}

// This table and the one in ComboIndexToAreaKubun are inverses and must change together: kubun 1
// goes to position 3, and position 3 goes back to 1.
int32_t TSisu::AreaKubunToComboIndex(int32_t kubun) {
    static constexpr int32_t map[] = {0, 3, 1, 2};
    return kubun >= 0 && kubun <= 3 ? map[kubun] : -1;
}

int32_t TSisu::ComboIndexToAreaKubun(int32_t index) {
    static constexpr int32_t map[] = {0, 2, 3, 1};
    return index >= 0 && index <= 3 ? map[index] : -1;
}

// Only builds the text and does not look for the file. A position outside the catalogue raises
// ERangeError through GetSisuCode.
std::string TSisu::GetSisuFilePath(int32_t index, const std::string& yyyy, const std::string& mmdd) const {
    return Config().AppDir + "/Data/" + GetSisuCode(index) + "/" + yyyy + "/" + mmdd + ".DAT";
}

std::string TSisu::GetHoseiFilePath(int32_t index, const std::string& yyyy, const std::string& mmdd) const {
    return Config().AppDir + "/Data/Hosei/" + GetSisuCode(index) + "/" + yyyy + "/" + mmdd + ".DAT";
}

std::string TSisu::GetJusokuFilePath(const std::string& jyoCd, TDateTime date) const {
    return Config().AppDir + "/Data/Jusoku/" + GetJusokuFolder(FormatDateTime("yyyymmdd", date)) + "/" +
           GetJusokuFileName(jyoCd);
}

std::string TSisu::GetJusokuFolder(const std::string& raceDate) {
    // Comparing as text is the same as comparing dates because both sides are fixed-width digits.
    // When today is 20240510, a race on 20240509 gives "2024" and one on 20240510 gives "newdata".
    return raceDate.substr(0, 8) < FormatDateTime("yyyymmdd", Date()) ? raceDate.substr(0, 4) : "newdata";
}

std::string TSisu::GetSisuFamilyName(const std::string& code) const {
    if (code.empty()) return "";
    // These codes need an exact match, because "HOSEIO" is also the beginning of every other
    // slot's code. Their built-in names have no "「" either, so the general search below would
    // return an empty text for them.
    if (IsMinCode(code) || IsHoseiCode(code)) {
        int32_t i = FindSisuCode(code);
        return i < 0 ? "" : Names[i];
    }
    for (int32_t i = 0; i < Count; ++i) {
        // A bare product such as "VMR" and a whole code both work here. The first entry that
        // matches decides, even if its name has no bracket and the answer is empty.
        if (!StartsWith(Codes[i], code)) continue;
        size_t at = JFind(Names[i], "「");
        return at == std::string::npos ? "" : Names[i].substr(0, at);
    }
    return "";
}

std::string TSisu::GetSisuCodeByName(const std::string& text) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Names[i] == text) return Codes[i];
    if (Contains(text, "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ")) return "MINTIM";
    if (Contains(text, "全地方")) return "QTPNAR";
    return "";
}

// Both tests run on one entry before the next is tried, so an earlier family match beats a later
// exact one. A name without "「" equals its own family and returns its whole code through the first
// test.
std::string TSisu::GetSisuCodeByComboText(const std::string& text) const {
    for (int32_t i = 0; i < Count; ++i) {
        if (Names[i] == text) return Codes[i];
        if (ComboFamily(Names[i]) == text) return ProductOf(Codes[i]);
    }
    return "";
}

std::string TSisu::GetSisuCodeForKeibajo(const std::string& text, const std::string& jyoCd) const {
    // Built-in kinds belong to no course area and would be cut to "MIN" or "HOS" by the product
    // rule, so they are matched by exact name and returned whole, whatever the course.
    if (Contains(text, "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ") || StartsWith(text, "補正入力")) {
        int32_t i = -1;
        for (int32_t k = 0; k < Count && i < 0; ++k)
            if (Names[k] == text) i = k;
        return i < 0 ? "" : Codes[i];
    }
    const std::string area = jyoCd.empty() ? "" : GetAreaCode(jyoCd);
    for (int32_t i = 0; i < Count; ++i) {
        if (!Contains(Names[i], text)) continue;
        if (jyoCd.empty()) return ProductOf(Codes[i]);
        // A course code that has no area never matches here, so the search ends with an empty text
        // and not with some other region's code.
        if (!area.empty() && AreaOf(Codes[i]) == area) return Codes[i];
    }
    return "";
}

std::string TSisu::GetSisuFirstMonth(const std::string& text) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Contains(Names[i], text)) return FirstMonths[i];
    if (Contains(text, "全地方")) {
        // The pack has no entry of its own, so the entry after QTPJRA stands in for it. This
        // depends on the order of item.dat, and the bound covers QTPJRA being the last entry.
        int32_t i = FindSisuCode("QTPJRA");
        if (i >= 0 && i + 1 < Count) return FirstMonths[i + 1];
    }
    return "";
}

std::string TSisu::GetSisuStoreText(const std::string& text) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Contains(Names[i], text)) return StoreTexts[i];
    if (Contains(text, "全地方")) {
        int32_t i = FindSisuCode("QTPJRA");
        if (i >= 0 && i + 1 < Count) return StoreTexts[i + 1];
    }
    return "";
}

std::string TSisu::GetDataProvider(const std::string& code) const {
    const std::string product = ProductOf(code);
    if (IsValmorProduct(product)) return Config().ValmorDataProvider;
    if (product == "QLL") return Config().GaibuSisuDataProvider;
    return "";
}

// The setting belongs to the group, not the single product: changing it for VMR also changes what
// GetDataProvider returns for VM2, VM3, QTP and KWX.
bool TSisu::SetDataProvider(const std::string& code, const std::string& provider) {
    const std::string product = ProductOf(code);
    if (IsValmorProduct(product)) {
        Config().ValmorDataProvider = provider;
        return true;
    }
    if (product == "QLL") {
        Config().GaibuSisuDataProvider = provider;
        return true;
    }
    return false;
}

// Rebuilds both work lists from the loaded catalogue, keeping them parallel. Entries named "X「中央」"
// and "X「南関東」" make one family X, represented by the code of whichever accepted entry comes first,
// so the filter can change that code. Built-in names have no bracket, so each is a family of its
// own.
template <class Accept>
void TSisu::BuildFamilies(Accept accept) {
    FamilyNames.clear();
    FamilyCodes.clear();
    for (int32_t i = 0; i < Count; ++i) {
        if (!accept(Codes[i])) continue;
        std::string family = ComboFamily(Names[i]);
        if (std::find(FamilyNames.begin(), FamilyNames.end(), family) != FamilyNames.end()) continue;
        FamilyNames.push_back(std::move(family));
        FamilyCodes.push_back(Codes[i]);
    }
}

void TSisu::FamiliesToCombo(TSisuCombo& combo) const {
    combo.Items = FamilyNames;
    combo.ItemIndex = combo.Items.empty() ? -1 : 0;
}

int32_t TSisu::FillSisuCombo(TSisuCombo& combo) {
    LoadItemList();
    BuildFamilies([](const std::string&) { return true; });
    FamiliesToCombo(combo);
    return 1;
}

int32_t TSisu::FillSisuComboForArea(TSisuCombo& combo, int32_t areaType, const std::string& courseName) {
    LoadItemList();
    BuildFamilies([&](const std::string& code) { return IsSisuUsable(areaType, courseName, code); });
    FamiliesToCombo(combo);
    return 1;
}

int32_t TSisu::FillSisuComboForKeibajo(TSisuCombo& combo, const std::string& jyoCd, bool selectSaved) {
    return FillSisuComboForKubun(combo, GetKeibajoKubun(jyoCd), KeibajoName(jyoCd), selectSaved);
}

// The kubun taken here is a position in the area combo and not an area kubun, so 1 means 南関東 and
// is converted to 2 before filtering. A course name that is not empty overrides it in
// IsSisuUsable.
int32_t TSisu::FillSisuComboForKubun(TSisuCombo& combo, int32_t kubun, const std::string& courseName,
                                     bool selectSaved) {
    LoadItemList();
    const int32_t areaType = ComboIndexToAreaKubun(kubun);
    BuildFamilies([&](const std::string& code) { return IsSisuUsable(areaType, courseName, code); });
    FamiliesToCombo(combo);
    if (selectSaved && !combo.Items.empty()) {
        const std::string saved = Config().SelectSisuCode;
        // All correction slots share the product "HOS" and both mining kinds share "MIN", so these
        // need the whole code. For the others the product is enough: a saved "VMRJRA" still
        // selects the family when its representative is "VMRNAN".
        const bool exact = StartsWith(saved, "HOS") || StartsWith(saved, "MIN");
        int32_t selected = 0;
        for (size_t i = 0; i < FamilyCodes.size(); ++i) {
            bool match = exact ? FamilyCodes[i] == saved : ProductOf(FamilyCodes[i]) == ProductOf(saved);
            // There is no break, so the last match wins, and with no match the first item stays
            // selected.
            if (match) selected = static_cast<int32_t>(i);
        }
        combo.ItemIndex = selected;
    }
    return 1;
}

int32_t TSisu::FillDownloadSisuCombo(TSisuCombo& combo, bool withDataMining, bool withBlank,
                                     const std::string& code) {
    combo.Items.clear();
    if (withBlank) combo.Items.emplace_back();
    // Set before the load so that the combo is consistent if the load raises or the catalogue
    // turns out empty.
    combo.ItemIndex = combo.Items.empty() ? -1 : 0;
    LoadItemList();
    if (Count == 0) return 0;
    for (int32_t i = 0; i < Count; ++i) {
        const std::string& c = Codes[i];
        if (IsMinCode(c) || IsHoseiCode(c)) continue;
        // Only the JRA and NAN entries appear by name. The other QTP regions are left out because
        // the all-regions item stands for them, and it is added directly after the JRA entry,
        // where DownloadComboIndexOf expects it.
        if (ProductOf(c) == "QTP") {
            const std::string area = AreaOf(c);
            if (area == "JRA") {
                combo.Items.push_back(Names[i]);
                combo.Items.emplace_back(QtpAllRegionsName);
            } else if (area == "NAN") {
                combo.Items.push_back(Names[i]);
            }
            continue;
        }
        combo.Items.push_back(Names[i]);
    }
    if (withDataMining) combo.Items.emplace_back(DataMiningComboName);
    combo.ItemIndex = combo.Items.empty() ? -1 : DownloadComboIndexOf(combo, code);
    return 1;
}

// Works on a combo filled by FillDownloadSisuCombo, matching by item text because skipped entries
// and the optional blank make item positions differ from catalogue positions.
int32_t TSisu::DownloadComboIndexOf(const TSisuCombo& combo, const std::string& code) const {
    auto itemOf = [&](const std::string& text) -> int32_t {
        auto it = std::find(combo.Items.begin(), combo.Items.end(), text);
        return it == combo.Items.end() ? -1 : static_cast<int32_t>(it - combo.Items.begin());
    };
    // Correction slots are not offered for download, so they fall back to the first item.
    if (IsHoseiCode(code)) return 0;
    if (IsMinCode(code)) return std::max(itemOf(DataMiningComboName), 0);
    const std::string area = AreaOf(code);
    if (ProductOf(code) == "QTP" && area != "JRA" && area != "NAN") {
        // The all-regions item, which follows the QTPJRA item.
        int32_t jra = FindSisuCode("QTPJRA");
        int32_t item = jra < 0 ? -1 : itemOf(Names[jra]);
        // With the QTPJRA item at 4, a code such as "QTPHOK" or "QTPNAR" selects 5.
        return item < 0 ? 0 : item + 1;
    }
    int32_t i = FindSisuCode(code);
    return i < 0 ? 0 : std::max(itemOf(Names[i]), 0);
}

// Overwrites FamilyNames and FamilyCodes with the unfiltered list, so codes kept there from a
// filtered fill are lost. The first match is returned here, unlike the saved selection in
// FillSisuComboForKubun.
int32_t TSisu::GetSisuComboIndex(const std::string& code) {
    LoadItemList();
    BuildFamilies([](const std::string&) { return true; });
    const bool exact = StartsWith(code, "HOS") || StartsWith(code, "MIN");
    for (size_t i = 0; i < FamilyCodes.size(); ++i) {
        bool match = exact ? FamilyCodes[i] == code : ProductOf(FamilyCodes[i]) == ProductOf(code);
        if (match) return static_cast<int32_t>(i);
    }
    return 0;
}

// Decides in order: correction slots are usable everywhere, then a course name settles the matter,
// and the area type counts only when the name is empty. A name in neither table accepts every
// code.
bool TSisu::IsSisuUsable(int32_t areaType, const std::string& courseName, const std::string& code) const {
    if (IsHoseiCode(code)) return true;
    const std::string area = AreaOf(code);
    const bool min = IsMinCode(code);
    if (!courseName.empty()) {
        static const char* const jra[] = {"札幌", "函館", "福島", "新潟", "東京", "中山", "中京", "京都", "阪神", "小倉"};
        for (const char* n : jra)
            if (courseName == n) return area == "JRA" || min;
        static const struct {
            const char* Name;
            const char* Area;
        } regional[] = {{"浦和", "NAN"}, {"船橋", "NAN"}, {"大井", "NAN"}, {"川崎", "NAN"},  {"門別", "HOK"},
                        {"帯広", "BAN"}, {"盛岡", "IWA"}, {"水沢", "IWA"}, {"金沢", "KAN"},  {"笠松", "TOK"},
                        {"名古屋", "TOK"}, {"園田", "HYO"}, {"姫路", "HYO"}, {"福山", "FUK"}, {"高知", "KOC"},
                        {"佐賀", "SAG"}};
        // Mining codes are refused for these courses without a separate test, since "TIM" and
        // "OPP" equal none of the areas listed.
        for (const auto& r : regional)
            if (courseName == r.Name) return area == r.Area;
        return true;
    }
    switch (areaType) {
    case 0: return area == "JRA" || min;
    case 1: return area != "JRA" && !min;
    case 2: return area == "NAN";
    case 3: return area != "JRA" && area != "NAN" && !min;
    // Reached for example with the -1 that ComboIndexToAreaKubun gives for an unknown position,
    // which then means no filtering.
    default: return true;
    }
}

bool TSisu::IsSisuForArea(const std::string& areaText, const std::string& courseName,
                          const std::string& code) const {
    // 中央 accepts every code, regional products included, so this is looser than area type 0 of
    // IsSisuUsable.
    if (IsHoseiCode(code) || areaText == "中央") return true;
    const std::string product = ProductOf(code);
    if (areaText == "地方" || areaText == "南関東") {
        if (product == "MIN") return false;
        // QLL is the one product whose answer depends on the course: it passes for the four 南関東
        // courses and for an empty course name.
        if (product == "QLL") return IsMinamiKantoCourse(courseName);
        return true;
    }
    if (areaText == "南関東以外の地方") return product != "MIN" && product != "QLL";
    return false;
}

bool TSisu::IsMinamiKantoCourse(const std::string& courseName) {
    return courseName.empty() || courseName == "浦和" || courseName == "船橋" || courseName == "大井" ||
           courseName == "川崎";
}

int32_t TSisu::IndexOfGaibuSisuCode(const std::string& code) const {
    // Bounded by both the count and the list size because both are public and can be changed
    // separately.
    for (int32_t i = 0; i < GaibuCount && i < static_cast<int32_t>(GaibuCodes.size()); ++i)
        if (GaibuCodes[i] == code) return i;
    return 0;
}

std::string TSisu::GetGaibuSisuCode(const std::string& name) const {
    for (int32_t i = 0; i < GaibuCount && i < static_cast<int32_t>(GaibuNames.size()); ++i)
        if (GaibuNames[i] == name) return GaibuCodes[i];
    return "";
}

// The result counts from zero while the codes count from one, so "HOSEIO10" gives 9. Since 0 is
// both slot 1 and the answer for an unknown code, test the code first where that matters.
int32_t TSisu::IndexOfHoseiSisu(const std::string& code) const {
    if (code == kHoseiPrefix) return 0;
    for (int k = 2; k <= 10; ++k)
        if (code == kHoseiPrefix + std::to_string(k)) return k - 1;
    return 0;
}

int32_t TSisu::PadHoseiFile(const std::string& path) {
    // Everything is caught, so a caller learns of a failed read, write or allocation only through
    // -999.
    try {
        std::string bytes;
        if (!FileExists(path) || !ReadFileBytes(path, bytes)) return -999;
        PadLines = SplitLines(bytes);
        // The length is in bytes. Short lines are filled with spaces, and longer ones are cut,
        // losing what lies beyond the record length.
        for (std::string& line : PadLines) line.resize(HoseiRecord::Length, ' ');
        // The whole file is prepared in memory before the write, and PadLines keeps the padded
        // lines afterwards.
        WriteFileAtomic(path, JoinLinesCrLf(PadLines));
        return 0;
    } catch (...) {
        return -999;
    }
}
