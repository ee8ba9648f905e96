/*
 * Exercises TDownload against a local test server: building addresses from product, provider and
 * period, fetching files into the run's work folder, and turning answers into result codes. A test
 * sets SisuCode and Provider, registers the server's answers with Route, calls one download method
 * and then looks at the target file, Memo, the message boxes and AutoResult. The choice of
 * provider and the account question go through replaceable dialog callbacks, so no window is
 * needed. The remaining tests cover the work folder's lifetime, the log listeners and the combo
 * box texts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DownloadTestSupport.h"

namespace {

class DownloadTest : public TDownloadFixture {};

// A user interface whose event pump presses the cancel button.
class TCancellingUi : public TScriptedUi {
public:
    // Null until the test sets it; until then a pump is merely counted.
    TDownload* Engine = nullptr;
    void ProcessMessages() override {
        ++Pumps;
        if (Engine) Engine->Cancelled = true;
    }
};

}  // namespace

TEST_F(DownloadTest, AddressesOfEveryProductAndPeriod) {
    Config->IndexServiceUrl = "https://provider.example/ProviderIndexDownload.do";
    // The ampersand and the space in the next value must come out percent-encoded, as dun%26user
    // and p%20w, or they would break up the query.
    Config->DunmoreID = "dun&user";
    Config->DunmorePass = "p w";
    Config->SharedServiceID = "shared";
    Config->SharedServicePass = "secret";
    const std::string base = gDataServerUrl;
    const std::string service = "https://provider.example/ProviderIndexDownload.do";
    // Today and Past hold the part after the server address, so one table serves both the plain
    // file addresses and the service queries.
    struct Case {
        const char* Code;
        const char* Provider;
        const char* Today;
        const char* Past;  // for the period 202401 with span "1"
        const char* Bachu;
    };
    // The last three letters of the code pick the file number: JRA 101, NAN 102, BAN 111. The
    // first three pick the folder, except for QLL, which goes through the service address. There
    // provider 3 sends the user's own account, while provider 1 and an empty provider send the
    // shared one.
    const Case cases[] = {
        {"VMRJRA", "2", "valmordata10/newdata/101.TXT", "valmordata10/202401/101.TXT", "b101.TXT"},
        {"VM2NAN", "1", "valmor2data/newdata/102.TXT", "valmor2data/202401/102.TXT", "b102.TXT"},
        {"VM3JRA", "2", "valmor3data/newdata/101.TXT", "valmor3data/202401/101.TXT", "b101.TXT"},
        {"QTPBAN", "2", "pellumdata10/newdata/111.TXT", "pellumdata10/202401/111.TXT", "b111.TXT"},
        {"KWXNAN", "2", "valmor4data/newdata/102.TXT", "valmor4data/202401/102.TXT", "b102.TXT"},
        {"QLLJRA", "3", "?m=dun%26user&p=p%20w&type=real&span=&yymm=&comm=QLLJRA",
         "?m=dun%26user&p=p%20w&type=past&span=1&yymm=202401&comm=QLLJRA", "b101.TXT"},
        {"QLLJRA", "1", "?m=shared&p=secret&type=real&span=&yymm=&comm=QLLJRA",
         "?m=shared&p=secret&type=past&span=1&yymm=202401&comm=QLLJRA", "b101.TXT"},
        {"QLLNAN", "", "?m=shared&p=secret&type=real&span=&yymm=&comm=QLLNAN",
         "?m=shared&p=secret&type=past&span=1&yymm=202401&comm=QLLNAN", "b102.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " provider " + c.Provider);
        Engine->SisuCode = c.Code;
        Engine->Provider = c.Provider;
        // A part that begins with "?" is a query and belongs to the service address.
        const std::string prefix = std::string(c.Today)[0] == '?' ? service : base;
        EXPECT_EQ(Engine->GetSisuFileUrl(), prefix + c.Today);
        EXPECT_EQ(Engine->GetPastSisuFileUrl("202401", "1"), prefix + c.Past);
        EXPECT_EQ(Engine->GetBachuFileName(), c.Bachu);
    }
    // This product has no region, so the number stays empty.
    Engine->SisuCode = "MINTIM";
    EXPECT_EQ(Engine->GetRegionNumber(), "");
    // Both products share the valmordata10 folder for this file, although KWX has its index files
    // in valmor4data.
    EXPECT_EQ(TDownload::BachuFolderOf("KWX"), "valmordata10");
    EXPECT_EQ(TDownload::BachuFolderOf("QLL"), "valmordata10");
}

TEST_F(DownloadTest, PastPeriodsNameTheirPathAndTitle) {
    // The first argument of DownloadKakoSisuFile selects the kind of period: 1 gives the month
    // path 202303, 2 with the value 1 gives 20230103 for January to March, and 3 gives the bare
    // year 2023.
    Server.Route("/valmordata10/202303/101.TXT", {200, {}, SisuLine("202303050601") + "\r\n"});
    Server.Route("/valmordata10/20230103/101.TXT", {200, {}, SisuLine("202301050601") + "\r\n"});
    Server.Route("/valmordata10/2023/101.TXT", {200, {}, SisuLine("202306050601") + "\r\n"});
    Engine->SisuCode = "VMRJRA";
    Engine->Provider = "2";
    EXPECT_EQ(Engine->DownloadKakoSisuFile(1, 2023, 3), 0);
    EXPECT_TRUE(InMemo("　過去データ（2023年03月） ダウンロード完了"));
    EXPECT_EQ(Engine->DownloadKakoSisuFile(2, 2023, 1), 0);
    EXPECT_TRUE(InMemo("　過去データ（2023年01～03月） ダウンロード完了"));
    EXPECT_EQ(Engine->DownloadKakoSisuFile(3, 2023, 0), 0);
    EXPECT_TRUE(InMemo("　過去データ（2023年） ダウンロード完了"));
    EXPECT_EQ(Engine->KakoYear, 2023);
    std::vector<std::string> paths;
    // Collected in the order of arrival, which shows one request per download and no retry.
    for (const TLoopbackRequest& r : Server.Requests()) paths.push_back(r.Path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/valmordata10/202303/101.TXT", "/valmordata10/20230103/101.TXT",
                                               "/valmordata10/2023/101.TXT"}));
    // The downloads share the name 001.TXT in the work folder, so the last one, the whole year, is
    // what remains.
    EXPECT_EQ(FileLines("Temp/" + ExtractFileName(Engine->TempFolder) + "/001.TXT"),
              (std::vector<std::string>{SisuLine("202306050601")}));
}

TEST_F(DownloadTest, HttpGetAnswersByStatus) {
    Server.Route("/ok", {200, {}, "DATA\r\n"});
    Server.Route("/empty", {200, {}, ""});
    Server.Route("/missing", {404, {}, "<html>Not Found</html>"});
    Server.Route("/denied", {401, {}, "denied"});
    Server.Route("/broken", {500, {}, "<html>error</html>"});
    Server.Route("/refused", {200, {}, "RETURN=1\r\n"});
    // Nothing listens on this port, so the connection itself fails.
    const std::string closed = "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort()) + "/x";
    struct Case {
        std::string Url;
        int32_t Result;
        bool Saved;
        const char* Memo;  // expected last memo line, "" none
        bool ErrorLogged;
    };
    // An empty answer and a 404 both mean that there is no file, -902. A 401 is returned as it is,
    // while a 500 and a failed connection become -900 with a log entry. A body RETURN=n is a
    // refusal and becomes -9000 - n, so RETURN=1 gives -9001, although the status is 200.
    const Case cases[] = {
        {Server.Url("/ok"), 0, true, "　指数データ ダウンロード完了", false},
        {Server.Url("/empty"), -902, false, "　指数データ ファイルがありませんでした", false},
        {Server.Url("/missing"), -902, false, "　指数データ ファイルがありませんでした", false},
        {Server.Url("/denied"), 401, false, "", false},
        {Server.Url("/broken"), -900, false, "", true},
        {Server.Url("/refused"), -9001, false, "", false},
        {closed, -900, false, "", true},
    };
    // The test does not create the sub folder; saving has to do it.
    const std::string target = Engine->TempFolder + "/sub/001.TXT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Url);
        // A file saved in an earlier round must not pass for one saved in this round.
        DeleteFile(target);
        Memo.clear();
        Log->Lines.clear();
        Engine->TargetFile = target;
        EXPECT_EQ(Engine->HttpGetToFile("指数データ", c.Url), c.Result);
        EXPECT_EQ(FileExists(target), c.Saved);
        EXPECT_EQ(Memo.empty() ? "" : Memo.back(), c.Memo);
        EXPECT_EQ(!Log->Lines.empty(), c.ErrorLogged);
        // The busy state has to be released on the error paths as well.
        EXPECT_EQ(Ui.BusyDepth, 0);
    }
    // Error entries never show a box and never carry the address's query.
    EXPECT_TRUE(Ui.Boxes.empty());
    Engine->TargetFile = target;
    // The account data sits in the query, and a failed connection does write a log entry, so this
    // is where it could leak into the log.
    EXPECT_EQ(Engine->HttpGetToFile("指数データ", closed + "?m=user&p=secret"), -900);
    for (const std::string& line : Log->Lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(DownloadTest, CancelDuringAGetKeepsTheFile) {
    Server.Route("/ok", {200, {}, "DATA\r\n"});
    TCancellingUi ui;
    ui.Engine = Engine.get();
    // The swap is global. It is undone right after the call because ui ends with this test.
    SetUiServices(&ui);
    Engine->TargetFile = Engine->TempFolder + "/001.TXT";
    // The answer is -901 although the file has arrived and stays on disk, so callers must go by
    // the result and not by the file.
    EXPECT_EQ(Engine->HttpGetToFile("指数データ", Server.Url("/ok")), -901);
    SetUiServices(&Ui);
    EXPECT_TRUE(FileExists(Engine->TargetFile));
    EXPECT_EQ(Memo.back(), "*** ダウンロードがキャンセルされました ***");
}

TEST_F(DownloadTest, ServiceAnswersMustStartWithAPlausibleDate) {
    struct Case {
        const char* Code;
        std::string Body;
        int32_t Result;
    };
    // For VMRJRA and KWXJRA the date starts at the second character, so "120240602..." is
    // 2024/06/02. For QLLJRA it starts at the first, where the same text gives the year 1202 and
    // is refused.
    const Case cases[] = {
        {"VMRJRA", "120240602050101\r\nline 2\r\n", 0},
        {"KWXJRA", "120240602050101\r\n", 0},
        {"QLLJRA", "120240602050101\r\n", -900},  // the year is read from the first character
        {"QLLJRA", "202406020501\r\n", 0},
        {"QLLJRA", "2024060\r\n", -900},           // shorter than 8
        {"QLLJRA", "19851231\r\n", -900},          // before 1986
        {"QLLJRA", "20241301\r\n", -900},          // month 13
        {"QLLJRA", "2024ab01\r\n", -900},          // not a number counts as 0
        {"QLLJRA", "RETURN=4", -9004},
        {"QLLJRA", "", -900},                       // no answer: a transfer error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " " + c.Body);
        Server.Route("/svc", {200, {}, c.Body});
        Engine->SisuCode = c.Code;
        Engine->TargetFile = Engine->TempFolder + "/001.TXT";
        DeleteFile(Engine->TargetFile);
        Memo.clear();
        EXPECT_EQ(Engine->ServiceGetToFile("指数データ", Server.Url("/svc")), c.Result);
        // A refused answer must not leave a file behind that a later step could take for data.
        EXPECT_EQ(FileExists(Engine->TargetFile), c.Result == 0);
        if (c.Result == 0) {
            EXPECT_EQ(Memo.back(), "　指数データ ダウンロード完了");
            std::string bytes;
            ReadFileBytes(Engine->TargetFile, bytes);
            // The body is split into lines and written again with CR LF, so the last line ends
            // with a line break whatever the server sent.
            EXPECT_EQ(bytes, JoinLinesCrLf(SplitLines(c.Body)));
        } else if (c.Result == -900 && !c.Body.empty()) {
            // An implausible date is reported as data that is not ready yet, and the message
            // closes with the support address.
            EXPECT_EQ(Memo.front(), "指数データがまだ準備できていません。");
            EXPECT_EQ(Memo.back(), "E-mail：" + Config->SupportMail);
        } else if (c.Body.empty()) {
            EXPECT_EQ(Memo, (std::vector<std::string>{"　指数データ ダウンロード処理エラー"}));
        } else {
            // A RETURN code is passed up silently; DownloadSisuFile reports it, as the next test
            // shows.
            EXPECT_TRUE(Memo.empty());
        }
    }
}

TEST_F(DownloadTest, ARefusalIsABoxOrALogLineByAutomaticMode) {
    // Points the service address at the test server, so that the QLL download stays local.
    Config->IndexServiceUrl = Server.Url("/ProviderIndexDownload.do");
    Server.Route("/ProviderIndexDownload.do", {200, {}, "RETURN=4\r\n"});
    Engine->SisuCode = "QLLJRA";
    Engine->Provider = "3";
    EXPECT_EQ(Engine->DownloadSisuFile(false), -9004);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "対象データが準備できていません。\r\n販売元に問い合わせて下さい。");
    EXPECT_FALSE(InMemo("　対象データが準備できていません。"));

    Ui.Boxes.clear();
    // In automatic mode nobody can close a box, so the same refusal goes to the memo and its code
    // is left in AutoResult.
    Engine->AutoMode = true;
    EXPECT_EQ(Engine->DownloadSisuFile(false), -9004);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(InMemo("　対象データが準備できていません。"));
    EXPECT_EQ(Engine->AutoResult, -9004);
    EXPECT_FALSE(FileExists(Engine->TempFolder + "/001.TXT"));

    // Account errors name the account kind in the past download.
    Server.Route("/ProviderIndexDownload.do", {200, {}, "RETURN=0"});
    Engine->AutoMode = false;
    EXPECT_EQ(Engine->DownloadKakoSisuFile(1, 2023, 3), -9000);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "登録されているメールアドレス、またはパスワードが違います。");
}

TEST_F(DownloadTest, AFailedMakerDownloadIsAFailureInAutomaticMode) {
    Engine->SisuCode = "VMRJRA";
    Engine->Provider = "2";
    Engine->AutoMode = true;
    // No answer has been registered for this path yet, so the file counts as missing.
    EXPECT_EQ(Engine->DownloadSisuFile(false), -902);
    EXPECT_EQ(Engine->AutoResult, -902);
    EXPECT_EQ(Engine->DownloadBachuFile(), -902);
    EXPECT_EQ(Engine->AutoResult, -902);
    Server.Route("/valmordata10/newdata/101.TXT", {200, {}, SisuLine("202406020501") + "\r\n"});
    EXPECT_EQ(Engine->DownloadSisuFile(false), 0);
    // A later success overwrites the earlier failure code.
    EXPECT_EQ(Engine->AutoResult, 0);
}

TEST_F(DownloadTest, ProviderMatrix) {
    int asked = 0;
    std::string choice;  // what the dialog stores; "" cancels
    // Stands in for the dialog. An empty choice is a cancel, and comparing the code makes the call
    // fail if the engine passes on another product.
    DownloadDialogs().SelectProvider = [&](const std::string& code) {
        ++asked;
        if (choice.empty()) return false;
        Config->ValmorDataProvider = choice;
        return code == "VMRJRA";
    };
    // ProviderAfter is what the engine holds at the end, and Asked is how often the dialog was
    // opened.
    struct Case {
        const char* Code;
        const char* Provider;
        bool NinshoBrenn, GetSisuAll, AllProducts;
        const char* Choice;
        int32_t Result;
        const char* ProviderAfter;
        int Asked;
    };
    // The dialog opens only in the last two cases. MINTIM needs no provider, fetching all products
    // leaves it empty, NinshoBrenn settles on 1, and a provider already set is kept. Cancelling
    // the dialog gives -901.
    const Case cases[] = {
        {"MINTIM", "", true, false, false, "", 0, "", 0},
        {"VMRJRA", "", false, false, true, "", 0, "", 0},
        {"VMRJRA", "", false, true, false, "", 0, "", 0},
        {"VMRJRA", "", true, false, false, "", 0, "1", 0},
        {"VMRJRA", "3", false, false, false, "", 0, "3", 0},
        {"VMRJRA", "", false, false, false, "2", 0, "2", 1},
        {"VMRJRA", "", false, false, false, "", -901, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " [" + c.Provider + "] choice " + c.Choice);
        Config->NinshoBrenn = c.NinshoBrenn;
        Config->GetSisuAll = c.GetSisuAll;
        // The case before the last stores "2" here, which must not carry over into the cancelled
        // one.
        Config->ValmorDataProvider.clear();
        Engine->SisuCode = c.Code;
        Engine->Provider = c.Provider;
        choice = c.Choice;
        asked = 0;
        Memo.clear();
        EXPECT_EQ(Engine->ResolveDataProvider(c.AllProducts), c.Result);
        EXPECT_EQ(Engine->Provider, c.ProviderAfter);
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(InMemo("*** 処理を中止しました ***"), c.Result == -901);
    }
    // NinshoBrenn stores provider 1 for the family.
    Config->NinshoBrenn = true;
    Engine->SisuCode = "KWXJRA";
    Engine->Provider = "";
    // The stored provider is set even though all products are asked for, where the table above
    // leaves it empty without NinshoBrenn.
    Engine->ResolveDataProvider(true);
    EXPECT_EQ(Config->ValmorDataProvider, "1");
}

TEST_F(DownloadTest, AccountPrompt) {
    int entries = 0;
    bool registered = false;
    DownloadDialogs().EntryAccount = [&](uint8_t kind) {
        // Adds the kind instead of counting calls, so the expected value shows at once that the
        // entry form was opened and for which provider.
        entries += kind;
        return registered;
    };
    TMsgResult answer = TMsgResult::Yes;
    std::string asked;
    DownloadDialogs().Confirm = [&](const std::string& caption, const std::string& question) {
        asked = caption + ":" + question;
        return answer;
    };
    struct Case {
        const char* Provider;
        TMsgResult Answer;
        bool Registered;
        int32_t Result;
        int Entries;
    };
    // The entry form follows only on Yes: 0 if the user registered, -919 if not. No also gives
    // -919, but without the form. Cancel gives -901, and so does an empty provider whatever the
    // answer.
    const Case cases[] = {
        {"1", TMsgResult::Yes, true, 0, 1},     {"3", TMsgResult::Yes, false, -919, 3},
        {"2", TMsgResult::No, true, -919, 0},   {"2", TMsgResult::Cancel, true, -901, 0},
        {"", TMsgResult::Yes, true, -901, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("provider [") + c.Provider + "]");
        Engine->Provider = c.Provider;
        answer = c.Answer;
        registered = c.Registered;
        entries = 0;
        EXPECT_EQ(Engine->PromptAccount(), c.Result);
        EXPECT_EQ(entries, c.Entries);
    }
    Engine->Provider = "2";
    // The answer is still Yes from the last case; only the question text matters here, and it must
    // name the site of provider 2.
    Engine->PromptAccount();
    EXPECT_EQ(asked, "確認:Haldenサイトで会員登録済ですか？");

    Config->DunmoreID = "user";
    // An ID without a password is not an account, and without a provider there is no account to
    // look at.
    Config->DunmorePass = "";
    Engine->Provider = "3";
    EXPECT_FALSE(Engine->HasAccount());
    Config->DunmorePass = "pass";
    EXPECT_TRUE(Engine->HasAccount());
    Engine->Provider = "";
    EXPECT_FALSE(Engine->HasAccount());
}

TEST_F(DownloadTest, FillRateLineOfARace) {
    // The first twelve characters are the race key, date, course and race; the 21 after it are the
    // fill rates. The two lines differ only in the key.
    const std::string line1 = "202406020501050100090080070060050";
    const std::string line2 = "202406020502060100090080070060050";
    Server.Route("/jyuusoku/newdata/101.TXT", {200, {}, line1 + "\r\n" + line2 + "\r\n"});
    // A marker that shows whether the call wrote to line; it may do so only when the race was
    // found.
    std::string line = "unchanged";
    EXPECT_EQ(Engine->GetJusokuRitsuRec("newdata", "101.TXT", line, false, "202406020502"), 0);
    EXPECT_EQ(line, line2);
    // The whole file is kept locally, not just the line that was asked for.
    EXPECT_EQ(FileLines("Data/Jusoku/newdata/101.TXT"), (std::vector<std::string>{line1, line2}));
    line = "unchanged";
    // The file is there but race 03 is not in it, which gives the same -902 as a missing file.
    EXPECT_EQ(Engine->GetJusokuRitsuRec("newdata", "101.TXT", line, false, "202406020503"), -902);
    EXPECT_EQ(line, "unchanged");
    // Nothing on the server: the download's own answer.
    EXPECT_EQ(Engine->GetJusokuRitsuRec("2023", "101.TXT", line, true, "202306020503"), -902);
    EXPECT_EQ(Engine->AutoResult, -902);
    EXPECT_EQ(line, "unchanged");
}

TEST_F(DownloadTest, EveryRunHasItsOwnWorkFolder) {
    const std::string mine = Engine->TempFolder;
    std::string other;
    {
        TDownload second;
        // Copied because second and its folder are gone after the inner block. Its destructor must
        // remove its own folder and leave the other run's alone.
        other = second.TempFolder;
        EXPECT_NE(other, mine);
        EXPECT_TRUE(DirectoryExists(other));
        EXPECT_EQ(ExtractFilePath(other), Config->AppDir + "/Temp/");
    }
    EXPECT_FALSE(DirectoryExists(other));
    EXPECT_TRUE(DirectoryExists(mine));
}

TEST_F(DownloadTest, LogGoesToEveryOpenDownloadWindowInOrder) {
    std::vector<std::string> order;
    OpenDownloadLog("frmImportSisu", {[&](const std::string& l) { order.push_back("import:" + l); },
                                      [&](const std::string& n) { order.push_back("count:" + n); }});
    // The second listener has no count callback, so SetPostCount has to skip it.
    OpenDownloadLog("frmDownloadJV", {[&](const std::string& l) { order.push_back("jv:" + l); }, {}});
    TDownload::AddLog("x");
    TDownload::SetPostCount("12");
    // The callbacks refer to the local order list, so they must be unregistered before the test
    // ends.
    CloseDownloadLog("frmImportSisu");
    CloseDownloadLog("frmDownloadJV");
    TDownload::AddLog("y");
    // The window opened last gets the line first. After both are closed, "y" still reaches Memo
    // but no window.
    EXPECT_EQ(order, (std::vector<std::string>{"jv:x", "import:x", "count:12"}));
    EXPECT_EQ(Memo, (std::vector<std::string>{"x", "y"}));
}

TEST_F(DownloadTest, DataKindItemsByProduct) {
    std::vector<std::string> items;
    int index = -1;
    Engine->SisuCode = "MINTIM";
    Engine->FillShoriKubunCombo(1, "", items, index);
    EXPECT_EQ(items, (std::vector<std::string>{"リアルタイムデータ （JRA-VAN加入必要）", "過去データ （JRA-VAN加入必要）"}));
    EXPECT_EQ(index, 1);
    Engine->SisuCode = "VMRJRA";
    // items still holds the MINTIM texts, so the call must replace the list and not append to it.
    // The first argument comes back as the selected index.
    Engine->FillShoriKubunCombo(0, "", items, index);
    EXPECT_EQ(items, (std::vector<std::string>{"リアルタイムデータ （有料）", "過去データ （無料）"}));
    EXPECT_EQ(index, 0);
}
