/*
 * Runs the HTTP client against loopback servers started by the tests, and checks the URL helpers
 * directly. A test registers its routes first, then builds a client for a profile, sets its
 * options and sends. It checks the result and, where the request itself matters, what the server
 * recorded. An answer counts as Ok whatever its status, while a failed, timed-out or cancelled
 * transfer does not. Requests block but keep pumping the UI, so the pump count shows that the wait
 * stays responsive and gives the cancel test its way in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "platform/Http.h"

namespace {

// CP932 text with 0x5C trail bytes, a CR LF inside and no line end at the end.
const std::string kCp932Body = Bytes("835c 8e77 9094 0d0a 955c 3130 31");

// GoogleTest builds a new fixture for each test, so the server starts with no routes and an empty
// request log. The exact request counts below rely on that.
class Http : public TUiClockFixture {
protected:
    TLoopbackHttpServer Server;
};

// A class of its own, so that the tests on it run once per profile while those on Http run once.
class HttpAnswers : public Http, public ::testing::WithParamInterface<THttpProfile> {};

TEST_P(HttpAnswers, EveryStatusComesBackWithItsBytes) {
    Server.Route("/cp932", {.Body = kCp932Body});
    Server.Route("/empty", {});
    Server.Route("/404body", {.Status = 404, .Body = "<html>no such file</html>"});
    Server.Route("/401", {.Status = 401, .Body = "denied"});
    Server.Route("/500", {.Status = 500, .Body = "oops"});
    // Declared compressed, but must be kept exactly as sent.
    Server.Route("/gz", {.Headers = {{"Content-Encoding", "gzip"}}, .Body = Bytes("1f8b 0800 0000 0000 ff5c")});
    Server.Route("/moved", {.RedirectTo = "/cp932"});
    // This target is a full URL, the one above just a path; the client has to follow both.
    Server.Route("/moved-abs", {.Status = 301, .RedirectTo = Server.Url("/empty")});

    // "/nowhere" has no route, so its 404 with an empty body comes from the server itself.
    struct TRow {
        const char* Path;
        int Status;
        std::string Body;
        const char* ErrorHas;  // nullptr: no error text
    } rows[] = {
        {"/cp932", 200, kCp932Body, nullptr},
        {"/empty", 200, "", nullptr},
        {"/nowhere", 404, "", "404 Not Found"},
        {"/404body", 404, "<html>no such file</html>", "404"},
        {"/401", 401, "denied", "401 Unauthorized"},
        {"/500", 500, "oops", "HTTP/1.1 500 Internal Server Error"},
        {"/gz", 200, Bytes("1f8b 0800 0000 0000 ff5c"), nullptr},
        {"/moved", 200, kCp932Body, nullptr},
        {"/moved-abs", 200, "", nullptr},
    };
    // One client serves all the rows, and good answers follow bad ones, so an error text left over
    // from "/500" would show up at "/gz".
    THttpClient client(GetParam());
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Path);
        THttpResult r = client.Get(Server.Url(row.Path));
        // Ok says that an answer arrived, not that it was a good one: a 500 has Ok true, and the
        // failure is told by Status and Error.
        EXPECT_TRUE(r.Ok);
        EXPECT_FALSE(r.Cancelled);
        EXPECT_EQ(r.Status, row.Status);
        EXPECT_EQ(r.Body, row.Body);
        if (row.ErrorHas)
            EXPECT_NE(r.Error.find(row.ErrorHas), std::string::npos) << r.Error;
        else
            EXPECT_EQ(r.Error, "");
    }
    EXPECT_GT(Ui.Pumps, 0);  // the window stays alive during transfers
    EXPECT_FALSE(client.Busy());
}

// The counterpart of the test above: without a complete answer there is no status and no body, so
// a caller cannot take a partial page for a real one.
TEST_P(HttpAnswers, FailuresAndTimeOutsNeverLookLikeAnswers) {
    Server.Route("/stall", {.Body = std::string(4000, 'x'), .Stall = true});
    Server.Route("/slow", {.Body = "late", .DelayMs = 10000});
    struct TRow {
        const char* Name;
        std::string Url;
        // The low-speed limit of 60 seconds stays out of the way, so the two rows with a total
        // limit must end by that one, after 200 and 150 ms. The others have to fail by themselves;
        // port 99999, for one, is above the highest possible 65535.
        int LowSpeedSec, TotalMs;
        bool TimedOut;
    } rows[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort()) + "/x?m=user&p=secret",
         60, 0, false},
        {"stalled body", Server.Url("/stall?p=secret"), 60, 200, true},
        {"no answer", Server.Url("/slow?p=secret"), 60, 150, true},
        {"bad URL", "http://127.0.0.1:99999/x?p=secret", 60, 0, false},
        {"other scheme", "ftp://127.0.0.1/x?p=secret", 60, 0, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new client per row keeps the limits and state of one failure out of the next.
        THttpClient client(GetParam());
        client.Options.LowSpeedTimeSec = row.LowSpeedSec;
        client.Options.TotalTimeoutMs = row.TotalMs;
        THttpResult r = client.Get(row.Url);
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Cancelled);
        EXPECT_EQ(r.TimedOut, row.TimedOut);
        // This holds for the stalled body too, where the transfer breaks off partway through an
        // answer.
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Body, "");
        EXPECT_NE(r.Error, "");
        // Every URL in the table carries p=secret in its query, and the error text must not repeat
        // it.
        EXPECT_EQ(r.Error.find("secret"), std::string::npos) << r.Error;
    }
}

TEST_F(Http, StalledBodyEndsByTheLowSpeedLimit) {
    Server.Route("/stall", {.Body = "x", .Stall = true});  // a promised byte that never comes
    THttpClient client(THttpProfile::Download);
    // No total limit is set here, so it is the one-second low-speed limit that has to end the
    // wait.
    client.Options.LowSpeedTimeSec = 1;
    THttpResult r = client.Get(Server.Url("/stall"));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.TimedOut);
    EXPECT_EQ(r.Body, "");
    // More than five pumps in a wait of about a second: the client waits in short slices instead
    // of blocking until the limit.
    EXPECT_GT(Ui.Pumps, 5);
}

TEST_F(Http, AnAnswerOverTheCapFailsCleanly) {
    Server.Route("/big", {.Body = std::string(5000, 'x')});
    THttpClient client(THttpProfile::Download);
    // The body has 5000 bytes, so it passes this cap partway, and what had arrived by then must be
    // dropped.
    client.Options.MaxBodyBytes = 4096;
    THttpResult r = client.Get(Server.Url("/big?p=secret"));
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Body, "");
    EXPECT_NE(r.Error.find("larger than 4096 bytes"), std::string::npos) << r.Error;
    EXPECT_EQ(r.Error.find("secret"), std::string::npos);
    // At the cap it still arrives; the start-up setting serves clients that set none.
    client.Options.MaxBodyBytes = 5000;
    EXPECT_TRUE(client.Get(Server.Url("/big")).Ok);
    // The limit is shared by the whole process, so it is saved here and put back below. The check
    // in between is an EXPECT, because an ASSERT would leave the test before the restore and
    // change the limit for later tests.
    const int64_t saved = HttpBodyLimit();
    SetHttpBodyLimit(4999);
    // 0 means that the client has no cap of its own and the shared one applies: 5000 bytes against
    // 4999 fails.
    client.Options.MaxBodyBytes = 0;
    EXPECT_FALSE(client.Get(Server.Url("/big")).Ok);
    SetHttpBodyLimit(saved);
    EXPECT_TRUE(client.Get(Server.Url("/big")).Ok);
}

INSTANTIATE_TEST_SUITE_P(Profiles, HttpAnswers,
                         ::testing::Values(THttpProfile::Download, THttpProfile::YosoOdds, THttpProfile::Service),
                         [](const auto& info) {
                             // GoogleTest needs a different name for each parameter, made of
                             // letters, digits or underscores. A profile added to the list above
                             // needs its own case here, or it would be named "Service" a second
                             // time.
                             switch (info.param) {
                             case THttpProfile::Download: return std::string("Download");
                             case THttpProfile::YosoOdds: return std::string("YosoOdds");
                             default: return std::string("Service");
                             }
                         });

TEST_F(Http, RequestHeadersFollowTheProfile) {
    // The cookie set here comes back on the next request only from a profile that keeps cookies.
    Server.Route("/login", {.Headers = {{"Set-Cookie", "sid=abc; Path=/"}}});
    Server.Route("/data", {.Body = "x"});
    const std::string indy = "Mozilla/3.0 (compatible; Indy Library)";
    struct TRow {
        THttpProfile Profile;
        // nullopt means that the header must be absent, which is not the same as present but
        // empty.
        std::optional<std::string> UserAgent, Accept, Cookie;
        bool NoCache;
    } rows[] = {
        {THttpProfile::Download, indy, "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", "sid=abc",
         false},
        {THttpProfile::YosoOdds, indy, "text/html, */*", std::nullopt, false},
        {THttpProfile::Service, std::nullopt, "*/*", "sid=abc", true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.Profile));
        // The client is new for each row, so a cookie in its second request can only come from its
        // own login.
        THttpClient client(row.Profile);
        ASSERT_TRUE(client.Get(Server.Url("/login")).Ok);
        ASSERT_TRUE(client.Get(Server.Url("/data?k=1")).Ok);
        TLoopbackRequest req = Server.Requests().back();
        EXPECT_EQ(req.Method, "GET");
        EXPECT_EQ(req.Path, "/data");
        EXPECT_EQ(req.Query, "k=1");
        // Keeps a missing header apart from an empty one, so that it can be compared with the
        // table's optionals.
        auto header = [&](const char* name) -> std::optional<std::string> {
            if (!req.HasHeader(name)) return std::nullopt;
            return req.Header(name);
        };
        EXPECT_EQ(header("User-Agent"), row.UserAgent);
        EXPECT_EQ(header("Accept"), row.Accept);
        EXPECT_EQ(header("Cookie"), row.Cookie);
        EXPECT_EQ(header("Cache-Control"), row.NoCache ? std::optional<std::string>("no-cache") : std::nullopt);
        EXPECT_EQ(header("Pragma"), row.NoCache ? std::optional<std::string>("no-cache") : std::nullopt);
        EXPECT_FALSE(req.HasHeader("Authorization"));
        // The client does not offer to take compressed data, which fits the rule that a body is
        // kept exactly as sent.
        EXPECT_FALSE(req.HasHeader("Accept-Encoding"));
    }
}

