/*
 * Checks the HTTP reads of the index code and the choice of the data server's base address,
 * against a loopback server and a temporary program folder. THttpEx::Get gives 0 with a body or
 * -900 without one; ServiceReturnCode then looks inside a good body for a refusal.
 * GetDataServerUrl builds on such a read: it fetches the address file, takes an http or https
 * address from its first line and otherwise falls back to the default. The last test runs the
 * set-up script as a separate process and follows its result through the settings to
 * gDataServerUrl. Settings, base address and failure hook are globals, which the fixture or the
 * tests set before use.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "index/UnitInetUtility.h"
#include "platform/Cp932.h"
#include "platform/Files.h"
#include "platform/Http.h"

namespace {

const char* const kReadFailed = " サーバからのデータ読込に失敗しました";

class InetTest : public TUiClockFixture {
protected:
    // The environment variable has to be set before the settings are created and loaded, since it
    // directs them to the temporary folder. The tests rely on this when they write
    // Data/Server/URL.txt under Home and expect it to be found through AppDir.
    InetTest() {
        setenv("QVVALMOR_HOME", Home.Path().c_str(), 1);
        Config = std::make_unique<TConfig>();
        Config->Load();
        gConfig = Config.get();
        gHttpExReadFailureLog = [this](const std::string& line) { Logged.push_back(line); };
    }
    // The hook captures this fixture and gConfig points into Config, so both globals are reset
    // here, while the members still exist. Members are destroyed only after this body has run.
    ~InetTest() override {
        gHttpExReadFailureLog = nullptr;
        gConfig = nullptr;
        unsetenv("QVVALMOR_HOME");
    }
    TTempDir Home;
    std::unique_ptr<TConfig> Config;
    TLoopbackHttpServer Server;
    std::vector<std::string> Logged;
};

}  // namespace

TEST_F(InetTest, GetKeepsTheBodyOfAGoodAnswerOnly) {
    Server.Route("/ok", {200, {}, "RETURN=4\r\n"});
    Server.Route("/empty", {200, {}, ""});
    Server.Route("/missing", {404, {}, "<html>Not Found</html>"});
    Server.Route("/broken", {500, {}, "<html>Internal Server Error</html>"});

    THttpEx http;
    http.URL = Server.Url("/ok");
    http.Header = "X-Test: 1";
    EXPECT_EQ(http.Get(), 0);
    EXPECT_EQ(http.ResponseText, "RETURN=4\r\n");
    EXPECT_EQ(http.Status, 200);
    ASSERT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(Server.Requests()[0].Header("X-Test"), "1");
    EXPECT_TRUE(Logged.empty());

    // An answer without a body is no data, though nothing failed on the way.
    http.URL = Server.Url("/empty");
    // The same -900 as for a failed read, so the return value alone does not tell the two apart;
    // only the missing log line does.
    EXPECT_EQ(http.Get(), -900);
    EXPECT_EQ(http.ResponseText, "");
    EXPECT_TRUE(Logged.empty());

    // Error pages and an unreachable server are failed reads.
    for (const std::string& url : {Server.Url("/missing"), Server.Url("/broken"),
                                   "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort()) + "/x"}) {
        SCOPED_TRACE(url);
        Logged.clear();
        // A good read first fills the response, so the empty strings expected below prove that a
        // failed read clears what the previous one left.
        http.URL = Server.Url("/ok");
        ASSERT_EQ(http.Get(), 0);
        http.URL = url;
        EXPECT_EQ(http.Get(), -900);
        EXPECT_EQ(http.ResponseText, "");
        EXPECT_EQ(http.ResponseStream, "");
        EXPECT_EQ(Logged, (std::vector<std::string>{kReadFailed}));
    }

    // Without a download window nobody is told.
    gHttpExReadFailureLog = nullptr;
    http.URL = Server.Url("/missing");
    EXPECT_EQ(http.Get(), -900);
}

TEST_F(InetTest, ServiceAnswersHoldingReturnAreRefusals) {
    // The code is -9000 minus the first character after RETURN= when that is a digit: 4 gives
    // -9004, and 45 gives -9004 too because the second digit is not read. A letter or nothing
    // gives -9009. The marker may stand anywhere in the body but must be in capitals. RETURN=0 is
    // a refusal like the others, -9000, while 0 means that no marker was found.
    struct {
        const char* Body;
        int Code;
    } cases[] = {
        {"RETURN=4\r\n", -9004}, {"RETURN=0", -9000},     {"RETURN=1\r\nmore", -9001},
        {"RETURN=A", -9009},     {"RETURN=", -9009},      {"<p>RETURN=7</p>", -9007},
        {"RETURN=45", -9004},    {"0202406010501 12.3", 0}, {"return=4", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        const std::string path = "/svc" + std::to_string(n++);
        Server.Route(path, {200, {}, c.Body});
        THttpEx http;
        http.URL = Server.Url(path);
        // A refusal is an ordinary 200 answer with a body, so Get reports success and a caller has
        // to check the text separately.
        ASSERT_EQ(http.Get(), 0);
        EXPECT_EQ(ServiceReturnCode(http.ResponseText), c.Code);
    }
}

TEST_F(InetTest, TheAddressFileSetsTheBaseOnlyWithAnAddress) {
    const std::string def = "http://default.invalid/base/";
    Config->DataServerDefaultUrl = def;
    Config->DataServerAddressFileUrl = Server.Url("/URL.txt");
    struct {
        int Status;
        const char* Body;
        const char* Expected;  // nullptr: the default
    } cases[] = {
        {200, "http://data.example/qv\r\nhttp://second.example/\r\n", "http://data.example/qv"},
        {200, "https://data.example/x/", "https://data.example/x/"},
        {200, "HTTPS://data.example/y/\n", "HTTPS://data.example/y/"},
        {200, "FILE:///srv/qv/data/\n", nullptr},    // never a local folder from a download
        {200, "\r\nhttp://data.example/", nullptr},   // empty first line
        {200, "", nullptr},                           // empty body
        {200, "data.example/qv/", nullptr},           // not an address
        {200, "http://", nullptr},
        {200, "http://data.example/ qv", nullptr},
        {200, "ftp://data.example/", nullptr},
        {404, "http://evil.example/", nullptr},
        {500, "https://evil.example/", nullptr},
        {302, "http://data.example/", nullptr},       // a redirect without a target
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        Server.Route("/URL.txt", {c.Status, {}, c.Body});
        // Both globals start with wrong values, so the checks show that they are set on each call.
        // The extension becomes .TXT even when the address falls back to the default.
        gDataServerUrl = "stale";
        gDataFileExt = "";
        GetDataServerUrl();
        EXPECT_EQ(gDataServerUrl, c.Expected ? c.Expected : def);
        EXPECT_EQ(gDataFileExt, ".TXT");
    }

    // Nothing listening: the default, and start-up goes on.
    Config->DataServerAddressFileUrl =
        "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort()) + "/URL.txt";
    GetDataServerUrl();
    EXPECT_EQ(gDataServerUrl, def);
}

TEST_F(InetTest, TheDefaultsPointAtTheProgramFolderAndWorkOffline) {
    const std::string server = FileUrl(Config->AppDir + "/Data/Server/");
    EXPECT_EQ(DefaultDataServerUrl(), server);
    EXPECT_EQ(DataServerAddressFileUrl(), server + "URL.txt");
    EXPECT_EQ(server.rfind("file:///", 0), 0u);

    // No address file: the default folder.
    GetDataServerUrl();
    EXPECT_EQ(gDataServerUrl, server);
    // An absent local file counts as a failed read and is logged once, just like a server error.
    EXPECT_EQ(Logged, (std::vector<std::string>{kReadFailed}));

    // A local address file names the base, on the network only: a file://
    // line keeps the default.
    WriteFileBytes(Home.Path() / "Data" / "Server" / "URL.txt", "https://mirror.example/\r\n");
    // The address file itself may be read through a file URL; the limit to http and https concerns
    // the address written inside it.
    GetDataServerUrl();
    EXPECT_EQ(gDataServerUrl, "https://mirror.example/");
    for (const char* line : {"file:///srv/mirror/", "FILE:///etc/", "ftp://mirror.example/"}) {
        WriteFileBytes(Home.Path() / "Data" / "Server" / "URL.txt", std::string(line) + "\r\n");
        GetDataServerUrl();
        EXPECT_EQ(gDataServerUrl, server) << line;
    }

    // The two settings replace the defaults.
    Config->DataServerDefaultUrl = "https://data.example/";
    Config->DataServerAddressFileUrl = "https://www.example/URL.txt";
    EXPECT_EQ(DefaultDataServerUrl(), "https://data.example/");
    EXPECT_EQ(DataServerAddressFileUrl(), "https://www.example/URL.txt");
}

// tools/setup-appdir, as ./qv run calls it, on a fresh program folder and on
// folders set up before an address file could name only http(s) servers:
// the built-in default names this checkout's demo server, the demo line of
// the address file goes, and what the user wrote stays.
TEST_F(InetTest, TheSetUpPointsTheDefaultAtTheCheckoutsDemoServer) {
    const char* source = std::getenv("QV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string demo = FileUrl(Utf8ToCp932(source) + "/data/demo/dataserver/");
    const std::string ours = "DataServerDefaultUrl=" + demo + "\r\n";
    const std::string user = "https://mirror.example/qv/";
    // An absent key is inserted directly below the System heading, while an empty one or one
    // naming another checkout's demo server is replaced where it stands. Section and key names
    // match regardless of case and surrounding blanks, and a key of that name in another section
    // is left alone. A user's address in the address file still wins over the default: that case
    // ends with the mirror although the ini now names the demo server.
    struct {
        const char* Name;
        std::optional<std::string> Ini, UrlTxt;  // before; none: no file
        std::optional<std::string> IniAfter;     // none: made by the set-up
        std::optional<std::string> UrlTxtAfter;
        std::string Server;
    } cases[] = {
        {"fresh folder", {}, {}, {}, {}, demo},
        {"set up before, our line in the address file", "[System]\r\nVotingSimulator=1\r\n[UmaConn]\r\nX=1\r\n",
         demo + "\r\n", "[System]\r\n" + ours + "VotingSimulator=1\r\n[UmaConn]\r\nX=1\r\n", {}, demo},
        {"run since: the program wrote the key empty; another checkout's line",
         "[ system ]\r\nVotingSimulator=1\r\ndataserverdefaulturl=\r\n",
         "file:///old/checkout/data/demo/dataserver/\r\n", "[ system ]\r\nVotingSimulator=1\r\n" + ours, {}, demo},
        {"another checkout's demo server",
         "[System]\r\n DataServerDefaultUrl = file:///old/checkout/data/demo/dataserver/\r\n; 指数\r\n"
         "VotingSimulator=1\r\n",
         {}, "[System]\r\n" + ours + "; 指数\r\nVotingSimulator=1\r\n", {}, demo},
        {"the user's server", "[System]\r\nDataServerDefaultUrl=" + user + "\r\nVotingSimulator=1\r\n", {},
         "[System]\r\nDataServerDefaultUrl=" + user + "\r\nVotingSimulator=1\r\n", {}, user},
        {"the user's address file", "[System]\r\nVotingSimulator=1\r\n", "https://mirror.example/\r\n",
         "[System]\r\n" + ours + "VotingSimulator=1\r\n", "https://mirror.example/\r\n", "https://mirror.example/"},
        {"a key of that name in another section",
         "[Other]\r\nDataServerDefaultUrl=" + user + "\r\n[System]\r\nVotingSimulator=1\r\n", {},
         "[Other]\r\nDataServerDefaultUrl=" + user + "\r\n[System]\r\n" + ours + "VotingSimulator=1\r\n", {}, demo},
    };
    const std::filesystem::path ini = Home.Path() / "qvvalmor.ini";
    const std::filesystem::path urlTxt = Home.Path() / "Data" / "Server" / "URL.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one folder, so what the previous one left must go first. Removing a file
        // that does not exist is no error.
        std::filesystem::remove(ini);
        std::filesystem::remove(urlTxt);
        if (c.Ini) WriteFileBytes(ini, *c.Ini);
        if (c.UrlTxt) WriteFileBytes(urlTxt, *c.UrlTxt);
        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_DBSETUP"), QStringLiteral("true"));  // no databases needed here
        env.insert(QStringLiteral("QVVALMOR_CONFIG_HOME"),
                   QString::fromStdString((Home.Path() / "config").string()));
        setup.setProcessEnvironment(env);
        setup.start(QString::fromUtf8(source) + QStringLiteral("/tools/setup-appdir"),
                    {QString::fromUtf8(source), QString::fromStdString(Home.Path().string())});
        // The wait has no time limit; it returns false if the script could not be started, which
        // ends the test before the exit code is read.
        ASSERT_TRUE(setup.waitForFinished(-1));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();

        const std::string after = ReadFileBytes(ini);
        // A new file: the import time stamps, then the section with ours.
        const std::string made =
            after.substr(0, after.find("[System]")) + "[System]\r\n" + ours + "VotingSimulator=1\r\n";
        EXPECT_EQ(after, c.IniAfter ? *c.IniAfter : made);
        EXPECT_EQ(std::filesystem::exists(urlTxt), c.UrlTxtAfter.has_value());
        if (c.UrlTxtAfter) {
            EXPECT_EQ(ReadFileBytes(urlTxt), *c.UrlTxtAfter);
        }
        // The script changed the ini from outside, so it has to be loaded again before the base
        // address is worked out.
        Config->Load();
        GetDataServerUrl();
        EXPECT_EQ(gDataServerUrl, c.Server);
    }
}
