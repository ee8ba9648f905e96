/*
 * Builds and runs the window shared by a group of back-test windows; what differs between them
 * comes from a family description and from functions the family supplies. The first half holds
 * free functions that work on a plain set of control pointers: they create the widgets, lay out
 * the totals, fill the grid and lock a run. The window class on top ties them to its own state.
 * Construction creates no controls, so Open() has to follow before a control is used. A run goes
 * from the button through the checks, which fill the shared run conditions, into RunLocked() and
 * Run(), and results come back through the progress, row and totals methods.
 */
#include "strategy/FormBakenSimulationLegs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <variant>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitChildWindowHooks.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRaceLegs.h"
#include "race/UnitRaceLists.h"
#include "strategy/ClassBakenNaviLegs.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenSimulationJoken.h"
#include "strategy/UnitFitTextQt.h"

namespace BakenSimulationLegsForm {

namespace {
const char* const FileFilter = "条件ファイル（*.dat） (*.dat)";
const char* const WaitMessage = "しばらくお待ち下さい";
// The shortest time between two event pumps of PumpStep(), so a run of many quick steps pumps
// about 20 times a second at most after its first step.
constexpr uint64_t PumpBudgetMs = 50;

// Asks for the whole height of the conditions (a plain scroll area asks for
// a few lines only) and gives way down to a few lines.
class TJokenScrollArea : public QScrollArea {
public:
    explicit TJokenScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        // Lets the conditions panel follow the width of the view instead of staying at its own
        // size hint.
        setWidgetResizable(true);
    }
    QSize sizeHint() const override {
        // No panel is set until BuildControls() is nearly done; until then the plain hint has to
        // do.
        if (!widget()) return QScrollArea::sizeHint();
        QSize s = widget()->sizeHint();
        // A horizontal bar takes its height from the view.
        if (widget()->minimumSizeHint().width() > viewport()->width())
            s.rheight() += horizontalScrollBar()->sizeHint().height();
        return s;
    }
    // Four text lines. Fit() takes this height as the floor of the conditions part, and the
    // splitter will not let the user drag below it.
    QSize minimumSizeHint() const override { return {100, 4 * fontMetrics().height()}; }
};

}  // namespace

// Makes the two halves, conditions above and results below. Their contents come later from
// BuildControls(), which sets the panel of the scroll area and the layout of the results.
TJokenSplitter::TJokenSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("splJoken"));
    setChildrenCollapsible(false);
    // A splitter takes in a child widget as soon as it is created with the splitter as parent, so
    // the order of creation is the order on screen: the conditions become index 0, the results
    // index 1.
    Joken = new TJokenScrollArea(this);
    Joken->setObjectName(QStringLiteral("scrJoken"));
    Results = new QWidget(this);
    Results->setObjectName(QStringLiteral("pnlResult"));
    // Spare height goes to the results. The indexes refer to the two widgets created above, so
    // these calls have to come after them.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
}

// Divides the height: the conditions get what they ask for, as long as the results keep their
// minimum height, and in a window too small for both the conditions keep their floor and the
// results take what is left.
void TJokenSplitter::Fit() {
    // Size hints are stale while a layout change is pending, for instance after a label was
    // hidden, so the layout is brought up to date before they are read.
    if (QLayout* l = Joken->widget() ? Joken->widget()->layout() : nullptr) l->activate();
    const int total = height() - handleWidth();
    // There is nothing to divide before the splitter has a height.
    if (total <= 0) return;
    const int least = Joken->minimumSizeHint().height();
    // With 600 to divide, a hint of 400 and a results minimum of 250, the conditions get min(400,
    // 350) = 350 and the results 250. With 200 to divide the inner value is -50, so a floor of 60
    // wins and the results get 140.
    const int joken =
        std::max(least, std::min(Joken->sizeHint().height(), total - Results->minimumSizeHint().height()));
    setSizes({joken, std::max(0, total - joken)});
}

// The division is worked out anew at each resize, so a handle position dragged by the user lasts
// until the next one.
void TJokenSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    Fit();
}

// Reserves the header row, ResultRows result rows and the frame at top and bottom. The minimum
// passes through the layout into the results' size hint, which is what Fit() leaves free.
void KeepResultRows(TRichGrid* grid) {
    grid->setMinimumHeight(2 * grid->frameWidth() +
                           (TJokenSplitter::ResultRows + 1) * grid->Cells().DefaultRowHeight());
}

// Q and S are the border between the program's CP932 byte strings and Qt's text. Whatever goes
// into a control passes through Q, and whatever is read from one passes through S.
QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }
std::string S(const QComboBox* c) { return QStringToCp932(c->currentText()); }