TEST_F(Http, ExtraHeaderLinesAreSentAndBrokenOnesRefused) {
    Server.Route("/data", {.Body = "x"});
    THttpClient client(THttpProfile::Service);
    client.Options.Headers = {"X-Test: 1"};
    ASSERT_TRUE(client.Get(Server.Url("/data")).Ok);
    EXPECT_EQ(Server.Requests().back().Header("X-Test"), "1");

    // The CR LF would turn one entry into two header lines, so the whole request is refused before
    // it reaches the server.
    client.Options.Headers = {"X-Test: 1\r\nX-Other: 2"};
    THttpResult r = client.Get(Server.Url("/data"));
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(Server.Requests().size(), 1u);  // nothing was sent
}

TEST_F(Http, BasicAuthenticationOnlyToTheFirstOrigin) {
    // The second server has the same host but another port, and that alone makes it a different
    // origin.
    TLoopbackHttpServer other;
    other.Route("/data", {.Body = "elsewhere"});
    Server.Route("/data", {.Body = "here"});
    Server.Route("/same", {.RedirectTo = "/data"});
    Server.Route("/away", {.RedirectTo = other.Url("/data")});

    THttpClient client(THttpProfile::YosoOdds);
    client.Options.UserName = "user";
    // The colon in the password is deliberate: Basic authentication joins "user:pa:ss" and splits
    // at the first colon, so it must go through unescaped.
    client.Options.Password = "pa:ss";
    EXPECT_EQ(client.Get(Server.Url("/same")).Body, "here");
    auto reqs = Server.Requests();
    // The redirect and its target are two requests. ASSERT protects the indexing below.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].Header("Authorization"), "Basic dXNlcjpwYTpzcw==");
    // The redirect stays on the same origin, so the account goes along.
    EXPECT_EQ(reqs[1].Header("Authorization"), "Basic dXNlcjpwYTpzcw==");

    EXPECT_EQ(client.Get(Server.Url("/away")).Body, "elsewhere");
    ASSERT_EQ(other.Requests().size(), 1u);
    // The account was still set on the client, but it is not handed on to the other origin.
    EXPECT_FALSE(other.Requests()[0].HasHeader("Authorization"));

    client.Options.UserName.clear();  // the predicted-odds requests carry no account
    ASSERT_TRUE(client.Get(Server.Url("/data")).Ok);
    EXPECT_FALSE(Server.Requests().back().HasHeader("Authorization"));
}

