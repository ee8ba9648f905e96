#pragma once
// The betting navigation window "frmBakenNavi": one MDI child showing the
// navigation model (ClassBakenNavi.h) of the race card's race: the runners
// with their erase boxes, the candidates with hit rates, odds and stakes,
// the kaime sets, the extraction conditions and the totals. The race card
// creates it (or reuses the open one) and calls ExecNavi.
#include <QWidget>
#include <array>

#include "strategy/ClassBakenNavi.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TNaviPanelScroll;
class TRichGrid;
class TfraChushutsuJoken;
class TfraRaceHeader;

class TfrmBakenNavi : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBakenNavi(QWidget* parent = nullptr);
    ~TfrmBakenNavi() override;

    TBakenNavi& Navi() { return navi_; }

    int32_t ExecNavi(uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos);
    void AddKitaichiGridRow(uint8_t kakeshiki, uint8_t hoshiki, int32_t tensu, double kitaichi);
    void ClearKitaichiGridRows();
    Q_INVOKABLE void ReflectConfigChange();

    // Handlers.
    void btnKaimeChushutsuClick();
    void chkNumberRangeClick();
    void btnSubTohyoClick(int set);
    void grdCheckCheckBoxClick(int col, bool checked);
    void grdCheckClickCell(int col, int row);
    void grdNaviCheckBoxClick(int row, bool checked);
    bool grdNaviCellValidate(int col, int row, std::string& value);
    void btnDisplayOddsClick();
    void btnOddsSaiShutokuClick();
    void btnCloseClick();
    void btnHaibunClick();
    void radHaibunKintoClick();
    void radHaibunTekichuRitsuClick();
    void radHaibunHaraimodoshiClick();
    void btnTohyoClick();
    void btnGetPatZandakaClick();
    void SetHaibunButton();
    void ShowPatInfo();

    QWidget* pnlRaceHeader;
    TfraRaceHeader* fraRaceHeader1;
    TRichGrid* grdCheck;
    TRichGrid* grdNavi;
    QLineEdit* txtTotalKaimeCount;
    QLineEdit* txtTotalTekichuRitsu;
    QLineEdit* txtTotalKitaichi;
    QLineEdit* txtTotalKonyuKingaku;
    QLabel* lblTotalKaimeCount;
    QLabel* lblTotalKonyuKingaku;
    TRichGrid* grdKitaichi;
    std::array<QPushButton*, 4> btnSubTohyo{};
    // The panels from the kaime sets to the account panel; they scroll where
    // the window is lower than they are, 投票 and 閉じる stay below them.
    TNaviPanelScroll* scrPanels;
    QGroupBox* grpChushutsu;
    TfraChushutsuJoken* fraNaviJoken;
    QPushButton* btnKaimeChushutsu;
    QLabel* lblNumber1;
    QLineEdit* edtNumber1;
    QLineEdit* edtNumber2;
    QCheckBox* chkNumberRange;
    QPushButton* btnOddsSaiShutoku;
    QPushButton* btnDisplayOdds;
    QPushButton* btnClose;
    QGroupBox* grpHaibun;
    QLabel* lblHaibunTotalKingaku;
    QLineEdit* edtHaibunTotalKingaku;
    QLabel* lblHaibunTotalKingakuYen;
    QLabel* Label15;
    QRadioButton* radHaibunKinto;
    QRadioButton* radHaibunTekichuRitsu;
    QRadioButton* radHaibunHaraimodoshi;
    QLabel* lblHaibunTanka;
    QLineEdit* edtHaibunTanka;
    QLabel* lblHaibunTankaYen;
    QPushButton* btnHaibun;
    QGroupBox* grpPatInfo;
    QLineEdit* txtPatKaishiKingaku;
    QLineEdit* txtPatKonyuKingaku;
    QLineEdit* txtPatHaraimodoshiKingaku;
    QLineEdit* txtPatKonyuGendogaku;
    QLineEdit* txtPatKonyuKanouKensu;
    QPushButton* btnGetPatZandaka;
    QPushButton* btnTohyo;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowCheckGrid();
    void ShowKaimeGrid();
    void ShowKitaichiGrid();
    void ShowTotals();
    void ShowOddsCaptions();
    void SetHyoukachiDisplay();
    void PlaceTotals();
    void FitPanelsWidth();
    void PaintNaviRow(int row);
    uint8_t HaibunType() const;
    void SetHaibunFields(bool tanka);
    int32_t RunHaibun();

    TBakenNavi navi_;
    bool placed_ = false;
    bool closed_ = false;
};