// The parent owns the label. Pass nullptr as the name for a label that need not be found again.
QLabel* Label(QWidget* parent, const char* text, const char* name) {
    auto* l = new QLabel(Q(text), parent);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

TRightEdit* Edit(QWidget* parent, const char* name, int maxLength, TKeyFilter filter) {
    auto* e = Named(new TRightEdit(parent), name);
    e->setMaxLength(maxLength);
    // 12 pixels plus 9 for each character, counted as three characters at least: a length of 4
    // gives 48, while 2 gives 39, the same as 3.
    e->setFixedWidth(12 + 9 * std::max(maxLength, 3));
    InstallKeyFilter(*e, filter);
    return e;
}

// Creates a box for display, without a position; PlaceTotals() sets its geometry later. The object
// name matters there, because the caption label beside the box is found by a name made from it.
QLineEdit* TotalField(QWidget* parent, const char* name) {
    auto* e = Named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Creates the six date boxes in one row and stores them through the given addresses, which have to
// come in the order of Names. The order of creation is also the order in which the Tab key visits
// them.
void AddPeriod(QWidget* parent, QBoxLayout* row, const std::array<TRightEdit**, 6>& fields) {
    static const char* const Names[6] = {"edtYY1", "edtMM1", "edtDD1", "edtYY2", "edtMM2", "edtDD2"};
    static const char* const Units[3] = {"年", "月", "日"};
    for (int i = 0; i < 6; ++i) {
        // The fields run year, month, day twice, so index 3 is the second year and the separator
        // goes before it. i % 3 picks the unit and gives the years four digits and the rest two.
        if (i == 3) row->addWidget(Label(parent, "～"));
        *fields[i] = Edit(parent, Names[i], i % 3 == 0 ? 4 : 2, TKeyFilter::PermitIntOnly);
        row->addWidget(*fields[i]);
        row->addWidget(Label(parent, Units[i % 3]));
    }
}

// Makes one radio button per caption, with the position in the list as its id. These ids are what
// the run conditions and the settings store, so changing the order of the captions changes the
// meaning of saved values.
QButtonGroup* RadioGroup(QGroupBox* box, std::initializer_list<const char*> items, Qt::Orientation o) {
    auto* group = new QButtonGroup(box);
    QBoxLayout* l = o == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    int id = 0;
    for (const char* item : items) {
        auto* b = new QRadioButton(Q(item), box);
        group->addButton(b, id++);
        l->addWidget(b);
    }
    // One button is checked from the start, so checkedId() has a valid answer. The list must hold
    // at least one caption, as button(0) would otherwise be null.
    group->button(0)->setChecked(true);
    return group;
}

// Checks the button with this id, or the first one when the group has no such id: a stored 7 in a
// group of three selects button 0.
void Check(QButtonGroup* group, int id) {
    QAbstractButton* b = group->button(id);
    (b ? b : group->button(0))->setChecked(true);
}

// A coefficient of zero is shown as an empty box. CoefOf() is the way back, where text that cannot
// be read gives zero.
std::string CoefText(Currency c) { return c == Currency{} ? std::string() : c.ToString(); }

Currency CoefOf(const std::string& text) {
    Currency c{};
    // The result of a failed read is dropped, whatever it may have left in c.
    return TryReadJokenFixed(text, false, c) ? c : Currency{};
}

bool PickFile(QWidget* parent, bool save, const std::string& folder, std::string& file) {
    const QString dir = QString::fromStdString(ToPath(folder).string());
    const QString f = save ? QFileDialog::getSaveFileName(parent, QString(), dir, Q(FileFilter))
                           : QFileDialog::getOpenFileName(parent, QString(), dir, Q(FileFilter));
    // The dialog returns an empty name when it is cancelled. The caller's file name is then left
    // untouched.
    if (f.isEmpty()) return false;
    file = PathToString(std::filesystem::path(f.toStdString()));
    return true;
}

void ShowJokenFileError(const char* message, const std::string& file) {
    UiServices().MessageBox(std::string(message) + "\r\n" + file, "エラー", TMsgIcon::Error, TMsgButtons::OK);
}

// One step of the run's progress. It also lets the user interface breathe: a click on Cancel can
// take effect only when pending events are processed, and that happens here while the run holds
// the thread.
void PumpStep(bool& pumped, uint64_t& lastPump) {
    if (frmProgress) frmProgress->StepBy(1);
    // Many lines go by in a blink: pending events are let through on a time
    // budget.
    const uint64_t now = Clock().TickCount();
    // The first step of a run pumps at once, because lastPump still belongs to an earlier run.
    // After a pump at tick 1000, a step at 1030 passes by and one at 1050 pumps again; a clock
    // that went back also leads to a pump.
    if (!pumped || now - lastPump >= PumpBudgetMs || now < lastPump) {
        UiServices().ProcessMessages();
        pumped = true;
        lastPump = now;
    }
}

// May be called more than once for a run. RunLocked() does so after an error, and the flag makes
// sure that the busy cursor is released just once for the one time it was set.
void CloseProgress(bool& busyCursor) {
    if (frmProgress && frmProgress->isVisible()) frmProgress->close();
    if (busyCursor) {
        busyCursor = false;
        UiServices().SetBusyCursor(false);
    }
}

namespace {

// The four totals under the grid, with the column each stands under, from
// the purchase column on.
std::array<std::pair<int, QLineEdit*>, 4> UnderColumns(const TTotalFields& f, int konyuCol) {
    // The column two after the purchase column has no total and is left out: for a konyuCol of 5
    // the fields go under columns 5, 6, 8 and 9.
    return {{{konyuCol, f[0]}, {konyuCol + 1, f[1]}, {konyuCol + 3, f[2]}, {konyuCol + 4, f[3]}}};
}

// Widths of the boxes beside the grid before a run: a recovery rate, counts
// and balances of the size a long run reaches; a larger figure widens its box.
const char* const WidestRate = "99999.9%";
const char* const WidestCount = "9999999";
const char* const WidestDays = "99999";
// Like the two texts above, this is measured and not shown. Sign and separators are part of it
// because they take up width too.
const char* const WidestYen = "-999,999,999,999";

}  // namespace

// Writes the totals and widens the columns that would cut one. Widening shifts the columns to the
// right of it, so the caller has to run PlaceTotals() afterwards, as the window's ShowTotals()
// does.
void ShowTotals(TRichGrid* grid, const TTotalFields& f, const TBakenSimulationLegsTotals& t, int konyuCol) {
    // The order has to match that of TotalFields(), as text i goes into field i. A new total needs
    // the same place in both, and PlaceTotals() picks its fields by these positions as well.
    const std::string* texts[] = {&t.TotalKonyuKingaku, &t.TotalHaraimodoshiKingaku,
                                  &t.TotalTekichuRitsu, &t.TotalShushi,
                                  &t.TotalKaishuRitsu,  &t.MaxShushi,
                                  &t.MinShushi,         &t.MaxRuikei,
                                  &t.MinRuikei,         &t.TekichuCount,
                                  &t.RaceCount};
    for (size_t i = 0; i < f.size(); ++i) f[i]->setText(Q(*texts[i]));
    // A total under its column is as wide as the column: the column grows for it.
    for (const auto& [col, field] : UnderColumns(f, konyuCol)) WidenColumnForBox(grid, col, field);
}

// Lays out the totals by hand, since they have to follow the grid's columns, which no layout does.
// It works from the present column positions and box texts, so it has to run again whenever a
// column, the grid size or a total changes. Repeated calls are fine.
void PlaceTotals(QWidget* form, TRichGrid* grid, QWidget* pnlTotal, const TTotalFields& f, int konyuCol,
                 int extremesCol) {
    QLineEdit *txtTotalKaishuRitsu = f[4], *txtMaxShushi = f[5], *txtMinShushi = f[6], *txtMaxRuikei = f[7],
              *txtMinRuikei = f[8], *txtTekichuCount = f[9], *txtRaceCount = f[10];
    const TGridCells& c = grid->Cells();
    // The offset from the panel's coordinates to those of the grid's viewport. Both are mapped
    // through the form, because neither widget is the parent of the other. With the viewport at x
    // 5 and the panel at x 4, a column at 0 stands at 1 in the panel.
    const QPoint origin = grid->viewport()->mapTo(form, QPoint(0, 0)) - pnlTotal->mapTo(form, QPoint(0, 0));
    auto colX = [&](int col) { return origin.x() + grid->columnViewportPosition(col); };
    // Under the columns 購入金額, 配当金, 的中率 and 収支, as wide as they are.
    for (const auto& [col, field] : UnderColumns(f, konyuCol)) field->setGeometry(colX(col), 2, c.ColWidth(col), 22);
    // Beside the grid, each label then its box, left to right without
    // covering one another; a box is wide enough for its figure.
    auto label = [pnlTotal](const char* caption, QLineEdit* field) {
        const QString name = field->objectName() + QStringLiteral("Label");
        auto* l = pnlTotal->findChild<QLabel*>(name);
        // The label is made on the first call and found by its name on later ones. Without the
        // lookup each new layout would put another label on top.
        if (!l) {
            l = new QLabel(Q(caption), pnlTotal);
            l->setObjectName(name);
            // A child created after its parent is on screen stays hidden until it is shown
            // explicitly.
            l->show();
        }
        // The positions below are computed from the label's width, so it has to fit its caption
        // first.
        l->adjustSize();
        return l;
    };
    auto width = [](QLineEdit* field, const char* widest) {
        // Wide enough for the sample and for the text now in the box, and 64 at least. The sample
        // keeps the boxes from jumping about when usual figures arrive.
        return std::max({64, BoxWidthFor(field, widest), BoxWidthFor(field, S(field))});
    };
    // Places a label and its box and returns the box's right edge, from which the next pair
    // starts. With x 4, a label width of 60 and a box of 64, the box begins at 66 and the result
    // is 130.
    auto pair = [](QLabel* l, QLineEdit* field, int x, int labelWidth, int y, int w) {
        l->move(x, y + 4);
        field->setGeometry(x + labelWidth + 2, y, w, 22);
        return x + labelWidth + 2 + w;
    };
    // 回収率 above 的中数, 対象開催数 after 的中数.
    const int x0 = std::max(4, colX(0));
    QLabel* lKaishu = label("回収率：", txtTotalKaishuRitsu);
    QLabel* lTekichu = label("的中数：", txtTekichuCount);
    QLabel* lRace = label("対象開催数：", txtRaceCount);
    // Both rows use the wider of the two captions, so that their boxes begin at the same x.
    const int firstLabel = std::max(lKaishu->width(), lTekichu->width());
    const int end0 = pair(lKaishu, txtTotalKaishuRitsu, x0, firstLabel, 2, width(txtTotalKaishuRitsu, WidestRate));
    // The second row starts at 26: the first takes 2 to 24, and this one ends at 48, inside the
    // panel's fixed height of 52.
    const int tekichuEnd = pair(lTekichu, txtTekichuCount, x0, firstLabel, 26, width(txtTekichuCount, WidestCount));
    const int end1 =
        pair(lRace, txtRaceCount, tekichuEnd + 8, lRace->width(), 26, width(txtRaceCount, WidestDays));
    // The extremes from the column extremesCol on, after what stands left of them.
    QLabel* lMaxShushi = label("最大収支：", txtMaxShushi);
    QLabel* lMinShushi = label("最小収支：", txtMinShushi);
    QLabel* lMaxRuikei = label("最大累計：", txtMaxRuikei);
    QLabel* lMinRuikei = label("最小累計：", txtMinRuikei);
    // The extremes start at their column, or 12 pixels after the longer of the two rows on the
    // left if that reaches further.
    const int xe = std::max(colX(extremesCol), std::max(end0, end1) + 12);
    const int shushiLabel = std::max(lMaxShushi->width(), lMinShushi->width());
    const int shushiWidth = std::max(width(txtMaxShushi, WidestYen), width(txtMinShushi, WidestYen));
    const int end2 = pair(lMaxShushi, txtMaxShushi, xe, shushiLabel, 2, shushiWidth);
    pair(lMinShushi, txtMinShushi, xe, shushiLabel, 26, shushiWidth);
    const int ruikeiLabel = std::max(lMaxRuikei->width(), lMinRuikei->width());
    const int ruikeiWidth = std::max(width(txtMaxRuikei, WidestYen), width(txtMinRuikei, WidestYen));
    // A wide gap, narrowed where the totals under the columns would be met.
    const int room = colX(konyuCol) - 4 - (end2 + ruikeiLabel + 2 + ruikeiWidth);
    // With the purchase column at 640, end2 at 400, a caption of 60 and a box of 120, room is 636
    // - 582 = 54 and is used as it is. A column at 700 gives 114, cut to 92; one at 560 gives -26,
    // raised to 12.
    const int xr = end2 + std::clamp(room, 12, 92);
    pair(lMaxRuikei, txtMaxRuikei, xr, ruikeiLabel, 2, ruikeiWidth);
    pair(lMinRuikei, txtMinRuikei, xr, ruikeiLabel, 26, ruikeiWidth);
}

// The order is a contract: 0 to 3 stand under grid columns, 4 to 10 beside them. ShowTotals() and
// PlaceTotals() address the fields by these positions.
TTotalFields TBakenSimulationLegsControls::TotalFields() const {
    return {txtTotalKonyuKingaku, txtTotalHaraimodoshiKingaku, txtTotalTekichuRitsu, txtTotalShushi, txtTotalKaishuRitsu,
            txtMaxShushi, txtMinShushi, txtMaxRuikei, txtMinRuikei, txtTekichuCount, txtRaceCount};
}

// Creates the whole content of the form and stores the pointers in c; Qt's parent chain owns the
// widgets. It is meant to run once per form, as it installs the form's layout. The differences
// between families come in through l: grid columns, headers, captions and the optional extras.
void BuildControls(QWidget* form, TBakenSimulationLegsControls& c, const TBakenSimulationLegsLayout& l) {
    auto* root = new QVBoxLayout(form);
    root->setContentsMargins(4, 4, 4, 0);
    auto* split = new TJokenSplitter(form);
    root->addWidget(split, 1);
    // Created without a parent; the scroll area takes it over in setWidget() below.
    auto* pnlJoken = Named(new QWidget, "pnlJoken");
    auto* top = new QHBoxLayout(pnlJoken);
    top->setContentsMargins(0, 0, 0, 0);

    // ---- Period and extraction conditions ----
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    // The form is just the first parent. Adding the group to the layout moves it into the panel,
    // and the other groups are handled the same way.
    auto* grpDate = Named(new QGroupBox(Q("日付"), form), "grpDate");
    {
        auto* dl = new QHBoxLayout(grpDate);
        AddPeriod(grpDate, dl, {&c.edtYY1, &c.edtMM1, &c.edtDD1, &c.edtYY2, &c.edtMM2, &c.edtDD2});
        dl->addStretch();
    }
    left->addWidget(grpDate);
    // The optional place for a family's own conditions, between the period and the extraction
    // conditions.
    if (l.UnderDate) l.UnderDate(left);
    auto* grpJoken = Named(new QGroupBox(Q("買い目抽出条件"), form), "grpKaimeChushutsuJoken");
    c.fraSimuJoken = Named(new TfraChushutsuJoken(grpJoken), "fraSimuJoken");
    c.fraSimuJoken->lblHeikinTekichuRitsu->setText(Q("平均的中率×"));
    // The combined-rate row of the normal back-test has no place here.
    for (QWidget* w : std::initializer_list<QWidget*>{
             c.fraSimuJoken->chkTekichuRitsuGokeiTHTREnabled, c.fraSimuJoken->lblTekichuRitsuGokeiTHTR,
             c.fraSimuJoken->edtTekichuRitsuGokeiTHTR1, c.fraSimuJoken->lblTekichuRitsuGokeiTHTR1,
             c.fraSimuJoken->edtTekichuRitsuGokeiTHTR2, c.fraSimuJoken->lblTekichuRitsuGokeiTHTR2,
             c.fraSimuJoken->chkTekichuRitsuGokeiTHTRRange})
        w->hide();
    (new QVBoxLayout(grpJoken))->addWidget(c.fraSimuJoken);
    left->addWidget(grpJoken);

    c.grpTaishoBa = Named(new QGroupBox(Q("対象馬絞込"), form), "grpTaishoBa");
    {
        auto* tl = new QGridLayout(c.grpTaishoBa);
        c.cboTanRenFuku = Named(new QComboBox(c.grpTaishoBa), "cboTanRenFuku");
        // The position in this list is what goes into the run conditions and the settings, and
        // LoadLastJoken() accepts 0 to 2 for it.
        for (const char* item : {"単勝率", "連勝率", "複勝率"}) c.cboTanRenFuku->addItem(Q(item));
        c.edtHeikinTekichuRitsuKeisu = Edit(c.grpTaishoBa, "edtHeikinTekichuRitsuKeisu", 5, TKeyFilter::PermitFloatOnly);
        c.edtKitaichiFrom = Edit(c.grpTaishoBa, "edtKitaichiFrom", 7, TKeyFilter::PermitFloatOnly);
        c.edtKitaichiTo = Edit(c.grpTaishoBa, "edtKitaichiTo", 7, TKeyFilter::PermitFloatOnly);
        tl->addWidget(c.cboTanRenFuku, 0, 0);
        tl->addWidget(Label(c.grpTaishoBa, "が平均×"), 0, 1);
        tl->addWidget(c.edtHeikinTekichuRitsuKeisu, 0, 2);
        tl->addWidget(Label(c.grpTaishoBa, "以上"), 0, 3, 1, 2);
        tl->addWidget(Label(c.grpTaishoBa, "単勝期待値"), 1, 0);
        tl->addWidget(c.edtKitaichiFrom, 1, 1);
        tl->addWidget(Label(c.grpTaishoBa, "%以上"), 1, 2);
        tl->addWidget(c.edtKitaichiTo, 1, 3);
        tl->addWidget(Label(c.grpTaishoBa, "%未満"), 1, 4);
        if (l.TaishoBaNote) tl->addWidget(Label(c.grpTaishoBa, l.TaishoBaNote), 2, 0, 1, 5);
    }
    left->addWidget(c.grpTaishoBa);
    left->addStretch();

    // ---- Options ----
    auto* right = new QVBoxLayout;
    top->addLayout(right);
    c.grpKingakuHaibun = Named(new QGroupBox(Q("金額配分"), form), "grpKingakuHaibun");
    {
        auto* gl = new QGridLayout(c.grpKingakuHaibun);
        c.radHaibunKinto = Named(new QRadioButton(Q("均等買い"), c.grpKingakuHaibun), "radHaibunKinto");
        c.radHaibunTekichuRitsu = Named(new QRadioButton(Q("的中率買い"), c.grpKingakuHaibun), "radHaibunTekichuRitsu");
        c.radHaibunKinto->setChecked(true);
        c.edtHaibunKingaku = Edit(c.grpKingakuHaibun, "edtHaibunKingaku", 6, TKeyFilter::PermitIntOnly);
        // The form's eventFilter() checks the amount when the focus leaves this field.
        c.edtHaibunKingaku->installEventFilter(form);
        gl->addWidget(c.radHaibunKinto, 0, 0, 1, 3);
        gl->addWidget(c.radHaibunTekichuRitsu, 1, 0, 1, 3);
        gl->addWidget(Label(c.grpKingakuHaibun, "単価："), 2, 0);
        gl->addWidget(c.edtHaibunKingaku, 2, 1);
        gl->addWidget(Label(c.grpKingakuHaibun, "円"), 2, 2);
    }
    right->addWidget(c.grpKingakuHaibun);

    c.grpSisuCode = Named(new QGroupBox(Q("対象指数"), form), "grpSisuCode");
    c.cboSisuCode = Named(new QComboBox(c.grpSisuCode), "cboSisuCode");
    (new QVBoxLayout(c.grpSisuCode))->addWidget(c.cboSisuCode);
    right->addWidget(c.grpSisuCode);

    c.grpTanshoRitsuKeisan = Named(new QGroupBox(Q("単勝率計算式"), form), "grpTanshoRitsuKeisan");
    c.cboTanshoRitsuKeisan = Named(new QComboBox(c.grpTanshoRitsuKeisan), "cboTanshoRitsuKeisan");
    // The combo and the label lie in the same place. SetTanshoRitsuKeisanControls() shows one and
    // hides the other.
    c.cboTanshoRitsuKeisan->setGeometry(16, 20, 180, 24);
    c.lblTanshoRitsuKeisan = Named(new QLabel(c.grpTanshoRitsuKeisan), "lblTanshoRitsuKeisan");
    c.lblTanshoRitsuKeisan->setGeometry(16, 20, 200, 24);
    c.lblTanshoRitsuKeisan->hide();
    // The group has no layout, so it would not reserve room for its children by itself. The label
    // reaches to 16 + 200 = 216 across and 20 + 24 = 44 down.
    c.grpTanshoRitsuKeisan->setMinimumSize(220, 52);
    right->addWidget(c.grpTanshoRitsuKeisan);

    c.rgrTekichuRitsuChoseiOption = Named(new QGroupBox(Q("的中率調整オプション"), form), "rgrTekichuRitsuChoseiOption");
    c.TekichuRitsuChoseiOption = RadioGroup(
        c.rgrTekichuRitsuChoseiOption,
        {"使用しない", "平均的中率×　　　　を誤差として的中率から減算", "的中率×　　　　を誤差補正した的中率として扱う"},
        Qt::Vertical);
    // The box is a child of the radio button itself, so it stays with the caption when the layout
    // moves the button.
    c.edtTekichuRitsuGensanKeisu =
        Edit(c.TekichuRitsuChoseiOption->button(1), "edtTekichuRitsuGensanKeisu", 4, TKeyFilter::PermitFloatOnly);
    c.edtTekichuRitsuChoseiKeisu =
        Edit(c.TekichuRitsuChoseiOption->button(2), "edtTekichuRitsuChoseiKeisu", 4, TKeyFilter::PermitFloatOnly);
    // The boxes sit in the ideographic blanks of their captions.
    c.edtTekichuRitsuGensanKeisu->move(20 + QFontMetrics(form->font()).horizontalAdvance(Q("平均的中率×")), 0);
    c.edtTekichuRitsuChoseiKeisu->move(20 + QFontMetrics(form->font()).horizontalAdvance(Q("的中率×")), 0);
    right->addWidget(c.rgrTekichuRitsuChoseiOption);

    auto* grpHosei = Named(new QGroupBox(form), "grpHoseiNyuryoku");
    c.chkHoseiNyuryoku = Named(new QCheckBox(Q("補正入力値を使用"), grpHosei), "chkHoseiNyuryoku");
    c.chkHoseiNyuryoku->setChecked(true);
    (new QVBoxLayout(grpHosei))->addWidget(c.chkHoseiNyuryoku);
    right->addWidget(grpHosei);
    // The aggregation unit with the conditions, so the results keep its height.
    c.rgrShukeiTanni = Named(new QGroupBox(Q("集計単位"), form), "rgrShukeiTanni");
    c.ShukeiTanni = RadioGroup(c.rgrShukeiTanni, {l.ShukeiTanniItems[0], l.ShukeiTanniItems[1], l.ShukeiTanniItems[2]},
                                  Qt::Horizontal);
    right->addWidget(c.rgrShukeiTanni);
    right->addStretch();
    // Done after the panel has its layout and groups, so that the scroll area works with a
    // complete size hint. From here on it owns the panel.
    split->Joken->setWidget(pnlJoken);

    // ---- Results ----
    auto* results = new QVBoxLayout(split->Results);
    results->setContentsMargins(0, 0, 0, 0);
    c.grdSimulation = Named(new TRichGrid(form), "grdSimulation");
    results->addWidget(c.grdSimulation, 1);
    TGridCells& gc = c.grdSimulation->Cells();
    gc.SetColCount(l.Cols);
    // An empty result is one row, the header. AddRow() appends behind it and ClearRows() returns
    // to this count.
    gc.SetRowCount(1);
    gc.SetFixedRows(1);
    gc.SetFixedCols(0);
    for (int col = 0; col < l.Cols; ++col) {
        gc.SetColWidth(col, l.Widths[col]);
        gc.SetText(col, 0, l.Headers[col]);
        gc.Cell(col, 0).Align = TCellAlign::Center;
    }
    // A resize of the grid moves its columns against the totals; the form's eventFilter() picks it
    // up.
    c.grdSimulation->installEventFilter(form);
    KeepResultRows(c.grdSimulation);

    c.pnlTotal = Named(new QWidget(form), "pnlTotal");
    // Room for the two rows of boxes that PlaceTotals() sets by hand, since the panel has no
    // layout to give it a height.
    c.pnlTotal->setFixedHeight(52);
    c.txtTotalKonyuKingaku = TotalField(c.pnlTotal, "txtTotalKonyuKingaku");
    c.txtTotalHaraimodoshiKingaku = TotalField(c.pnlTotal, "txtTotalHaraimodoshiKingaku");
    c.txtTotalTekichuRitsu = TotalField(c.pnlTotal, "txtTotalTekichuRitsu");
    c.txtTotalShushi = TotalField(c.pnlTotal, "txtTotalShushi");
    c.txtTotalKaishuRitsu = TotalField(c.pnlTotal, "txtTotalKaishuRitsu");
    c.txtMaxShushi = TotalField(c.pnlTotal, "txtMaxShushi");
    c.txtMinShushi = TotalField(c.pnlTotal, "txtMinShushi");
    c.txtMaxRuikei = TotalField(c.pnlTotal, "txtMaxRuikei");
    c.txtMinRuikei = TotalField(c.pnlTotal, "txtMinRuikei");
    c.txtTekichuCount = TotalField(c.pnlTotal, "txtTekichuCount");
    c.txtRaceCount = TotalField(c.pnlTotal, "txtRaceCount");
    results->addWidget(c.pnlTotal);

    auto* bar = new QHBoxLayout;
    c.btnSimulate = Named(new QPushButton(Q("シミュレーション"), form), "btnSimulate");
    c.btnSaveJoken = Named(new QPushButton(Q("条件ファイル保存"), form), "btnSaveJoken");
    c.btnLoadJoken = Named(new QPushButton(Q("条件ファイル読込"), form), "btnLoadJoken");
    c.btnClearJoken = Named(new QPushButton(Q("条件全クリア"), form), "btnClearJoken");
    c.btnClose = Named(new QPushButton(Q("閉じる"), form), "btnClose");
    for (QPushButton* b : {c.btnSimulate, c.btnSaveJoken, c.btnLoadJoken, c.btnClearJoken}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(c.btnClose);
    root->addLayout(bar);
    c.stbStatusBar = Named(new QStatusBar(form), "stbStatusBar");
    c.stbStatusBar->setSizeGripEnabled(false);
    c.stbStatusBar->setFixedHeight(22);
    c.lblIndicatorOptionValue1 = Named(new QLabel(c.stbStatusBar), "lblIndicatorOptionValue1");
    // Placed by hand, so the bar's height has to be fixed first: 22 - 3 = 19.
    c.lblIndicatorOptionValue1->setGeometry(2, 2, 176, c.stbStatusBar->height() - 3);
    c.lblIndicatorOptionValue1->setStyleSheet(QStringLiteral("color: green"));
    c.lblIndicatorOptionValue1->hide();
    root->addWidget(c.stbStatusBar);
}

// Copies the controls into the run conditions in one go, so the run works on values and not on
// controls. It checks nothing; CheckJoken() calls it after the checks of the entry fields.
void ReadRunJoken(const TBakenSimulationLegsControls& c, TBakenSimulationLegsRunJoken& j) {
    // A group without a checked button answers -1, which would become 255 as a byte, so it is
    // raised to 0.
    j.TekichuRitsuChoseiOption = static_cast<uint8_t>(std::max(0, c.TekichuRitsuChoseiOption->checkedId()));
    j.TekichuRitsuGensanKeisu = TBakenNaviLegs::KeisuX10000(S(c.edtTekichuRitsuGensanKeisu));
    j.TekichuRitsuChoseiKeisu = TBakenNaviLegs::KeisuX10000(S(c.edtTekichuRitsuChoseiKeisu));
    j.TanRenFuku = std::max(0, c.cboTanRenFuku->currentIndex());
    j.HeikinTekichuRitsuKeisu = S(c.edtHeikinTekichuRitsuKeisu);
    j.KitaichiFrom = S(c.edtKitaichiFrom);
    j.KitaichiTo = S(c.edtKitaichiTo);
    j.KingakuHaibun = c.radHaibunKinto->isChecked() ? 0 : 1;
    // The result may be ignored, because CheckHaibunKingaku() has already made sure that the text
    // is a number.
    TryStrToInt32(S(c.edtHaibunKingaku), j.HaibunKingaku);
    j.ShukeiTanni = static_cast<uint8_t>(std::max(0, c.ShukeiTanni->checkedId()));
    j.HoseiNyuryoku = c.chkHoseiNyuryoku->isChecked();
    // An empty choice (-1) becomes formula 0 here, which is why CheckJoken() looks at the combo
    // itself and not at this value.
    j.TanshoRitsuKeisan = static_cast<uint8_t>(std::max(0, c.cboTanshoRitsuKeisan->currentIndex()));
    j.SisuComboText = S(c.cboSisuCode);
    j.Chushutsu = c.fraSimuJoken->Values();
}

// Fills the formula and index combos. An error is logged and leaves the combos as far as they got,
// so the window still opens. It has to run before the saved choices are restored, since they are
// kept as positions in these lists.
void FillCombos(TBakenSimulationLegsControls& c, const char* errorCaption) {
    try {
        TRaceList list;
        TRaceLegs::SetTanshoRitsuKeisanComboSim(list);
        c.cboTanshoRitsuKeisan->clear();
        for (const std::string& item : list.Items) c.cboTanshoRitsuKeisan->addItem(Q(item));
        c.cboSisuCode->clear();
        if (gSisu) {
            TSisuCombo sisu;
            gSisu->FillSisuComboForArea(sisu, 0);
            for (const std::string& item : sisu.Items) c.cboSisuCode->addItem(Q(item));
        }
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, errorCaption, e.what(), "");
    }
}

// Shows which win rate will be used: the formula combo when it is free to choose, or a label in
// its place when the settings prescribe another source. It depends on the settings and the chosen
// index, so it runs after a change of either.
void SetTanshoRitsuKeisanControls(TBakenSimulationLegsControls& c) {
    if (!gConfig) return;
    const TConfig& cfg = *gConfig;
    const std::string code = gSisu ? gSisu->GetSisuCodeByComboText(S(c.cboSisuCode)) : std::string();
    // Without an index table the code is empty, and its first three characters are then empty too,
    // which matches no family below.
    const std::string family = code.substr(0, 3);
    // An empty label means that the user may choose a formula. The order of the tests is their
    // priority: a code starting with VMR takes the first text if the statistics setting is on,
    // while another index goes on to the two settings after it.
    std::string label;
    if (cfg.TanshoRitsuSisuFile &&
        (family == "VMR" || family == "VM2" || family == "VM3" || family == "QTP" || family == "KWX"))
        label = "統計単勝率を使用";
    else if (cfg.TanshoRitsuHensoku)
        label = "変則単勝率を使用";
    else if (cfg.UseSisuAsTanshoritsu)
        label = "指数を単勝率として使用";
    std::string indicator;
    // The adjustment from the settings is pointed out in the status bar, but not while one of
    // these two settings is on. Options other than 1 and 2 show nothing.
    if (!cfg.TanshoRitsuSisuFileHensoku && !cfg.TanshoRitsuHensoku) {
        if (cfg.TanshoRitsuChoseiOption == 1)
            indicator = "平均的中率×" + cfg.TanshoRitsuGensanKeisu.ToString() + "減算中";
        else if (cfg.TanshoRitsuChoseiOption == 2)
            indicator = "的中率×" + cfg.TanshoRitsuGosaHosei.ToString() + "を補正中";
    }
    c.cboTanshoRitsuKeisan->setVisible(label.empty());
    c.lblTanshoRitsuKeisan->setText(Q(label));
    c.lblTanshoRitsuKeisan->setVisible(!label.empty());
    c.lblIndicatorOptionValue1->setText(Q(indicator));
    c.lblIndicatorOptionValue1->setVisible(!indicator.empty());
}

void ClearRows(TRichGrid* grid) {
    TGridCells& c = grid->Cells();
    c.SetRowCount(1);
    grid->ApplyLayout();
}

// Appends one result row and tells whether a column had to grow. The caller then has to place the
// totals again, as the columns to the right have moved. cells must hold at least cols texts.
bool AddRow(TRichGrid* grid, const std::string* cells, int cols, int markCol, int lastLeftCol) {
    TGridCells& c = grid->Cells();
    // The header counts as a row, so the old count is the index of the new row: the first result
    // goes to row 1.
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
        // With lastLeftCol 2 and markCol 4, columns 0 to 2 stand left, column 4 centred and the
        // others right.
        c.Cell(col, r).Align = col <= lastLeftCol ? TCellAlign::Left
                               : col == markCol   ? TCellAlign::Center
                                                  : TCellAlign::Right;
    }
    c.EndUpdate();
    grid->ApplyLayout();
    // A single figure or the hit mark is never cut: its column grows for it.
    // The race texts and the lists of odds are left as they fall.
    bool widened = false;
    // A blank marks a text made of several parts, which may be cut. The hit mark skips that test,
    // since its text is markup and a blank in it does not mean a list.
    for (int col = 0; col < cols; ++col)
        if ((col == markCol || cells[col].find(' ') == std::string::npos) && WidenColumnToCell(grid, col, r))
            widened = true;
    return widened;
}

namespace {

// The Close item of the form's MDI frame menu, greyed while a run goes.
void SetCloseMenuEnabled(QWidget* form, bool enabled) {
    // The form has this parent only while it sits in an MDI area. Elsewhere there is no such menu
    // and nothing to do.
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!sub || !sub->systemMenu()) return;
    // The item is known by its shortcut, because its caption depends on the language.
    for (QAction* a : sub->systemMenu()->actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Close)) a->setEnabled(enabled);
}

