#pragma once
// The web-voting engine: one dialogue with the UMACA voting site per call.
// It checks the card credentials, turns the bet lines into the site's bet
// codes, logs in through the navigation window, passes the notice page,
// reaches the menu and the vote list, then votes each page of bets in a vote
// window. It keeps a daily log and a run log under the program folder.
//
// The windows are widgets, so the engine reaches them through the two small
// interfaces below; the window library installs their factories at start-up
// (tests install their own).
//
// The card number, birth date and PIN travel only in request bodies: no log,
// memo or error text holds them, and the engine wipes its copies when freed.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/VotingServices.h"
#include "platform/WebView.h"
#include "webvote/UnitIpatFunction.h"

// What the engine needs of the navigation window.
class TIpatNavigator {
public:
    virtual ~TIpatNavigator() = default;
    // Shows the window without waiting at the bottom right corner of the work area.
    virtual void ShowAtWorkAreaCorner() = 0;
    // 0, -2 (time-out), -901 (cancel) or -999.
    virtual int NavigateWait(const std::string& address, int flags, const std::string& headers,
                             const std::string& postData, const std::string& targetFrame) = 0;
    virtual void AddMessage(const std::string& text) = 0;
    virtual const TWebView& View() const = 0;
    virtual void CloseWindow() = 0;
};

// What the engine needs of a vote window (one page of normal bets).
class TIpatVoteWindow {
public:
    virtual ~TIpatVoteWindow() = default;
    virtual void SetAutoMode(bool automatic) = 0;
    virtual void SetSiteFlag(int siteFlag) = 0;
    // Centres the window over the host; a window that cannot be placed there
    // stays centred on the screen and counts as placed.
    virtual void PlaceOver(THostWindow host) = 0;
    virtual bool Placed() const = 0;
    // Navigates and shows the window modally; returns when it has closed.
    virtual void ExecTohyo(const std::string& address, int flags, const std::string& headers,
                           const std::string& postData, const std::string& targetFrame) = 0;
    virtual int32_t Status() const = 0;
    virtual int32_t ScreenCode() const = 0;
    virtual int32_t KonyuKingaku() const = 0;
    virtual int32_t Zandaka() const = 0;
    virtual int32_t KonyuKanouKensu() const = 0;
    // One character per entry of the engine's line index list: "0" accepted, "1" not.
    virtual std::string MakeKekkaFlags(const std::vector<std::string>& lineIndexList) const = 0;
};

class TIPAT;

// One WIN5 display row of a vote window.
struct TIpatWin5Row {
    std::string Number, Kaime, Kumi, Kingaku;
    bool operator==(const TIpatWin5Row&) const = default;
};

struct TIpatWindowFactories {
    std::function<std::unique_ptr<TIpatNavigator>(TWebEngine& engine, std::function<void(const std::string&)> runLog)>
        CreateNavigator;
    std::function<std::unique_ptr<TIpatVoteWindow>(TIPAT& engine)> CreateVoteWindow;
    // A WIN5 vote window given the weekday code and the rows it shows.
    std::function<std::unique_ptr<TIpatVoteWindow>(TIPAT& engine, const std::string& ybcd,
                                                   const std::vector<TIpatWin5Row>& rows)>
        CreateWin5VoteWindow;
};
TIpatWindowFactories& IpatWindowFactories();

class TIPAT {
public:
    static constexpr int MaxPages = 54;
    static constexpr int NavFlags = navNoHistory | navNoReadFromCache | navNoWriteToCache;  // 14
    static constexpr const char* HtmlHeader = "Content-Type: text/html\r\n";
    static constexpr const char* FormHeader = "Content-Type: application/x-www-form-urlencoded\r\n";

    // WIN5 display row.
    using TKaimeInfo = TIpatWin5Row;

    // appDir: the program folder (the logs go to its IpatLog). transport:
    // where the pages come from; null for the real site.
    explicit TIPAT(std::string appDir, std::unique_ptr<TWebTransport> transport = nullptr);
    virtual ~TIPAT();
    TIPAT(const TIPAT&) = delete;
    TIPAT& operator=(const TIPAT&) = delete;

    void SetAutoMode(bool automatic) { AutoFlag = automatic; }
    // The other base address for a regional course (a number above 10), else UMACA's.
    void SetSiteByCourse(const std::string& course);
    // 0, -900 (a credential of a wrong length) or -999.
    int32_t SetNinshoCode(const std::string& cardNo, const std::string& birthday, const std::string& pin);

    // Normal bets: 0 or a failure code; fills the outputs.
    int32_t ExecBet(THostWindow host, const std::string& cardNo, const std::string& birthday, const std::string& pin,
                    const std::vector<std::string>& lines, int32_t& totalBought, int32_t& purchasable,
                    int32_t& balance, std::string& kekkaFlags);

