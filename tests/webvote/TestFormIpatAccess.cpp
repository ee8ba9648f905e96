/*
 * Drives the site access window on a fake clock and an in-process transport, so a two-minute wait
 * needs no real time. The fixture's transport holds the request, and while Navigate polls, a hook
 * in the message pump answers it or clicks Cancel at a chosen elapsed time. Outcomes are read from
 * the return code, the run log and the web view. The last tests check the window's look, its memo
 * and its place on the screen.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/TextQt.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/UnitIpatFunction.h"

namespace {

// Scripted boxes whose pumping also runs the event loop's posted work and a hook of the test.
class TSiteUi : public TScriptedUi {
public:
    std::function<void()> OnPump;
    // The hook comes before the posted events, so work it posts is delivered in the same pump and
    // not one poll later.
    void ProcessMessages() override {
        TScriptedUi::ProcessMessages();
        if (OnPump) OnPump();
        QCoreApplication::sendPostedEvents();
    }
};

class IpatAccess : public TUiClockFixture {
protected:
    IpatAccess() {
        SetUiServices(&SiteUi);
        auto transport = std::make_unique<TInProcessWebTransport>();
        // The raw pointer must be taken before the transport is moved into the engine, which owns
        // it from then on; Site is valid only while Engine lives.
        Site = transport.get();
        Site->Site = [](const TWebRequest&) -> std::optional<TWebResponse> { return std::nullopt; };  // held
        Engine = std::make_unique<TWebEngine>(std::move(transport));
        Form = std::make_unique<TfrmIpatAccess>(*Engine, [this](const std::string& t) { RunLog.push_back(t); });
    }
    uint64_t Elapsed() const { return FixedClock.Ticks - start_; }
    int Navigate() {
        // The start is taken anew on each call, so Elapsed counts from the latest navigation, also
        // inside the hook.
        start_ = FixedClock.Ticks;
        return Form->NavigateWait("https://vote.example/sp/umaca/", 14, "Content-Type: text/html\r\n", "", "");
    }

    TSiteUi SiteUi;
    TInProcessWebTransport* Site = nullptr;
    // Declared before Form, which is built on it, so that Form is destroyed first.
    std::unique_ptr<TWebEngine> Engine;
    std::unique_ptr<TfrmIpatAccess> Form;
    std::vector<std::string> RunLog;

private:
    uint64_t start_ = 0;
};

}  // namespace

TEST_F(IpatAccess, APageThatLoadsJustInTimeIsTakenAfterTheSettlingWait) {
    uint64_t answeredAt = 0;
    SiteUi.OnPump = [&] {
        // Pumping goes on during the settling wait. Once the request is answered nothing is held,
        // so answeredAt keeps its first value.
        if (Elapsed() >= 119000 && Site->HeldCount() > 0) {
            answeredAt = Elapsed();
            Site->AnswerHeld(TWebResponse{.Ok = true, .Status = 200, .Body = "<p>ログイン</p>"});
        }
    };
    EXPECT_EQ(Navigate(), 0);
    EXPECT_EQ(answeredAt, 119000u);
    // The page is taken at 121000 ms, beyond the 120000 ms limit: the limit covers only the wait
    // for the page, and the settling wait comes on top.
    EXPECT_EQ(Elapsed(), answeredAt + 2000);
    EXPECT_EQ(Form->webAccess.BodyInnerHtml(), "<p>ログイン</p>");
    EXPECT_TRUE(RunLog.empty());
    ASSERT_EQ(Site->Requests.size(), 1u);
    EXPECT_EQ(Site->Requests[0].Method, "GET");
    EXPECT_TRUE(Site->Requests[0].NoCache);
}

TEST_F(IpatAccess, NoPageWithinTwoMinutesIsATimeOver) {
    EXPECT_EQ(Navigate(), -2);
    EXPECT_EQ(Elapsed(), 120000u);
    EXPECT_EQ(RunLog, std::vector<std::string>{"レスポンス待ち時にタイムオーバー発生"});
    // The page that comes after the wait gave up is never reported.
    EXPECT_FALSE(Site->AnswerHeld(TWebResponse{.Ok = true, .Body = "late"}));
}

TEST_F(IpatAccess, TheCancelButtonEndsTheWaitAtTheNextPoll) {
    uint64_t clickedAt = 0;
    SiteUi.OnPump = [&] {
        // The zero check makes the hook click once only, at the first pump from 5000 ms on.
        if (Elapsed() >= 5000 && clickedAt == 0) {
            clickedAt = Elapsed();
            Form->btnCancel->click();
        }
    };
    EXPECT_EQ(Navigate(), ipatCancelled);
    EXPECT_EQ(clickedAt, 5000u);
    EXPECT_LE(Elapsed(), clickedAt + 50);
    // A cancel leaves no line in the run log, unlike a time over or an exception.
    EXPECT_TRUE(RunLog.empty());
    EXPECT_FALSE(Site->AnswerHeld(TWebResponse{.Ok = true, .Body = "late"}));

    // The next navigation starts with the flag cleared.
    Site->Site = [](const TWebRequest&) -> std::optional<TWebResponse> { return TWebResponse{.Ok = true, .Body = "ok"}; };
    // With the hook gone nothing can click Cancel, so a result other than 0 would mean the earlier
    // click had carried over.
    SiteUi.OnPump = nullptr;
    EXPECT_EQ(Navigate(), 0);
}

TEST_F(IpatAccess, AnExceptionIsWrittenToTheRunLog) {
    Site->Site = [](const TWebRequest&) -> std::optional<TWebResponse> { throw std::runtime_error("boom"); };
    // The exception does not leave NavigateWait: it becomes a return code, and its text is
    // appended to the log line.
    EXPECT_EQ(Navigate(), ipatUnexpected);
    EXPECT_EQ(RunLog, std::vector<std::string>{"レスポンス待ち時に例外発生 …… boom"});
}

TEST_F(IpatAccess, TheWindowAndItsMemo) {
    EXPECT_EQ(Form->objectName(), "frmIpatAccess");
    EXPECT_EQ(QStringToCp932(Form->windowTitle()), "投票サイトにアクセス中（しばらくお待ちください）");
    EXPECT_EQ(Form->size(), QSize(442, 195));
    EXPECT_EQ(Form->parentWidget(), nullptr);
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Form->pnlBottom->height(), 41);
    EXPECT_EQ(QStringToCp932(Form->btnCancel->text()), "キャンセル");
    EXPECT_TRUE(Form->memMain->isReadOnly());
    EXPECT_EQ(Form->memMain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Form->memMain->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    FixedClock.Current = EncodeDateTime(2024, 6, 1, 9, 5, 7);
    Form->AddMessage("ログイン画面にアクセス中");
    Form->AddMessage("");
    // Each message gets the clock's time, padded to two digits, and a full-width space. An empty
    // message still makes a line of its own.
    EXPECT_EQ(QStringToCp932(Form->memMain->toPlainText()), "09:05:07　ログイン画面にアクセス中\n09:05:07　");
}

TEST_F(IpatAccess, TheEngineShowsTheWindowAtTheBottomRightOfTheWorkArea) {
    InstallIpatAccessWindow();
    auto nav = IpatWindowFactories().CreateNavigator(*Engine, nullptr);
    // The factories are shared by the whole process, so they are emptied before any check can end
    // the test early; the window already created stays usable.
    IpatWindowFactories() = {};
    nav->ShowAtWorkAreaCorner();
    auto* window = dynamic_cast<TfrmIpatAccess*>(nav.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->pos(), QPoint(area.width() - window->frameSize().width(), area.height() - window->frameSize().height()));
    nav->CloseWindow();
    EXPECT_FALSE(window->isVisible());
}
