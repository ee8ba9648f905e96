#pragma once
// What the back-test windows share. The control makers, the condition-file
// dialog, the placement and the close of a window and the locked run serve
// the normal back-test too; the rest is the core of the WIN5 and
// triple-umatan windows.
//
// How a family plugs into the core: its window derives from
// TBakenSimulationLegsWindow<its run conditions, its grid row>, hands the
// core a TBakenSimulationWindowFamily (names, captions, settings keys, folder,
// grid columns) and calls Open() at the end of its constructor. It overrides
// the hooks of TfrmBakenSimulationLegs for its condition file (it owns the
// record, the core fills it through ToRecord/FromRecord), the index item kept
// between openings and, where it has more than the shared conditions, the
// controls under the period and their part of the settings, the clear-all and
// the run conditions. Everything else (layout, checks, settings, files, the
// locked run, the grid and the totals) is the core's.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/KeyFilterQt.h"
#include "app/RightEditQt.h"
#include "platform/Numeric.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/UnitBakenSimulationLegs.h"

class QBoxLayout;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class TConfig;
class TRichGrid;
class TfraChushutsuJoken;

namespace BakenSimulationLegsForm {

// The conditions of a back-test window over its results. The conditions take
// the height they need while the results keep the rows of a short run; in a
// smaller window they scroll, so every control can be reached and the buttons
// below stay in view.
class TJokenSplitter : public QSplitter {
public:
    // Builds the scroll area of the conditions (Joken) and the results panel
    // (Results), both empty.
    explicit TJokenSplitter(QWidget* parent);
    QScrollArea* Joken = nullptr;
    QWidget* Results = nullptr;
    // Divides the height anew: after a resize and when the window opens.
    void Fit();
    // The rows of results kept in view before the conditions give way.
    static constexpr int ResultRows = 6;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
// Gives the grid the height of the header and ResultRows rows at least.
void KeepResultRows(TRichGrid* grid);

QString Q(const std::string& s);
std::string S(const QLineEdit* e);
std::string S(const QComboBox* c);

template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* Label(QWidget* parent, const char* text, const char* name = nullptr);
TRightEdit* Edit(QWidget* parent, const char* name, int maxLength, TKeyFilter filter);
QLineEdit* TotalField(QWidget* parent, const char* name);
// The period's fields (edtYY1 ... edtDD2) with their units and "～" into the row.
void AddPeriod(QWidget* parent, QBoxLayout* row, const std::array<TRightEdit**, 6>& fields);
// Radio buttons in the box whose ids are their item indexes; the first checked.
QButtonGroup* RadioGroup(QGroupBox* box, std::initializer_list<const char*> items, Qt::Orientation o);
// Checks the button of the id, the first one when there is none.
void Check(QButtonGroup* group, int id);

// A coefficient as typed: empty for 0.
std::string CoefText(Currency c);
Currency CoefOf(const std::string& text);

// The condition-file dialog in the folder: false when cancelled.
bool PickFile(QWidget* parent, bool save, const std::string& folder, std::string& file);
// The error box of a condition file that was not read or written.
void ShowJokenFileError(const char* message, const std::string& file);

// A progress step; pending events are let through on a time budget.
void PumpStep(bool& pumped, uint64_t& lastPump);
// Closes the progress window and restores the cursor if it was set busy.
void CloseProgress(bool& busyCursor);
// The first show places the window at the MDI origin with the size the
// back-test windows share (FormBakenSimulationHeight/Width), or 1000 x 680
// when none is stored, and maximises it when ChildFormMaximize is on or the
// MDI area shows it maximised (that size is then the restored one): true then.
bool PlaceOnFirstShow(QWidget* form, bool& placed);
// The close of a back-test window. A run pumps events with the window's
// objects in use: the close is refused while it goes (false). The first close
// logs it under the caption, stores the size (not written to the file) and,
// through saveLastJoken, the last conditions, and saves the settings.
bool CloseSimulationWindow(QWidget* form, QCloseEvent* event, bool running, bool& closed, const char* caption,
                           const std::function<void()>& saveLastJoken);
// The window's buttons and the main window enabled or not, and the Close item
// of the frame menu with them.
void SetRunControlsEnabled(QWidget* form, std::initializer_list<QPushButton*> buttons, bool enabled);
// A run with the window locked: running is set, the controls are disabled
// (lock(false)), the busy cursor and the progress window are shown. However
// the run ends, close() takes the progress window and the cursor away and the
// controls come back; an exception is logged under errorCaption.
void RunLocked(bool& running, bool& busyCursor, const std::function<void(bool)>& lock,
               const std::function<void()>& close, const std::function<void()>& run, const std::string& errorCaption);

// The eleven total fields, in the order of TBakenSimulationLegsTotals.
using TTotalFields = std::array<QLineEdit*, 11>;
// Shows the totals; a column under which a total does not fit grows for it.
void ShowTotals(TRichGrid* grid, const TTotalFields& fields, const TBakenSimulationLegsTotals& t, int konyuCol);
// Places the total fields under the grid: the purchase, payout, hit-rate and
// balance fields under the columns from konyuCol on (konyuCol, +1, +3, +4),
// the extremes from the column extremesCol on, after the boxes left of them.
void PlaceTotals(QWidget* form, TRichGrid* grid, QWidget* pnlTotal, const TTotalFields& fields, int konyuCol,
                 int extremesCol);

// The controls both windows have.
struct TBakenSimulationLegsControls {
    QPushButton *btnSimulate = nullptr, *btnSaveJoken = nullptr, *btnLoadJoken = nullptr, *btnClearJoken = nullptr,
                *btnClose = nullptr;
    TRightEdit *edtYY1 = nullptr, *edtMM1 = nullptr, *edtDD1 = nullptr, *edtYY2 = nullptr, *edtMM2 = nullptr,
               *edtDD2 = nullptr;
    TfraChushutsuJoken* fraSimuJoken = nullptr;
    QGroupBox* grpTaishoBa = nullptr;
    QComboBox* cboTanRenFuku = nullptr;
    TRightEdit *edtHeikinTekichuRitsuKeisu = nullptr, *edtKitaichiFrom = nullptr, *edtKitaichiTo = nullptr;
    QGroupBox* grpKingakuHaibun = nullptr;
    QRadioButton *radHaibunKinto = nullptr, *radHaibunTekichuRitsu = nullptr;
    TRightEdit* edtHaibunKingaku = nullptr;
    QGroupBox* grpSisuCode = nullptr;
    QComboBox* cboSisuCode = nullptr;
    QGroupBox* grpTanshoRitsuKeisan = nullptr;
    QComboBox* cboTanshoRitsuKeisan = nullptr;
    QLabel* lblTanshoRitsuKeisan = nullptr;
    QGroupBox* rgrTekichuRitsuChoseiOption = nullptr;
    QButtonGroup* TekichuRitsuChoseiOption = nullptr;
    TRightEdit *edtTekichuRitsuGensanKeisu = nullptr, *edtTekichuRitsuChoseiKeisu = nullptr;
    QCheckBox* chkHoseiNyuryoku = nullptr;
    QGroupBox* rgrShukeiTanni = nullptr;
    QButtonGroup* ShukeiTanni = nullptr;
    TRichGrid* grdSimulation = nullptr;
    QWidget* pnlTotal = nullptr;
    QLineEdit *txtTotalKonyuKingaku = nullptr, *txtTotalHaraimodoshiKingaku = nullptr, *txtTotalTekichuRitsu = nullptr,
              *txtTotalShushi = nullptr, *txtTotalKaishuRitsu = nullptr, *txtMaxShushi = nullptr,
              *txtMinShushi = nullptr, *txtMaxRuikei = nullptr, *txtMinRuikei = nullptr, *txtTekichuCount = nullptr,
              *txtRaceCount = nullptr;
    QStatusBar* stbStatusBar = nullptr;
    QLabel* lblIndicatorOptionValue1 = nullptr;

