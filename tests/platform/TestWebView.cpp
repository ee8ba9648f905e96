/*
 * Loads pages into TWebView and checks what the view reads from them and what requests went out.
 * The fixture's tests use a loopback HTTP server and go through Load, which starts a navigation
 * and runs a local event loop until the view reports completion. Cookies belong to the TWebEngine,
 * so views made on one engine share a session. One test replaces the network with an in-process
 * transport, which lets it decide exactly when an answer arrives.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <string>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "platform/Cp932.h"
#include "platform/WebView.h"

namespace {

// Extra headers are passed as raw header text, so the line carries its own CRLF.
const std::string kForm = "Content-Type: application/x-www-form-urlencoded\r\n";

class WebView : public TUiClockFixture {
protected:
    // Navigates and runs the event loop until the document is complete (at
    // most 10 s); false when no completion came.
    bool Load(TWebView& view, const std::string& url, const std::string& post = {}, const std::string& headers = {},
              int flags = navNoHistory | navNoReadFromCache | navNoWriteToCache) {
        // Comparing counts and not a flag also catches a second completion, for instance one from
        // an earlier navigation: the count would then be before + 2 and Load returns false.
        int before = completions_;
        QEventLoop loop;
        // Set before Navigate so that no completion is missed. It refers to the local loop and is
        // therefore removed again before Load returns.
        view.OnDocumentComplete = [this, &loop](TWebView&) {
            ++completions_;
            loop.quit();
        };
        view.Navigate(url, flags, "", post, headers);
        // Completion must come later through the event loop. If it came inside the call, quit
        // would run before exec and the loop would wait for the time limit.
        EXPECT_EQ(completions_, before) << "completed inside Navigate";
        // The loop is also the timer's context object, so a timer still pending when Load returns
        // is dropped together with it.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        view.OnDocumentComplete = nullptr;
        return completions_ == before + 1;
    }

    TLoopbackHttpServer Server;
    int completions_ = 0;
};

}  // namespace

TEST_F(WebView, GetThenPostOnOneSessionCookie) {
    Server.Route("/", {.Headers = {{"Set-Cookie", "sid=s3cr3t; Path=/"}, {"Content-Type", "text/html; charset=Shift_JIS"}},
                       .Body = "<title>トップ</title><form name=FORM0><input type=hidden name=uh value=U1></form>ログイン"});
    Server.Route("/pw_732_i.cgi", {.Headers = {{"Content-Type", "text/html; charset=Shift_JIS"}},
                                   .Body = "<p>メニュー</p>\r\n<p>2</p>"});
    Server.Route("/other", {.Body = "other"});

    TWebEngine engine;
    TWebView view(engine);
    ASSERT_TRUE(Load(view, Server.Url("/"), "", "Content-Type: text/html\r\n"));
    EXPECT_EQ(view.Title(), "トップ");
    EXPECT_EQ(view.FormValue("FORM0", "uh"), "U1");
    EXPECT_NE(view.BodyInnerHtml().find("ログイン"), std::string::npos);
    EXPECT_EQ(view.LocationUrl(), Server.Url("/"));
    EXPECT_EQ(view.LastError(), "");

    // Values go as read from the page, with the CP932 bytes of the text as they stand.
    const std::string body = "uh=U1&inetid=" + Bytes("835c") + "&g=780";
    ASSERT_TRUE(Load(view, Server.Url("/pw_732_i.cgi"), body, kForm));
    // The page was sent with CRLF, but HTML parsing turns line ends into a single LF.
    EXPECT_NE(view.DocumentInnerHtml().find("<p>メニュー</p>\n<p>2</p>"), std::string::npos);

    // A second view of the same engine rides on the same session; another engine does not.
    TWebView second(engine);
    ASSERT_TRUE(Load(second, Server.Url("/other")));
    TWebEngine otherEngine;
    TWebView stranger(otherEngine);
    // This engine has never received the cookie, so its request must go out without one.
    ASSERT_TRUE(Load(stranger, Server.Url("/other")));

    auto requests = Server.Requests();
    // In order: the first GET, the POST, the second view and the other engine. The cookie comes
    // with the first answer, so requests 1 and 2 carry it and request 3 does not.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Body, "");
    EXPECT_EQ(requests[0].Header("Content-Type"), "text/html");
    EXPECT_EQ(requests[1].Method, "POST");
    EXPECT_EQ(requests[1].Body, body);
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/x-www-form-urlencoded");
    // The length counts bytes, including both bytes of the CP932 character in the body.
    EXPECT_EQ(requests[1].Header("Content-Length"), std::to_string(body.size()));
    for (int i : {1, 2}) EXPECT_EQ(requests[static_cast<size_t>(i)].Header("Cookie"), "sid=s3cr3t") << i;
    EXPECT_FALSE(requests[3].HasHeader("Cookie"));
    // Flags 14 ask every cache on the way for a fresh answer.
    for (const auto& r : requests) {
        EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
        EXPECT_EQ(r.Header("Pragma"), "no-cache");
    }
}

TEST_F(WebView, PostThatRedirectsEndsOnTheNewAddress) {
    Server.Route("/send", {.Status = 302, .RedirectTo = "/done"});
    Server.Route("/done", {.Body = "<p>受付</p>"});
    TWebEngine engine;
    TWebView view(engine);
    ASSERT_TRUE(Load(view, Server.Url("/send"), "a=1", kForm, 0));
    EXPECT_EQ(view.LocationUrl(), Server.Url("/done"));
    EXPECT_EQ(view.BodyInnerHtml(), Utf8ToCp932(Cp932ToUtf8("<p>受付</p>")));
    auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // After a 302 the POST is followed by a GET without a body, so the form data is not sent a
    // second time.
    EXPECT_EQ(requests[1].Method, "GET");
    EXPECT_EQ(requests[1].Body, "");
    EXPECT_FALSE(requests[0].HasHeader("Cache-Control"));  // flags 0: the cache may answer
}

TEST_F(WebView, OnePageAsShiftJisAndAsUtf8ReadsTheSame) {
    const std::string page = "<html><head><title>結果</title></head><body><LI class=gray>合計金額</LI>\r\n<LI>1,200円</LI>"
                             "<p>締&nbsp;&nbsp;切 ①ｶﾅ</p></body></html>";
    Server.Route("/sjis", {.Headers = {{"Content-Type", "text/html; charset=Shift_JIS"}}, .Body = page});
    // The same text in another encoding, so that any difference between the two views can come
    // only from decoding.
    Server.Route("/utf8", {.Headers = {{"Content-Type", "text/html; charset=utf-8"}}, .Body = Cp932ToUtf8(page)});
    TWebEngine engine;
    TWebView a(engine), b(engine);
    ASSERT_TRUE(Load(a, Server.Url("/sjis")));
    ASSERT_TRUE(Load(b, Server.Url("/utf8")));
    EXPECT_EQ(a.DocumentInnerHtml(), b.DocumentInnerHtml());
    EXPECT_EQ(a.BodyOuterHtml(), b.BodyOuterHtml());
    EXPECT_EQ(a.Title(), "結果");
    // The view gives back the parsed document and not the source: tag names in lower case, the
    // attribute value in quotes and LF as line end.
    EXPECT_NE(a.BodyInnerHtml().find("<li class=\"gray\">合計金額</li>\n<li>1,200円</li>"), std::string::npos);
}

TEST_F(WebView, ARefusedConnectionGivesAnEmptyDocumentAndAnError) {
    Server.Route("/", {.Body = "<p>old</p>"});
    TWebEngine engine;
    TWebView view(engine);
    // A page is loaded first, so that the empty body afterwards shows that the old document was
    // dropped.
    ASSERT_TRUE(Load(view, Server.Url("/")));
    const std::string url = "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort()) + "/p?uh=secret";
    // A failed connection still counts as a completed document, so callers have to look at
    // LastError to tell it from a page.
    ASSERT_TRUE(Load(view, url, "pin=1234", kForm));
    EXPECT_EQ(view.BodyInnerHtml(), "");
    EXPECT_EQ(view.Title(), "");
    EXPECT_FALSE(view.LastError().empty());
    // Neither the query nor the body ever reaches an error text.
    EXPECT_EQ(view.LastError().find("secret"), std::string::npos) << view.LastError();
    EXPECT_EQ(view.LastError().find("1234"), std::string::npos) << view.LastError();
}

TEST(WebViewInProcess, ANewNavigationStopsThePreviousOne) {
    auto owned = std::make_unique<TInProcessWebTransport>();
    // Taken before the transport is moved into the engine. Only the ownership changes hands, so
    // the reference stays valid as long as the engine lives.
    TInProcessWebTransport& site = *owned;
    site.Site = [](const TWebRequest& r) -> std::optional<TWebResponse> {
        // No value means that the request stays open until AnswerHeld is called.
        if (r.Url == "held") return std::nullopt;
        return TWebResponse{.Ok = true, .Status = 200, .Headers = {{"Set-Cookie", "k=v; path=/"}}, .Body = "<p>" + r.Url + "</p>"};
    };
    TWebEngine engine(std::move(owned));
    TWebView view(engine);
    std::vector<std::string> seen;
    view.OnDocumentComplete = [&](TWebView& v) { seen.push_back(v.BodyInnerHtml()); };

    view.Navigate("first", 0, "", "", "");
    view.Navigate("second", 0, "", "a=1", kForm);  // the first one's answer is already posted
    EXPECT_TRUE(seen.empty());
    // Delivers both posted answers. Only the second may reach the handler, since its navigation
    // replaced the first.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "<p>second</p>");
    EXPECT_EQ(view.LocationUrl(), "second");

    view.Navigate("held", 0, "", "", "");
    view.Stop();
    EXPECT_FALSE(site.AnswerHeld(TWebResponse{.Ok = true, .Body = "late"}));  // nothing held any more
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen.size(), 1u);

    // All three requests reached the transport, although the first page was never shown and the
    // third was stopped. The cookie goes back as name and value only, without its path.
    ASSERT_EQ(site.Requests.size(), 3u);
    EXPECT_EQ(site.Requests[1].Method, "POST");
    EXPECT_EQ(site.Requests[1].Body, "a=1");
    EXPECT_EQ(site.Requests[2].Headers, std::vector<std::string>{"Cookie: k=v"});
}

TEST_F(WebView, ANewNavigationStopsTheSlowOne) {
    Server.Route("/slow", {.Body = "<p>slow</p>", .DelayMs = 5000});
    Server.Route("/fast", {.Body = "<p>fast</p>"});
    TWebEngine engine;
    TWebView view(engine);
    // Started without waiting for it. Its answer takes 5 s, well inside Load's 10 s, so a count of
    // 1 shows that Load ended with the fast page alone.
    view.Navigate(Server.Url("/slow"), 0, "", "", "");
    ASSERT_TRUE(Load(view, Server.Url("/fast")));
    EXPECT_EQ(view.BodyInnerHtml(), "<p>fast</p>");
    EXPECT_EQ(completions_, 1);
}
