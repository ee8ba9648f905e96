#pragma once
// The download client of the index-data services: today's and past index
// files, fill-rate files and horse-column files into work files, the split of
// those work files into day files, the provider and account questions and the
// services' refusals. Each run (a download or import window, the fill-rate
// recomputation, the race object's correction writer, the automatic mode)
// creates its own engine and frees it at its end; every engine has a work
// folder of its own below Temp, removed with it, so two runs never share
// work files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "index/UnitInetUtility.h"
#include "platform/Http.h"
#include "platform/UiServices.h"

// What the engine asks of the index windows. The window library installs
// them (InstallIndexDialogs); tests install fakes. An empty entry answers as
// a user who declines would.
struct TDownloadDialogs {
    // The two-button question ("はい" Yes, "いいえ" No, closed otherwise Cancel).
    std::function<TMsgResult(const std::string& caption, const std::string& question)> Confirm;
    // The account dialog (caption "認証ID登録") for an entry kind 1..3; true when registered.
    std::function<bool(uint8_t entryKind)> EntryAccount;
    // The provider choice for an index code; true when a provider was stored.
    std::function<bool(const std::string& sisuCode)> SelectProvider;
};
TDownloadDialogs& DownloadDialogs();

// The log memos of the open download and import windows. A window opens its
// entry when it is created and closes it when it goes; AddLog writes into
// every open one, in the order frmDownloadJV, frmDownload, frmImportSisu.
struct TDownloadLogWindow {
    std::function<void(const std::string& line)> AddLine;
    std::function<void(const std::string& text)> SetPostCount;  // frmImportSisu's count field
};
void OpenDownloadLog(const std::string& formName, TDownloadLogWindow window);
void CloseDownloadLog(const std::string& formName);

// Progress of a split step: the windows pass their progress bar and count
// label through these; either may be empty.
struct TSplitProgress {
    std::function<void(int max)> SetMax;
    std::function<void(int position)> SetPosition;
    std::function<void(const std::string& count)> SetCount;
};

// A new, empty work folder of one run below <program folder>/Temp (needs
// gConfig); its path without a trailing "/". Its owner removes it.
std::string CreateRunFolder();

class TDownload {
public:
    // Creates the run's work folder below <program folder>/Temp (needs gConfig).
    TDownload();
    ~TDownload();
    TDownload(const TDownload&) = delete;
    TDownload& operator=(const TDownload&) = delete;

    bool AutoMode = false;
    bool LatestMode = false;
    std::string TargetFile;
    std::string TargetSisuCode;
    bool Cancelled = false;
    bool AreaPack = false;
    uint8_t DataKind = 0;  // 0 today's data, 1 past data
    std::vector<std::string> DownloadedLines, OutputLines, JusokuLines;
    std::string Provider;  // "1", "2", "3" or ""
    std::string SisuCode;
    std::string FirstMonth;
    std::string StoreText;
    std::string DisplayName;
    THttpEx HttpClient;       // service GETs
    THttpClient htpHTTP;      // the data server's files
    std::string Stream;       // body of the last data-server GET
    std::string TempFolder;   // this run's work folder, with no trailing "/"
    int32_t PostCount = 0;
    int32_t AutoResult = 0;
    bool JusokuMissing = false;
    int32_t KakoYear = 0;     // year of the last past download; names the fill-rate folder of its split

    int32_t ResolveDataProvider(bool allProducts);
    bool HasAccount() const;
    int32_t PromptAccount();
    int32_t PromptMembership(bool past);
    int32_t SelectDataProvider();

    int32_t DownloadSisuFile(bool allProducts);
    int32_t DownloadKakoSisuFile(int spanKind, int year, int month);
    int32_t DownloadBachuFile();
    int32_t DownloadKakoBachuFile(int spanKind, int year);
    int32_t DownloadJusokuFile(const std::string& folder, const std::string& fileName);
    int32_t HttpGetToFile(const std::string& title, const std::string& url);
    int32_t ServiceGetToFile(const std::string& title, const std::string& url);

    std::string GetSisuFileUrl() const;
    std::string GetPastSisuFileUrl(const std::string& yymm, const std::string& span) const;
    std::string GetRegionNumber() const;   // "101".."111"; "" for another area
    std::string GetBachuFileName() const;  // "b101.TXT".."b111.TXT"; "" for another area

    void ShowServiceRefusal(int32_t code);
    void ShowPastServiceRefusal(int32_t code, const std::string& accountKind);
    void LogServiceRefusal(int32_t code);
    std::string GetAccountQuestion() const;
    // Fills the data-kind list for the index combo's text (empty: none
    // selected) and selects item 0 (real time) or 1 (past).
    void FillShoriKubunCombo(int item, const std::string& sisuComboText, std::vector<std::string>& kindItems,
                             int& kindIndex);
    static void AddLog(const std::string& text);
    static void SetPostCount(const std::string& text);

    int32_t GetJusokuRitsuRec(const std::string& folder, const std::string& fileName, std::string& line,
                              bool autoMode, const std::string& raceKey);

    // Split steps.
    int32_t SplitSisuFile(const TSplitProgress& progress = {});
    int32_t SplitBachuFile(const TSplitProgress& progress = {});
    // Day-file path for a work file ("001.TXT" index, "002.TXT" horse column)
    // and a text starting with a date yyyymmdd; creates its folder. Throws
    // EConvertError when the text does not start with a valid date.
    std::string GetDayFilePath(const std::string& workFile, const std::string& dateText) const;
    std::string ConvertQllLine(const std::string& line) const;
    std::string AddQtpJusoku(const std::string& line) const;

    // The product (first three letters of SisuCode) and its folder on the data
    // server for index files ("" for the third provider's service) and for
    // horse-column files.
    std::string Product() const { return SisuCode.substr(0, 3); }
    static std::string IndexFolderOf(const std::string& product);
    static std::string BachuFolderOf(const std::string& product);
    // The maker's products, whose lines carry the date from their second character.
    static bool IsMakerProduct(const std::string& product);

private:
    std::string ServiceUrl(const std::string& type, const std::string& span, const std::string& yymm) const;
    int32_t DownloadBachu(const std::string& period, const char* wait, const char* operation);
    bool FindJusoku(const std::string& raceKey, std::string& info) const;
    void SaveDay(const std::string& workFile, const std::string& date, std::vector<std::string>& lines);
};
