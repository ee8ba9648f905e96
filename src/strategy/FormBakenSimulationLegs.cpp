#include "strategy/FormBakenSimulationLegs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/FormProgress.h"
#include "app/RightEditQt.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "strategy/ClassChushutsuJoken.h"

namespace BakenSimulationLegsForm {

namespace {
const char* const FileFilter = "条件ファイル（*.dat） (*.dat)";
constexpr uint64_t PumpBudgetMs = 50;
}  // namespace

QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }
std::string S(const QComboBox* c) { return QStringToCp932(c->currentText()); }

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(Q(text), parent); }

TRightEdit* Edit(QWidget* parent, const char* name, int maxLength, TKeyFilter filter) {
    auto* e = Named(new TRightEdit(parent), name);
    e->setMaxLength(maxLength);
    e->setFixedWidth(12 + 9 * std::max(maxLength, 3));
    InstallKeyFilter(*e, filter);
    return e;
}

QLineEdit* TotalField(QWidget* parent, const char* name) {
    auto* e = Named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QButtonGroup* RadioGroup(QGroupBox* box, std::initializer_list<const char*> items, Qt::Orientation o) {
    auto* group = new QButtonGroup(box);
    QBoxLayout* l = o == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    int id = 0;
    for (const char* item : items) {
        auto* b = new QRadioButton(Q(item), box);
        group->addButton(b, id++);
        l->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return group;
}

void Check(QButtonGroup* group, int id) {
    QAbstractButton* b = group->button(id);
    (b ? b : group->button(0))->setChecked(true);
}

std::string CoefText(Currency c) { return c == Currency{} ? std::string() : c.ToString(); }

Currency CoefOf(const std::string& text) {
    Currency c{};
    return TryReadJokenFixed(text, false, c) ? c : Currency{};
}

bool PickFile(QWidget* parent, bool save, const std::string& folder, std::string& file) {
    const QString dir = QString::fromStdString(ToPath(folder).string());
    const QString f = save ? QFileDialog::getSaveFileName(parent, QString(), dir, Q(FileFilter))
                           : QFileDialog::getOpenFileName(parent, QString(), dir, Q(FileFilter));
    if (f.isEmpty()) return false;
    file = PathToString(std::filesystem::path(f.toStdString()));
    return true;
}

void PumpStep(bool& pumped, uint64_t& lastPump) {
    if (frmProgress) frmProgress->StepBy(1);
    // Many lines go by in a blink: pending events are let through on a time
    // budget.
    const uint64_t now = Clock().TickCount();
    if (!pumped || now - lastPump >= PumpBudgetMs || now < lastPump) {
        UiServices().ProcessMessages();
        pumped = true;
        lastPump = now;
    }
}

void CloseProgress(bool& busyCursor) {
    if (frmProgress && frmProgress->isVisible()) frmProgress->close();
    if (busyCursor) {
        busyCursor = false;
        UiServices().SetBusyCursor(false);
    }
}

void ShowTotals(const TTotalFields& f, const TBakenSimulationLegsTotals& t) {
    const std::string* texts[] = {&t.TotalKonyuKingaku, &t.TotalHaraimodoshiKingaku,
                                  &t.TotalTekichuRitsu, &t.TotalShushi,
                                  &t.TotalKaishuRitsu,  &t.MaxShushi,
                                  &t.MinShushi,         &t.MaxRuikei,
                                  &t.MinRuikei,         &t.TekichuCount,
                                  &t.RaceCount};
    for (size_t i = 0; i < f.size(); ++i) f[i]->setText(Q(*texts[i]));
}

void PlaceTotals(QWidget* form, TRichGrid* grid, QWidget* pnlTotal, const TTotalFields& f, int konyuCol,
                 int extremesCol) {
    QLineEdit *txtTotalKonyuKingaku = f[0], *txtTotalHaraimodoshiKingaku = f[1], *txtTotalTekichuRitsu = f[2],
              *txtTotalShushi = f[3], *txtTotalKaishuRitsu = f[4], *txtMaxShushi = f[5], *txtMinShushi = f[6],
              *txtMaxRuikei = f[7], *txtMinRuikei = f[8], *txtTekichuCount = f[9], *txtRaceCount = f[10];
    const TGridCells& c = grid->Cells();
    const QPoint origin = grid->viewport()->mapTo(form, QPoint(0, 0)) - pnlTotal->pos();
    auto colX = [&](int col) { return origin.x() + grid->columnViewportPosition(col); };
    // Under the columns 購入金額, 配当金, 的中率 and 収支, as wide as they are.
    const std::pair<int, QLineEdit*> under[] = {{konyuCol, txtTotalKonyuKingaku},
                                                {konyuCol + 1, txtTotalHaraimodoshiKingaku},
                                                {konyuCol + 3, txtTotalTekichuRitsu},
                                                {konyuCol + 4, txtTotalShushi}};
    for (const auto& [col, field] : under) field->setGeometry(colX(col), 2, c.ColWidth(col), 22);
    // 回収率, 的中数 and 対象開催数 at the left; the extremes from extremesCol
    // on.
    auto pair = [pnlTotal](const char* caption, QLineEdit* field, int x, int y, int width) {
        const QString name = field->objectName() + QStringLiteral("Label");
        auto* l = pnlTotal->findChild<QLabel*>(name);
        if (!l) {
            l = new QLabel(Q(caption), pnlTotal);
            l->setObjectName(name);
            l->show();
        }
        l->adjustSize();
        l->move(x, y + 4);
        field->setGeometry(x + l->width() + 2, y, width, 22);
        return x + l->width() + 2 + width;
    };
    const int x0 = std::max(4, colX(0));
    pair("回収率：", txtTotalKaishuRitsu, x0, 2, 64);
    pair("的中数：", txtTekichuCount, x0, 26, 64);
    pair("対象開催数：", txtRaceCount, x0 + 150, 26, 50);
    const int xe = colX(extremesCol);
    const int end1 =
        std::max(pair("最大収支：", txtMaxShushi, xe, 2, 90), pair("最小収支：", txtMinShushi, xe, 26, 90));
    pair("最大累計：", txtMaxRuikei, end1 + 92, 2, 90);
    pair("最小累計：", txtMinRuikei, end1 + 92, 26, 90);
}

void ClearRows(TRichGrid* grid) {
    TGridCells& c = grid->Cells();
    c.SetRowCount(1);
    grid->ApplyLayout();
}

void AddRow(TRichGrid* grid, const std::string* cells, int cols, int markCol, int lastLeftCol) {
    TGridCells& c = grid->Cells();
    const int r = c.RowCount();
    c.BeginUpdate();
    c.SetRowCount(r + 1);
    for (int col = 0; col < cols; ++col) {
        const std::string& text = cells[col];
        // The legs-hit mark carries its colour as markup.
        if (col == markCol)
            c.SetRichText(col, r, text);
        else
            c.SetText(col, r, text);
        c.Cell(col, r).Align = col <= lastLeftCol ? TCellAlign::Left
                               : col == markCol   ? TCellAlign::Center
                                                  : TCellAlign::Right;
    }
    c.EndUpdate();
    grid->ApplyLayout();
}

}  // namespace BakenSimulationLegsForm
