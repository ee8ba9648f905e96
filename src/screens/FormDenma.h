#pragma once
// The race card "frmDenma" (出馬表): one MDI child owned by the application,
// held in frmDenma. Its logic is TDenmaPresenter; this window shows the
// presenter's states and hands it the clicks. Broadcast targets are
// Q_INVOKABLE under the main window's names.
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "screens/ClassDenmaPresenter.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class TRichGrid;
class TfraRaceHeader;

// The realtime requests through the hidden link windows and the index
// download dialogs run hidden.
TDenmaHooks DefaultDenmaHooks();

class TfrmDenma : public QWidget, public TDenmaView, public TDenmaPages {
    Q_OBJECT
public:
    explicit TfrmDenma(QWidget* owner = nullptr, TDenmaHooks hooks = DefaultDenmaHooks());
    ~TfrmDenma() override;

    // Entry points of the opening windows.
    void SetRaceKeyCount(int32_t count) { presenter_->SetRaceKeyCount(count); }
    void SetRaceKey(int32_t position, const std::string& keibajoCode, const std::string& hassoJikoku,
                    uint8_t raceNo, TDateTime raceDate) {
        presenter_->SetRaceKey(position, keibajoCode, hassoJikoku, raceNo, raceDate);
    }
    void ShowRace(int32_t position);

    // Broadcast targets.
    Q_INVOKABLE void ReloadRace();
    Q_INVOKABLE void ReflectSisuKubunChange();
    Q_INVOKABLE void ReflectConfigChange();

    // Read by the navigation and the pack vote.
    TDenmaPresenter& Presenter() { return *presenter_; }
    TRace& Race() { return presenter_->Race(); }
    int32_t Position() const { return presenter_->Position(); }
    const std::string& SisuCode() const { return presenter_->SisuCode(); }
    int32_t SisuIndex() const { return presenter_->SisuIndex(); }

    void ArrangeControls();

    // Handlers.
    void btnPriorClick();
    void btnNextClick();
    void btnCloseClick();
    void pagDenmaChange();
    void cboSisuCodeChange();
    void timAutoTimer();
    void btnDisplayOddsClick();
    void btnGetSisuClick();

    // TDenmaView
    void SetWindowsEnabled(bool enabled) override;
    void SetButtonEnabled(TDenmaButton button, bool enabled) override;
    void SetPriorNextVisible(bool prior, bool next) override;
    void SetChokyoTabVisible(bool visible) override;
    void SetStatusText(int panel, const std::string& text) override;
    void SetCaption(const std::string& caption) override;
    void SetRaceHeaderVisible(bool visible) override;
    TRaceHeaderView* RaceHeader() override;
    void SetRaceHeaderRank(const std::string& rank) override;
    void SetRateLabels(const std::array<TDenmaRateLabel, 7>& labels) override;
    void SetSisuCombo(const TSisuCombo& combo) override;
    std::string SisuComboText() const override;
    uint8_t TanshoRitsuKeisan() const override;
    int CurrentPage() const override;
    void SetDisplayOddsCaption(const std::string& caption) override;
    void StopAutoTimer() override;

    // TDenmaPages
    void ClearRows(int32_t rowCount) override;
    void ShowBasicInfo() override {}
    void ShowSisuColumns() override {}
    void ShowOddsInfo() override {}
    void ShowSeisekiCells() override {}
    void ShowHojoPage() override {}
    void ShowCommentPage() override {}
    void ShowKitaichiPage() override {}
    void ShowChokyoPage() override {}

    // Controls.
    QFrame* pnlRaceHeader;
    TfraRaceHeader* fraRaceHeader1;
    QTabWidget* pagDenma;
    QWidget* tabMain;
    QWidget* tabSub;
    QWidget* tabComment;
    QWidget* tabKitaichi;
    QWidget* tabChokyo;
    TRichGrid* grdDenmaMain;
    TRichGrid* grdDenmaHojo;
    TRichGrid* grdDenmaComment;
    TRichGrid* grdDenmaChokyo;
    QWidget* pnlMainTop;
    QComboBox* cboSisuCode;
    QComboBox* cboTanshoRitsuKeisan;
    QFrame* pnlRaceInfo;
    std::array<QLabel*, 7> lblRates;  // lblJusokuRitsu .. lblHatsuBabaJotaiRitsu
    QLabel* lblSisuDataKubun;
    QPushButton* btnPrior;
    QPushButton* btnNext;
    QWidget* pnlBottom;
    QPushButton* btnRacingViewer;
    QPushButton* btnDisplayOdds;
    QPushButton* btnGetSisu;
    QPushButton* btnCallFormSeiseki;
    QPushButton* btnOddsGet;
    QPushButton* btnSokuhoGet;
    QPushButton* btnClose;
    QStatusBar* stbDenma;
    std::array<QLabel*, 4> stbPanels;  // 1..3 used
    QTimer* timAuto;

    std::string StatusText(int panel) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    QPushButton* Button(TDenmaButton button) const;

    std::unique_ptr<TDenmaPresenter> presenter_;
    bool created_ = false;
    bool closeWanted_ = false;
    bool closed_ = false;
};

extern QPointer<TfrmDenma> frmDenma;
