#include "strategy/FormBakenSimulationLegs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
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

void ShowJokenFileError(const char* message, const std::string& file) {
    UiServices().MessageBox(std::string(message) + "\r\n" + file, "エラー", TMsgIcon::Error, TMsgButtons::OK);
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

TTotalFields TBakenSimulationLegsControls::TotalFields() const {
    return {txtTotalKonyuKingaku, txtTotalHaraimodoshiKingaku, txtTotalTekichuRitsu, txtTotalShushi, txtTotalKaishuRitsu,
            txtMaxShushi, txtMinShushi, txtMaxRuikei, txtMinRuikei, txtTekichuCount, txtRaceCount};
}

void BuildControls(QWidget* form, TBakenSimulationLegsControls& c, const TBakenSimulationLegsLayout& l) {
    auto* root = new QVBoxLayout(form);
    root->setContentsMargins(4, 4, 4, 0);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    // ---- Period and extraction conditions ----
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    auto* grpDate = Named(new QGroupBox(Q("日付"), form), "grpDate");
    {
        auto* dl = new QHBoxLayout(grpDate);
        auto date = [&](TRightEdit*& y, TRightEdit*& m, TRightEdit*& d, const char* yn, const char* mn,
                        const char* dn) {
            y = Edit(grpDate, yn, 4, TKeyFilter::PermitIntOnly);
            m = Edit(grpDate, mn, 2, TKeyFilter::PermitIntOnly);
            d = Edit(grpDate, dn, 2, TKeyFilter::PermitIntOnly);
            dl->addWidget(y);
            dl->addWidget(Label(grpDate, "年"));
            dl->addWidget(m);
            dl->addWidget(Label(grpDate, "月"));
            dl->addWidget(d);
            dl->addWidget(Label(grpDate, "日"));
        };
        date(c.edtYY1, c.edtMM1, c.edtDD1, "edtYY1", "edtMM1", "edtDD1");
        dl->addWidget(Label(grpDate, "～"));
        date(c.edtYY2, c.edtMM2, c.edtDD2, "edtYY2", "edtMM2", "edtDD2");
        dl->addStretch();
    }
    left->addWidget(grpDate);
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
    c.cboTanshoRitsuKeisan->setGeometry(16, 20, 180, 24);
    c.lblTanshoRitsuKeisan = Named(new QLabel(c.grpTanshoRitsuKeisan), "lblTanshoRitsuKeisan");
    c.lblTanshoRitsuKeisan->setGeometry(16, 20, 200, 24);
    c.lblTanshoRitsuKeisan->hide();
    c.grpTanshoRitsuKeisan->setMinimumSize(220, 52);
    right->addWidget(c.grpTanshoRitsuKeisan);

    c.rgrTekichuRitsuChoseiOption = Named(new QGroupBox(Q("的中率調整オプション"), form), "rgrTekichuRitsuChoseiOption");
    c.TekichuRitsuChoseiOption = RadioGroup(
        c.rgrTekichuRitsuChoseiOption,
        {"使用しない", "平均的中率×　　　　を誤差として的中率から減算", "的中率×　　　　を誤差補正した的中率として扱う"},
        Qt::Vertical);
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
    right->addStretch();

    // ---- Results ----
    c.rgrShukeiTanni = Named(new QGroupBox(Q("集計単位"), form), "rgrShukeiTanni");
    c.ShukeiTanni = RadioGroup(c.rgrShukeiTanni, {l.ShukeiTanniItems[0], l.ShukeiTanniItems[1], l.ShukeiTanniItems[2]},
                                  Qt::Horizontal);
    root->addWidget(c.rgrShukeiTanni);

    c.grdSimulation = Named(new TRichGrid(form), "grdSimulation");
    root->addWidget(c.grdSimulation, 1);
    TGridCells& gc = c.grdSimulation->Cells();
    gc.SetColCount(l.Cols);
    gc.SetRowCount(1);
    gc.SetFixedRows(1);
    gc.SetFixedCols(0);
    for (int col = 0; col < l.Cols; ++col) {
        gc.SetColWidth(col, l.Widths[col]);
        gc.SetText(col, 0, l.Headers[col]);
        gc.Cell(col, 0).Align = TCellAlign::Center;
    }
    c.grdSimulation->installEventFilter(form);

    c.pnlTotal = Named(new QWidget(form), "pnlTotal");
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
    root->addWidget(c.pnlTotal);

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
    c.lblIndicatorOptionValue1->setGeometry(2, 2, 176, c.stbStatusBar->height() - 3);
    c.lblIndicatorOptionValue1->setStyleSheet(QStringLiteral("color: green"));
    c.lblIndicatorOptionValue1->hide();
    root->addWidget(c.stbStatusBar);
}

void ReadRunJoken(const TBakenSimulationLegsControls& c, TBakenSimulationLegsRunJoken& j) {
    j.TekichuRitsuChoseiOption = static_cast<uint8_t>(std::max(0, c.TekichuRitsuChoseiOption->checkedId()));
    j.TekichuRitsuGensanKeisu = TBakenNaviLegs::KeisuX10000(S(c.edtTekichuRitsuGensanKeisu));
    j.TekichuRitsuChoseiKeisu = TBakenNaviLegs::KeisuX10000(S(c.edtTekichuRitsuChoseiKeisu));
    j.TanRenFuku = std::max(0, c.cboTanRenFuku->currentIndex());
    j.HeikinTekichuRitsuKeisu = S(c.edtHeikinTekichuRitsuKeisu);
    j.KitaichiFrom = S(c.edtKitaichiFrom);
    j.KitaichiTo = S(c.edtKitaichiTo);
    j.KingakuHaibun = c.radHaibunKinto->isChecked() ? 0 : 1;
    TryStrToInt32(S(c.edtHaibunKingaku), j.HaibunKingaku);
    j.ShukeiTanni = static_cast<uint8_t>(std::max(0, c.ShukeiTanni->checkedId()));
    j.HoseiNyuryoku = c.chkHoseiNyuryoku->isChecked();
    j.TanshoRitsuKeisan = static_cast<uint8_t>(std::max(0, c.cboTanshoRitsuKeisan->currentIndex()));
    j.SisuComboText = S(c.cboSisuCode);
    j.Chushutsu = c.fraSimuJoken->Values();
}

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

void SetTanshoRitsuKeisanControls(TBakenSimulationLegsControls& c) {
    if (!gConfig) return;
    const TConfig& cfg = *gConfig;
    const std::string code = gSisu ? gSisu->GetSisuCodeByComboText(S(c.cboSisuCode)) : std::string();
    const std::string family = code.substr(0, 3);
    std::string label;
    if (cfg.TanshoRitsuSisuFile &&
        (family == "VMR" || family == "VM2" || family == "VM3" || family == "QTP" || family == "KWX"))
        label = "統計単勝率を使用";
    else if (cfg.TanshoRitsuHensoku)
        label = "変則単勝率を使用";
    else if (cfg.UseSisuAsTanshoritsu)
        label = "指数を単勝率として使用";
    std::string indicator;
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

void SetCloseMenuEnabled(QWidget* form, bool enabled) {
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!sub || !sub->systemMenu()) return;
    for (QAction* a : sub->systemMenu()->actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Close)) a->setEnabled(enabled);
}

void PlaceSimulationWindow(QWidget* form) {
    QWidget* frame = ChildFrame(form);
    frame->move(0, 0);
    const int32_t h = gConfig ? gConfig->FormBakenSimulationHeight : 0;
    const int32_t w = gConfig ? gConfig->FormBakenSimulationWidth : 0;
    if (h != 0 && w != 0) frame->resize(w, h);
    if (gConfig && gConfig->ChildFormMaximize)
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
    else if (h == 0)
        frame->resize(1000, 680);
}

void StoreSimulationPlacement(QWidget* form) {
    if (!gConfig) return;
    int32_t h = gConfig->FormBakenSimulationHeight, w = gConfig->FormBakenSimulationWidth;
    SaveChildPlacement(form, h, w);
    gConfig->FormBakenSimulationHeight = h;
    gConfig->FormBakenSimulationWidth = w;
}

}  // namespace BakenSimulationLegsForm
