#pragma once
// The back-test window "frmBakenSimulation" (馬券シミュレーション): an MDI
// child holding the search and purchase conditions of a back-test, the
// result grid and the totals. A run copies the controls once into the run
// conditions (UnitBakenSimulationJoken.h), locks the window and the main
// window, and hands the conditions to the run, which reports back through
// this window as its view. The window cannot be closed while a run goes.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "strategy/UnitBakenSimulationBinding.h"
#include "strategy/UnitBakenSimulationJoken.h"
#include "strategy/UnitBakenSimulationRun.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QStatusBar;
class TRichGrid;
class TRightEdit;
class TSimulationJoken;
class TfraChushutsuJoken;
class TfrmBakenSimulationSetting;

class TfrmBakenSimulation : public QWidget, public TBakenSimulationView {
    Q_OBJECT
public:
    // The run itself; the window calls it between its lock and unlock.
    using TRunner = std::function<int(const TBakenSimulationRunJoken&, TBakenSimulationView&)>;

    explicit TfrmBakenSimulation(QWidget* parent = nullptr);
    ~TfrmBakenSimulation() override;

    static constexpr const char* Caption = "馬券シミュレーション";

    // Answers the main window's settings broadcast; 0.
    Q_INVOKABLE int ReflectConfigChange();
    // True from the lock of a run to its unlock; the main window does not end then.
    Q_INVOKABLE bool IsRunning() const { return running_; }

    TRunner Runner;
    // The condition-file dialogs (SaveDialog1, OpenDialog1) as configured;
    // true with the chosen file. Tests answer in place of the dialog.
    struct TJokenFileDialog {
        bool Save = false;
        std::string Filter, DefaultSuffix, InitialDir;
    };
    std::function<bool(const TJokenFileDialog&, std::string& fileName)> ExecFileDialog;
    // The run conditions of the last run start.
    TBakenSimulationRunJoken RunJoken;

    // The controls as they stand now.
    TBakenSimulationInput Input() const;
    bool CheckKensakuJoken();
    bool CheckDateJoken(TDateTime& from, TDateTime& to);
    bool CheckTenMAOdds();
    bool IsTaishoBabaJotai(uint8_t babaJotaiCode) const;

    void SetCombos();
    void SetControlsEnabled(bool enabled);
    void ClearResult();
    void ShowTanshoRitsuKeisan();
    void ShowRitsuJoken();

    // The conditions: controls to and from the settings, files and clear-all.
    void LoadLastJoken();
    void SaveLastJoken();
    void ClearJoken();
    // Every bound control as it stands, in the binding table's order.
    TJokenControlValues JokenValues() const;
    // Into the controls as a user would put them: boxes and radio buttons run
    // their handlers, the area and index combos their change handlers.
    enum class TJokenSource { Settings, File, Clear };
    void SetJokenValues(const TJokenControlValues& values, TJokenSource source);
    TJokenFileDialog JokenFileDialog(bool save) const;

    // Handlers.
    void btnSaveJokenClick();
    void btnLoadJokenClick();
    void btnClearJokenClick();
    void rgrTenMAOddsKubunClick();
    void btnTenMAOddsClick();
    void btnSimulateClick();
    void btnCloseClick();
    void btnSettingClick();
    void KingakuRadioSelect();
    void cboTohyoAreaChange();
    void cboJomeiChange() {}
    void cboTrackChange() {}
    void cboSisuCodeChange();
    void grdSimulationResize();
    void grdSimulationDrawCell();
    // A range box shows or hides its row's upper field: 0 distance, 1 runners,
    // 2-8 the ratio rows.
    void RangeClick(int row);
    // The field check of an entry field, as when the cursor leaves it.
    bool FieldExit(TSimField field);
    void edtHaibunKingakuExit() { FieldExit(TSimField::HaibunKingaku); }

    // TBakenSimulationView
    void ProgressSetMax(int max) override;
    void ProgressStep() override;
    bool ProgressCanceled() override;
    void ProgressClose() override;
    void ClearRows() override;
    void AddRow(const TBakenSimulationRow& row) override;
    void ShowTotals(const TBakenSimulationTotals& totals) override;

    // The entry field a check names, or nullptr.
    QWidget* Field(TSimField field) const;