// Gives the window its saved size at the top left corner, together with the maximised state that
// it or the settings ask for.
void PlaceSimulationWindow(QWidget* form) {
    QWidget* frame = ChildFrame(form);
    // The MDI area shows a window maximised when the active one is. Sized
    // while maximised, the frame would stay that small: the size is set in
    // the normal state, as the one it is restored to.
    const bool maximized = frame->isMaximized() || (gConfig && gConfig->ChildFormMaximize);
    if (frame->isMaximized()) frame->setWindowState(frame->windowState() & ~Qt::WindowMaximized);
    frame->move(0, 0);
    const int32_t h = gConfig ? gConfig->FormBakenSimulationHeight : 0;
    const int32_t w = gConfig ? gConfig->FormBakenSimulationWidth : 0;
    // A saved size counts when both values are set. Without a height the default is used, even if
    // a width is there; with a height alone the frame keeps the size it has.
    if (h != 0 && w != 0)
        frame->resize(w, h);
    else if (h == 0)
        frame->resize(1000, 680);
    if (maximized) frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
    // The division between conditions and results follows the size.
    if (auto* split = dynamic_cast<TJokenSplitter*>(form->findChild<QSplitter*>(QStringLiteral("splJoken")))) {
        // The splitter gets its new height from the form's layout. Without this, Fit() would
        // divide the height from before the resize.
        form->layout()->activate();
        split->Fit();
    }
}