    TTotalFields TotalFields() const;
};

// What the windows' layouts differ in.
struct TBakenSimulationLegsLayout {
    std::array<const char*, 3> ShukeiTanniItems;
    int Cols = 0;
    const char* const* Headers = nullptr;
    const int* Widths = nullptr;
    // Controls only one window has, under the period.
    std::function<void(QBoxLayout* left)> UnderDate;
    // A note under the narrowing of the targets, or none.
    const char* TaishoBaNote = nullptr;
};

// Lays out the shared controls on the form; the form filters the events of
// the unit-price field and the grid.
void BuildControls(QWidget* form, TBakenSimulationLegsControls& c, const TBakenSimulationLegsLayout& l);

// Copies the shared run conditions out of the controls.
void ReadRunJoken(const TBakenSimulationLegsControls& c, TBakenSimulationLegsRunJoken& j);
// The formula and index lists; an error is logged under the caption.
void FillCombos(TBakenSimulationLegsControls& c, const char* errorCaption);
// The formula list or the label that stands for it, and the status-bar
// indicator of the rate adjustment, from the settings.
void SetTanshoRitsuKeisanControls(TBakenSimulationLegsControls& c);

// Down to the header row.
void ClearRows(TRichGrid* grid);
// A result row: the columns up to lastLeftCol left, the hit mark (markup
// with its colour) centred, the rest right. True when a column grew to show
// a figure whole.
bool AddRow(TRichGrid* grid, const std::string* cells, int cols, int markCol, int lastLeftCol);

// What a family gives the core.
struct TBakenSimulationWindowFamily {
    const char* ObjectName;   // the window's object name
    const char* Caption;      // the title, the log tag and the head of the error captions
    const char* SettingsKey;  // the head of the last-condition settings keys
    const char* JokenFolder;  // the condition files' folder in the program folder
    TBakenSimulationLegsLayout Layout;  // UnderDate comes from the BuildUnderDate hook
    int MarkCol, LastLeftCol;           // the hit mark, the last left-aligned column
    int KonyuCol, ExtremesCol;          // see PlaceTotals
};

}  // namespace BakenSimulationLegsForm

// The core window of the WIN5 and triple-umatan back-tests (see the head of
// this file). A run checks and copies the controls once into the run
// conditions, locks the window and the main window, and hands them to the
// run, which reports back through the window as its view. The window cannot
// be closed while a run goes.
class TfrmBakenSimulationLegs : public QWidget,
                                public BakenSimulationLegsForm::TBakenSimulationLegsControls,
                                public virtual TBakenSimulationLegsProgress {
    Q_OBJECT
public:
    using TFamily = BakenSimulationLegsForm::TBakenSimulationWindowFamily;
    TfrmBakenSimulationLegs(const TFamily& family, QWidget* parent);

    // Answers the main window's settings broadcast; 0.
    Q_INVOKABLE int ReflectConfigChange();
    // True from the lock of a run to its unlock; the main window does not end then.
    Q_INVOKABLE bool IsRunning() const { return running_; }

    // The condition-file dialogs (tests answer them): false when cancelled.
    std::function<bool(std::string& file)> PickSaveFile, PickOpenFile;

    void LoadLastJoken();
    void SaveLastJoken();
    bool CheckJoken();
    bool CheckDateJoken();
    bool CheckHaibunKingaku();
    bool CheckKitaichiRange();
    void ClearJoken();
    void SetTanshoRitsuKeisanControls();
    void ClearResult();
    void SetControlsEnabled(bool enabled);

    // Handlers.
    void btnSimulateClick();
    void btnSaveJokenClick();
    void btnLoadJokenClick();
    void btnClearJokenClick();
    void btnCloseClick();
    void cboSisuCodeChange();
    void KingakuRadioSelect();
    void edtHaibunKingakuExit() { CheckHaibunKingaku(); }
    void grdSimulationResize() { grdSimulationDrawCell(); }
    void grdSimulationDrawCell();

    // The run's view, whatever the family's row.
    void ProgressSetMax(int max) override;
    void ProgressStep() override;
    bool ProgressCanceled() override;
    void ProgressClose() override;
    void ClearRows() override;
    void AddRowCells(const std::string* cells);
    void ShowTotals(const TBakenSimulationLegsTotals& totals) override;

protected:
    // Builds the controls and shows the last conditions; the family's
    // constructor calls it once its own parts are set.
    void Open();

    // ---- Hooks of a family ----
    virtual TBakenSimulationLegsRunJoken& SharedRunJoken() = 0;
    virtual void Run() = 0;
    // The controls into the record and the record into the file; 0 when saved.
    virtual int SaveJokenFile(const std::string& file) = 0;
    // The file into the record and, when read (0), the record into the controls.
    virtual int LoadJokenFile(const std::string& file) = 0;
    // The window's conditions stop being the open ones.
    virtual void ReleaseJoken() = 0;
    // The index item kept between openings of the window.
    virtual int& KeptSisuIndex() = 0;
    // Controls under the period; the family's own conditions besides the shared ones.
    virtual void BuildUnderDate(QBoxLayout* left) {}
    virtual void LoadFamilyLastJoken(TConfig& config) {}
    virtual void SaveFamilyLastJoken(TConfig& config) {}
    virtual void ClearFamilyJoken() {}
    virtual void ReadFamilyRunJoken() {}

    // The shared fields of a family's condition record (the records differ
    // in type, not in the names of these fields).
    template <class Joken>
    void ToRecord(Joken& joken) const;
    template <class Joken>
    void FromRecord(const Joken& joken);

    void Log(const std::string& text) const;
    std::string ErrorCaption(const char* what) const;
    void Focus(QWidget* w, bool clear = false);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string JokenFolder() const;
    std::string SisuKubun() const;
    TChushutsuJokenValues FrameValues() const;
    void SelectSisuKubun(const std::string& kubun);
    // The file holds no average-hit-rate range box: it stays as it is.
    void ShowFileFrameValues(TChushutsuJokenValues values);

    const TFamily& family_;
    bool running_ = false;
    bool busyCursor_ = false;
    bool pumped_ = false;
    uint64_t lastPump_ = 0;
    bool placed_ = false;
    bool closed_ = false;
};

template <class Joken>
void TfrmBakenSimulationLegs::ToRecord(Joken& joken) const {
    using namespace BakenSimulationLegsForm;
    auto& r = joken.Rec;
    r.YY1 = S(edtYY1);
    r.MM1 = S(edtMM1);
    r.DD1 = S(edtDD1);
    r.YY2 = S(edtYY2);
    r.MM2 = S(edtMM2);
    r.DD2 = S(edtDD2);
    joken.FromChushutsuJoken(FrameValues());
    r.KingakuHaibunIndex = radHaibunTekichuRitsu->isChecked() ? 1 : 0;
    r.HaibunKingaku = S(edtHaibunKingaku);
    r.SisuKubun = SisuKubun();
    r.TekichuRitsuChoseiOptionIndex = static_cast<uint8_t>(std::max(0, TekichuRitsuChoseiOption->checkedId()));
    r.TekichuRitsuGensanKeisu = CoefOf(S(edtTekichuRitsuGensanKeisu));
    r.TekichuRitsuChoseiKeisu = CoefOf(S(edtTekichuRitsuChoseiKeisu));
    r.TaishoBaTanRenFukuIndex = cboTanRenFuku->currentIndex();
    r.TaishoBaHeikinTekichuRitsuKeisu = S(edtHeikinTekichuRitsuKeisu);
    r.TaishoBaKitaichiFrom = S(edtKitaichiFrom);
    r.TaishoBaKitaichiTo = S(edtKitaichiTo);
    r.ShukeiTanniIndex = static_cast<uint8_t>(std::max(0, ShukeiTanni->checkedId()));
    r.HoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    r.TanshoRitsuKeisanIndex = cboTanshoRitsuKeisan->currentIndex();
}

template <class Joken>
void TfrmBakenSimulationLegs::FromRecord(const Joken& joken) {
    using namespace BakenSimulationLegsForm;
    const auto& r = joken.Rec;
    edtYY1->setText(Q(r.YY1));
    edtMM1->setText(Q(r.MM1));
    edtDD1->setText(Q(r.DD1));
    edtYY2->setText(Q(r.YY2));
    edtMM2->setText(Q(r.MM2));
    edtDD2->setText(Q(r.DD2));
    ShowFileFrameValues(joken.ToChushutsuJoken());
    (r.KingakuHaibunIndex == 1 ? radHaibunTekichuRitsu : radHaibunKinto)->setChecked(true);
    edtHaibunKingaku->setText(Q(r.HaibunKingaku));
    SelectSisuKubun(r.SisuKubun);
    Check(TekichuRitsuChoseiOption, r.TekichuRitsuChoseiOptionIndex);
    edtTekichuRitsuGensanKeisu->setText(Q(CoefText(r.TekichuRitsuGensanKeisu)));
    edtTekichuRitsuChoseiKeisu->setText(Q(CoefText(r.TekichuRitsuChoseiKeisu)));
    cboTanRenFuku->setCurrentIndex(r.TaishoBaTanRenFukuIndex >= 0 && r.TaishoBaTanRenFukuIndex <= 2
                                       ? r.TaishoBaTanRenFukuIndex
                                       : 0);
    edtHeikinTekichuRitsuKeisu->setText(Q(r.TaishoBaHeikinTekichuRitsuKeisu));
    edtKitaichiFrom->setText(Q(r.TaishoBaKitaichiFrom));
    edtKitaichiTo->setText(Q(r.TaishoBaKitaichiTo));
    Check(ShukeiTanni, r.ShukeiTanniIndex);
    chkHoseiNyuryoku->setChecked(r.HoseiNyuryoku);
    cboTanshoRitsuKeisan->setCurrentIndex(
        r.TanshoRitsuKeisanIndex < cboTanshoRitsuKeisan->count() ? r.TanshoRitsuKeisanIndex : -1);
    cboSisuCodeChange();
}

// A family's window: the core with the family's run conditions, its runner
// and its run's view, whose rows go to the core.
template <class TRunJoken, class TRow>
class TBakenSimulationLegsWindow : public TfrmBakenSimulationLegs, public TBakenSimulationLegsView<TRow> {
public:
    using TView = TBakenSimulationLegsView<TRow>;
    using TfrmBakenSimulationLegs::TfrmBakenSimulationLegs;

    // What the window calls between its lock and unlock: the family's run.
    using TRunner = std::function<int(const TRunJoken&, TView&)>;
    TRunner Runner;
    // The run conditions of the last run start (_JokenField).
    TRunJoken RunJoken;

    void AddRow(const TRow& row) override { AddRowCells(row.Cells.data()); }

protected:
    TBakenSimulationLegsRunJoken& SharedRunJoken() override { return RunJoken; }
    void Run() override {
        if (Runner) Runner(RunJoken, *this);
    }
};
