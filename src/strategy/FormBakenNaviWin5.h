#pragma once
// The WIN5 navigation window "frmBakenNaviWin5": one MDI child showing the
// WIN5 navigation (ClassBakenNaviWin5.h) of one WIN5 day: the combinations
// with hit rate, odds and stakes on the tab "メイン", the five legs' check
// grids and the target narrowing on "対象馬絞込", the options kept in the
// settings on "設定". The main window creates it and calls ShowKaisaibi.
#include <QWidget>
#include <array>
#include <functional>

#include "platform/UiServices.h"

#include "strategy/ClassBakenNaviWin5.h"

class QCheckBox;
struct TNaviTotalsFields;
class QFrame;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRichGrid;
class TRightEdit;
class TfraChushutsuJoken;

class TfrmBakenNaviWin5 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBakenNaviWin5(QWidget* parent = nullptr);
    ~TfrmBakenNaviWin5() override;

    TBakenNaviWin5& Navi() { return navi_; }

    // Opens the window on the day of the record.
    void ShowKaisaibi(const std::string& record, TDateTime date);
    Q_INVOKABLE int ReflectConfigChange();
    Q_INVOKABLE void ReflectDataImport();
    void ClearKaime();
    void BuildCheckGrids();
    void SetSisuCode();
    void LoadSettings();
    void SaveSettings();
    bool CheckKitaichiRange();
    void ExtractKaime();
    void CalcTotal();
    bool CheckNoRange();
    void SetTanshoRitsuKeisanControls();
    // Payout and account panels.
    void ShowHaito();
    void SetJoColors(const TWin5HaitoPanel& panel);
    void ShowPatInfo();

    // Handlers.
    void pagBakenNaviWin5Change(int index);
    void btnKaimeChushutsuClick();
    void btnHaibunClick();
    void radHaibunKintoClick();
    void radHaibunTekichuRitsuClick();
    void btnNoSelectClick();
    void chkNumberRangeClick();
    void cboSisuCodeChange();
    void cboTanshoRitsuKeisanChange();
    void chkHoseiNyuryokuClick();
    void btnNarrowTaishoBaClick();
    void btnCloseClick();
    void grdNaviCheckBoxClick(int row, bool checked);
    bool grdNaviCellValidate(int col, int row, std::string& value);
    void grdCheckRaceCheckBoxClick(int leg, int col, bool checked);
    void grdCheckRaceClickCell(int leg, int col, int row);
    void btnGetPatZandakaClick();
    void btnSokuhoGetClick();
    void btnWin5OddsShutokuClick();
    void btnGetSisuClick();
    void btnTohyoClick();
    void btnNagashiTensuClick();
    void chkNagashiMatomeClick();

    // The question before more than 50 lines go (the confirmation dialog;
    // tests answer it themselves).
    std::function<TMsgResult()> AskAutomatic;

    QTabWidget* pagBakenNaviWin5;
    // メイン
    TRichGrid* grdNavi;
    QLineEdit* txtTotalKaimeCount;
    QLineEdit* txtTotalTekichuRitsu;
    QLineEdit* txtTotalKitaichi;
    QLineEdit* txtTotalKonyuKingaku;
    QLabel* lblEn;
    QComboBox* cboSisuCode;
    QCheckBox* chkHoseiNyuryoku;
    QGroupBox* rgrTekichuRitsuChoseiOption;
    std::array<QRadioButton*, 3> radTekichuRitsuChoseiOption{};
    TRightEdit* edtTekichuRitsuGensanKeisu;
    TRightEdit* edtTekichuRitsuChoseiKeisu;
    TfraChushutsuJoken* fraNaviJoken;
    TRightEdit* edtNumber1;
    QLabel* lblNumber1;
    TRightEdit* edtNumber2;
    QCheckBox* chkNumberRange;
    QPushButton* btnNoSelect;
    QPushButton* btnKaimeChushutsu;
    QGroupBox* grpHaibun;
    QRadioButton* radHaibunKinto;
    QRadioButton* radHaibunTekichuRitsu;
    QLabel* lblHaibunTanka;
    TRightEdit* edtHaibunTanka;
    QLabel* lblHaibunTankaYen;
    QPushButton* btnHaibun;
    QPushButton* btnClose;
    QPushButton* btnTohyo;
    QPushButton* btnNagashiTensu;
    TRightEdit* edtTohyoRetryCount;
    QLabel* lblIndicatorOptionValue1;
    // Payout panel.
    QGroupBox* grpHaito;
    QLabel* lblLastCarryOverTitle;
    QLabel* lblLastCarryOverPay;
    QLabel* lblNextCarryOverTitle;
    QLabel* lblNextCarryOverPay;
    std::array<QFrame*, 5> shpPayRace{};
    std::array<QLabel*, 5> lblPayRace{};
    std::array<QLabel*, 5> lblJoNameRaceNo{};
    TRichGrid* grdHaito;
    // Account panel and refresh.
    QGroupBox* grpPatInfo;
    QLineEdit* txtPatKaishiKingaku;
    QLineEdit* txtPatKonyuKingaku;
    QLineEdit* txtPatHaraimodoshiKingaku;
    QLineEdit* txtPatKonyuGendogaku;
    QLineEdit* txtPatKonyuKanouKensu;
    QPushButton* btnGetPatZandaka;
    QPushButton* btnSokuhoGet;
    QPushButton* btnWin5OddsShutoku;
    QPushButton* btnGetSisu;
    // 対象馬絞込
    std::array<QLabel*, 5> lblJomei{};
    std::array<QLineEdit*, 5> txtRaceNo{};
    std::array<QLabel*, 5> lblRaceName{};
    std::array<QLabel*, 5> lblHassoTime{};
    std::array<TRichGrid*, 5> grdCheckRace{};
    QWidget* pnlTaishoBa;
    QComboBox* cboTanRenFuku;
    TRightEdit* edtHeikinTekichuRitsuKeisu;
    TRightEdit* edtKitaichiFrom;
    TRightEdit* edtKitaichiTo;
    QPushButton* btnUmabanCheck;
    // 設定
    QCheckBox* chkIpatAutoZandakaKanri;
    QCheckBox* chkNaviDefaultHaibunTekiyo;
    QRadioButton* radNaviDefaultHaibunKinto;
    QRadioButton* radNaviDefaultHaibunTekichuRitsu;
    TRightEdit* edtNaviDefaultHaibunTanka;
    std::array<QRadioButton*, 3> radNaviHaibunTekichuRitsuKubun{};
    QCheckBox* chkNagashiMatome;
    TRightEdit* edtNaviKaimeTensu;
    std::array<QComboBox*, 5> cboTanshoRitsuKeisan{};
    QLabel* lblTanshoRitsuKeisan;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowKaimeGrid();
    void RefreshSelectionAndStakes();
    void ShowTotals();
    void ShowCheckGrid(int leg);
    void ReadFormulas();
    void ReadInputs();
    void PlaceTotals();
    TNaviTotalsFields TotalsFields() const;
    void RebuildShownGrids();
    void SelectStake(const TWin5TohyoResult& r);

    TBakenNaviWin5 navi_;
    bool placed_ = false;
    bool downloading_ = false;
    bool closed_ = false;
};