void StoreSimulationPlacement(QWidget* form) {
    if (!gConfig) return;
    // The copies start from the stored size, so whatever SaveChildPlacement() leaves alone is
    // written back unchanged.
    int32_t h = gConfig->FormBakenSimulationHeight, w = gConfig->FormBakenSimulationWidth;
    SaveChildPlacement(form, h, w);
    gConfig->FormBakenSimulationHeight = h;
    gConfig->FormBakenSimulationWidth = w;
}

}  // namespace

bool PlaceOnFirstShow(QWidget* form, bool& placed) {
    if (placed) return false;
    // Set before the placing, so that a show event raised by the changes of size and state finds
    // the work already done.
    placed = true;
    PlaceSimulationWindow(form);
    return true;
}

// Handles the close event for the window: false means that it was refused and must stay. The first
// accepted close stores placement and conditions; a repeated one passes without saving again.
bool CloseSimulationWindow(QWidget* form, QCloseEvent* event, bool running, bool& closed, const char* caption,
                           const std::function<void()>& saveLastJoken) {
    if (running) {
        event->ignore();
        return false;
    }
    if (!closed) {
        closed = true;
        if (gErrorLog) gErrorLog->AddTagged(caption, "終了");
        if (gConfig) {
            // Both steps write into the settings in memory, so they have to come before Save().
            StoreSimulationPlacement(form);
            saveLastJoken();
            gConfig->Save();
        }
    }
    return true;
}

