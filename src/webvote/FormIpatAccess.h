#pragma once
// The navigation window of the web-voting engine: its hidden view loads every
// page of the login and menu steps, and its memo, laid over the view, tells
// the user how far the flow has come. The engine owns the window for one flow.
#include <QWidget>
#include <functional>
#include <string>

#include "platform/WebView.h"
#include "webvote/UnitIPAT.h"

class QPlainTextEdit;
class QPushButton;

class TfrmIpatAccess : public QWidget, public TIpatNavigator {
    Q_OBJECT
public:
    // A page that has not loaded after this long ends the wait.
    static constexpr int kResponseTimeoutMs = 120000;

    // engine: the flow's browser engine (its cookie jar holds the login).
    // runLog: the engine's run log, for the lines of NavigateWait.
    TfrmIpatAccess(TWebEngine& engine, std::function<void(const std::string&)> runLog);
    ~TfrmIpatAccess() override;

    // Loads a page and waits for it: 0 when it loaded (after a 2000 ms
    // settle), -2 after the time-out, -901 after the cancel button, -999 on an exception.
    int NavigateWait(const std::string& address, int flags, const std::string& headers, const std::string& postData,
                     const std::string& targetFrame) override;
    // Adds "hh:nn:ss" + "　" + text to the memo.
    void AddMessage(const std::string& text) override;
    void ShowAtWorkAreaCorner() override;
    const TWebView& View() const override { return webAccess; }
    void CloseWindow() override { close(); }

    void FormCreate();
    void CreateParams();
    void btnCancelClick();
    void webAccessDocumentComplete(TWebView& sender);

    TWebView webAccess;
    QWidget* pnlBottom;
    QPushButton* btnCancel;
    QPlainTextEdit* memMain;

    bool PageLoaded = false;
    bool CancelFlag = false;

private:
    std::function<void(const std::string&)> runLog_;
    void RunLog(const std::string& text);
};

// Makes the engine's navigation windows TfrmIpatAccess windows.
void InstallIpatAccessWindow();
