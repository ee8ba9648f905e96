#pragma once
// The window core of the multi-race navigations (WIN5 and triple umatan):
// the widgets, handlers, settings and placement both windows share over a
// day navigation (TBakenNaviDay, ClassBakenNaviLegs.h).
//
// How a family plugs in: its window derives from TfrmBakenNaviLegs and hands
// the constructor its TNaviLegsForm (form name, caption, legs and places,
// check-grid titles, combination text) and its day navigation. Its
// constructor builds the pages from the Build* pieces in its own arrangement
// and calls Wire(); it overrides Keys() (its settings keys),
// HaibunTekichuRitsuKubun(), Inputs() and Formulas(), Keibajo(),
// LinkEnabled(), GetPatZandaka(), ShowHaito() and chkNagashiMatomeClick(),
// connects its tab control to its own page handler (which calls
// PageChange()), and adds its own refresh, index and vote buttons.
#include <QWidget>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Numeric.h"
#include "strategy/ClassBakenNaviLegs.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class TConfig;
class TNaviPanelScroll;
class TRichGrid;
class TRightEdit;
class TfraChushutsuJoken;
enum class TMsgResult;
struct TNaviPatFields;
struct TNaviTotalsFields;
struct TRaceList;

// What sets one family's window apart.
struct TNaviLegsForm {
    const char* FormName;   // "frmBakenNaviWin5"
    const char* Caption;    // the title and the log tag
    const char* Operation;  // the window's name in reported failures
    int Legs = 0;
    int PlacesPerLeg = 1;
    int KaimeWidth = 95;                    // the combination column, pixels
    std::vector<const char*> PlaceTitles;  // the check grids' target rows
    TNaviLegsRows::TKaimeText KaimeText = nullptr;
};

// Where a family keeps its window's options in the settings.
struct TNaviNarrowKeys {
    int32_t* TanRenFuku;
    std::string *Keisu, *From, *To;
};
struct TNaviLegsKeys {
    uint8_t *HaibunType, *DefaultHaibunType, *ChoseiOption, *HaibunTekichuRitsuKubun;
    int32_t *HaibunTanka, *DefaultHaibunTanka, *TohyoRetryCount, *KaimeTensu, *SelectSisuIndex;
    bool *DefaultHaibunTekiyo, *NumberRange, *HoseiNyuryoku, *IpatAutoZandakaKanri, *NagashiMatome;
    Currency *GensanKeisu, *ChoseiKeisu;
    std::string *Number1, *Number2;
    std::vector<int32_t*> Formulas;          // a leg each
    std::vector<TNaviNarrowKeys> Narrowings;  // a target narrowing each
    TNaviJokenKeys Joken;
    int32_t *FormHeight, *FormWidth;
};

// One target-narrowing panel (of a place).
struct TTaishoBaPanel {
    QGroupBox* Panel = nullptr;
    QComboBox* TanRenFuku = nullptr;
    TRightEdit* HeikinTekichuRitsuKeisu = nullptr;
    TRightEdit* KitaichiFrom = nullptr;
    TRightEdit* KitaichiTo = nullptr;
    QPushButton* UmabanCheck = nullptr;
};

class TfrmBakenNaviLegs : public QWidget {
    Q_OBJECT
public:
    ~TfrmBakenNaviLegs() override;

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
    void ShowPatInfo();
    virtual void ShowHaito() = 0;

    // Handlers.
    void btnKaimeChushutsuClick();
    void btnHaibunClick();
    void radHaibunKintoClick();
    void radHaibunTekichuRitsuClick();
    void btnNoSelectClick();
    void chkNumberRangeClick();
    void cboSisuCodeChange();
    void cboTanshoRitsuKeisanChange();
    void chkHoseiNyuryokuClick();
    // The first (or only) target narrowing.
    void btnNarrowTaishoBaClick();
    void btnGetPatZandakaClick();
    void btnCloseClick();
    virtual void chkNagashiMatomeClick() = 0;
    void grdNaviCheckBoxClick(int row, bool checked);
    bool grdNaviCellValidate(int col, int row, std::string& value);
    void grdCheckRaceCheckBoxClick(int leg, int col, int row, bool checked);
    void grdCheckRaceClickCell(int leg, int col, int row);