// Blocks or frees the ways to interfere with a run: the main window, the given buttons and the
// Close item of the frame. The main window hook is optional.
void SetRunControlsEnabled(QWidget* form, std::initializer_list<QPushButton*> buttons, bool enabled) {
    if (ChildWindowHooks().EnableMainWindow) ChildWindowHooks().EnableMainWindow(enabled);
    for (QPushButton* b : buttons) b->setEnabled(enabled);
    SetCloseMenuEnabled(form, enabled);
}

// Runs the given function between lock and unlock, and returns with the window usable again even
// when it throws. Standard exceptions end here in the log; others go on to the caller, after the
// unlock.
void RunLocked(bool& running, bool& busyCursor, const std::function<void(bool)>& lock,
               const std::function<void()>& close, const std::function<void()>& run, const std::string& errorCaption) {
    // Whatever ends the run, the window and the main window come back.
    struct TUnlock {
        bool& Running;
        const std::function<void(bool)>& Lock;
        const std::function<void()>& Close;
        // The progress window goes first. The running flag is cleared before the lock is lifted,
        // so that nothing in the reopened main window still sees a run.
        ~TUnlock() {
            Close();
            Running = false;
            Lock(true);
        }
    };
    running = true;
    lock(false);
    // From here on, leaving the function by any path unlocks. The guard keeps references, so it
    // must not outlive the arguments.
    TUnlock unlock{running, lock, close};
    // Notes that the cursor is set, which is how CloseProgress() knows that it has to give it
    // back.
    busyCursor = true;
    UiServices().SetBusyCursor(true);
    if (frmProgress) frmProgress->BeginProgress(WaitMessage, true, true);
    // Lets the locked window and the progress window be drawn before the run takes the thread.
    UiServices().ProcessMessages();
    try {
        run();
    } catch (const std::exception& e) {
        // The log may open a dialog, so the progress window and the busy cursor go away before the
        // error is reported. The guard closes again afterwards, which CloseProgress() allows.
        close();
        if (gErrorLog) gErrorLog->Error(-999, errorCaption, e.what(), "");
    }
}

}  // namespace BakenSimulationLegsForm

