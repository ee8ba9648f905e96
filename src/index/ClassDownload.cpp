/*
 * Fetches index, fill-rate and horse-column files over HTTP and cuts the index and horse-column
 * ones into one file per day. A download method builds its address from SisuCode, sets TargetFile
 * and hands over to a transfer method that writes there; index and horse-column downloads land in
 * TempFolder, where the matching split step picks them up under a fixed name. SisuCode, Provider,
 * AutoMode and Cancelled steer the steps, so they must be set before a step runs, and a split must
 * follow its download on the same object. Steps report 0 for success and a nonzero code otherwise,
 * and tell the user through the log windows, message boxes or the error log.
 */
#include "index/ClassDownload.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "index/SisuRecords.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

const char* const kCaption = "QVVALMOR";
const char* const kAborted = "*** 処理を中止しました ***";
const char* const kDownloadEnd = "*** ダウンロード終了 ***";
const char* const kWaitToday = "　現在ダウンロード中です。暫くお待ち下さい。";
const char* const kWaitPast = "*** 現在ダウンロード中です。暫くお待ち下さい。 ***";
// These two names also tell the kinds of data apart: GetDayFilePath compares its workFile argument
// with kBachuWorkFile to choose the target folder, so callers pass these constants and not a full
// path.
const char* const kIndexWorkFile = "001.TXT";
const char* const kBachuWorkFile = "002.TXT";

// Turns missing settings into an exception instead of a null dereference. The download methods
// catch it and return -900, but callers of HasAccount or ResolveDataProvider get the exception
// itself.
TConfig& Config() {
    if (!gConfig) throw Exception("settings are not loaded");
    return *gConfig;
}

// Handles waiting window messages during long work. Window handlers can run in here, so state such
// as Cancelled or the list of log windows may differ after the call.
void Pump() { UiServices().ProcessMessages(); }

void ReportError(int code, const std::string& operation, const std::string& content) {
    if (gErrorLog) gErrorLog->Error(code, operation, content, "");
}

// ---- The log memos of the open windows ------------------------------------

struct TLogEntry {
    std::string FormName;
    TDownloadLogWindow Window;
};

// A function-local static is built on first use, so a window can register without depending on the
// initialization order of globals.
std::vector<TLogEntry>& LogWindows() {
    static std::vector<TLogEntry> windows;
    return windows;
}

// Position of a form in the log order; an unknown form gets 3 and so comes after the three known
// ones.
int LogRank(const std::string& formName) {
    static const char* const order[] = {"frmDownloadJV", "frmDownload", "frmImportSisu"};
    for (int i = 0; i < 3; ++i)
        if (formName == order[i]) return i;
    return 3;
}

// ---- Small text helpers ----------------------------------------------------

// Number of a fixed field; text that is not a number counts as 0.
int32_t FieldNumber(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(text, v) ? v : 0;
}

// A number the split needs; anything else is an error of the downloaded file.
int32_t RequiredNumber(const std::string& text, const char* what) {
    int32_t v = 0;
    if (!TryStrToInt32(text, v)) throw EConvertError(std::string(what) + " is not a number: '" + text + "'");
    return v;
}

// substr throws when the position lies past the end, so a line that is too short yields "" here
// and the caller's check of the field fails in the normal way.
std::string Sub(const std::string& s, size_t pos, size_t n) { return pos < s.size() ? s.substr(pos, n) : ""; }

// Eight digits that make a real date: the only text allowed to name a day file.
bool IsDayDate(const std::string& s) {
    // Length and digits come first because stoi would accept a sign or leading blanks and throw on
    // letters. "20240230" passes both tests and is turned down only by the calendar check on 2024,
    // 2 and 30.
    if (s.size() != 8) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return IsValidDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)), std::stoi(s.substr(6, 2)));
}

// The precision in "%.*d" pads with zeros and never cuts: (4, 2) gives "04", (2024, 4) gives
// "2024".
std::string Digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.*d", width, value);
    return buf;
}

// The products whose lines get a fill rate written into them during the split; lines of other
// products are stored as they came.
bool IsQllOrQtp(const std::string& product) { return product == "QLL" || product == "QTP"; }

}  // namespace

// ---- Hooks -------------------------------------------------------------------

TDownloadDialogs& DownloadDialogs() {
    static TDownloadDialogs dialogs;
    return dialogs;
}

// Closing first keeps at most one entry per form name, so opening a form again replaces its
// callbacks. The new entry goes before the first one of higher rank: with frmDownloadJV (0) and
// frmImportSisu (2) open, frmDownload (1) lands between them. Forms of equal rank stay in the
// order they were opened.
void OpenDownloadLog(const std::string& formName, TDownloadLogWindow window) {
    CloseDownloadLog(formName);
    auto& windows = LogWindows();
    auto at = std::find_if(windows.begin(), windows.end(),
                           [&](const TLogEntry& e) { return LogRank(e.FormName) > LogRank(formName); });
    windows.insert(at, TLogEntry{formName, std::move(window)});
}