    // One group of at most 50 WIN5 lines, the whole dialogue tried up to
    // retry + 1 times while it fails before the send (IsVoteRefusedBeforeSend):
    // 0 or a failure code.
    int32_t ExecBetWin5(THostWindow host, const std::string& cardNo, const std::string& birthday,
                        const std::string& pin, const std::vector<std::string>& lines, int32_t retry,
                        int32_t& totalBought, int32_t& purchasable, int32_t& balance);
    // Balance: 0 or a failure code; the four figures below are read from the
    // site's balance page (all 0 until a page was read).
    int32_t GetZandaka(const std::string& cardNo, const std::string& birthday, const std::string& pin);
    int32_t KonyuGendogaku = 0;       // 購入限度額
    int32_t KonyuKingaku = 0;         // the day's purchases
    int32_t HaraimodoshiKingaku = 0;  // the day's refunds
    int32_t KonyuKanouKensu = 0;      // 購入可能件数

    // Run log entry: "yyyy/mm/dd hh:nn:ss " + text, or the text alone.
    void AddLog(const std::string& text, bool withTimeStamp = true);
    void AddDayLog(const std::string& text);

    // ---- bet codes ----
    int32_t EncodeBetPara(const std::vector<std::string>& lines);
    int32_t EncodeBetParaWin5(const std::vector<std::string>& lines);
    void MakeWin5KaimeInfo(const std::vector<std::string>& lines);
    int32_t SubEncodeBetPara(int index, const std::string& line, std::string& code);
    int32_t SubEncodeBetParaWin5(int index, const std::string& line, std::string& code);
    int32_t SubMakeWin5KaimeInfo(int index, const std::string& line);
    // Each four characters ("1" a set bit) as one upper-case hexadecimal digit.
    static std::string MaskToHex(const std::string& bits);
    static std::string MaskToHexWin5(const std::string& masks);  // 90 mask characters -> 25 digits
    // The weekday digit (1 Sunday .. 7 Saturday) of "mmdd" in the year that
    // puts it nearest to today; "" for an impossible date.
    static std::string GetYobiCode(const std::string& mmdd);
    static std::string ConvertNarCourseCode(const std::string& course);

    // ---- steps (shared with the WIN5 and balance flows) ----
    int32_t OpenTopPage();
    int32_t Login();
    int32_t PassOshirase();
    int32_t OpenTohyoList();
    int32_t OpenGokeiNyuryoku(THostWindow host, int32_t& totalBought, int32_t& purchasable, int32_t& balance,
                              std::string& kekkaFlags);
    int32_t OpenWin5Menu();
    int32_t OpenWin5Input();
    // The WIN5 vote pages: 0 or a window's status plus its screen code.
    int32_t OpenWin5GokeiNyuryoku(THostWindow host, int32_t& totalBought, int32_t& purchasable, int32_t& balance);
    int32_t OpenShokaiMenu();
    int32_t OpenZandaka();
    // The four figures from the navigation window's page: 0, -900 or -999.
    int32_t ReadZandaka();
    bool PageContains(const std::string& text);
    // Reads the fields of a form of the navigation window's page into the site values.
    void ReadFormValues(const std::string& form, const std::vector<std::string>& fields);
    // "key=value&..." of the keys; a key without a value takes the site value of that name.
    std::string MakeBody(const std::vector<std::pair<std::string, std::string>>& pairs) const;

    TWebEngine& WebEngine() { return webEngine_; }
    const std::string& RunLogPath() const { return runLogPath_; }
    const std::string& DayLogPath() const { return dayLogPath_; }
    const std::string& AppDir() const { return appDir_; }

    int SiteFlag = 1;  // 1: UMACA base address, 0: the other
    bool AutoFlag = false;
    bool RetryLimitFlag = false;
    std::string UmacaBaseUrl, OtherBaseUrl;  // from the settings
    std::string BaseUrl;
    std::vector<std::string> LineIndexList;
    std::array<std::string, MaxPages + 1> PostBody{};  // 0: single requests, 1..54: pages of bets
    int PageCount = 0;
    std::vector<TKaimeInfo> Win5KaimeInfo;
    std::map<std::string, std::string> SiteValues;
    std::vector<std::string> RunLogLines, DayLogLines;

private:
    std::string appDir_, runLogPath_, dayLogPath_;
    std::string cardNo_, birthday_, pin_;
    TWebEngine webEngine_;
    std::unique_ptr<TIpatNavigator> nav_;

    void OpenNavigator(const std::string& title);
    void CloseNavigator();
    void Memo(const std::string& text);
    void MemoAndLog(const std::string& text);
    int32_t Post(const std::string& script, const std::vector<std::pair<std::string, std::string>>& pairs);
    void Finish(int32_t code);
    void Wipe();
};