// ---- The core window of the two families -----------------------------------------------

using namespace BakenSimulationLegsForm;

namespace {

// A last-condition setting of a family: the family's key head and the field.
template <typename T>
T& Setting(TConfig& config, const std::string& head, const char* field) {
    // The key is the family's head followed by the field name, so two families keep their
    // conditions apart under the same field names. The result refers to the live settings, and an
    // assignment to it changes them.
    const TConfigKey* k = FindConfigKey(head + field);
    if (!k) throw std::logic_error("no settings key " + head + field);
    // T has to be the type the key is registered with; std::get throws on another one.
    return config.*std::get<T TConfig::*>(k->Field);
}

// The rows of the extraction frame with their settings fields.
struct TBoundsKeys {
    // The row of the frame, as a member pointer, with the three key names of its lower value,
    // upper value and range box.
    TJokenBounds TChushutsuJokenValues::*Row;
    const char *Lower, *Upper, *Range;
};
// Loading and saving both go through this table, so a row added here is handled in both
// directions. The names are written out because the average hit rate does not follow the pattern
// of the others.
const TBoundsKeys BoundsKeys[] = {
    {&TChushutsuJokenValues::TekichuRitsu, "TekichuRitsu1", "TekichuRitsu2", "TekichuRitsuRange"},
    {&TChushutsuJokenValues::Kitaichi, "Kitaichi1", "Kitaichi2", "KitaichiRange"},
    {&TChushutsuJokenValues::Odds, "Odds1", "Odds2", "OddsRange"},
    {&TChushutsuJokenValues::TekichuRitsuGokei, "TekichuRitsuGokei1", "TekichuRitsuGokei2", "TekichuRitsuGokeiRange"},
    {&TChushutsuJokenValues::HeikinTekichuRitsu, "HeikinTekichuRitsuKeisu", "HeikinTekichuRitsuKeisu2",
     "HeikinTekichuRitsuRange"},
    {&TChushutsuJokenValues::KitaichiGokei, "KitaichiGokei1", "KitaichiGokei2", "KitaichiGokeiRange"},
};

}  // namespace

// Sets up the title, the log and the file pickers, but no controls. Open() makes those, because it
// calls functions of the family, and the overrides of a derived class cannot be reached from a
// base constructor.
TfrmBakenSimulationLegs::TfrmBakenSimulationLegs(const TFamily& family, QWidget* parent)
    : QWidget(parent), family_(family) {
    setObjectName(QLatin1String(family.ObjectName));
    setWindowTitle(Q(family.Caption));
    // Qt deletes the window after an accepted close, so it has to be created with new, and a
    // pointer kept elsewhere is dead from then on.
    setAttribute(Qt::WA_DeleteOnClose);
    // The run's errors are to be seen.
    if (gErrorLog) gErrorLog->SetShowDialog(true);
    Log("起動");
    // The pickers are replaceable functions that answer true with a file name. If one is empty,
    // its button does nothing.
    PickSaveFile = [this](std::string& file) { return PickFile(this, true, JokenFolder(), file); };
    PickOpenFile = [this](std::string& file) { return PickFile(this, false, JokenFolder(), file); };
}

// Creates and connects the controls, then fills them. The order counts: the combos need their
// items before LoadLastJoken() can select by position, and the formula display depends on the
// index chosen there.
void TfrmBakenSimulationLegs::Open() {
    // A copy, because the hook added to it refers to this very window and must not end up in the
    // family's description.
    TBakenSimulationLegsLayout layout = family_.Layout;
    layout.UnderDate = [this](QBoxLayout* left) { BuildUnderDate(left); };
    BuildControls(this, *this, layout);
    // clicked comes from the user and not from setChecked(), so code that sets these buttons has
    // to update the run conditions itself, as LoadLastJoken() and ClearJoken() do.
    for (QRadioButton* b : {radHaibunKinto, radHaibunTekichuRitsu})
        connect(b, &QRadioButton::clicked, this, [this] { KingakuRadioSelect(); });
    // The totals stand under their columns and have to follow when the user drags a column edge.
    grdSimulation->OnColumnResized = [this](int) { grdSimulationDrawCell(); };

    connect(btnSimulate, &QPushButton::clicked, this, &TfrmBakenSimulationLegs::btnSimulateClick);
    connect(btnSaveJoken, &QPushButton::clicked, this, &TfrmBakenSimulationLegs::btnSaveJokenClick);
    connect(btnLoadJoken, &QPushButton::clicked, this, &TfrmBakenSimulationLegs::btnLoadJokenClick);
    connect(btnClearJoken, &QPushButton::clicked, this, &TfrmBakenSimulationLegs::btnClearJokenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBakenSimulationLegs::btnCloseClick);
    // activated is sent for a choice by the user but not for setCurrentIndex(). Loading and
    // clearing therefore call the handler themselves.
    connect(cboSisuCode, &QComboBox::activated, this, [this] { cboSisuCodeChange(); });

    // The frame's upper factor field and its range box are used here.
    fraSimuJoken->chkHeikinTekichuRitsuRange->show();
    fraSimuJoken->ClearJoken();
    fraSimuJoken->SetHyoukachiVisible(false);
    FillCombos(*this, ErrorCaption("コンボ設定").c_str());
    LoadLastJoken();
    SetTanshoRitsuKeisanControls();
    ClearResult();
}

void TfrmBakenSimulationLegs::Log(const std::string& text) const {
    if (gErrorLog) gErrorLog->AddTagged(family_.Caption, text);
}

std::string TfrmBakenSimulationLegs::ErrorCaption(const char* what) const {
    return std::string(family_.Caption) + " - " + what;
}

std::string TfrmBakenSimulationLegs::JokenFolder() const {
    return (gConfig ? gConfig->AppDir : ProgramFolder()) + "/" + family_.JokenFolder;
}

// ---- Opening and closing ---------------------------------------------------------

void TfrmBakenSimulationLegs::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The totals are placed after the first sizing, when the columns have their real positions.
    if (PlaceOnFirstShow(this, placed_)) grdSimulationDrawCell();
}

void TfrmBakenSimulationLegs::closeEvent(QCloseEvent* event) {
    // A refused close returns here, before the conditions that the run is still using are
    // released.
    if (!CloseSimulationWindow(this, event, running_, closed_, family_.Caption, [this] { SaveLastJoken(); })) return;
    ReleaseJoken();
    QWidget::closeEvent(event);
}

int TfrmBakenSimulationLegs::ReflectConfigChange() {
    SetTanshoRitsuKeisanControls();
    fraSimuJoken->pnlKitaichiGokei->show();
    return 0;
}

// ---- Settings --------------------------------------------------------------------------

