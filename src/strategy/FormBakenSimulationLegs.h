#pragma once
// What the WIN5 and triple-umatan back-test windows share: the control
// makers, the coefficient texts, the condition-file dialog, the pumping
// progress steps, and the grid rows and totals of a run. The windows differ
// only in their columns, which come in as parameters.
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/KeyFilterQt.h"
#include "platform/Numeric.h"
#include "strategy/UnitBakenSimulationLegs.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class TRichGrid;
class TRightEdit;

namespace BakenSimulationLegsForm {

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

// A progress step; pending events are let through on a time budget.
void PumpStep(bool& pumped, uint64_t& lastPump);
// Closes the progress window and restores the cursor if it was set busy.
void CloseProgress(bool& busyCursor);

// The eleven total fields, in the order of TBakenSimulationLegsTotals.
using TTotalFields = std::array<QLineEdit*, 11>;
void ShowTotals(const TTotalFields& fields, const TBakenSimulationLegsTotals& t);
// Places the total fields under the grid: the purchase, payout, hit-rate and
// balance fields under the columns from konyuCol on (konyuCol, +1, +3, +4),
// the extremes from the column extremesCol.
void PlaceTotals(QWidget* form, TRichGrid* grid, QWidget* pnlTotal, const TTotalFields& fields, int konyuCol,
                 int extremesCol);

// Down to the header row.
void ClearRows(TRichGrid* grid);
// A result row: the columns up to lastLeftCol left, the hit mark (markup
// with its colour) centred, the rest right.
void AddRow(TRichGrid* grid, const std::string* cells, int cols, int markCol, int lastLeftCol);

}  // namespace BakenSimulationLegsForm
