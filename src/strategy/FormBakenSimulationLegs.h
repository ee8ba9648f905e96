#pragma once
// What the WIN5 and triple-umatan back-test windows share: the control
// makers, the coefficient texts, the condition-file dialog, the pumping
// progress steps, and the grid rows and totals of a run. The windows differ
// only in their columns, which come in as parameters.
#include <QScrollArea>
#include <QSplitter>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/KeyFilterQt.h"
#include "platform/Numeric.h"
#include "strategy/UnitBakenSimulationLegs.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QWidget;
class TRichGrid;
class TRightEdit;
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

QLabel* Label(QWidget* parent, const char* text);
TRightEdit* Edit(QWidget* parent, const char* name, int maxLength, TKeyFilter filter);
QLineEdit* TotalField(QWidget* parent, const char* name);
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
// The Close item of the form's MDI frame menu, greyed while a run goes.
void SetCloseMenuEnabled(QWidget* form, bool enabled);
// The size the back-test windows share (FormBakenSimulationHeight/Width): the
// frame opens at the MDI origin with it, or 1000 x 680 when none is stored,
// and closing stores it back (not written to the file).
void PlaceSimulationWindow(QWidget* form);
void StoreSimulationPlacement(QWidget* form);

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

}  // namespace BakenSimulationLegsForm