void TfrmBakenSimulationLegs::LoadLastJoken() {
    if (!gConfig) return;
    TConfig& c = *gConfig;
    const std::string head = family_.SettingsKey;
    auto text = [&](const char* field) { return Q(Setting<std::string>(c, head, field)); };
    edtYY1->setText(text("YY1"));
    edtMM1->setText(text("MM1"));
    edtDD1->setText(text("DD1"));
    edtYY2->setText(text("YY2"));
    edtMM2->setText(text("MM2"));
    edtDD2->setText(text("DD2"));
    LoadFamilyLastJoken(c);
    TChushutsuJokenValues v;
    for (const TBoundsKeys& k : BoundsKeys)
        v.*k.Row = {Setting<std::string>(c, head, k.Lower), Setting<std::string>(c, head, k.Upper),
                    Setting<bool>(c, head, k.Range)};
    v.HeikinTekichuRitsuEnabled = Setting<bool>(c, head, "HeikinTekichuRitsuEnabled");
    v.HyoukachiVisible = false;
    fraSimuJoken->SetValues(v);
    // 1 stands for the split by hit rate; other values give the even split.
    const bool tekichuRitsu = Setting<uint8_t>(c, head, "KingakuHaibunIndex") == 1;
    (tekichuRitsu ? radHaibunTekichuRitsu : radHaibunKinto)->setChecked(true);
    SharedRunJoken().KingakuHaibun = tekichuRitsu ? 1 : 0;
    edtHaibunKingaku->setText(text("HaibunKingaku"));
    Check(TekichuRitsuChoseiOption, Setting<uint8_t>(c, head, "TekichuRitsuChoseiOption"));
    edtTekichuRitsuGensanKeisu->setText(Q(CoefText(Setting<Currency>(c, head, "TekichuRitsuGensanKeisu"))));
    edtTekichuRitsuChoseiKeisu->setText(Q(CoefText(Setting<Currency>(c, head, "TekichuRitsuChoseiKeisu"))));
    const int kind = Setting<int32_t>(c, head, "TaishoBaTanRenFukuIndex");
    cboTanRenFuku->setCurrentIndex(kind >= 0 && kind <= 2 ? kind : 0);
    edtHeikinTekichuRitsuKeisu->setText(text("TaishoBaHeikinTekichuRitsuKeisu"));
    edtKitaichiFrom->setText(text("TaishoBaKitaichiFrom"));
    edtKitaichiTo->setText(text("TaishoBaKitaichiTo"));
    Check(ShukeiTanni, Setting<uint8_t>(c, head, "ShukeiTanniIndex"));
    chkHoseiNyuryoku->setChecked(Setting<bool>(c, head, "HoseiNyuryoku"));
    const int formula = Setting<int32_t>(c, head, "TanshoRitsuKeisanIndex");
    // A stored formula 4 in a list of three items falls back to 0, and an empty list gets -1. The
    // index combo below follows the same rule.
    cboTanshoRitsuKeisan->setCurrentIndex(formula >= 0 && formula < cboTanshoRitsuKeisan->count() ? formula
                                          : cboTanshoRitsuKeisan->count() > 0                       ? 0
                                                                                                    : -1);
    const int item = KeptSisuIndex();
    cboSisuCode->setCurrentIndex(item >= 0 && item < cboSisuCode->count() ? item : cboSisuCode->count() > 0 ? 0 : -1);
    cboSisuCodeChange();
}

// The counterpart of LoadLastJoken(), with the same keys. It changes the settings in memory;
// CloseSimulationWindow() writes them out afterwards.
void TfrmBakenSimulationLegs::SaveLastJoken() {
    if (!gConfig) return;
    TConfig& c = *gConfig;
    const std::string head = family_.SettingsKey;
    auto text = [&](const char* field) -> std::string& { return Setting<std::string>(c, head, field); };
    text("YY1") = S(edtYY1);
    text("MM1") = S(edtMM1);
    text("DD1") = S(edtDD1);
    text("YY2") = S(edtYY2);
    text("MM2") = S(edtMM2);
    text("DD2") = S(edtDD2);
    SaveFamilyLastJoken(c);
    const TChushutsuJokenValues v = fraSimuJoken->Values();
    for (const TBoundsKeys& k : BoundsKeys) {
        text(k.Lower) = (v.*k.Row).Lower;
        text(k.Upper) = (v.*k.Row).Upper;
        Setting<bool>(c, head, k.Range) = (v.*k.Row).Range;
    }
    Setting<bool>(c, head, "HeikinTekichuRitsuEnabled") = v.HeikinTekichuRitsuEnabled;
    Setting<uint8_t>(c, head, "KingakuHaibunIndex") = radHaibunTekichuRitsu->isChecked() ? 1 : 0;
    text("HaibunKingaku") = S(edtHaibunKingaku);
    Setting<uint8_t>(c, head, "TekichuRitsuChoseiOption") =
        static_cast<uint8_t>(std::max(0, TekichuRitsuChoseiOption->checkedId()));
    // Text that is not a number is kept as 0 and comes back as an empty box.
    Setting<Currency>(c, head, "TekichuRitsuGensanKeisu") = CoefOf(S(edtTekichuRitsuGensanKeisu));
    Setting<Currency>(c, head, "TekichuRitsuChoseiKeisu") = CoefOf(S(edtTekichuRitsuChoseiKeisu));
    Setting<int32_t>(c, head, "TaishoBaTanRenFukuIndex") = cboTanRenFuku->currentIndex();
    text("TaishoBaHeikinTekichuRitsuKeisu") = S(edtHeikinTekichuRitsuKeisu);
    text("TaishoBaKitaichiFrom") = S(edtKitaichiFrom);
    text("TaishoBaKitaichiTo") = S(edtKitaichiTo);
    Setting<uint8_t>(c, head, "ShukeiTanniIndex") = static_cast<uint8_t>(std::max(0, ShukeiTanni->checkedId()));
    Setting<bool>(c, head, "HoseiNyuryoku") = chkHoseiNyuryoku->isChecked();
    Setting<int32_t>(c, head, "TanshoRitsuKeisanIndex") = cboTanshoRitsuKeisan->currentIndex();
    // KeptSisuIndex() gives access to the stored position itself, so this assignment saves it.
    KeptSisuIndex() = cboSisuCode->currentIndex();
}

// ---- Condition files -------------------------------------------------------------------

std::string TfrmBakenSimulationLegs::SisuKubun() const {
    return gSisu ? gSisu->GetSisuCodeForKeibajo(S(cboSisuCode)) : std::string();
}

void TfrmBakenSimulationLegs::SelectSisuKubun(const std::string& kubun) {
    if (gSisu) cboSisuCode->setCurrentIndex(gSisu->GetSisuComboIndex(kubun));
}

TChushutsuJokenValues TfrmBakenSimulationLegs::FrameValues() const { return fraSimuJoken->Values(); }

// Shows extraction values that come from a condition file. The range box of the average hit rate
// is not taken from them but stays as it is on screen, just as ClearJoken() leaves it.
void TfrmBakenSimulationLegs::ShowFileFrameValues(TChushutsuJokenValues v) {
    v.HeikinTekichuRitsu.Range = fraSimuJoken->chkHeikinTekichuRitsuRange->isChecked();
    v.HyoukachiVisible = false;
    fraSimuJoken->SetValues(v);
}

void TfrmBakenSimulationLegs::btnSaveJokenClick() {
    std::string file;
    // Without a chosen file there is nothing to do. SaveJokenFile() and LoadJokenFile() answer 0
    // for success.
    if (!PickSaveFile || !PickSaveFile(file)) return;
    // A failed save must not look saved.
    if (SaveJokenFile(file) != 0) ShowJokenFileError("条件ファイルを保存できませんでした", file);
}

void TfrmBakenSimulationLegs::btnLoadJokenClick() {
    std::string file;
    if (!PickOpenFile || !PickOpenFile(file)) return;
    // A file that is not read (missing or damaged) changes nothing, and says so.
    if (LoadJokenFile(file) != 0) ShowJokenFileError("条件ファイルを読み込めませんでした", file);
}