    // メイン
    TRichGrid* grdNavi = nullptr;
    QLineEdit* txtTotalKaimeCount = nullptr;
    QLineEdit* txtTotalTekichuRitsu = nullptr;
    QLineEdit* txtTotalKitaichi = nullptr;
    QLineEdit* txtTotalKonyuKingaku = nullptr;
    QLabel* lblEn = nullptr;
    QComboBox* cboSisuCode = nullptr;
    QCheckBox* chkHoseiNyuryoku = nullptr;
    QGroupBox* rgrTekichuRitsuChoseiOption = nullptr;
    std::array<QRadioButton*, 3> radTekichuRitsuChoseiOption{};
    TRightEdit* edtTekichuRitsuGensanKeisu = nullptr;
    TRightEdit* edtTekichuRitsuChoseiKeisu = nullptr;
    TNaviPanelScroll* scrJoken = nullptr;  // the conditions' column
    TfraChushutsuJoken* fraNaviJoken = nullptr;
    TRightEdit* edtNumber1 = nullptr;
    QLabel* lblNumber1 = nullptr;
    TRightEdit* edtNumber2 = nullptr;
    QCheckBox* chkNumberRange = nullptr;
    QPushButton* btnNoSelect = nullptr;
    QPushButton* btnKaimeChushutsu = nullptr;
    QGroupBox* grpHaibun = nullptr;
    QRadioButton* radHaibunKinto = nullptr;
    QRadioButton* radHaibunTekichuRitsu = nullptr;
    QLabel* lblHaibunTanka = nullptr;
    TRightEdit* edtHaibunTanka = nullptr;
    QLabel* lblHaibunTankaYen = nullptr;
    QPushButton* btnHaibun = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnTohyo = nullptr;
    QPushButton* btnNagashiTensu = nullptr;
    TRightEdit* edtTohyoRetryCount = nullptr;
    QLabel* lblIndicatorOptionValue1 = nullptr;
    QPushButton* btnSokuhoGet = nullptr;
    QPushButton* btnGetSisu = nullptr;
    // 払戻情報 (a mark a leg)
    QGroupBox* grpHaito = nullptr;
    QLabel* lblLastCarryOverTitle = nullptr;
    QLabel* lblLastCarryOverPay = nullptr;
    QLabel* lblNextCarryOverTitle = nullptr;
    QLabel* lblNextCarryOverPay = nullptr;
    std::vector<QFrame*> shpPayRace;
    std::vector<QLabel*> lblPayRace;
    std::vector<QLabel*> lblJoNameRaceNo;
    TRichGrid* grdHaito = nullptr;
    // 投票口座情報
    QGroupBox* grpPatInfo = nullptr;
    QLineEdit* txtPatKaishiKingaku = nullptr;
    QLineEdit* txtPatKonyuKingaku = nullptr;
    QLineEdit* txtPatHaraimodoshiKingaku = nullptr;
    QLineEdit* txtPatKonyuGendogaku = nullptr;
    QLineEdit* txtPatKonyuKanouKensu = nullptr;
    QPushButton* btnGetPatZandaka = nullptr;
    // 対象馬絞込 (a check grid a leg)
    std::vector<QLabel*> lblJomei;
    std::vector<QLineEdit*> txtRaceNo;
    std::vector<QLabel*> lblRaceName;
    std::vector<QLabel*> lblHassoTime;
    std::vector<QLabel*> lblSisuNashi;  // shown when the race's index was not read
    std::vector<TRichGrid*> grdCheckRace;
    // 設定
    QCheckBox* chkIpatAutoZandakaKanri = nullptr;
    QCheckBox* chkNaviDefaultHaibunTekiyo = nullptr;
    QRadioButton* radNaviDefaultHaibunKinto = nullptr;
    QRadioButton* radNaviDefaultHaibunTekichuRitsu = nullptr;
    TRightEdit* edtNaviDefaultHaibunTanka = nullptr;
    std::array<QRadioButton*, 3> radNaviHaibunTekichuRitsuKubun{};
    QGroupBox* grpTohyoOption = nullptr;
    QCheckBox* chkNagashiMatome = nullptr;
    TRightEdit* edtNaviKaimeTensu = nullptr;
    std::vector<QComboBox*> cboTanshoRitsuKeisan;
    QLabel* lblTanshoRitsuKeisan = nullptr;

protected:
    // The first place's target row of a check grid.
    static constexpr int TargetRow = 5;

