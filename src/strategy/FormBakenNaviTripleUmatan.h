#pragma once
// The triple-umatan navigation window "frmBakenNaviTripleUmatan": one MDI
// child showing the triple-umatan navigation (ClassBakenNaviTripleUmatan.h)
// of one NAR triple-umatan day: the combinations with hit rate, odds and
// stakes, the day's payouts and the IPAT account figures on the tab "メイン",
// the three races' check grids and the two target narrowings on "対象馬絞込",
// the options kept in the settings on "設定", and the buttons that refresh the
// day's live data, odds and indexes. Nothing is voted from here. The main
// window creates it and calls ShowKaisaibi.
#include <QWidget>
#include <array>
#include <functional>

#include "strategy/ClassBakenNaviTripleUmatan.h"

class QCheckBox;
struct TNaviTotalsFields;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRichGrid;
class TRightEdit;
class TfraChushutsuJoken;

// grdNavi's columns.
enum TTripleUmatanNaviCol : int {
    TuFixed = 0, TuNo, TuSelect, TuKaime, TuTekichuRitsu, TuSoneki, TuOdds, TuKitaichi, TuKingaku,
    TuHaraimodoshi, TuUma1, TuUma2, TuUma3, TuUma4, TuUma5, TuUma6,
};
inline constexpr int TripleUmatanNaviColCount = 16;

// One target-narrowing panel (1st or 2nd place).
struct TTaishoBaPanel {
    QGroupBox* Panel = nullptr;
    QComboBox* TanRenFuku = nullptr;
    TRightEdit* HeikinTekichuRitsuKeisu = nullptr;
    TRightEdit* KitaichiFrom = nullptr;
    TRightEdit* KitaichiTo = nullptr;
    QPushButton* UmabanCheck = nullptr;
};

class TfrmBakenNaviTripleUmatan : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBakenNaviTripleUmatan(QWidget* parent = nullptr);
    ~TfrmBakenNaviTripleUmatan() override;

    TBakenNaviTripleUmatan& Navi() { return navi_; }

    // Opens the window on the day of the record.
    void ShowKaisaibi(const std::string& record, TDateTime date);
    Q_INVOKABLE int ReflectConfigChange();
    void ClearKaime();
    void BuildCheckGrids();
    void SetSisuCode();
    void LoadSettings();
    void SaveSettings();
    void ExtractKaime();
    void CalcTotal();
    bool CheckNoRange();
    void SetTanshoRitsuKeisanControls();
    void ShowHaito();
    void SetJoColors();
    void ShowPatInfo();

    // Handlers.
    void pagBakenNaviTripleUmatanChange(int index);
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
    void btnNarrowTaishoBa2Click();
    void btnGetPatZandakaClick();
    void btnSokuhoGetClick();
    void btnTripleUmatanOddsShutokuClick();
    void btnGetSisuClick();
    void btnCloseClick();
    void btnTohyoClick();
    void btnNagashiTensuClick();
    void chkNagashiMatomeClick();
    void grdNaviCheckBoxClick(int row, bool checked);
    bool grdNaviCellValidate(int col, int row, std::string& value);
    void grdCheckRaceCheckBoxClick(int race, int col, int row, bool checked);
    void grdCheckRaceClickCell(int race, int col, int row);

    QTabWidget* pagBakenNaviTripleUmatan;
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
    // 払戻情報
    QGroupBox* grpHaito;
    QLabel* lblLastCarryOverTitle;
    QLabel* lblLastCarryOverPay;
    QLabel* lblNextCarryOverTitle;
    QLabel* lblNextCarryOverPay;
    std::array<QFrame*, 3> shpPayRace{};
    std::array<QLabel*, 3> lblPayRace{};
    std::array<QLabel*, 3> lblJoNameRaceNo{};
    TRichGrid* grdHaito;
    // 投票口座情報
    QGroupBox* grpPatInfo;
    QLineEdit* txtPatKaishiKingaku;
    QLineEdit* txtPatKonyuKingaku;
    QLineEdit* txtPatHaraimodoshiKingaku;
    QLineEdit* txtPatKonyuGendogaku;
    QLineEdit* txtPatKonyuKanouKensu;
    QPushButton* btnGetPatZandaka;
    // Bottom bar
    QWidget* pnlBottom;
    QPushButton* btnSokuhoGet;
    QPushButton* btnTripleUmatanOddsShutoku;
    QPushButton* btnGetSisu;
    TRightEdit* edtTohyoRetryCount;
    QPushButton* btnTohyo;
    QPushButton* btnNagashiTensu;
    QPushButton* btnClose;
    QLabel* lblIndicatorOptionValue1;
    // 対象馬絞込
    std::array<QLabel*, 3> lblJomei{};
    std::array<QLineEdit*, 3> txtRaceNo{};
    std::array<QLabel*, 3> lblRaceName{};
    std::array<QLabel*, 3> lblHassoTime{};
    std::array<TRichGrid*, 3> grdCheckRace{};
    TTaishoBaPanel pnlTaishoBa1, pnlTaishoBa2;
    // 設定
    QCheckBox* chkIpatAutoZandakaKanri;
    QCheckBox* chkNaviDefaultHaibunTekiyo;
    QRadioButton* radNaviDefaultHaibunKinto;
    QRadioButton* radNaviDefaultHaibunTekichuRitsu;
    TRightEdit* edtNaviDefaultHaibunTanka;
    std::array<QRadioButton*, 3> radNaviHaibunTekichuRitsuKubun{};
    QGroupBox* grpTohyoOption;
    QCheckBox* chkNagashiMatome;
    TRightEdit* edtNaviKaimeTensu;
    std::array<QComboBox*, 3> cboTanshoRitsuKeisan{};
    QLabel* lblTanshoRitsuKeisan;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowKaimeGrid();
    void PaintRow(int row);
    void RefreshSelectionAndStakes();
    void ShowTotals();
    void ShowCheckGrid(int race);
    void ReadFormulas();
    void ReadInputs();
    void PlaceTotals();
    TNaviTotalsFields TotalsFields() const;
    void Narrow(int place, const TTaishoBaPanel& panel);
    // Live data or odds: the window disabled while the request runs; on 0
    // the races are reloaded on their next use.
    void Refresh(const char* step, const std::function<int32_t()>& request, bool infoRequest);
    void RebuildCheckGridsIfShown();
    void FocusStake(size_t row);

    TBakenNaviTripleUmatan navi_;
    bool placed_ = false;
    bool closed_ = false;
    bool refreshing_ = false;
};