// A name without an entry is no error: remove_if finds nothing and the erased range is empty.
// OpenDownloadLog relies on that for a first opening.
void CloseDownloadLog(const std::string& formName) {
    auto& windows = LogWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [&](const TLogEntry& e) { return e.FormName == formName; }),
                  windows.end());
}

void TDownload::AddLog(const std::string& text) {
    // A copy: a window may close its entry while it takes a line.
    std::vector<TLogEntry> windows = LogWindows();
    for (const TLogEntry& e : windows)
        if (e.Window.AddLine) e.Window.AddLine(text);
}

// Works on a copy of the list for the same reason as AddLog, and passes the text to the import
// window alone.
void TDownload::SetPostCount(const std::string& text) {
    std::vector<TLogEntry> windows = LogWindows();
    for (const TLogEntry& e : windows)
        if (e.FormName == "frmImportSisu" && e.Window.SetPostCount) e.Window.SetPostCount(text);
}

// ---- Creation ----------------------------------------------------------------

std::string CreateRunFolder() {
    // mkdtemp replaces the six X in place with characters that make the name unique and creates
    // the folder in the same step, so two runs starting together cannot get the same one. That is
    // why the pattern must be a writable string.
    const std::string temp = Config().AppDir + "/Temp";
    if (!ForceDirectories(temp)) throw EInOutError("cannot create the folder " + temp);
    std::string pattern = (ToPath(temp) / "run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw EInOutError("cannot create a work folder in " + temp);
    return PathToString(std::filesystem::path(pattern));
}

TDownload::TDownload() : htpHTTP(THttpProfile::Download) { TempFolder = CreateRunFolder(); }

// The error_code overload keeps a failed removal from throwing out of the destructor; whatever
// could not be deleted then stays on disk. Day files and fill-rate files lie outside TempFolder
// and survive.
TDownload::~TDownload() {
    std::error_code ec;
    std::filesystem::remove_all(ToPath(TempFolder), ec);
}

// ---- Provider and account ----------------------------------------------------

int32_t TDownload::ResolveDataProvider(bool allProducts) {
    // Makes sure a provider is known before a download. MIN needs none. An empty Provider becomes
    // "1" without a question when NinshoBrenn is set, and the settings are saved only if the index
    // object accepted the change. Runs over all products also return 0, even with Provider still
    // empty, so the provider dialog does not come up.
    if (Product() == "MIN") return 0;
    if (Provider.empty() && Config().NinshoBrenn) {
        Provider = "1";
        TSisu local;
        // Without the global index object a temporary one does the work, so the reference is valid
        // in both cases.
        TSisu& sisu = gSisu ? *gSisu : local;
        if (sisu.SetDataProvider(SisuCode, Provider)) Config().Save();
    }
    if (Config().GetSisuAll || allProducts) return 0;
    int32_t r = SelectDataProvider();
    if (r == -901) {
        AddLog(kAborted);
        AddLog("");
    }
    return r;
}

int32_t TDownload::SelectDataProvider() {
    // A provider already chosen is kept without asking. Otherwise the dialog stores the choice for
    // SisuCode and returns only true or false, so the provider has to be read back afterwards. A
    // missing or declined dialog gives -901, which ResolveDataProvider logs as an abort.
    if (Provider == "1" || Provider == "2" || Provider == "3") return 0;
    const auto& select = DownloadDialogs().SelectProvider;
    if (!select || !select(SisuCode)) return -901;
    TSisu local;
    Provider = (gSisu ? *gSisu : local).GetDataProvider(SisuCode);
    return 0;
}

// An account counts only when both ID and password are filled in; this looks at the settings alone
// and contacts no server. An empty or unknown Provider has no account.
bool TDownload::HasAccount() const {
    const TConfig& c = Config();
    if (Provider == "1") return !c.BrennID.empty() && !c.BrennPass.empty();
    if (Provider == "2") return !c.CorvaneID.empty() && !c.CorvanePass.empty();
    if (Provider == "3") return !c.DunmoreID.empty() && !c.DunmorePass.empty();
    return false;
}

std::string TDownload::GetAccountQuestion() const {
    if (Provider == "1") return "BrennhallWEB IDは取得済ですか？";
    if (Provider == "2") return "Haldenサイトで会員登録済ですか？";
    if (Provider == "3") return "Dunmoreサイトで会員登録済ですか？";
    return "";
}

namespace {
// Kind 0 stands for an unknown provider and ends the call before the dialog is opened. A missing
// dialog counts as not registered.
bool EnterAccount(const std::string& provider) {
    const auto& entry = DownloadDialogs().EntryAccount;
    uint8_t kind = provider == "1" ? 1 : provider == "2" ? 2 : provider == "3" ? 3 : 0;
    return kind != 0 && entry && entry(kind);
}
}  // namespace

// The two negative results differ: -901 means there was no question for this provider or the
// question was closed without an answer, -919 means the user said no or did not finish the account
// dialog. Without an installed Confirm hook a plain Yes/No message box asks instead.
int32_t TDownload::PromptAccount() {
    const std::string question = GetAccountQuestion();
    if (question.empty()) return -901;
    const auto& confirm = DownloadDialogs().Confirm;
    TMsgResult answer = confirm ? confirm("確認", question)
                                : UiServices().MessageBox(question, "確認", TMsgIcon::Question, TMsgButtons::YesNo);
    if (answer == TMsgResult::Yes) return EnterAccount(Provider) ? 0 : -919;
    if (answer == TMsgResult::No) return -919;
    return -901;
}

// Goes straight to the account dialog without PromptAccount's question; the argument has no
// influence on the result.
int32_t TDownload::PromptMembership(bool /*past*/) { return EnterAccount(Provider) ? 0 : -919; }

// ---- Addresses ---------------------------------------------------------------

bool TDownload::IsMakerProduct(const std::string& product) {
    return product == "VMR" || product == "VM2" || product == "VM3" || product == "QTP" || product == "KWX";
}

// An empty result is the switch between the two kinds of address: the URL methods then build a
// query to the index service instead of a file path on the data server.
std::string TDownload::IndexFolderOf(const std::string& product) {
    if (product == "VMR") return "valmordata10";
    if (product == "VM2") return "valmor2data";
    if (product == "VM3") return "valmor3data";
    if (product == "QTP") return "pellumdata10";
    if (product == "KWX") return "valmor4data";
    return "";
}

// Unlike IndexFolderOf this has no empty result. Every product without a case shares
// "valmordata10", among them KWX, whose index files lie in "valmor4data".
std::string TDownload::BachuFolderOf(const std::string& product) {
    if (product == "VM2") return "valmor2data";
    if (product == "VM3") return "valmor3data";
    if (product == "QTP") return "pellumdata10";
    return "valmordata10";
}

// The region is the fill-rate file's name without its last four characters, the extension:
// "101.TXT" gives "101", from which GetBachuFileName makes "b101.TXT". The empty test must come
// first, because size() - 4 would wrap around on an empty name.
std::string TDownload::GetRegionNumber() const {
    if (Product() == "MIN") return "";
    std::string file = TSisu::GetJusokuFileNameBySisuCode(SisuCode);
    return file.empty() ? "" : file.substr(0, file.size() - 4);
}

std::string TDownload::GetBachuFileName() const {
    std::string region = GetRegionNumber();
    return region.empty() ? "" : "b" + region + ".TXT";
}

std::string TDownload::ServiceUrl(const std::string& type, const std::string& span, const std::string& yymm) const {
    const TConfig& c = Config();
    // Provider "3" signs in with the user's own Dunmore account, every other provider with the
    // shared service account from the settings.
    const bool own = Provider == "3";
    // The account travels in the query: encoded, and never written to a log.
    return c.IndexServiceUrl + "?m=" + UrlEncode(own ? c.DunmoreID : c.SharedServiceID) +
           "&p=" + UrlEncode(own ? c.DunmorePass : c.SharedServicePass) + "&type=" + type + "&span=" + span +
           "&yymm=" + yymm + "&comm=" + UrlEncode(SisuCode);
}

// The product decides the address, while DownloadSisuFile chooses the transfer method by Provider.
// A product without a folder can therefore be fetched from the service address through either
// method.
std::string TDownload::GetSisuFileUrl() const {
    const std::string folder = IndexFolderOf(Product());
    if (folder.empty()) return ServiceUrl("real", "", "");
    return gDataServerUrl + folder + "/newdata/" + GetRegionNumber() + ".TXT";
}

// yymm becomes a folder name on the data server but a query value for the service, and span
// reaches only the service. DownloadKakoSisuFile builds both.
std::string TDownload::GetPastSisuFileUrl(const std::string& yymm, const std::string& span) const {
    const std::string folder = IndexFolderOf(Product());
    if (folder.empty()) return ServiceUrl("past", span, yymm);
    return gDataServerUrl + folder + "/" + yymm + "/" + GetRegionNumber() + ".TXT";
}

// ---- Transfers -----------------------------------------------------------------

int32_t TDownload::HttpGetToFile(const std::string& title, const std::string& url) {
    TBusyCursor busy;
    Pump();
    // The 404 branch below does not touch Stream. Without this line the body of the previous
    // transfer would still be there and be saved as the new file.
    Stream.clear();
    std::string failure;
    try {
        THttpResult r = htpHTTP.Get(url);
        // A transfer stopped by the run's cancel is no failure of the server.
        if (r.Cancelled) return -901;
        if (!r.Ok) {
            failure = r.Error.empty() ? "HTTP transfer failed" : r.Error;
        } else if (r.Status == 401) {
            return 401;
        } else if (r.Status == 404) {
            // No such file: an error page is never data.
        } else if (r.Status >= 400) {
            failure = r.Error.empty() ? "HTTP " + std::to_string(r.Status) : r.Error;
        } else {
            Stream = std::move(r.Body);
        }
        // An empty failure text means the server answered properly. A 404 and an empty body meet
        // here with an empty Stream and both end as -902.
        if (failure.empty()) {
            if (Stream.empty()) {
                AddLog("　" + title + " ファイルがありませんでした");
                return -902;
            }
            // A refusal of the service is an answer, not a file.
            if (int32_t refusal = ServiceReturnCode(Stream)) return refusal;
            // Needed above all for fill-rate files, whose folder below Data/Jusoku may not exist
            // yet. An exception while writing ends in the catch block and returns -900 like a
            // failed transfer.
            ForceDirectories(ExtractFilePath(TargetFile));
            WriteFileAtomic(TargetFile, Stream);
            // Cancelled may be set while the transfer runs. The file is already written at this
            // point, so -901 does not mean that TargetFile is missing.
            if (Cancelled) {
                AddLog("*** ダウンロードがキャンセルされました ***");
                return -901;
            }
            AddLog("　" + title + " ダウンロード完了");
            return 0;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Only an error-log entry without a dialog, so a failed transfer does not hold up an
    // unattended run.
    if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "FormQVData - データダウンロード（QV☆Valmor!）", failure, "");
    return -900;
}

// Fetches from the index service through HttpClient. The reply is judged by its text: first a
// refusal code, then whether the first line starts with a date. Only a reply that passes both is
// written, so after a failure the work file, deleted by the caller beforehand, stays absent and
// the split step stops.
int32_t TDownload::ServiceGetToFile(const std::string& title, const std::string& url) {
    TBusyCursor busy;
    try {
        Pump();
        HttpClient.URL = url;
        HttpClient.Header.clear();
        if (HttpClient.Get() == -900) {
            AddLog("　" + title + " ダウンロード処理エラー");
            return -900;
        }
        if (int32_t refusal = ServiceReturnCode(HttpClient.ResponseText)) return refusal;
        std::vector<std::string> lines = SplitLines(HttpClient.ResponseText);
        const std::string first = lines.empty() ? "" : lines[0];
        const size_t at = IsMakerProduct(Product()) ? 1 : 0;
        // The maker's products carry one character before the date. With at = 0, "20240531..."
        // gives 2024, 5 and 31 and passes. An error page fails because FieldNumber turns its text
        // into 0. This is a rough test that lets "20240231" through; the split checks each line
        // against the calendar.
        const bool plausible = first.size() >= 8 && FieldNumber(Sub(first, at, 4)) >= 1986 &&
                               FieldNumber(Sub(first, at + 4, 2)) >= 1 && FieldNumber(Sub(first, at + 4, 2)) <= 12 &&
                               FieldNumber(Sub(first, at + 6, 2)) >= 1 && FieldNumber(Sub(first, at + 6, 2)) <= 31;
        if (plausible) {
            // With an empty TargetFile the call only tests whether the service delivers data: it
            // returns 0 and writes nothing.
            if (!TargetFile.empty()) {
                ForceDirectories(ExtractFilePath(TargetFile));
                WriteFileAtomic(TargetFile, JoinLinesCrLf(lines));
                AddLog("　" + title + " ダウンロード完了");
            }
            return 0;
        }
        AddLog("指数データがまだ準備できていません。");
        AddLog("配信時間になっても、受信できない場合、");
        AddLog("弊社までお問い合わせください。");
        AddLog("Tel：" + Config().SupportTel);
        AddLog("E-mail：" + Config().SupportMail);
        return -900;
    } catch (const std::exception& e) {
        ReportError(-999, "HTTP GET実行時エラー(Brenn)", e.what());
        return -900;
    }
}

// ---- Downloads -----------------------------------------------------------------

int32_t TDownload::DownloadSisuFile(bool allProducts) {
    // Fetches today's index file into the work folder. When all products are loaded or AutoMode is
    // on, a refusal goes to the log and the code to AutoResult, so no message box waits for a
    // user. Otherwise the user sees the refusal in a box.
    try {
        AddLog(kWaitToday);
        TargetFile = TempFolder + "/" + kIndexWorkFile;
        // The split must never read the file of an earlier product of this run.
        DeleteFile(TargetFile);
        const std::string url = GetSisuFileUrl();
        int32_t r = Provider == "3" ? ServiceGetToFile("指数データ", url) : HttpGetToFile("指数データ", url);
        if (r != 0) {
            // Codes from -9000 down to -9009 are answers of the service. Other failures, such as
            // -900 or -902, have already been logged by the transfer method and get no further
            // message here.
            const bool refusal = r <= -9000 && r >= -9009;
            if (allProducts || AutoMode) {
                if (refusal) LogServiceRefusal(r);
                AutoResult = r;
            } else if (refusal) {
                ShowServiceRefusal(r);
            }
            return r;
        }
        if (AutoMode) AutoResult = 0;
        Pump();
        AddLog(kDownloadEnd);
        AddLog("");
        return 0;
    } catch (const std::exception& e) {
        ReportError(-999, "リアルタイム指数データダウンロード時エラー", e.what());
        return -900;
    }
}

int32_t TDownload::DownloadKakoSisuFile(int spanKind, int year, int month) {
    try {
        TargetFile = TempFolder + "/" + kIndexWorkFile;
        DeleteFile(TargetFile);
        // SplitSisuFile names the fill-rate folder of past data after this year, so it must be set
        // before the split runs.
        KakoYear = year;
        const std::string accountKind = Provider != "1" ? "メールアドレス" : "BrennhallWEB ID";
        const std::string yyyy = Digits(year, 4), mm = Digits(month, 2);
        std::string yymm, span, title;
        // For year 2024 and month 4, kind 1 gives "202404", kind 2 gives "20240406" for April to
        // June, and kind 3 gives "2024" and ignores the month. In kind 2 month is the first of
        // three, so 10 is the highest that stays within the year.
        switch (spanKind) {
            case 1:
                yymm = yyyy + mm, span = "1", title = yyyy + "年" + mm + "月";
                break;
            case 2: {
                const std::string last = Digits(month + 2, 2);
                yymm = yyyy + mm + last, span = "2", title = yyyy + "年" + mm + "～" + last + "月";
                break;
            }
            case 3:
                yymm = yyyy, span = "3", title = yyyy + "年";
                break;
            default:
                // Caught by this method's own handler, so a caller sees an error-log entry and
                // -900, not an exception.
                throw ERangeError("span kind " + std::to_string(spanKind) + " is not 1, 2 or 3");
        }
        AddLog(kWaitPast);
        const std::string url = GetPastSisuFileUrl(yymm, span);
        title = "過去データ（" + title + "）";
        int32_t r = 0;
        if (Provider == "3") {
            r = ServiceGetToFile(title, url);
            if (r != 0) {
                ShowPastServiceRefusal(r, accountKind);
                return r;
            }
        } else {
            r = HttpGetToFile(title, url);
            if (r <= -9000 && r >= -9009) ShowPastServiceRefusal(r, accountKind);
        }
        Pump();
        AddLog(kDownloadEnd);
        AddLog("");
        return r;
    } catch (const std::exception& e) {
        ReportError(-999, "過去指数データダウンロード時エラー", e.what());
        return -900;
    }
}

// Shared part of both horse-column downloads; period is the folder on the server, "newdata" or a
// year such as "2024". The transfer goes to the data server whatever the Provider. In AutoMode
// every result, success included, is also kept in AutoResult.
int32_t TDownload::DownloadBachu(const std::string& period, const char* wait, const char* operation) {
    try {
        AddLog(wait);
        const std::string url = gDataServerUrl + BachuFolderOf(Product()) + "/" + period + "/" + GetBachuFileName();
        TargetFile = TempFolder + "/" + kBachuWorkFile;
        DeleteFile(TargetFile);
        int32_t r = HttpGetToFile("馬柱データ", url);
        if (AutoMode) AutoResult = r;
        if (r != 0) return r;
        if (!AutoMode) {
            Pump();
            AddLog(kDownloadEnd);
            AddLog("");
        }
        return 0;
    } catch (const std::exception& e) {
        ReportError(-999, operation, e.what());
        return -900;
    }
}

int32_t TDownload::DownloadBachuFile() {
    return DownloadBachu("newdata", kWaitToday, "リアルタイム馬柱データダウンロード時エラー");
}

// Past horse columns come by whole years, whatever the span of the index download.
int32_t TDownload::DownloadKakoBachuFile(int /*spanKind*/, int year) {
    return DownloadBachu(Digits(year, 4), kWaitPast, "過去馬柱データダウンロード時エラー");
}

int32_t TDownload::DownloadJusokuFile(const std::string& folder, const std::string& fileName) {
    try {
        const std::string url = gDataServerUrl + "jyuusoku/" + folder + "/" + fileName;
        // This goes directly into the program's data folder and not into TempFolder, because the
        // split and GetJusokuRitsuRec read it from there and it must outlast the run.
        TargetFile = Config().AppDir + "/Data/Jusoku/" + folder + "/" + fileName;
        int32_t r = HttpGetToFile("充足率関連データ（" + folder + "/" + fileName + "）", url);
        if (AutoMode) AutoResult = r;
        if (r == 0 && !AutoMode) Pump();
        // A refused account or a refusal is no success either.
        return r;
    } catch (const std::exception& e) {
        ReportError(-999, "充足率関連データダウンロード時エラー", e.what());
        return -900;
    }
}

// Downloads the fill-rate file anew, then returns its first line that starts with raceKey. line is
// changed only when the result is 0. A key of the wrong length matches nothing and gives -902, the
// same as an unknown race. The autoMode argument stays set on the object after the call.
int32_t TDownload::GetJusokuRitsuRec(const std::string& folder, const std::string& fileName, std::string& line,
                                     bool autoMode, const std::string& raceKey) {
    try {
        AutoMode = autoMode;
        int32_t r = DownloadJusokuFile(folder, fileName);
        if (r != 0) return r;
        const std::string path = Config().AppDir + "/Data/Jusoku/" + folder + "/" + fileName;
        std::string bytes;
        if (!FileExists(path)) return -902;
        if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
        for (const std::string& l : SplitLines(bytes)) {
            if (raceKey.size() == JusokuLine::RaceKeyWidth && l.compare(0, JusokuLine::RaceKeyWidth, raceKey) == 0) {
                line = l;
                return 0;
            }
        }
        return -902;
    } catch (const std::exception& e) {
        AddLog("*** 充足率取得エラー ***");
        ReportError(-999, "GetJusokuRitsuRec - 充足率取得エラー", e.what());
        return -999;
    }
}

// ---- Refusals ------------------------------------------------------------------

void TDownload::LogServiceRefusal(int32_t code) {
    // Only -9004, data not ready yet, gets a text in the log; other refusals reach the caller
    // through the return code alone.
    if (code != -9004) return;
    AddLog("");
    AddLog("　対象データが準備できていません。");
    AddLog("　販売元に問い合わせて下さい。");
}

void TDownload::ShowServiceRefusal(int32_t code) {
    std::string text;
    // -9004 lies inside the general range tested further down, so it has to be handled first or it
    // would get the generic text with the code number.
    if (code == -9004) {
        text = "対象データが準備できていません。\r\n販売元に問い合わせて下さい。";
    } else if (code == -9000 || code == -9001) {
        text = "登録されているID、またはパスワードが違います。";
    } else if (code <= -9002 && code >= -9009) {
        const std::string service = Provider == "3" ? "Dunmoreサイトの指数サービス" : "指数サービス";
        text = service + "が要求を受け付けませんでした。（コード " + std::to_string(code) + "）";
    } else {
        return;
    }
    UiServices().MessageBox(text, kCaption, TMsgIcon::Information, TMsgButtons::OK);
}

// DownloadKakoSisuFile calls this for any failed transfer of provider "3", so codes without a text
// of their own must fall through without a box. accountKind puts the provider's word for the login
// name into the message.
void TDownload::ShowPastServiceRefusal(int32_t code, const std::string& accountKind) {
    std::string text;
    if (code == -9004)
        text = "対象データが準備できていません。\r\n販売元に問い合わせて下さい。";
    else if (code == -9000 || code == -9001)
        text = "登録されている" + accountKind + "、またはパスワードが違います。";
    else
        return;
    UiServices().MessageBox(text, kCaption, TMsgIcon::Information, TMsgButtons::OK);
}

void TDownload::FillShoriKubunCombo(int item, const std::string& sisuComboText, std::vector<std::string>& kindItems,
                                    int& kindIndex) {
    // Has a lasting effect: the chosen index becomes the object's SisuCode. It must happen before
    // Product() is asked, which reads SisuCode to pick the list texts. An empty combo text keeps
    // the earlier code.
    if (!sisuComboText.empty() && gSisu) SisuCode = gSisu->GetSisuCodeByName(sisuComboText);
    if (Product() == "MIN")
        kindItems = {"リアルタイムデータ （JRA-VAN加入必要）", "過去データ （JRA-VAN加入必要）"};
    else
        kindItems = {"リアルタイムデータ （有料）", "過去データ （無料）"};
    kindIndex = item;
}

// ---- Split -----------------------------------------------------------------------

std::string TDownload::GetDayFilePath(const std::string& workFile, const std::string& dateText) const {
    // Work file "001.TXT" with "20240531" gives Data/<SisuCode>/2024/0531.DAT, and "002.TXT" gives
    // Data/Bachu/<SisuCode>/2024/0531.DAT. Text after the eighth character is ignored.
    const std::string date = dateText.substr(0, 8);
    // The date comes from downloaded text: only a real date may name a file.
    if (!IsDayDate(date)) throw EConvertError("'" + date + "' is not a date yyyymmdd");
    const std::string folder = Config().AppDir + "/Data/" + (workFile == kBachuWorkFile ? "Bachu/" : "") + SisuCode +
                               "/" + date.substr(0, 4);
    if (!ForceDirectories(folder)) throw EInOutError("cannot create the folder " + folder);
    return folder + "/" + date.substr(4, 4) + ".DAT";
}

// Writes the collected lines as the complete file of that day and empties the list for the next
// one. Lines of one day must therefore arrive together: a second block of the same date would be
// written as a whole file again, not appended. If writing throws, the list keeps its lines.
void TDownload::SaveDay(const std::string& workFile, const std::string& date, std::vector<std::string>& lines) {
    WriteFileAtomic(GetDayFilePath(workFile, date), JoinLinesCrLf(lines));
    lines.clear();
}

// Searches the fill-rate lines that SplitSisuFile loaded last and takes the first match. info is
// set only on a match, so callers can put a default there beforehand. A field cut short by the end
// of the line is filled up with '0' on the right.
bool TDownload::FindJusoku(const std::string& raceKey, std::string& info) const {
    for (const std::string& l : JusokuLines) {
        if (l.size() >= JusokuLine::RaceKeyWidth && l.compare(0, JusokuLine::RaceKeyWidth, raceKey) == 0) {
            info = Sub(l, JusokuLine::Jusoku, JusokuLine::JusokuWidth);
            info.resize(JusokuLine::JusokuWidth, '0');
            return true;
        }
    }
    return false;
}

std::string TDownload::ConvertQllLine(const std::string& line) const {
    // Brings the line to exactly InputLength characters, padded with blanks or cut, so the fixed
    // offsets below lie inside it.
    std::string in(QllLine::InputLength, ' ');
    in.replace(0, std::min(line.size(), in.size()), line, 0, in.size());
    std::string out(SisuRecord::Length + 2, ' ');
    out[SisuRecord::DataKind] = '0';
    out.replace(SisuRecord::RaceKey, SisuRecord::RaceKeyWidth, in, QllLine::Date, QllLine::RaceKeyWidth);
    // A count or runner field that is not a number throws, and so does a count above MaxEntries,
    // which would lead past the entry area. SplitSisuFile catches this and ends the whole split
    // with -999; days saved before that stay.
    const int32_t n = RequiredNumber(in.substr(QllLine::EntryCount, 2), "QLL runner count");
    if (n > static_cast<int32_t>(QllLine::MaxEntries))
        throw ERangeError("QLL line with " + std::to_string(n) + " runner entries");
    auto entry = [&](int32_t i) { return QllLine::Entries + QllLine::EntryWidth * static_cast<size_t>(i); };
    // Entries may come in any order; each value goes to the slot of its horse number. For every h
    // from 1 to n the first entry with that number wins, and a number above n is never stored.
    // With entries 2, 1, 3 the value for h = 1 comes from the second entry.
    for (int32_t h = 1; h <= n; ++h) {
        for (int32_t i = 0; i < n; ++i) {
            if (RequiredNumber(in.substr(entry(i), 2), "QLL horse number") != h) continue;
            const int32_t v = RequiredNumber(in.substr(entry(i) + QllLine::EntryValue, 3), "QLL index value");
            // 57 becomes "57.0" and 5 becomes "5.0", left-aligned in its slot. A value of 0 or
            // less leaves the slot blank.
            if (v > 0) {
                // "##.0" of an integer; a value of three digits keeps "100." only.
                const std::string text = (std::to_string(v) + ".0").substr(0, SisuRecord::ValueWidth);
                out.replace(SisuRecord::ValueAt(static_cast<size_t>(h)), text.size(), text);
            }
            break;
        }
    }
    // All zeros is the default for a race without a fill rate. The result of FindJusoku can be
    // ignored because it leaves info alone when nothing matches.
    std::string info(SisuRecord::JusokuWidth, '0');
    FindJusoku(out.substr(SisuRecord::RaceKey, SisuRecord::RaceKeyWidth), info);
    out.replace(SisuRecord::Jusoku, SisuRecord::JusokuWidth, info);
    out.resize(SisuRecord::Length);
    return out;
}

// The line already has the stored layout, so only the fill-rate field is replaced. Without a match
// the field keeps what the line brought, unlike ConvertQllLine, which writes zeros. The result is
// always SisuRecord::Length characters long, short lines being padded with blanks.
std::string TDownload::AddQtpJusoku(const std::string& line) const {
    std::string out = line.substr(0, SisuRecord::Length + 2);
    out.resize(SisuRecord::Length + 2, ' ');
    std::string info;
    if (FindJusoku(out.substr(SisuRecord::RaceKey, SisuRecord::RaceKeyWidth), info))
        out.replace(SisuRecord::Jusoku, SisuRecord::JusokuWidth, info);
    out.resize(SisuRecord::Length);
    return out;
}

// Cuts the index work file into day files. Lines gather in OutputLines until the date changes,
// then SaveDay writes them under the previous date. For dates 0105, 0105, 0106 the third line
// triggers the file 0105 with two lines, and the save after the loop writes 0106.
int32_t TDownload::SplitSisuFile(const TSplitProgress& progress) {
    const std::string work = TempFolder + "/" + kIndexWorkFile;
    if (!FileExists(work)) {
        if (!AutoMode)
            UiServices().MessageBox("ダウンロードされた指数ファイルがありません。", kCaption, TMsgIcon::Warning,
                                    TMsgButtons::OK);
        return -900;
    }
    try {
        AddLog("*** 指数ファイル切り分け開始 ***");
        Pump();
        std::string bytes;
        if (!ReadFileBytes(work, bytes)) throw EInOutError("cannot read the downloaded index file");
        DownloadedLines = SplitLines(bytes);
        const std::string product = Product();
        const std::string regionFile = TSisu::GetJusokuFileNameBySisuCode(SisuCode);
        // The result is not checked: when the transfer fails, a fill-rate file from an earlier run
        // may still be on disk, and the loop below decides by what it finds there. This call also
        // redirects TargetFile, which is why the work path was fixed in a local variable.
        DownloadJusokuFile(DataKind == 0 ? "newdata" : Digits(KakoYear, 4), regionFile);
        if (progress.SetMax) progress.SetMax(static_cast<int>(DownloadedLines.size()));
        OutputLines.clear();
        JusokuLines.clear();
        JusokuMissing = false;
        std::string previous, folderInUse;
        const size_t dateAt = IsMakerProduct(product) ? 1 : 0;
        size_t lineNo = 0;
        for (const std::string& line : DownloadedLines) {
            ++lineNo;
            Pump();
            // Tested right after Pump, where a window can have set it. Days already saved remain;
            // the lines collected for the current day are dropped.
            if (Cancelled) {
                if (!AutoMode)
                    UiServices().MessageBox("指数ファイル切り分けがキャンセルされました。", kCaption,
                                            TMsgIcon::Information, TMsgButtons::OK);
                AddLog("*** 指数ファイル切り分けキャンセル ***");
                return -901;
            }
            // Blank lines are passed over before the date test so they do not fill the log with
            // messages about unreadable dates.
            if (JTrim(line).empty()) continue;
            const std::string date = Sub(line, dateAt, 8);
            if (!IsDayDate(date)) {
                AddLog("　日付の読めない行を読み飛ばしました（" + std::to_string(lineNo) + "行目）");
                continue;
            }
            // Must run before the new line is added, or the first line of the next day would end
            // up in the old day's file. A skipped line leaves previous unchanged and does not
            // split a day.
            if (date != previous && !OutputLines.empty()) SaveDay(kIndexWorkFile, previous, OutputLines);
            std::string stored = line;
            if (IsQllOrQtp(product)) {
                const std::string folder = DataKind == 0 ? "newdata" : date.substr(0, 4);
                // The fill-rate file is read once per folder and not once per line. folderInUse is
                // set even when the file is missing, so the search is not repeated for each line,
                // and the empty list then makes FindJusoku fail for all of them.
                if (folder != folderInUse) {
                    const std::string path = Config().AppDir + "/Data/Jusoku/" + folder + "/" + regionFile;
                    std::string fill;
                    JusokuLines.clear();
                    if (FileExists(path) && ReadFileBytes(path, fill))
                        JusokuLines = SplitLines(fill);
                    else
                        JusokuMissing = true;
                    folderInUse = folder;
                }
                stored = product == "QLL" ? ConvertQllLine(line) : AddQtpJusoku(line);
            }
            OutputLines.push_back(std::move(stored));
            // Counts stored lines, not blank or undated ones, and runs on from the value PostCount
            // had before the split.
            ++PostCount;
            if (progress.SetCount) progress.SetCount(std::to_string(PostCount));
            if (progress.SetPosition) progress.SetPosition(PostCount);
            Pump();
            previous = date;
        }
        if (IsQllOrQtp(product) && JusokuMissing) AddLog("充足率が計算できませんでした");
        // The last day has no following date to trigger its save, so it is written here.
        if (!OutputLines.empty()) SaveDay(kIndexWorkFile, previous, OutputLines);
        AddLog("*** 指数ファイル切り分け終了 ***");
        AddLog("");
        return 0;
    } catch (const std::exception& e) {
        ReportError(-999, "ダウンロード指数ファイル切り分け時エラー", e.what());
        return -999;
    }
}

// Cuts the horse-column work file into day files. Only header lines, known by their exact length,
// carry a date; the runner lines after them follow into the same day. Header 0105, two runners, a
// header without a date, one runner and again header 0105 give one file of four lines.
int32_t TDownload::SplitBachuFile(const TSplitProgress& progress) {
    const std::string work = TempFolder + "/" + kBachuWorkFile;
    if (!FileExists(work)) {
        if (!AutoMode)
            UiServices().MessageBox("ダウンロードされた馬柱ファイルがありません。", kCaption, TMsgIcon::Warning,
                                    TMsgButtons::OK);
        return -900;
    }
    try {
        AddLog("*** 馬柱ファイル切り分け開始 ***");
        Pump();
        std::string bytes;
        if (!ReadFileBytes(work, bytes)) throw EInOutError("cannot read the downloaded horse-column file");
        const std::vector<std::string> lines = SplitLines(bytes);
        OutputLines.clear();
        std::string previous;
        // Runner lines belong to the block of the last good header; before
        // the first one, or after a header without a date, they have no day.
        bool inBlock = false;
        size_t lineNo = 0;
        for (const std::string& line : lines) {
            ++lineNo;
            Pump();
            if (Cancelled) {
                if (!AutoMode)
                    UiServices().MessageBox("馬柱ファイル切り分けがキャンセルされました。", kCaption,
                                            TMsgIcon::Information, TMsgButtons::OK);
                AddLog("*** 馬柱ファイル切り分けキャンセル ***");
                return -901;
            }
            if (line.size() == BachuFile::HeaderLength) {
                const std::string date = line.substr(BachuFile::HeaderDate, 8);
                inBlock = IsDayDate(date);
                if (!inBlock) {
                    AddLog("　日付の読めない行を読み飛ばしました（" + std::to_string(lineNo) + "行目）");
                    continue;
                }
                // Several races of one day each have a header, so only a new date closes the file.
                // A bad header leaves previous as it was, so a later good header of the same day
                // continues the same list.
                if (date != previous && !OutputLines.empty()) SaveDay(kBachuWorkFile, previous, OutputLines);
                previous = date;
            } else if (JTrim(line).empty() || !inBlock) {
                continue;
            }
            OutputLines.push_back(line);
            ++PostCount;
            if (progress.SetCount) progress.SetCount(std::to_string(PostCount));
            if (progress.SetPosition) progress.SetPosition(PostCount);
        }
        // Writes the last day, which no later header closes. An empty list, as from a file without
        // one good header, creates no day file and still returns 0.
        if (!OutputLines.empty()) SaveDay(kBachuWorkFile, previous, OutputLines);
        AddLog("*** 馬柱ファイル切り分け終了 ***");
        return 0;
    } catch (const std::exception& e) {
        ReportError(-999, "ダウンロード馬柱ファイル切り分け時エラー", e.what());
        return -999;
    }
}