TEST_F(Http, RedirectsAreBoundedAndStayOnHttp) {
    Server.Route("/loop", {.RedirectTo = "/loop"});
    Server.Route("/to-file", {.RedirectTo = "file:///etc/hostname"});
    THttpClient client(THttpProfile::Download);
    // The error names the redirect limit but, as with the failures above, not the query of the
    // URL.
    THttpResult r = client.Get(Server.Url("/loop?p=secret"));
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find("Too many redirects"), std::string::npos) << r.Error;
    EXPECT_EQ(r.Error.find("secret"), std::string::npos);
    EXPECT_EQ(Server.Requests().size(), 6u);  // the first request and five redirects

    // The same client is used again after its failed request. The target is refused by its scheme,
    // so no local file is read through a redirect.
    r = client.Get(Server.Url("/to-file"));
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Body, "");
    EXPECT_NE(r.Error.find("Redirect refused"), std::string::npos) << r.Error;

    // With 0 the first redirect is already one too many, and the request fails instead of
    // returning the redirect as an answer.
    client.Options.MaxRedirects = 0;
    Server.Route("/once", {.RedirectTo = "/loop"});
    EXPECT_FALSE(client.Get(Server.Url("/once")).Ok);
}

TEST_F(Http, PostKeepsItsBodyOnlyThrough307And308) {
    // The site answers by the request it got: the method, the body and the cookie echoed.
    Server.Handle("/echo", [](const TLoopbackRequest& r) {
        // The echo puts the method and cookie into headers and the body into the body, so the
        // result shows what the last request of the chain carried.
        return TLoopbackRoute{.Headers = {{"X-Method", r.Method}, {"X-Cookie", r.Header("Cookie")}}, .Body = r.Body};
    });
    Server.Route("/login", {.Headers = {{"Set-Cookie", "sid=1"}}});
    // After 301, 302 and 303 the client goes on with GET and drops the body; 307 and 308 repeat
    // the POST with its body unchanged.
    struct TRow {
        int Status;
        const char* Method;
        const char* Body;
    } rows[] = {{301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", "a=1&b=%82%A0"}, {308, "POST", "a=1&b=%82%A0"}};
    for (const TRow& row : rows) {
        std::string path = "/r" + std::to_string(row.Status);
        Server.Route(path, {.Status = row.Status, .RedirectTo = "/echo"});
        THttpClient client(THttpProfile::Service);
        // The body is passed already percent-encoded and must arrive byte for byte, without being
        // encoded again.
        THttpResult r = client.Send({.Url = Server.Url(path), .Method = "POST", .Body = "a=1&b=%82%A0",
                                     .ContentType = "application/x-www-form-urlencoded"});
        ASSERT_TRUE(r.Ok) << r.Error;
        // The server sends "X-Method", so finding it by its lower-case name shows that case does
        // not matter.
        EXPECT_EQ(r.Header("x-method"), row.Method) << row.Status;
        EXPECT_EQ(r.Body, row.Body) << row.Status;
        EXPECT_EQ(r.EffectiveUrl, Server.Url("/echo"));
    }
    // Request 0 is the first POST, to "/r301", before any redirect could change it.
    EXPECT_EQ(Server.Requests()[0].Header("Content-Type"), "application/x-www-form-urlencoded");

    // Two clients given one jar share the session; a third keeps its own.
    auto jar = std::make_shared<THttpCookieJar>();
    THttpClient first(THttpProfile::Service), second(THttpProfile::Service), third(THttpProfile::Service);
    first.UseCookieJar(jar);
    second.UseCookieJar(jar);
    ASSERT_TRUE(first.Get(Server.Url("/login")).Ok);
    // This client did not log in itself; the session reaches it through the shared jar.
    EXPECT_EQ(second.Get(Server.Url("/echo")).Header("X-Cookie"), "sid=1");
    // The third client has not been given the jar, so its request goes out without a cookie, which
    // the echo shows as "".
    EXPECT_EQ(third.Get(Server.Url("/echo")).Header("X-Cookie"), "");
}

TEST(HttpPolicy, RedirectTargets) {
    // Another host or port is allowed as long as the target is http or https. Going from https
    // down to http is refused, whatever the case of the scheme, and so is any other scheme or a
    // text that is no URL.
    struct TRow {
        const char* From;
        const char* To;
        bool Allowed;
    } rows[] = {
        {"http://a.example/x", "http://b.example/y", true},
        {"http://a.example/x", "https://a.example/x", true},
        {"https://a.example/x", "https://b.example:8443/y", true},
        {"HTTPS://a.example/x", "http://a.example/x", false},
        {"https://a.example/x", "HTTP://a.example/x", false},
        {"http://a.example/x", "file:///etc/passwd", false},
        {"https://a.example/x", "ftp://a.example/x", false},
        {"http://a.example/x", "javascript:alert(1)", false},
        {"http://a.example/x", "not a url", false},
    };
    for (const TRow& row : rows) EXPECT_EQ(IsRedirectAllowed(row.From, row.To), row.Allowed) << row.From << " -> " << row.To;
}

TEST(HttpPolicy, PercentEncodingAndLogForms) {
    // Letters, digits and "-._~" pass unchanged, and other bytes become "%" and two upper-case hex
    // digits. A blank becomes %20, not "+". Working by bytes splits double-byte characters: 8E 77
    // gives "%8Ew", because 77 is the letter w.
    struct TRow {
        std::string In, Out;
    } enc[] = {
        {"", ""},
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b&c=d", "a%20b%26c%3Dd"},
        {"p@ss/+?#%", "p%40ss%2F%2B%3F%23%25"},
        {Bytes("835c"), "%83%5C"},          // 0x5C trail byte is encoded, never left as "\"
        {Bytes("8e77 9094"), "%8Ew%90%94"},  // byte by byte: an ASCII trail byte stays
    };
    for (const TRow& row : enc) {
        EXPECT_EQ(UrlEncode(row.In), row.Out) << row.In;
        // Decoding has to give back the same bytes, including those that are not valid text by
        // themselves.
        EXPECT_EQ(UrlDecode(row.Out), row.In) << row.Out;
    }
    // A form's blank, lower-case digits, and a "%" that starts no pair.
    TRow dec[] = {{"a+b%2f", "a b/"}, {"100%", "100%"}, {"%4", "%4"}, {"%zz%41", "%zzA"}};
    // In "%zz%41" the first "%" has no hex digits after it and stays, while %41 becomes "A", which
    // gives "%zzA".
    for (const TRow& row : dec) EXPECT_EQ(UrlDecode(row.In), row.Out) << row.In;

    // What is left for a log is scheme, host, port and path. The account, the query and the
    // fragment go, and the query is cut even from a text without a scheme.
    TRow logs[] = {
        {"https://user:pw@host.example:8443/a/b?m=x&p=y#f", "https://host.example:8443/a/b"},
        {"http://h/p?x", "http://h/p"},
        {"http://h", "http://h"},
        {"http://u:p@h", "http://h"},
        {"file:///tmp/a?b", "file:///tmp/a"},
        {"no-scheme?p=1", "no-scheme"},
    };
    for (const TRow& row : logs) EXPECT_EQ(UrlForLog(row.In), row.Out) << row.In;
}

TEST_F(Http, EncodedQueryArrivesAsBuilt) {
    Server.Route("/svc", {.Body = "RETURN=4"});
    THttpClient client(THttpProfile::Service);
    // Values are encoded one by one before joining. Encoding the finished query would also turn
    // the "&" and "=" between the fields into data.
    std::string url = Server.Url("/svc?m=" + UrlEncode(Bytes("835c") + "@x") + "&p=" + UrlEncode("a&b c"));
    THttpResult r = client.Get(url);
    EXPECT_EQ(r.Body, "RETURN=4");
    // The "&" inside the second value arrives as %26 and does not start a new field. The client
    // must not encode the finished URL again, or "%" would become "%25".
    EXPECT_EQ(Server.Requests().back().Query, "m=%83%5C%40x&p=a%26b%20c");
}

// Presses "cancel" at the third pump and tries to start a second request on
// the same client from inside the pump, as a re-entered handler would.
class TCancelUi : public TScriptedUi {
public:
    bool Cancel = false;
    THttpClient* Client = nullptr;
    std::string NestedUrl;
    // Stays empty if the nested call did not run, which the test must tell apart from a call that
    // was refused.
    std::optional<THttpResult> Nested;
    void ProcessMessages() override {
        ++Pumps;
        // Pump 2 comes before the cancel at pump 3, so the outer request is still running when the
        // nested one is tried.
        if (Pumps == 2 && Client) Nested = Client->Get(NestedUrl);
        if (Pumps == 3) Cancel = true;
    }
};

TEST_F(Http, CancelDuringTransferStopsIt) {
    Server.Route("/slow", {.Body = "late", .DelayMs = 10000});
    Server.Route("/stall", {.Body = std::string(4000, 'x'), .Stall = true});
    Server.Route("/data", {.Body = "x"});
    // The two paths cover a cancel while waiting for the answer and one while the body is stalled.
    for (const char* path : {"/slow", "/stall"}) {
        SCOPED_TRACE(path);
        TCancelUi ui;
        // The replacement lives only for this round. The fixture's own services are put back right
        // after the request, before any check, so that a failing ASSERT cannot leave a pointer to
        // a destroyed object behind.
        SetUiServices(&ui);
        THttpClient client(THttpProfile::Download);
        client.CancelRequested = [&] { return ui.Cancel; };
        ui.Client = &client;
        ui.NestedUrl = Server.Url("/data");
        THttpResult r = client.Get(Server.Url(path));
        SetUiServices(&Ui);
        EXPECT_TRUE(r.Cancelled);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Body, "");
        // The cancel set in the third pump takes effect before a fourth one.
        EXPECT_EQ(ui.Pumps, 3);
        ASSERT_TRUE(ui.Nested.has_value());
        EXPECT_FALSE(ui.Nested->Ok);
        EXPECT_NE(ui.Nested->Error.find("busy"), std::string::npos);
        // A cancelled request has to release the client, or later ones would be refused as busy.
        EXPECT_FALSE(client.Busy());
    }
    // The nested requests were refused before anything was sent, so the server has seen no "/data"
    // in either round.
    for (const auto& req : Server.Requests()) EXPECT_NE(req.Path, "/data");
}

TEST_F(Http, ProxyFollowsTheProfile) {
    TLoopbackHttpServer proxy;
    // The same URL is a route on both servers with different bodies, so the body tells which way a
    // request went.
    const std::string target = Server.Url("/data");
    proxy.Route(target, {.Body = "via proxy"});  // a proxy is asked for the absolute URL
    Server.Route("/data", {.Body = "direct"});

    // Old stays empty for a variable that was not set, so that it can be removed again afterwards
    // instead of being set to "". The value is copied because setenv may invalidate the pointer
    // that getenv returned.
    struct TEnv {
        const char* Name;
        std::optional<std::string> Old;
    } env[] = {{"http_proxy", {}}, {"no_proxy", {}}, {"NO_PROXY", {}}};
    for (TEnv& e : env)
        if (const char* v = std::getenv(e.Name)) e.Old = v;
    setenv("http_proxy", proxy.Url("").c_str(), 1);
    // An exception list from the machine running the test could exempt the loopback address from
    // the proxy.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");

    // The bodies are collected first and checked after the environment is restored, so the proxy
    // setting is in force just for these three requests.
    std::string service = THttpClient(THttpProfile::Service).Get(target).Body;
    std::string download = THttpClient(THttpProfile::Download).Get(target).Body;
    std::string odds = THttpClient(THttpProfile::YosoOdds).Get(target).Body;

    for (TEnv& e : env)
        if (e.Old)
            setenv(e.Name, e.Old->c_str(), 1);
        else
            unsetenv(e.Name);
    // Service is the one profile here that takes its proxy from the environment; the other two
    // connect directly.
    EXPECT_EQ(service, "via proxy");
    EXPECT_EQ(download, "direct");
    EXPECT_EQ(odds, "direct");
}

TEST_F(Http, FileUrlsReadLocalFolders) {
    TTempDir tmp;
    // The folder name has double-byte characters and a blank. It is created from a UTF-8 literal,
    // while the URL below is built from a plain one, so the read succeeds only if FileUrl leads to
    // the same folder.
    WriteFileBytes(tmp.Path() / u8"指数 データ" / "101.TXT", kCp932Body);
    std::string dir = tmp.Dir() + "指数 データ/";
    std::string url = FileUrl(dir + "101.TXT");
    EXPECT_EQ(url.substr(0, 8), "file:///");
    // A blank is not allowed in a URL and has to be encoded.
    EXPECT_EQ(url.find(' '), std::string::npos);

    THttpClient client(THttpProfile::Download);
    THttpResult r = client.Get(url);
    EXPECT_TRUE(r.Ok);
    // A file has no HTTP status, so the client reports 200 for one that was read. Callers can then
    // treat folders and servers alike.
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, kCp932Body);
    EXPECT_EQ(r.Error, "");

    r = client.Get(FileUrl(dir + "102.TXT"));
    // A missing file looks like a server's 404: Ok stays true, and the caller has to look at
    // Status.
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.Body, "");
}

}  // namespace