void TfrmBakenSimulationLegs::btnClearJokenClick() {
    if (UiServices().MessageBox("設定済みの全条件をクリアしますか？", "確認", TMsgIcon::Question, TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return;
    ClearJoken();
}

void TfrmBakenSimulationLegs::ClearJoken() {
    for (TRightEdit* e : {edtYY1, edtMM1, edtDD1, edtYY2, edtMM2, edtDD2}) e->clear();
    // Every text and range box of the frame, but not the average-hit-rate range box.
    const bool heikinRange = fraSimuJoken->chkHeikinTekichuRitsuRange->isChecked();
    // This clears that range box as well, so its state was read before and is put back below.
    fraSimuJoken->ClearJoken();
    fraSimuJoken->SetHyoukachiVisible(false);
    fraSimuJoken->chkHeikinTekichuRitsuRange->setChecked(heikinRange);
    radHaibunKinto->setChecked(true);
    SharedRunJoken().KingakuHaibun = 0;
    edtHaibunKingaku->clear();
    cboSisuCode->setCurrentIndex(cboSisuCode->count() > 0 ? 0 : -1);
    Check(TekichuRitsuChoseiOption, 0);
    // The coefficients go back to the settings' default, 1: empty boxes would
    // be saved as 0.
    edtTekichuRitsuGensanKeisu->setText(Q(CoefText(Currency::FromInt(1))));
    edtTekichuRitsuChoseiKeisu->setText(Q(CoefText(Currency::FromInt(1))));
    cboTanRenFuku->setCurrentIndex(0);
    for (TRightEdit* e : {edtHeikinTekichuRitsuKeisu, edtKitaichiFrom, edtKitaichiTo}) e->clear();
    Check(ShukeiTanni, 0);
    chkHoseiNyuryoku->setChecked(true);
    const int def = gConfig ? gConfig->TanshoRitsuKeisanDefault : 0;
    // A default beyond the list leaves the combo without a choice, and CheckJoken() then refuses a
    // run until a formula is picked.
    cboTanshoRitsuKeisan->setCurrentIndex(def < cboTanshoRitsuKeisan->count() ? def : -1);
    ClearFamilyJoken();
    cboSisuCodeChange();
}

// ---- Displays ----------------------------------------------------------------------------

void TfrmBakenSimulationLegs::cboSisuCodeChange() {
    // The box is greyed out for these indexes, while its tick stays and returns to use with
    // another index.
    chkHoseiNyuryoku->setEnabled(!IsHoseiNyuryokuSisu(S(cboSisuCode)));
    SetTanshoRitsuKeisanControls();
}

void TfrmBakenSimulationLegs::SetTanshoRitsuKeisanControls() {
    BakenSimulationLegsForm::SetTanshoRitsuKeisanControls(*this);
}

void TfrmBakenSimulationLegs::KingakuRadioSelect() {
    Log("区分切替");
    // The choice goes into the run conditions at once; ReadRunJoken() sets it again at the start
    // of a run.
    SharedRunJoken().KingakuHaibun = radHaibunKinto->isChecked() ? 0 : 1;
}

// ---- Checks -----------------------------------------------------------------------------

void TfrmBakenSimulationLegs::Focus(QWidget* w, bool clear) {
    if (!w) return;
    if (clear)
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    if (isVisible() && w->isVisible() && w->isEnabled()) w->setFocus();
}

bool TfrmBakenSimulationLegs::CheckDateJoken() {
    TSimCheckFailure failure;
    const std::array<std::string, 3> row1{S(edtYY1), S(edtMM1), S(edtDD1)}, row2{S(edtYY2), S(edtMM2), S(edtDD2)};
    TBakenSimulationLegsRunJoken& j = SharedRunJoken();
    if (CheckDateRows(row1, row2, j.DateFrom, j.DateTo, failure, ErrorCaption("日付条件チェック").c_str())) return true;
    QWidget* const fields[] = {edtYY1, edtMM1, edtDD1, edtYY2, edtMM2, edtDD2};
    // Turns the failed field into an array index by its distance from YY1: a distance of 2 is
    // edtDD1. This needs the six date values to stand together in TSimField in the order of the
    // array; other values set no focus.
    const int at = static_cast<int>(failure.Focus) - static_cast<int>(TSimField::YY1);
    if (at >= 0 && at < 6) Focus(fields[at]);
    return false;
}

bool TfrmBakenSimulationLegs::CheckHaibunKingaku() {
    const std::string t = S(edtHaibunKingaku);
    int32_t v = 0;
    // Amounts are whole tens: 150 passes, 155 leaves a remainder of 5, and 0 is refused. The field
    // takes six characters, so 999990 is the largest amount.
    if (!t.empty() && AllDigits(t) && TryStrToInt32(t, v) && v != 0 && v % 10 == 0) return true;
    ShowSimWarning("配分金額の値が不正です（10円単位で金額を入力して下さい）");
    Focus(edtHaibunKingaku, true);
    return false;
}

bool TfrmBakenSimulationLegs::CheckKitaichiRange() {
    if (TBakenNaviLegs::CheckKitaichiRange(S(edtKitaichiFrom), S(edtKitaichiTo))) return true;
    Focus(edtKitaichiFrom);
    return false;
}

// Goes through the checks and stops at the first that fails, so the user gets one message at a
// time. The period is stored by its own check; the other conditions are copied once the entry
// fields have passed. An exception counts as a failed check.
bool TfrmBakenSimulationLegs::CheckJoken() {
    try {
        if (!CheckDateJoken()) return false;
        if (fraSimuJoken->CheckRange() != 0) return false;
        if (!CheckHaibunKingaku()) return false;
        if (!CheckKitaichiRange()) return false;
        ReadRunJoken(*this, SharedRunJoken());
        ReadFamilyRunJoken();
        if (cboTanshoRitsuKeisan->currentIndex() < 0) {
            ShowSimWarning("単勝率計算式が選択されていません");
            Focus(cboTanshoRitsuKeisan);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, ErrorCaption("検索条件チェック"), "", e.what());
        return false;
    }
}

bool TfrmBakenSimulationLegs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == grdSimulation) grdSimulationResize();
    // Once the window is closed the field may still lose the focus, and a warning would then come
    // too late.
    if (event->type() == QEvent::FocusOut && watched == edtHaibunKingaku && !closed_ && edtHaibunKingaku->isVisible()) {
        // Leaving the field for another control, not the window losing the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a menu must not raise a warning about a
        // half-typed amount.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edtHaibunKingakuExit();
    }
    // The events are just watched and go on to the control as usual.
    return QWidget::eventFilter(watched, event);
}

// ---- Run ---------------------------------------------------------------------------------

void TfrmBakenSimulationLegs::SetControlsEnabled(bool enabled) {
    SetRunControlsEnabled(this, {btnSimulate, btnSaveJoken, btnLoadJoken, btnClearJoken, btnClose}, enabled);
}

void TfrmBakenSimulationLegs::ClearResult() {
    ClearRows();
    for (QLineEdit* e : TotalFields()) e->clear();
    // Shows the emptied grid at once, before a run keeps the thread busy.
    UiServices().ProcessMessages();
}

void TfrmBakenSimulationLegs::btnSimulateClick() {
    // A run processes events while it goes, so a second start could arrive in the middle of the
    // first.
    if (running_) return;
    Log("「シミュレーション」ボタン");
    // Cleared before the checks, so the results of an earlier run do not stay beside conditions
    // that were refused.
    ClearResult();
    if (!CheckJoken()) return;
    RunLocked(
        running_, busyCursor_, [this](bool enabled) { SetControlsEnabled(enabled); }, [this] { ProgressClose(); },
        [this] {
            // Makes the first step of this run process events at once instead of measuring from
            // the previous run's last pump.
            pumped_ = false;
            Run();
        },
        ErrorCaption("統計処理"));
}

void TfrmBakenSimulationLegs::btnCloseClick() {
    Log("「閉じる」ボタン");
    // Closes the frame around the form instead of the form by itself; the close still passes
    // through closeEvent(), which saves the conditions.
    ChildFrame(this)->close();
}

// ---- Grid and totals -------------------------------------------------------------------

void TfrmBakenSimulationLegs::grdSimulationDrawCell() {
    PlaceTotals(this, grdSimulation, pnlTotal, TotalFields(), family_.KonyuCol, family_.ExtremesCol);
}

// ---- The run's view ----------------------------------------------------------------------

void TfrmBakenSimulationLegs::ProgressSetMax(int max) {
    if (frmProgress) frmProgress->SetMax(max);
}

void TfrmBakenSimulationLegs::ProgressStep() { PumpStep(pumped_, lastPump_); }

// Without a progress window there is nothing to cancel, and the run goes on.
bool TfrmBakenSimulationLegs::ProgressCanceled() { return frmProgress && frmProgress->IsCanceled(); }

void TfrmBakenSimulationLegs::ProgressClose() { CloseProgress(busyCursor_); }

void TfrmBakenSimulationLegs::ClearRows() { BakenSimulationLegsForm::ClearRows(grdSimulation); }

void TfrmBakenSimulationLegs::AddRowCells(const std::string* cells) {
    // The totals are placed again only if a column grew, which spares the layout work for the
    // other rows of a long run.
    if (AddRow(grdSimulation, cells, family_.Layout.Cols, family_.MarkCol, family_.LastLeftCol))
        grdSimulationDrawCell();
}

void TfrmBakenSimulationLegs::ShowTotals(const TBakenSimulationLegsTotals& t) {
    BakenSimulationLegsForm::ShowTotals(grdSimulation, TotalFields(), t, family_.KonyuCol);
    // Has to follow the call above, which may have widened columns.
    grdSimulationDrawCell();
}