    TfrmBakenNaviLegs(QWidget* parent, const TNaviLegsForm& form, std::unique_ptr<TBakenNaviDay> day);

    // ---- The family's part ----
    virtual TNaviLegsKeys Keys(TConfig& c) const = 0;
    // The allocation's rounding kind, read on every allocation.
    virtual uint8_t HaibunTekichuRitsuKubun(const TConfig& c) const = 0;
    virtual TNaviLegsInputs& Inputs() = 0;
    virtual std::span<int32_t> Formulas() = 0;
    // The course the index code is read at.
    virtual std::string Keibajo() const = 0;
    // The link control the live requests need is on.
    virtual bool LinkEnabled() const = 0;
    // The balance inquiry; 0 when the figures are stored.
    virtual int32_t GetPatZandaka() = 0;
    // A step that pumps events runs: the other steps refuse.
    virtual bool Busy() const;

    // ---- Pieces a family arranges ----
    // The tab control and its page "メイン".
    QWidget* BuildPages(QTabWidget*& pages, const char* name);
    QLabel* BuildIndicator();
    // grdNavi with the totals under it.
    QVBoxLayout* BuildKaimeColumn(QWidget* main);
    // Index, adjustment, conditions, № selection and allocation, then a
    // stretch, in scrJoken added to column.
    void BuildConditions(QVBoxLayout* column, int oddsMaxLength);
    // The payout group's labels, race marks (laid out by the family) and grid.
    QGroupBox* BuildHaitoGroup(QWidget* main);
    QGroupBox* BuildPatGroup(QWidget* main, const char* title, int width);
    // Under the totals of column: the account group at the left, the payout
    // group at the right under the grid's right edge.
    void BuildDayPanels(QVBoxLayout* column);
    // The page "対象馬絞込": returns the scrolled widget the family lays out.
    QWidget* BuildTargetPage();
    // Each leg's head line and check grid.
    void BuildCheckRaces(QWidget* target, QVBoxLayout* into);
    // A target narrowing of the next place; suffix follows its names.
    TTaishoBaPanel BuildNarrowPanel(QWidget* parent, const char* title, const std::string& suffix,
                                    const char* button);
    // The page "設定"; returns its vote option group.
    QGroupBox* BuildSettingsPage(const TRaceList& formulas);
    QPushButton* Button(QWidget* parent, const char* name, const char* caption);
    // Connects the shared handlers (after every piece is built); the family
    // connects its tab control's change to its own handler, which calls
    // PageChange.
    void Wire();

    // ---- Shared steps ----
    // The index list of the area, the kept settings and the account figures.
    void LoadDay(int32_t sisuArea);
    void ShowDayCaption(TDateTime date);
    // The check grids and payouts of the day, the page "メイン" in front.
    void ShowDay();
    void FillHaitoGrid(const std::vector<TNaviHaitoItem>& items, bool whitePayout);
    void NarrowClick(int place);
    // The grid takes the focus, the stake cell of row (0-based) when given.
    void FocusStake(int64_t row);
    TMsgResult AskAutomaticDialog();
    void PageChange(int index);
    void Log(const std::string& text) const;
    void Report(const std::string& step, const std::exception& e) const;

    TBakenNaviDay& Day() const { return *day_; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // A live request or download runs (closing waits).
    bool requesting_ = false;
    // The live-odds button of the family.
    QPushButton* oddsButton_ = nullptr;

private:
    void ShowKaimeGrid();
    void RefreshSelectionAndStakes();
    void ShowTotals();
    // The combination grid's columns from the largest values they hold, and
    // wider for larger figures of the rows.
    void FitNaviColumns();
    void FitNaviRows();
    void ShowCheckGrid(int leg);
    void ReadFormulas();
    void ReadInputs();
    void PlaceTotals();
    TNaviTotalsFields TotalsFields() const;
    TNaviPatFields PatFields() const;

    TNaviLegsForm form_;
    std::unique_ptr<TBakenNaviDay> day_;
    TNaviLegsRows rows_;
    QTabWidget* pages_ = nullptr;
    std::vector<TTaishoBaPanel> narrowings_;
    bool placed_ = false;
    bool closed_ = false;
};
