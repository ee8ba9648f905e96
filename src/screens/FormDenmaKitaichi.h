#pragma once
// The race card's expected-value tab (tabKitaichi) with its controls, and the
// status-bar indicator and win-rate label of Part of the card they drive.
// The logic is TDenmaKitaichi (lists, extraction, vote) and TDenmaOptimize
// (indicators, optimiser); this widget shows them and hands them the clicks.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "screens/ClassDenmaKitaichi.h"
#include "screens/ClassDenmaOptimize.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class TRichGrid;
class TfrmDenma;

// The extraction panel embedded in the tab: its widget (made a child of the
// parent) and the panel the logic talks to.
struct TKitaichiJokenFrame {
    QWidget* Widget = nullptr;
    std::unique_ptr<TKitaichiJokenPanel> Panel;
};

// What the shell installs for the race card from the windows above it: the
// extraction panel and the navigation (see TDenmaHooks.ExecNavi).
struct TDenmaStrategyHooks {
    std::function<TKitaichiJokenFrame(QWidget* parent)> CreateJokenFrame;
    std::function<int32_t(uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos)> ExecNavi;
};
TDenmaStrategyHooks& DenmaStrategyHooks();

class TDenmaKitaichiTab : public QWidget, public TDenmaKitaichiView, public TDenmaOptimizeView {
    Q_OBJECT
public:
    // Built into the card's tabKitaichi, status bar and top panel.
    explicit TDenmaKitaichiTab(TfrmDenma& card);
    ~TDenmaKitaichiTab() override;

    TDenmaKitaichi& Kitaichi() { return *kitaichi_; }
    TDenmaOptimize& Optimize() { return *optimize_; }

    // The settings at creation and the navigation defaults at every load.
    void RestoreSettings();
    void StoreSettings() const;
    void ApplyNaviDefaultHaibun();

    // Handlers.
    void radKitaichiHaibunKintoClick();
    void radKitaichiHaibunTekichuRitsuClick();
    void radKitaichiHaibunHaraimodoshiClick();
    void btnKaimeChushutsuClick();
    void btnKitaichiTohyoClick();
    void trbOptimizeChange(int position);
    void timOptimizeTimer();

    // TDenmaKitaichiView
    bool KakeshikiChecked(uint8_t kakeshiki) const override;
    bool KakeshikiEnabled(uint8_t kakeshiki) const override;
    void SetKakeshikiEnabled(uint8_t kakeshiki, bool enabled) override;
    void FocusKakeshiki(uint8_t kakeshiki) override;
    bool ChofukuKaimeJogai() const override;
    bool OptimizeLink() const override;
    void SetSelectCount(const std::string& text) override;
    void SetTekichuRitsuTotals(const std::string& gensanAri, const std::string& gensanNashi) override;
    void SetGridsVisible(bool visible) override;
    void SetTanFukuPanel(bool visible, int width) override;
    void FitColumns() override;
    uint8_t HaibunType() const override;
    std::string TankaText() const override;
    std::string TotalKingakuText() const override;
    void FocusTanka() override;
    void FocusTotalKingaku() override;
    TKitaichiJokenPanel* JokenPanel() override { return joken_.Panel.get(); }

    // TDenmaOptimizeView
    void SetIndicator(const std::string& text, int32_t color) override;
    void SetBorderLabel(int which, const std::string& text, int32_t color) override;
    void SetOptimizePosition(int position) override;
    void SetOptimizeTimer(bool running) override;
    void SetKitaichiLeftVisible(bool visible) override;
    void SetTanshoRitsuKeisanLabel(bool comboVisible, const std::string& label) override;
    uint8_t TanshoRitsuKeisan() const override;

    QWidget* pnlKitaichiLeft;
    QWidget* pnlTanFuku;
    TRichGrid* grdKitaichiTansho;
    TRichGrid* grdKitaichiFukusho;
    TRichGrid* grdKitaichiRensho;
    QGroupBox* grpKitaichiJoken;
    std::array<QCheckBox*, 9> chkKitaichiJoken{};  // by bet type 1-8
    QWidget* fraKitaichiTohyoJoken = nullptr;
    QCheckBox* chkChofukuKaimeJogai;
    QCheckBox* chkOptimizeLink;
    QPushButton* btnKaimeChushutsu;
    QGroupBox* grpKitaichiTohyoRenkei;
    QRadioButton* radKitaichiHaibunKinto;
    QRadioButton* radKitaichiHaibunTekichuRitsu;
    QRadioButton* radKitaichiHaibunHaraimodoshi;
    QLabel* lblKitaichiTohyoTanka;
    QLineEdit* edtKitaichiTohyoTanka;
    QLabel* lblKitaichiTohyoTotalKingaku;
    QLineEdit* edtKitaichiTohyoTotalKingaku;
    QLineEdit* txtKitaichiTohyoSelectCount;
    QLabel* lblKitaichiKyochoBorder1;
    QLabel* lblKitaichiKyochoBorder2;
    QSlider* trbOptimize;
    QPushButton* btnKitaichiTohyo;
    QGroupBox* grpZenKakeshikiTekichuTotal;
    QLineEdit* edtGensanAriTekichuRitsu;
    QLineEdit* edtGensanNashiTekichuRitsu;
    QTimer* timOptimize;
    QLabel* lblIndicatorOptionValue1;
    QLabel* lblTanshoRitsuKeisan;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetHaibunEdits(bool tanka);
    void PlaceIndicator();

    TfrmDenma& card_;
    QPointer<QWidget> statusBar_;
    TKitaichiJokenFrame joken_;
    std::unique_ptr<TDenmaKitaichi> kitaichi_;
    std::unique_ptr<TDenmaOptimize> optimize_;
};
