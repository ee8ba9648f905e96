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
    void PaintNaviRow(int row);

    TBakenNavi navi_;
    bool placed_ = false;
    bool closed_ = false;
};