    // The conditions (scrolling when the window is small) over the results.
    QSplitter* splJoken;
    QScrollArea* scrJoken;
    QWidget* pnlResult;
    // Bottom bar.
    QPushButton *btnSimulate, *btnSaveJoken, *btnLoadJoken, *btnClearJoken, *btnClose;
    // レース検索条件.
    QGroupBox* grpKensakuJoken;
    TRightEdit *edtYY1, *edtMM1, *edtDD1, *edtYY2, *edtMM2, *edtDD2;
    QComboBox *cboTohyoArea, *cboJomei, *cboTrack, *cboShubetsu, *cboJoken, *cboJuryo;
    std::array<QCheckBox*, 4> chkBabaJotai{};
    TRightEdit *edtRaceNo1, *edtRaceNo2;
    // One row of a lower and an upper field with its range box.
    struct TRangeRow {
        QLabel* Caption = nullptr;
        TRightEdit* Edit1 = nullptr;
        QLabel* Label1 = nullptr;
        TRightEdit* Edit2 = nullptr;
        QLabel* Label2 = nullptr;
        QCheckBox* Range = nullptr;
    };
    // 0 distance, 1 runners, 2-8 充足率, 初出走率, 休明け率, 初ﾄﾗｯｸ率, 初距離率, 初ｺｰｽ率, 初状態率.
    std::array<TRangeRow, 9> RangeRows;
    QLabel* lblJusokuRitsu;
    // 買い目抽出条件.
    QGroupBox* grpKaimeChushutsuJoken;
    QComboBox* cboKakeshiki;
    QCheckBox* chkDaiyoEnabled;
    TfraChushutsuJoken* fraChushutsuJoken1;
    // 金額配分.
    QGroupBox* grpKingakuHaibun;
    QRadioButton *radHaibunKinto, *radHaibunTekichuRitsu, *radHaibunHaraimodoshi;
    QLabel* lblHaibunKingaku;
    TRightEdit* edtHaibunKingaku;
    // Radio groups; the item index is the button's id.
    QGroupBox* rgrHoshiki;
    QButtonGroup* Hoshiki;
    QPushButton* btnSetting;
    QGroupBox* grpSisuCode;
    QComboBox* cboSisuCode;
    QGroupBox* grpTanshoRitsuKeisan;
    QComboBox* cboTanshoRitsuKeisan;
    QLabel* lblTanshoRitsuKeisan;
    QGroupBox* rgrTekichuRitsuChoseiOption;
    QButtonGroup* TekichuRitsuChoseiOption;
    TRightEdit *edtTekichuRitsuGensanKeisu, *edtTekichuRitsuChoseiKeisu;
    QGroupBox* rgrOddsKubun;
    QButtonGroup* OddsKubun;
    // 10分前予想オッズ設定: created here, run by the checks.
    QGroupBox* grpTenMAOddsKubun;
    QRadioButton *radTenMAOddsNotUse, *radTenMAOddsNperDown, *radTenMAOddsVirHyo;
    TRightEdit *edtTenMAOddsNperDown, *edtTenMAOddsVirHyoALL, *edtTenMAOddsVirHyoVMR;
    QGroupBox* rgrTenMAOddsImage;
    std::array<TRightEdit*, 3> edtTenMAOdds{};
    std::array<QLineEdit*, 3> txtTenMAOdds{};
    QPushButton* btnTenMAOdds;
    QGroupBox* grpHoseiNyuryoku;
    QCheckBox* chkHoseiNyuryoku;
    QGroupBox* rgrShukeiTanni;
    QButtonGroup* ShukeiTanni;
    // Results.
    TRichGrid* grdSimulation;
    QWidget* pnlTotal;
    QLineEdit *txtTotalKonyuKingaku, *txtTotalHaraimodoshiKingaku, *txtTotalTenTekichuRitsu,
        *txtTotalRaceTekichuRitsu, *txtTotalShushi, *txtTotalKaishuRitsu, *txtRaceCount, *txtTekichuCount,
        *txtMaxShushi, *txtMinShushi, *txtMaxRuikei, *txtMinRuikei;
    QStatusBar* stbStatusBar;
    QLabel* lblIndicatorOptionValue1;
    TfrmBakenSimulationSetting* frmBakenSimulationSetting;

    // Course codes of cboJomei, item by item.
    std::vector<std::string> JomeiCodes;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The second line of totals, each box wide enough for its figure.
    void PlaceTotalLine();
    std::array<std::pair<QLabel*, QLineEdit*>, 7> totalLine_{};
    void Focus(const TSimCheckFailure& failure);
    TJokenControlValue ReadControl(const TJokenBinding& b) const;
    void WriteControl(const TJokenBinding& b, const TJokenControlValue& v);
    std::vector<QRadioButton*> Radios(const TJokenBinding& b) const;
    std::vector<uint8_t> shubetsuCodes_, juryoCodes_;
    std::vector<int32_t> jokenCodes_;
    std::unique_ptr<TSimulationJoken> joken_;
    bool running_ = false;
    bool busyCursor_ = false;
    bool placed_ = false;
    bool closed_ = false;
};
