/*
 * Lets the user set the conditions of a betting simulation, checks them, runs it and shows its
 * rows and totals. The controls are read into one plain input struct, which free check functions
 * turn into RunJoken; the runner then gets RunJoken and this window as its view, and calls back to
 * add rows, step the progress and show totals. Conditions also travel to and from the settings and
 * condition files through a binding table that finds controls by object name. The combos must be
 * filled before stored conditions are written, because a selection outside the items is dropped.
 */
#include "strategy/FormBakenSimulation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/KeyFilterQt.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "index/ClassSisu.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "race/UnitRaceLists.h"
#include "strategy/ClassBakenSimulation.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/FormBakenSimulationLegs.h"
#include "strategy/FormBakenSimulationSetting.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenSimulationSetting.h"
#include "strategy/UnitFitTextQt.h"

namespace {

using BakenSimulationLegsForm::Edit;
using BakenSimulationLegsForm::Label;
using BakenSimulationLegsForm::Named;
using BakenSimulationLegsForm::Q;
using BakenSimulationLegsForm::RadioGroup;
using BakenSimulationLegsForm::S;
using BakenSimulationLegsForm::TotalField;

// Column positions are used as plain numbers further down: 3 is the elastic column, 5 to 9 have
// totals beneath them, and AddRow aligns by index. Inserting or moving a column means changing
// those places too.
constexpr int GridCols = 11;
const char* const GridHeaders[GridCols] = {"日付",     "場名",         "レース", "買い目", "的中", "購入金額",
                                           "配当金",   "点的中率",     "レース的中率", "収支", "累計"};
// Without column 3 the widths add up to 622 pixels, so the 640 reserved for them leave 18 spare.
const int GridWidths[GridCols] = {70, 40, 40, 136, 32, 80, 72, 58, 80, 72, 78};
// Column 3 takes what the other columns leave of the grid.
constexpr int OtherColumnsWidth = 640;

// Setting the index here does not emit activated, the signal this window listens to, so a caller
// that needs the follow-up of a selection has to call the handler itself.
void Fill(QComboBox* box, const TRaceList& list) {
    box->clear();
    for (const std::string& item : list.Items) box->addItem(Q(item));
    box->setCurrentIndex(list.ItemIndex);
}

// The name members become Qt object names. ReadControl and WriteControl look controls up by those
// names, so renaming one cuts it off from the stored conditions.
struct TRangeRowDef {
    const char *Caption, *CaptionName, *Edit1, *Label1, *Label1Name, *Edit2, *Label2, *Label2Name, *Range;
    int MaxLength;
};
// The order carries meaning: row 0 is distance, row 1 the number of runners, and rows 2 to 8
// follow the order of TSimRitsu. RangeField, Input and Field all convert between the two with an
// offset of 2.
constexpr TRangeRowDef RangeDefs[9] = {
    {"距離：", "lblKyori", "edtKyori1", "ｍ", "lblKyori1", "edtKyori2", "ｍ", "lblKyori2", "chkKyoriRange", 4},
    {"頭数：", "lblTosu", "edtTosu1", "頭", "lblTosu1", "edtTosu2", "頭", "lblTosu2", "chkTosuRange", 2},
    {"充足率：", "lblJusokuRitsu", "edtJusokuRitsu1", "%以上", "lblJusokuRitsu1", "edtJusokuRitsu2", "%未満",
     "lblJusokuRitsu2", "chkJusokuRitsuRange", 3},
    {"初出走率：", "lblHatsuSyussoRitsu", "edtHatsuSyussoRitsu1", "%以上", "lblHatsuSyussoRitsu1",
     "edtHatsuSyussoRitsu2", "%未満", "lblHatsuSyussoRitsu2", "chkHatsuSyussoRitsuRange", 3},
    {"休明け率：", "lblYasumiakeRitsu", "edtYasumiakeRitsu1", "%以上", "lblYasumiakeRitsu1", "edtYasumiakeRitsu2",
     "%未満", "lblYasumiakeRitsu2", "chkYasumiakeRitsuRange", 3},
    {"初ﾄﾗｯｸ率：", "lblHatsuTrackRitsu", "edtHatsuTrackRitsu1", "%以上", "lblHatsuTrackRitsu1",
     "edtHatsuTrackRitsu2", "%未満", "lblHatsuTrackRitsu2", "chkHatsuTrackRitsuRange", 3},
    {"初距離率：", "lblHatsuKyoriRitsu", "edtHatsuKyoriRitsu1", "%以上", "lblHatsuKyoriRitsu1",
     "edtHatsuKyoriRitsu2", "%未満", "lblHatsuKyoriRitsu2", "chkHatsuKyoriRitsuRange", 3},
    {"初ｺｰｽ率：", "lblHatsuCourseRitsu", "edtHatsuCourseRitsu1", "%以上", "lblHatsuCourseRitsu1",
     "edtHatsuCourseRitsu2", "%未満", "lblHatsuCourseRitsu2", "chkHatsuCourseRitsuRange", 3},
    {"初状態率：", "lblHatsuBabaJotaiRitsu", "edtHatsuBabaJotaiRitsu1", "%以上", "lblHatsuBabaJotaiRitsu1",
     "edtHatsuBabaJotaiRitsu2", "%未満", "lblHatsuBabaJotaiRitsu2", "chkHatsuBabaJotaiRitsuRange", 3},
};

// The value check of a range row's field.
TSimField RangeField(int row, bool upper) {
    // Example: row 4 with upper set skips both tests and asks for ratio 4 - 2 = 2, upper bound.
    // Field makes the way back from such a value to the edit box.
    if (row == 0) return upper ? TSimField::Kyori2 : TSimField::Kyori1;
    if (row == 1) return upper ? TSimField::Tosu2 : TSimField::Tosu1;
    return RitsuField(static_cast<TSimRitsu>(row - 2), upper);
}

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(TfrmBakenSimulation::Caption, text);
}

}  // namespace

// Builds everything in dependency order: the condition record, then the dialog that works on it,
// then the controls and their signals, and last the contents. Filling starts only when all
// controls exist, because the fill methods touch controls from several groups.
TfrmBakenSimulation::TfrmBakenSimulation(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBakenSimulation"));
    setWindowTitle(Q(Caption));
    // The window deletes itself once closed, so it must be created with new and pointers to it
    // must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // The run's errors are to be seen.
    if (gErrorLog) gErrorLog->SetShowDialog(true);
    Log("起動");

    // The run's race object, lists and query live for one run and are freed
    // before the window unlocks.
    Runner = [](const TBakenSimulationRunJoken& joken, TBakenSimulationView& view) {
        TBakenSimulation run;
        return run.Run(joken, view);
    };
    joken_ = std::make_unique<TSimulationJoken>();
    joken_->Clear();
    // A non-owning global pointer to the record owned by joken_. closeEvent and the destructor
    // take it back, so that it does not outlive the record.
    gSimulationJoken = joken_.get();
    // The dialog works on the same record through a raw pointer; what it stores there is what
    // btnSimulateClick later copies into RunJoken.
    frmBakenSimulationSetting = new TfrmBakenSimulationSetting(this, joken_.get());

    // The conditions above the results, divided so that the results keep a
    // useful height: on a small screen the conditions scroll, and the buttons
    // below stay in view.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto* split = new BakenSimulationLegsForm::TJokenSplitter(this);
    splJoken = split;
    scrJoken = split->Joken;
    pnlResult = split->Results;
    root->addWidget(splJoken, 1);
    auto* pnlJoken = Named(new QWidget, "pnlJoken");
    auto* top = new QHBoxLayout(pnlJoken);
    top->setContentsMargins(0, 0, 0, 0);

    // ---- レース検索条件 ----
    grpKensakuJoken = Named(new QGroupBox(Q("レース検索条件"), this), "grpKensakuJoken");
    auto* kg = new QGridLayout(grpKensakuJoken);
    kg->setVerticalSpacing(2);
    // The helper lambdas below capture this counter by reference and each advances it by one, so
    // the order of the calls is the order of the lines on screen.
    int row = 0;
    {
        auto* dl = new QHBoxLayout;
        BakenSimulationLegsForm::AddPeriod(grpKensakuJoken, dl, {&edtYY1, &edtMM1, &edtDD1, &edtYY2, &edtMM2, &edtDD2});
        dl->addStretch();
        kg->addWidget(Label(grpKensakuJoken, "日付："), row, 0);
        kg->addLayout(dl, row++, 1, 1, 5);
    }
    auto combo = [&](const char* name) {
        auto* c = Named(new QComboBox(grpKensakuJoken), name);
        c->setMinimumWidth(120);
        return c;
    };
    // Two conditions a line where they fit, to keep the group short.
    auto line = [&](const char* caption, QWidget* first, const char* caption2, QLayout* second) {
        auto* hl = new QHBoxLayout;
        hl->addWidget(first);
        // Without a second caption the second layout is not looked at, which is why the weight
        // line may pass nullptr for both.
        if (caption2) {
            hl->addSpacing(8);
            hl->addWidget(Label(grpKensakuJoken, caption2));
            hl->addLayout(second);
        }
        hl->addStretch();
        kg->addWidget(Label(grpKensakuJoken, caption), row, 0);
        kg->addLayout(hl, row++, 1, 1, 5);
    };
    // The second place on a line takes a layout, because the track condition fills it with four
    // boxes; a single combo is wrapped to fit.
    auto one = [](QWidget* w) {
        auto* l = new QHBoxLayout;
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w);
        return l;
    };
    cboTohyoArea = combo("cboTohyoArea");
    cboJomei = combo("cboJomei");
    line("投票場所：", cboTohyoArea, "競馬場：", one(cboJomei));
    cboTrack = combo("cboTrack");
    {
        auto* bl = new QHBoxLayout;
        const char* names[4] = {"chkBabaJotai1", "chkBabaJotai2", "chkBabaJotai3", "chkBabaJotai4"};
        const char* texts[4] = {"良", "稍重", "重", "不良"};
        for (size_t i = 0; i < 4; ++i) {
            chkBabaJotai[i] = Named(new QCheckBox(Q(texts[i]), grpKensakuJoken), names[i]);
            chkBabaJotai[i]->setChecked(true);
            bl->addWidget(chkBabaJotai[i]);
        }
        line("トラック：", cboTrack, "馬場状態：", bl);
    }
    cboShubetsu = combo("cboShubetsu");
    cboJoken = combo("cboJoken");
    line("競走種別：", cboShubetsu, "競走条件：", one(cboJoken));
    cboJuryo = combo("cboJuryo");
    line("重量種別：", cboJuryo, nullptr, nullptr);
    auto rangeRow = [&](int i) {
        const TRangeRowDef& d = RangeDefs[i];
        TRangeRow& r = RangeRows[static_cast<size_t>(i)];
        r.Caption = Label(grpKensakuJoken, d.Caption, d.CaptionName);
        r.Edit1 = Edit(grpKensakuJoken, d.Edit1, d.MaxLength, TKeyFilter::PermitIntOnly);
        r.Label1 = Label(grpKensakuJoken, d.Label1, d.Label1Name);
        r.Edit2 = Edit(grpKensakuJoken, d.Edit2, d.MaxLength, TKeyFilter::PermitIntOnly);
        r.Label2 = Label(grpKensakuJoken, d.Label2, d.Label2Name);
        r.Range = Named(new QCheckBox(Q("範囲指定"), grpKensakuJoken), d.Range);
        kg->addWidget(r.Caption, row, 0);
        kg->addWidget(r.Edit1, row, 1);
        kg->addWidget(r.Label1, row, 2);
        kg->addWidget(r.Edit2, row, 3);
        kg->addWidget(r.Label2, row, 4);
        kg->addWidget(r.Range, row++, 5);
        // Routes the focus changes of both fields to eventFilter, which checks the value when the
        // user leaves.
        for (TRightEdit* e : {r.Edit1, r.Edit2}) e->installEventFilter(this);
        // The row number is captured by value: it is a parameter of rangeRow and is gone when the
        // signal arrives.
        connect(r.Range, &QCheckBox::toggled, this, [this, i] { RangeClick(i); });
    };
    // The race number line stands between rows 1 and 2 on screen but has no place in RangeRows, so
    // the index of each row still equals its index in RangeDefs.
    rangeRow(0);
    rangeRow(1);
    {
        edtRaceNo1 = Edit(grpKensakuJoken, "edtRaceNo1", 2, TKeyFilter::PermitIntOnly);
        edtRaceNo2 = Edit(grpKensakuJoken, "edtRaceNo2", 2, TKeyFilter::PermitIntOnly);
        edtRaceNo1->installEventFilter(this);
        edtRaceNo2->installEventFilter(this);
        kg->addWidget(Label(grpKensakuJoken, "レース："), row, 0);
        kg->addWidget(edtRaceNo1, row, 1);
        kg->addWidget(Label(grpKensakuJoken, "Ｒ～"), row, 2);
        kg->addWidget(edtRaceNo2, row, 3);
        kg->addWidget(Label(grpKensakuJoken, "Ｒ"), row++, 4);
    }
    for (int i = 2; i < 9; ++i) rangeRow(i);
    // A second name for the caption of row 2, whose text ShowRitsuJoken changes with the selected
    // index.
    lblJusokuRitsu = RangeRows[2].Caption;
    kg->setRowStretch(row, 1);
    top->addWidget(grpKensakuJoken);

    // ---- 買い目抽出条件 and the options, in three more columns ----
    auto* middle = new QVBoxLayout;
    top->addLayout(middle);
    auto* optLeft = new QVBoxLayout;
    auto* optRight = new QVBoxLayout;
    top->addLayout(optLeft);
    top->addLayout(optRight);
    grpKaimeChushutsuJoken = Named(new QGroupBox(Q("買い目抽出条件"), this), "grpKaimeChushutsuJoken");
    auto* cl = new QVBoxLayout(grpKaimeChushutsuJoken);
    {
        auto* hl = new QHBoxLayout;
        cboKakeshiki = Named(new QComboBox(grpKaimeChushutsuJoken), "cboKakeshiki");
        hl->addWidget(Label(grpKaimeChushutsuJoken, "馬券種類："));
        hl->addWidget(cboKakeshiki);
        hl->addSpacing(8);
        chkDaiyoEnabled = Named(new QCheckBox(Q("代用馬券を適用する"), grpKaimeChushutsuJoken), "chkDaiyoEnabled");
        hl->addWidget(chkDaiyoEnabled);
        hl->addWidget(Label(grpKaimeChushutsuJoken, "（ﾘｱﾙｵｯｽﾞ使用時のみ）"));
        hl->addStretch();
        cl->addLayout(hl);
    }
    fraChushutsuJoken1 = Named(new TfraChushutsuJoken(grpKaimeChushutsuJoken), "fraChushutsuJoken1");
    fraChushutsuJoken1->lblHeikinTekichuRitsu->setText(Q("平均的中率×"));
    cl->addWidget(fraChushutsuJoken1);

    grpKingakuHaibun = Named(new QGroupBox(Q("金額配分"), this), "grpKingakuHaibun");
    {
        auto* gl = new QGridLayout(grpKingakuHaibun);
        radHaibunKinto = Named(new QRadioButton(Q("均等買い"), grpKingakuHaibun), "radHaibunKinto");
        radHaibunTekichuRitsu = Named(new QRadioButton(Q("的中率買い"), grpKingakuHaibun), "radHaibunTekichuRitsu");
        radHaibunHaraimodoshi =
            Named(new QRadioButton(Q("均等払い戻し"), grpKingakuHaibun), "radHaibunHaraimodoshi");
        radHaibunKinto->setChecked(true);
        lblHaibunKingaku = Label(grpKingakuHaibun, "単価：", "lblHaibunKingaku");
        edtHaibunKingaku = Edit(grpKingakuHaibun, "edtHaibunKingaku", 6, TKeyFilter::PermitIntOnly);
        edtHaibunKingaku->installEventFilter(this);
        gl->addWidget(radHaibunKinto, 0, 0, 1, 3);
        gl->addWidget(radHaibunTekichuRitsu, 1, 0, 1, 3);
        gl->addWidget(radHaibunHaraimodoshi, 2, 0, 1, 3);
        gl->addWidget(lblHaibunKingaku, 3, 0);
        gl->addWidget(edtHaibunKingaku, 3, 1);
        gl->addWidget(Label(grpKingakuHaibun, "円"), 3, 2);
        // clicked is emitted for user clicks and not by setChecked, so the preset above does not
        // run the handler, and WriteControl has to call it after restoring a selection.
        for (QRadioButton* b : {radHaibunKinto, radHaibunTekichuRitsu, radHaibunHaraimodoshi})
            connect(b, &QRadioButton::clicked, this, [this] { KingakuRadioSelect(); });
    }

    rgrHoshiki = Named(new QGroupBox(Q("シミュレーション馬券構成区分"), this), "rgrHoshiki");
    {
        // Two items a line, the button under them.
        auto* hl = new QGridLayout(rgrHoshiki);
        Hoshiki = new QButtonGroup(rgrHoshiki);
        const char* items[4] = {"通常", "流し", "BOX", "ﾌｫｰﾒｰｼｮﾝ"};
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(Q(items[i]), rgrHoshiki);
            Hoshiki->addButton(b, i);
            hl->addWidget(b, i / 2, i % 2);
        }
        Hoshiki->button(0)->setChecked(true);
        btnSetting = Named(new QPushButton(Q("対象馬の設定"), rgrHoshiki), "btnSetting");
        hl->addWidget(btnSetting, 2, 0, 1, 2);
    }

    grpSisuCode = Named(new QGroupBox(Q("対象指数"), this), "grpSisuCode");
    cboSisuCode = Named(new QComboBox(grpSisuCode), "cboSisuCode");
    (new QVBoxLayout(grpSisuCode))->addWidget(cboSisuCode);

    grpTanshoRitsuKeisan = Named(new QGroupBox(Q("単勝率計算式"), this), "grpTanshoRitsuKeisan");
    cboTanshoRitsuKeisan = Named(new QComboBox(grpTanshoRitsuKeisan), "cboTanshoRitsuKeisan");
    // The combo and the label share one position without a layout, since ShowTanshoRitsuKeisan
    // shows one of them at a time.
    cboTanshoRitsuKeisan->setGeometry(16, 20, 180, 24);
    lblTanshoRitsuKeisan = Label(grpTanshoRitsuKeisan, "", "lblTanshoRitsuKeisan");
    lblTanshoRitsuKeisan->setGeometry(16, 20, 200, 24);
    lblTanshoRitsuKeisan->hide();
    // With no layout the group cannot work out its own size. The label ends at 16 + 200 = 216 and
    // both controls at 20 + 24 = 44, so 220 by 52 holds either.
    grpTanshoRitsuKeisan->setMinimumSize(220, 52);

    rgrTekichuRitsuChoseiOption = Named(new QGroupBox(Q("的中率調整オプション"), this), "rgrTekichuRitsuChoseiOption");
    TekichuRitsuChoseiOption = RadioGroup(
        rgrTekichuRitsuChoseiOption,
        {"使用しない", "平均的中率×　　　　を誤差として的中率から減算", "的中率×　　　　を誤差補正した的中率として扱う"},
        Qt::Vertical);
    // The parent is the radio button itself, so the box keeps its place inside the caption when
    // the group is laid out again.
    edtTekichuRitsuGensanKeisu = Edit(TekichuRitsuChoseiOption->button(1), "edtTekichuRitsuGensanKeisu", 4,
                                      TKeyFilter::PermitFloatOnlyAndMinus);
    edtTekichuRitsuChoseiKeisu = Edit(TekichuRitsuChoseiOption->button(2), "edtTekichuRitsuChoseiKeisu", 4,
                                      TKeyFilter::PermitFloatOnly);
    // The boxes sit in the ideographic blanks of their captions.
    const int blankAt = 20 + QFontMetrics(font()).horizontalAdvance(Q("平均的中率×"));
    // The 20 pixels stand for the radio mark before the text. If the caption up to the blank
    // measures 90 pixels, the box starts at 110; measuring with the current font keeps it in the
    // gap at other font sizes.
    edtTekichuRitsuGensanKeisu->move(blankAt, 0);
    edtTekichuRitsuChoseiKeisu->move(20 + QFontMetrics(font()).horizontalAdvance(Q("的中率×")), 0);

    rgrOddsKubun = Named(new QGroupBox(Q("使用ｵｯｽﾞ"), this), "rgrOddsKubun");
    OddsKubun = RadioGroup(rgrOddsKubun, {" ﾘｱﾙ", "予測"}, Qt::Horizontal);

    grpTenMAOddsKubun = Named(new QGroupBox(Q("10分前予想オッズ設定"), this), "grpTenMAOddsKubun");
    {
        auto* tl = new QGridLayout(grpTenMAOddsKubun);
        radTenMAOddsNotUse = Named(new QRadioButton(Q("使用しない"), grpTenMAOddsKubun), "radTenMAOddsNotUse");
        radTenMAOddsNotUse->setChecked(true);
        radTenMAOddsNperDown = Named(new QRadioButton(Q("ｎ％下落"), grpTenMAOddsKubun), "radTenMAOddsNperDown");
        edtTenMAOddsNperDown = Edit(grpTenMAOddsKubun, "edtTenMAOddsNperDown", 4, TKeyFilter::PermitFloatOnly);
        radTenMAOddsVirHyo = Named(new QRadioButton(grpTenMAOddsKubun), "radTenMAOddsVirHyo");
        edtTenMAOddsVirHyoALL = Edit(grpTenMAOddsKubun, "edtTenMAOddsVirHyoALL", 5, TKeyFilter::PermitIntOnly);
        edtTenMAOddsVirHyoVMR = Edit(grpTenMAOddsKubun, "edtTenMAOddsVirHyoVMR", 3, TKeyFilter::PermitIntOnly);
        edtTenMAOddsNperDown->setText(QStringLiteral("20"));
        edtTenMAOddsVirHyoALL->setText(QStringLiteral("10000"));
        edtTenMAOddsVirHyoVMR->setText(QStringLiteral("20"));
        tl->addWidget(radTenMAOddsNotUse, 0, 0, 1, 5);
        tl->addWidget(radTenMAOddsNperDown, 1, 0);
        tl->addWidget(edtTenMAOddsNperDown, 1, 1);
        tl->addWidget(Label(grpTenMAOddsKubun, "％"), 1, 2);
        tl->addWidget(radTenMAOddsVirHyo, 2, 0);
        tl->addWidget(edtTenMAOddsVirHyoALL, 2, 1);
        tl->addWidget(Label(grpTenMAOddsKubun, "票中　同一買い目"), 2, 2);
        tl->addWidget(edtTenMAOddsVirHyoVMR, 2, 3);
        tl->addWidget(Label(grpTenMAOddsKubun, "票購入"), 2, 4);
        rgrTenMAOddsImage = Named(new QGroupBox(Q("計算結果イメージ"), grpTenMAOddsKubun), "rgrTenMAOddsImage");
        auto* il = new QGridLayout(rgrTenMAOddsImage);
        const char* edits[3] = {"edtTenMAOdds1", "edtTenMAOdds2", "edtTenMAOdds3"};
        const char* texts[3] = {"txtTenMAOdds1", "txtTenMAOdds2", "txtTenMAOdds3"};
        const int lengths[3] = {6, 6, 7};
        const char* samples[3] = {"10.0", "100.0", "1000"};
        for (size_t i = 0; i < 3; ++i) {
            const int r = static_cast<int>(i);
            edtTenMAOdds[i] = Edit(rgrTenMAOddsImage, edits[i], lengths[i], TKeyFilter::PermitFloatOnly);
            edtTenMAOdds[i]->setText(Q(samples[i]));
            txtTenMAOdds[i] = TotalField(rgrTenMAOddsImage, texts[i]);
            txtTenMAOdds[i]->setFixedWidth(70);
            il->addWidget(Label(rgrTenMAOddsImage, "確定オッズ："), r, 0);
            il->addWidget(edtTenMAOdds[i], r, 1);
            il->addWidget(Label(rgrTenMAOddsImage, "10分前オッズ："), r, 2);
            il->addWidget(txtTenMAOdds[i], r, 3);
        }
        btnTenMAOdds = Named(new QPushButton(Q("再計算"), rgrTenMAOddsImage), "btnTenMAOdds");
        il->addWidget(btnTenMAOdds, 3, 3);
        tl->addWidget(rgrTenMAOddsImage, 3, 0, 1, 5);
    }

    grpHoseiNyuryoku = Named(new QGroupBox(this), "grpHoseiNyuryoku");
    chkHoseiNyuryoku = Named(new QCheckBox(Q("補正入力値を使用"), grpHoseiNyuryoku), "chkHoseiNyuryoku");
    chkHoseiNyuryoku->setChecked(true);
    (new QVBoxLayout(grpHoseiNyuryoku))->addWidget(chkHoseiNyuryoku);
    // The aggregation unit with the conditions, so the results keep its height.
    rgrShukeiTanni = Named(new QGroupBox(Q("集計単位"), this), "rgrShukeiTanni");
    ShukeiTanni = RadioGroup(rgrShukeiTanni, {"計のみ", "ﾚｰｽ毎", "日毎", "月毎"}, Qt::Horizontal);
    // Side by side where two small groups fit the width of a column.
    auto pair = [](QWidget* a, QWidget* b) {
        auto* l = new QHBoxLayout;
        l->addWidget(a);
        l->addWidget(b);
        return l;
    };
    middle->addWidget(grpKaimeChushutsuJoken);
    middle->addLayout(pair(grpSisuCode, grpTanshoRitsuKeisan));
    middle->addStretch();
    optLeft->addWidget(rgrHoshiki);
    optLeft->addWidget(grpKingakuHaibun);
    optLeft->addLayout(pair(rgrOddsKubun, grpHoseiNyuryoku));
    optLeft->addWidget(rgrShukeiTanni);
    optLeft->addStretch();
    optRight->addWidget(rgrTekichuRitsuChoseiOption);
    optRight->addWidget(grpTenMAOddsKubun);
    optRight->addStretch();
    top->addStretch();
    scrJoken->setWidget(pnlJoken);

    // ---- Results ----
    auto* results = new QVBoxLayout(pnlResult);
    results->setContentsMargins(0, 0, 0, 0);

    grdSimulation = Named(new TRichGrid(this), "grdSimulation");
    results->addWidget(grdSimulation, 1);
    TGridCells& gc = grdSimulation->Cells();
    gc.SetColCount(GridCols);
    // Row 0 is the header, so a row count of 1 means an empty result; ClearRows returns to that
    // state and AddRow appends after it.
    gc.SetRowCount(1);
    gc.SetFixedRows(1);
    gc.SetFixedCols(0);
    for (int c = 0; c < GridCols; ++c) {
        gc.SetColWidth(c, GridWidths[c]);
        gc.SetText(c, 0, GridHeaders[c]);
        gc.Cell(c, 0).Align = TCellAlign::Center;
    }
    // The filter passes the grid's resize events to grdSimulationResize, which fits column 3 to
    // the new width.
    grdSimulation->installEventFilter(this);
    grdSimulation->OnColumnResized = [this](int) { grdSimulationDrawCell(); };
    BakenSimulationLegsForm::KeepResultRows(grdSimulation);

    pnlTotal = Named(new QWidget(this), "pnlTotal");
    pnlTotal->setFixedHeight(52);
    txtTotalKonyuKingaku = TotalField(pnlTotal, "txtTotalKonyuKingaku");
    txtTotalHaraimodoshiKingaku = TotalField(pnlTotal, "txtTotalHaraimodoshiKingaku");
    txtTotalTenTekichuRitsu = TotalField(pnlTotal, "txtTotalTenTekichuRitsu");
    txtTotalRaceTekichuRitsu = TotalField(pnlTotal, "txtTotalRaceTekichuRitsu");
    txtTotalShushi = TotalField(pnlTotal, "txtTotalShushi");
    txtTotalKaishuRitsu = TotalField(pnlTotal, "txtTotalKaishuRitsu");
    txtRaceCount = TotalField(pnlTotal, "txtRaceCount");
    txtTekichuCount = TotalField(pnlTotal, "txtTekichuCount");
    txtMaxShushi = TotalField(pnlTotal, "txtMaxShushi");
    txtMinShushi = TotalField(pnlTotal, "txtMinShushi");
    txtMaxRuikei = TotalField(pnlTotal, "txtMaxRuikei");
    txtMinRuikei = TotalField(pnlTotal, "txtMinRuikei");
    {
        // The second line: recovery rate, counts and the extremes, left to right.
        const std::pair<const char*, QLineEdit*> line[] = {
            {"回収率：", txtTotalKaishuRitsu}, {"対象レース数：", txtRaceCount}, {"的中レース数：", txtTekichuCount},
            {"最大収支：", txtMaxShushi},      {"最小収支：", txtMinShushi},     {"最大累計：", txtMaxRuikei},
            {"最小累計：", txtMinRuikei}};
        // The loop is bounded by totalLine_, so the table above needs at least as many entries as
        // that array has places. Its order is the order from left to right.
        for (size_t i = 0; i < totalLine_.size(); ++i) totalLine_[i] = {Label(pnlTotal, line[i].first), line[i].second};
        PlaceTotalLine();
    }
    results->addWidget(pnlTotal);

    // ---- Bottom bar and status bar ----
    auto* bar = new QHBoxLayout;
    btnSimulate = Named(new QPushButton(Q("シミュレーション"), this), "btnSimulate");
    btnSaveJoken = Named(new QPushButton(Q("条件ファイル保存"), this), "btnSaveJoken");
    btnLoadJoken = Named(new QPushButton(Q("条件ファイル読込"), this), "btnLoadJoken");
    btnClearJoken = Named(new QPushButton(Q("条件全クリア"), this), "btnClearJoken");
    btnClose = Named(new QPushButton(Q("閉じる"), this), "btnClose");
    for (QPushButton* b : {btnSimulate, btnSaveJoken, btnLoadJoken, btnClearJoken}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnClose);
    root->addLayout(bar);
    stbStatusBar = Named(new QStatusBar(this), "stbStatusBar");
    stbStatusBar->setSizeGripEnabled(false);
    stbStatusBar->setFixedHeight(22);
    lblIndicatorOptionValue1 = Label(stbStatusBar, "", "lblIndicatorOptionValue1");
    lblIndicatorOptionValue1->setGeometry(2, 2, 176, stbStatusBar->height() - 3);
    lblIndicatorOptionValue1->setStyleSheet(QStringLiteral("color: green"));
    lblIndicatorOptionValue1->hide();
    root->addWidget(stbStatusBar);

    connect(btnSimulate, &QPushButton::clicked, this, &TfrmBakenSimulation::btnSimulateClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBakenSimulation::btnCloseClick);
    connect(btnSetting, &QPushButton::clicked, this, &TfrmBakenSimulation::btnSettingClick);
    // activated fires when the user picks an item, not when code sets the index. SetCombos and
    // WriteControl therefore call the change handlers themselves, and filling a combo does not set
    // them off.
    connect(cboTohyoArea, &QComboBox::activated, this, [this] { cboTohyoAreaChange(); });
    connect(cboSisuCode, &QComboBox::activated, this, [this] { cboSisuCodeChange(); });
    connect(btnSaveJoken, &QPushButton::clicked, this, &TfrmBakenSimulation::btnSaveJokenClick);
    connect(btnLoadJoken, &QPushButton::clicked, this, &TfrmBakenSimulation::btnLoadJokenClick);
    connect(btnClearJoken, &QPushButton::clicked, this, &TfrmBakenSimulation::btnClearJokenClick);
    for (QRadioButton* b : {radTenMAOddsNotUse, radTenMAOddsNperDown, radTenMAOddsVirHyo})
        connect(b, &QRadioButton::clicked, this, [this] { rgrTenMAOddsKubunClick(); });
    connect(btnTenMAOdds, &QPushButton::clicked, this, &TfrmBakenSimulation::btnTenMAOddsClick);

    // Has to come before LoadLastJoken: WriteControl turns an index outside the items into no
    // selection, so stored choices would be lost on empty combos.
    SetCombos();
    // The range boxes start unticked and have not emitted toggled yet, so the upper fields are
    // hidden by hand once.
    for (int i = 0; i < 9; ++i) RangeClick(i);
    ClearResult();
    // The frame's upper factor field and its range box are used here.
    fraChushutsuJoken1->chkHeikinTekichuRitsuRange->show();
    fraChushutsuJoken1->ClearJoken();
    cboSisuCodeChange();
    // Comes after the defaults, so stored conditions overwrite them. Without settings, or after an
    // error, the defaults stay.
    LoadLastJoken();
    // Repeated here because LoadLastJoken may return without writing anything, and the enabled
    // state of the estimate fields must still fit the preset button.
    rgrTenMAOddsKubunClick();
    ShowRitsuJoken();
}

TfrmBakenSimulation::~TfrmBakenSimulation() {
    // The comparison leaves the global alone if another window has put its own record there in the
    // meantime.
    if (gSimulationJoken == joken_.get()) gSimulationJoken = nullptr;
}

// ---- Opening and closing ---------------------------------------------------------

void TfrmBakenSimulation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // On the first show the window gets its place and size, so column 3 and the boxes under the
    // grid are computed again from the real width.
    if (BakenSimulationLegsForm::PlaceOnFirstShow(this, placed_)) grdSimulationResize();
}

void TfrmBakenSimulation::closeEvent(QCloseEvent* event) {
    // Returning without the base call leaves the decision with the helper, which gets the running
    // flag and the saving of the conditions as a callback.
    if (!BakenSimulationLegsForm::CloseSimulationWindow(this, event, running_, closed_, Caption,
                                                        [this] { SaveLastJoken(); }))
        return;
    // Released already at closing, because Qt deletes a window with WA_DeleteOnClose later, from
    // the event loop.
    if (gSimulationJoken == joken_.get()) gSimulationJoken = nullptr;
    QWidget::closeEvent(event);
}

int TfrmBakenSimulation::ReflectConfigChange() {
    ShowTanshoRitsuKeisan();
    return 0;
}

// ---- Combos and displays -----------------------------------------------------------

void TfrmBakenSimulation::SetCombos() {
    // One try covers all combos: the first failure is logged, the combos after it stay unfilled,
    // and the window still opens.
    try {
        TRaceList list;
        TRace::SetTohyoAreaComboSim(list);
        list.ItemIndex = 0;
        Fill(cboTohyoArea, list);
        // Fills the racecourse combo from the area just selected; Fill sends no activated signal
        // that would do it.
        cboTohyoAreaChange();
        TRace::SetTrackCombo(list);
        list.ItemIndex = 0;
        Fill(cboTrack, list);
        // The code tables translate a combo index into the code the search needs. They are reset
        // to zeros before each fill, so no entry of an earlier list remains, and Input passes them
        // on beside the selected index.
        shubetsuCodes_.assign(256, 0);
        TRace::SetShubetsuCombo(list, shubetsuCodes_);
        list.ItemIndex = 0;
        Fill(cboShubetsu, list);
        jokenCodes_.assign(16, 0);
        TRace::SetJokenCombo(list, jokenCodes_);
        list.ItemIndex = 0;
        Fill(cboJoken, list);
        juryoCodes_.assign(256, 0);
        TRace::SetJuryoCombo(list, juryoCodes_);
        list.ItemIndex = 0;
        Fill(cboJuryo, list);
        TRace::SetKakeshikiCombo(list);
        Fill(cboKakeshiki, list);
        TRace::SetTanshoRitsuKeisanCombo(list);
        // The default from the settings is capped at 5: a stored 9 becomes 5 and a stored 2 stays
        // 2. Without settings the first formula is selected.
        list.ItemIndex = gConfig ? std::min<int>(gConfig->TanshoRitsuKeisanDefault, 5) : 0;
        Fill(cboTanshoRitsuKeisan, list);
        if (gSisu) {
            TSisuCombo sisu;
            gSisu->FillSisuCombo(sisu);
            cboSisuCode->clear();
            for (const std::string& item : sisu.Items) cboSisuCode->addItem(Q(item));
            // An empty catalogue gives -1, no selection, instead of pointing at an item that does
            // not exist.
            cboSisuCode->setCurrentIndex(sisu.Items.empty() ? -1 : 0);
        }
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "馬券購入シミュレーション - コンボ設定", e.what(), "");
    }
}

void TfrmBakenSimulation::cboTohyoAreaChange() {
    TRaceList area;
    // The area list is not kept after SetCombos, so it is rebuilt from the combo's own texts,
    // turned back into CP932 for the race functions.
    for (int i = 0; i < cboTohyoArea->count(); ++i) area.Add(QStringToCp932(cboTohyoArea->itemText(i)));
    area.ItemIndex = cboTohyoArea->currentIndex();
    TRaceList course;
    // The old codes belong to the former area and are dropped before the new course list is built;
    // index and code would otherwise no longer match.
    JomeiCodes.assign(100, std::string());
    TRace::SetJomeiCombo(area, course, JomeiCodes);
    Fill(cboJomei, course);
}

void TfrmBakenSimulation::cboSisuCodeChange() {
    // For an index that already is of the corrected kind the box has no use and is disabled; its
    // tick stays, and Input still reads it.
    chkHoseiNyuryoku->setEnabled(!IsHoseiNyuryokuSisu(S(cboSisuCode)));
    ShowTanshoRitsuKeisan();
    ShowRitsuJoken();
}

void TfrmBakenSimulation::ShowTanshoRitsuKeisan() {
    if (!gConfig) return;
    // Without a catalogue the code is empty, and the display is worked out from the settings
    // alone.
    const std::string code = gSisu ? gSisu->GetSisuCodeByComboText(S(cboSisuCode)) : std::string();
    const TTanshoRitsuKeisanDisplay d = TanshoRitsuKeisanDisplay(*gConfig, code);
    // The combo and the label occupy the same spot, so their visibility is set as exact opposites
    // from one flag.
    cboTanshoRitsuKeisan->setVisible(d.ComboVisible);
    lblTanshoRitsuKeisan->setText(Q(d.Label));
    lblTanshoRitsuKeisan->setVisible(!d.ComboVisible);
    lblTanshoRitsuKeisan->move(16, 20);
    lblIndicatorOptionValue1->setText(Q(d.Indicator));
    lblIndicatorOptionValue1->setGeometry(2, 2, 176, stbStatusBar->height() - 3);
    lblIndicatorOptionValue1->setVisible(!d.Indicator.empty());
}

void TfrmBakenSimulation::ShowRitsuJoken() {
    // For an index of this kind row 2 stays and gets another caption, while rows 3 to 8 disappear.
    // Rows 0 and 1 are not touched.
    const bool keiken = IsKeikenRitsuSisu(S(cboSisuCode));
    lblJusokuRitsu->setText(Q(keiken ? "経験率" : "充足率"));
    for (int i = 3; i < 9; ++i) {
        const TRangeRow& r = RangeRows[static_cast<size_t>(i)];
        for (QWidget* w : std::initializer_list<QWidget*>{r.Caption, r.Edit1, r.Label1, r.Range})
            w->setVisible(!keiken);
        // An upper field shows only if its row is shown and its range box is ticked. RangeClick
        // applies the same rule; if the two differed, a tick or a change of index could leave a
        // lone field behind.
        const bool upper = !keiken && r.Range->isChecked();
        r.Edit2->setVisible(upper);
        r.Label2->setVisible(upper);
    }
}

void TfrmBakenSimulation::RangeClick(int row) {
    // at() throws std::out_of_range for a row outside the nine instead of reading past the array.
    const TRangeRow& r = RangeRows.at(static_cast<size_t>(row));
    const bool on = r.Range->isChecked();
    // A hidden ratio row keeps its upper field hidden too.
    const bool upper = on && !(row >= 3 && IsKeikenRitsuSisu(S(cboSisuCode)));
    r.Edit2->setVisible(upper);
    r.Label2->setVisible(upper);
    // Only the first two rows change their unit text, as one value there means a single figure and
    // two mean a span. The ratio rows read as lower and upper bound either way.
    if (row == 0) r.Label1->setText(Q(on ? "ｍ ～" : "ｍ"));
    if (row == 1) r.Label1->setText(Q(on ? "頭 ～" : "頭"));
}

void TfrmBakenSimulation::KingakuRadioSelect() {
    Log("区分切替");
    // In this mode the amount is the total to be spread over the bets and not the price of each,
    // so the caption changes with it.
    const bool haraimodoshi = radHaibunHaraimodoshi->isChecked();
    lblHaibunKingaku->setText(Q(haraimodoshi ? "配分合計金額：" : "単価："));
    // 0 is equal stakes, 1 stakes by hit rate, 2 equal payout. Input uses the same coding, so a
    // change here has to be made there as well.
    RunJoken.KingakuHaibun = haraimodoshi ? 2 : radHaibunKinto->isChecked() ? 0 : 1;
}

// ---- Checks ---------------------------------------------------------------------------

TBakenSimulationInput TfrmBakenSimulation::Input() const {
    // Takes a snapshot of the controls as raw text, indexes and flags, without judging them. The
    // check functions work on this copy, so they need no access to the window.
    TBakenSimulationInput in;
    // checkedId returns -1 when no button is checked, a state WriteControl can leave behind; max
    // turns it into the first item.
    in.Hoshiki = std::max(0, Hoshiki->checkedId());
    in.Kyori1 = S(RangeRows[0].Edit1);
    in.Kyori2 = S(RangeRows[0].Edit2);
    in.KyoriRange = RangeRows[0].Range->isChecked();
    for (size_t i = 0; i < 4; ++i) in.BabaJotai[i] = chkBabaJotai[i]->isChecked();
    in.Tosu1 = S(RangeRows[1].Edit1);
    in.Tosu2 = S(RangeRows[1].Edit2);
    in.TosuRange = RangeRows[1].Range->isChecked();
    in.RaceNo1 = S(edtRaceNo1);
    in.RaceNo2 = S(edtRaceNo2);
    for (size_t i = 0; i < SimRitsuCount; ++i) {
        // The ratio rows start at index 2, so ratio 0 comes from RangeRows[2] and the last one
        // from RangeRows[8].
        const TRangeRow& r = RangeRows[i + 2];
        in.Ritsu[i] = {S(r.Edit1), S(r.Edit2), r.Range->isChecked()};
    }
    in.Chushutsu = fraChushutsuJoken1->Values();
    in.KakeshikiItem = cboKakeshiki->currentIndex();
    in.TohyoAreaText = S(cboTohyoArea);
    in.JomeiText = S(cboJomei);
    in.SisuComboText = S(cboSisuCode);
    in.HaibunKingaku = S(edtHaibunKingaku);
    in.TekichuRitsuChoseiOption = std::max(0, TekichuRitsuChoseiOption->checkedId());
    in.TekichuRitsuGensanKeisu = S(edtTekichuRitsuGensanKeisu);
    in.TekichuRitsuChoseiKeisu = S(edtTekichuRitsuChoseiKeisu);
    in.TanshoRitsuKeisanItem = cboTanshoRitsuKeisan->currentIndex();
    in.OddsKubun = std::max(0, OddsKubun->checkedId());
    // Here a missing selection is passed on as -1 and not replaced by the first item, unlike the
    // button groups above.
    in.TenMAOddsKubun = radTenMAOddsNotUse->isChecked()     ? 0
                        : radTenMAOddsNperDown->isChecked() ? 1
                        : radTenMAOddsVirHyo->isChecked()   ? 2
                                                            : -1;
    in.TenMAOddsNperDown = S(edtTenMAOddsNperDown);
    in.TenMAOddsVirHyoALL = S(edtTenMAOddsVirHyoALL);
    in.TenMAOddsVirHyoVMR = S(edtTenMAOddsVirHyoVMR);
    for (size_t i = 0; i < 3; ++i) in.TenMAOdds[i] = S(edtTenMAOdds[i]);
    in.ShukeiTanni = std::max(0, ShukeiTanni->checkedId());
    in.HoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    in.KingakuHaibun = radHaibunHaraimodoshi->isChecked() ? 2 : radHaibunTekichuRitsu->isChecked() ? 1 : 0;
    in.Date1 = {S(edtYY1), S(edtMM1), S(edtDD1)};
    in.Date2 = {S(edtYY2), S(edtMM2), S(edtDD2)};
    in.TohyoAreaItem = cboTohyoArea->currentIndex();
    in.JomeiItem = cboJomei->currentIndex();
    in.JomeiCodes = JomeiCodes;
    in.TrackItem = cboTrack->currentIndex();
    in.ShubetsuItem = cboShubetsu->currentIndex();
    in.ShubetsuCodes = shubetsuCodes_;
    in.JokenItem = cboJoken->currentIndex();
    in.JokenCodes = jokenCodes_;
    in.JuryoItem = cboJuryo->currentIndex();
    in.JuryoCodes = juryoCodes_;
    in.DaiyoEnabled = chkDaiyoEnabled->isChecked();
    return in;
}

QWidget* TfrmBakenSimulation::Field(TSimField field) const {
    const int f = static_cast<int>(field);
    const int r1 = static_cast<int>(TSimField::Ritsu1First), r2 = static_cast<int>(TSimField::Ritsu2First);
    // Counterpart of RangeField: the third lower ratio is r1 + 2, which gives RangeRows[4].Edit1.
    // This needs the ratio values to be consecutive in the enum, starting at Ritsu1First and
    // Ritsu2First.
    if (f >= r1 && f < r1 + SimRitsuCount) return RangeRows[static_cast<size_t>(f - r1 + 2)].Edit1;
    if (f >= r2 && f < r2 + SimRitsuCount) return RangeRows[static_cast<size_t>(f - r2 + 2)].Edit2;
    switch (field) {
        case TSimField::Kyori1: return RangeRows[0].Edit1;
        case TSimField::Kyori2: return RangeRows[0].Edit2;
        case TSimField::Tosu1: return RangeRows[1].Edit1;
        case TSimField::Tosu2: return RangeRows[1].Edit2;
        case TSimField::BabaJotai1: return chkBabaJotai[0];
        case TSimField::RaceNo1: return edtRaceNo1;
        case TSimField::RaceNo2: return edtRaceNo2;
        case TSimField::Kakeshiki: return cboKakeshiki;
        case TSimField::SisuCode: return cboSisuCode;
        case TSimField::HaibunKingaku: return edtHaibunKingaku;
        case TSimField::TanshoRitsuKeisan: return cboTanshoRitsuKeisan;
        case TSimField::TenMAOddsNperDown: return edtTenMAOddsNperDown;
        case TSimField::TenMAOddsVirHyoALL: return edtTenMAOddsVirHyoALL;
        case TSimField::TenMAOddsVirHyoVMR: return edtTenMAOddsVirHyoVMR;
        case TSimField::TenMAOdds1: return edtTenMAOdds[0];
        case TSimField::TenMAOdds2: return edtTenMAOdds[1];
        case TSimField::TenMAOdds3: return edtTenMAOdds[2];
        case TSimField::YY1: return edtYY1;
        case TSimField::MM1: return edtMM1;
        case TSimField::DD1: return edtDD1;
        case TSimField::YY2: return edtYY2;
        case TSimField::MM2: return edtMM2;
        case TSimField::DD2: return edtDD2;
        // Fields inside the extraction frame belong to the frame; Focus asks it directly and does
        // not come here for them.
        case TSimField::Frame: return nullptr;
        default: return nullptr;
    }
}

void TfrmBakenSimulation::Focus(const TSimCheckFailure& failure) {
    // A failure either names a field of this window or, with the value Frame, carries the frame's
    // own field in FrameField.
    QWidget* w = failure.Focus == TSimField::Frame ? fraChushutsuJoken1->Field(failure.FrameField)
                                                   : Field(failure.Focus);
    if (!w) return;
    // Clearing does not depend on visibility: a rejected text is removed even if the box cannot
    // take the focus.
    if (failure.Clear)
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    if (isVisible() && w->isVisible() && w->isEnabled()) w->setFocus();
}

bool TfrmBakenSimulation::CheckKensakuJoken() {
    // The check takes the catalogue by reference, so an empty one stands in while gSisu is null.
    // Being static it is built once, at the first call.
    static const TSisu noCatalogue;
    TSimCheckFailure failure;
    // The leading :: is needed, because inside the class the plain name would find this method and
    // not the free function. The function fills RunJoken on the way, so btnSimulateClick reads its
    // values only after success.
    const bool ok = ::CheckKensakuJoken(Input(), gSisu ? *gSisu : noCatalogue, RunJoken, failure);
    if (!ok) Focus(failure);
    return ok;
}

bool TfrmBakenSimulation::CheckDateJoken(TDateTime& from, TDateTime& to) {
    TSimCheckFailure failure;
    // Separate from the other checks because its results go to the caller's two dates;
    // btnSimulateClick passes those of RunJoken.
    const bool ok = ::CheckDateJoken(Input(), from, to, failure);
    if (!ok) Focus(failure);
    return ok;
}

bool TfrmBakenSimulation::CheckTenMAOdds() {
    TSimCheckFailure failure;
    const bool ok = ::CheckTenMAOdds(Input(), RunJoken, failure);
    if (!ok) Focus(failure);
    return ok;
}

bool TfrmBakenSimulation::IsTaishoBabaJotai(uint8_t babaJotaiCode) const {
    std::array<bool, 4> boxes{};
    for (size_t i = 0; i < 4; ++i) boxes[i] = chkBabaJotai[i]->isChecked();
    return ::IsTaishoBabaJotai(boxes, babaJotaiCode);
}

bool TfrmBakenSimulation::FieldExit(TSimField field) {
    auto* e = qobject_cast<QLineEdit*>(Field(field));
    // A field that is no text box has nothing to check and counts as valid.
    if (!e) return true;
    TSimCheckFailure failure;
    if (CheckSimValue(field, S(e), failure)) return true;
    // Brings the user back to the rejected field, so the focus can return to the box that was just
    // left.
    Focus(failure);
    return false;
}

bool TfrmBakenSimulation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == grdSimulation) grdSimulationResize();
    if (event->type() == QEvent::FocusOut) {
        // Leaving the field for another control; not the window losing the
        // focus (as while a box is up), nor the field being hidden.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* w = qobject_cast<QWidget*>(watched);
        // Switching to another program or opening a popup must not raise a complaint about a
        // half-typed value, and a closing window must not take the focus back.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && w && w->isVisible() &&
            !closed_) {
            // Finds out which range field was left by comparing all eighteen. Leaving the upper
            // box for runners matches at row 1 with upper true, and FieldExit gets Tosu2.
            for (int row = 0; row < 9; ++row)
                for (bool upper : {false, true})
                    if (Field(RangeField(row, upper)) == w) FieldExit(RangeField(row, upper));
            if (w == edtRaceNo1) FieldExit(TSimField::RaceNo1);
            if (w == edtRaceNo2) FieldExit(TSimField::RaceNo2);
            if (w == edtHaibunKingaku) edtHaibunKingakuExit();
        }
    }
    // The event is only observed: the base returns false, so the control still handles its own
    // focus change or resize.
    return QWidget::eventFilter(watched, event);
}

// ---- Run ---------------------------------------------------------------------------------

void TfrmBakenSimulation::SetControlsEnabled(bool enabled) {
    BakenSimulationLegsForm::SetRunControlsEnabled(this, {btnSimulate, btnSaveJoken, btnLoadJoken, btnClearJoken, btnClose},
                                                   enabled);
}

void TfrmBakenSimulation::ClearResult() {
    ClearRows();
    for (QLineEdit* e : {txtTotalKonyuKingaku, txtTotalHaraimodoshiKingaku, txtTotalTenTekichuRitsu,
                         txtTotalRaceTekichuRitsu, txtTotalShushi, txtTotalKaishuRitsu, txtRaceCount,
                         txtTekichuCount, txtMaxShushi, txtMinShushi, txtMaxRuikei, txtMinRuikei})
        e->clear();
    // Lets the emptied grid and boxes be painted before the checks and the run go on.
    UiServices().ProcessMessages();
}

void TfrmBakenSimulation::btnSimulateClick() {
    // Messages are processed during a run, so a click may arrive while one is going on; it is
    // ignored before the results would be cleared.
    if (running_) return;
    Log("「シミュレーション」ボタン");
    ClearResult();
    // Comes first because it fills RunJoken, and the following steps read Kakeshiki and Hoshiki
    // from there.
    if (!CheckKensakuJoken()) return;
    if (const char* refusal = HoshikiRefusal(RunJoken.Kakeshiki, RunJoken.Hoshiki)) {
        ShowSimWarning(refusal);
        return;
    }
    // The dialog is set to the checked ticket type and method without being shown, so its own
    // check runs on the fields that matter for this run. Anything but 0 stops the start.
    frmBakenSimulationSetting->SetKakeshikiHoshiki(RunJoken.Kakeshiki, RunJoken.Hoshiki);
    if (frmBakenSimulationSetting->CheckAndStoreJoken(RunJoken.Kakeshiki, RunJoken.Hoshiki) != 0) return;
    // Copied only after CheckAndStoreJoken has written the dialog's horses into the shared record;
    // earlier, the run would get the previous selection. As a copy, it stays the same if the
    // dialog changes later.
    RunJoken.Taisho = joken_->Rec;
    // The period belongs to the snapshot too: checked before anything is locked.
    if (!CheckDateJoken(RunJoken.DateFrom, RunJoken.DateTo)) return;

    // All checks have returned by now, so each refusal leaves the window usable. The helper gets
    // the flag, the locking and the closing of the progress as callbacks around the run itself.
    BakenSimulationLegsForm::RunLocked(
        running_, busyCursor_, [this](bool enabled) { SetControlsEnabled(enabled); }, [this] { ProgressClose(); },
        [this] {
            // Runner can be exchanged; an empty one simply ends the run without rows. The window
            // passes itself as the view that receives rows, totals and progress steps.
            if (Runner) Runner(RunJoken, *this);
        },
        "馬券購入シミュレーション - 統計処理");
}

void TfrmBakenSimulation::btnCloseClick() {
    Log("「閉じる」ボタン");
    ChildFrame(this)->close();
}

void TfrmBakenSimulation::btnSettingClick() {
    const int item = cboKakeshiki->currentIndex();
    const int hoshiki = std::max(0, Hoshiki->checkedId());
    // Refuses combinations for which there is nothing to set, before the dialog is touched.
    if (const char* refusal = SettingRefusal(item, hoshiki)) {
        if (isVisible()) cboKakeshiki->setFocus();
        ShowSimWarning(refusal);
        return;
    }
    // The dialog counts ticket types from 1 while the combo counts from 0: item 0 becomes 1 and
    // item 6 becomes 7. No selection, -1, becomes 0.
    frmBakenSimulationSetting->SetKakeshikiHoshiki(static_cast<uint8_t>(std::max(0, item + 1)),
                                                   static_cast<uint8_t>(hoshiki));
    frmBakenSimulationSetting->ShowModal();
}

// ---- Grid and totals -------------------------------------------------------------------

void TfrmBakenSimulation::grdSimulationResize() {
    TGridCells& c = grdSimulation->Cells();
    // Column 3 gets the rest of the grid. With a grid of 900 pixels and the other columns at their
    // 622, 640 are reserved and 260 remain; if a long figure widens the others to 662, 238 remain.
    // A very narrow grid gives 0, not a negative width.
    int others = 0;
    for (int col = 0; col < GridCols; ++col)
        if (col != 3) others += c.ColWidth(col);
    // The designed columns leave 640 pixels; a column grown for its figure more.
    const int width = std::max(0, grdSimulation->width() - std::max(OtherColumnsWidth, others));
    if (c.ColWidth(3) != width) {
        c.SetColWidth(3, width);
        grdSimulation->ApplySection(Qt::Horizontal, 3);
    }
    // Done even if column 3 keeps its width, since the boxes under the grid have to follow changes
    // of the other columns too.
    grdSimulationDrawCell();
}

void TfrmBakenSimulation::grdSimulationDrawCell() {
    // Under the columns 購入金額 to 収支, as wide as they are.
    QLineEdit* const fields[5] = {txtTotalKonyuKingaku, txtTotalHaraimodoshiKingaku, txtTotalTenTekichuRitsu,
                                  txtTotalRaceTekichuRitsu, txtTotalShushi};
    const TGridCells& c = grdSimulation->Cells();
    // Grid and totals panel have different origins. Both are mapped to this window, and the
    // difference converts a grid position into one inside the panel.
    const QPoint origin = grdSimulation->viewport()->mapTo(this, QPoint(0, 0)) - pnlTotal->mapTo(this, QPoint(0, 0));
    int x = origin.x() + grdSimulation->columnViewportPosition(5);
    for (int i = 0; i < 5; ++i) {
        const int w = c.ColWidth(5 + i);
        // PlaceTotalLine puts txtMaxShushi at 26, so these boxes stand at 26 - 24 = 2 and end at
        // 24, just above the second line. That method must therefore have run before; the
        // constructor sees to it.
        fields[i]->setGeometry(x, txtMaxShushi->y() - 24, w, 22);
        x += w;
    }
}

// ---- The run's view ----------------------------------------------------------------------

void TfrmBakenSimulation::ProgressSetMax(int max) {
    // The run reports progress whether or not the progress window exists; without one the call
    // does nothing.
    if (frmProgress) frmProgress->SetMax(max);
}

void TfrmBakenSimulation::ProgressStep() {
    if (frmProgress) frmProgress->StepBy(1);
    // The run works in the window's own thread, so this is where repaints and a click on cancel
    // get through; ProgressCanceled sees the result afterwards.
    UiServices().ProcessMessages();
}

bool TfrmBakenSimulation::ProgressCanceled() { return frmProgress && frmProgress->IsCanceled(); }

void TfrmBakenSimulation::ProgressClose() { BakenSimulationLegsForm::CloseProgress(busyCursor_); }

void TfrmBakenSimulation::ClearRows() {
    TGridCells& c = grdSimulation->Cells();
    // Shrinking to one row drops the results and keeps the header with its texts.
    c.SetRowCount(1);
    grdSimulation->ApplyLayout();
}

void TfrmBakenSimulation::AddRow(const TBakenSimulationRow& row) {
    TGridCells& c = grdSimulation->Cells();
    // The old row count is the index of the new row: the first result finds 1 row, the header, and
    // becomes row 1.
    const int r = c.RowCount();
    c.BeginUpdate();
    c.SetRowCount(r + 1);
    // Expects a text for each of the eleven columns in row.Cells, in the order of the headers.
    for (int col = 0; col < GridCols; ++col) {
        TRichCell& cell = c.Cell(col, r);
        cell.SetText(row.Cells[static_cast<size_t>(col)]);
        // 日付 and 買い目 left, 場名 and 的中 centred, the numbers right.
        cell.Align = col == 0 || col == 3 ? TCellAlign::Left
                     : col == 1 || col == 4 ? TCellAlign::Center
                                            : TCellAlign::Right;
    }
    c.EndUpdate();
    grdSimulation->ApplyLayout();
    // A single figure is never cut: its column grows for it (買い目 takes
    // what the others leave).
    bool widened = false;
    // A text with a blank is taken for more than a single figure and does not widen its column.
    // Columns only grow here, so rows added earlier keep their room.
    for (int col = 0; col < GridCols; ++col)
        if (col != 3 && row.Cells[static_cast<size_t>(col)].find(' ') == std::string::npos &&
            WidenColumnToCell(grdSimulation, col, r))
            widened = true;
    // Called once after all columns are checked: the added width is taken from column 3 and the
    // boxes below move along.
    if (widened) grdSimulationResize();
}

void TfrmBakenSimulation::PlaceTotalLine() {
    // Each box as wide as its figure needs, at least as designed, one after another.
    int x = 4;
    // Example: a label 50 pixels wide starts at 4, its box at 4 + 50 + 2 = 56. With the minimum
    // width of 80 the next label starts at 56 + 80 + 6 = 142. A longer figure pushes everything
    // after it to the right.
    for (const auto& [label, field] : totalLine_) {
        label->adjustSize();
        label->move(x, 30);
        x += label->width() + 2;
        field->setGeometry(x, 26, std::max(80, BoxWidthFor(field, S(field))), 22);
        x += field->width() + 6;
    }
}

void TfrmBakenSimulation::ShowTotals(const TBakenSimulationTotals& t) {
    const std::pair<QLineEdit*, const std::string*> fields[] = {
        {txtTotalKonyuKingaku, &t.TotalKonyuKingaku},     {txtTotalHaraimodoshiKingaku, &t.TotalHaraimodoshiKingaku},
        {txtTotalTenTekichuRitsu, &t.TotalTenTekichuRitsu}, {txtTotalRaceTekichuRitsu, &t.TotalRaceTekichuRitsu},
        {txtTotalShushi, &t.TotalShushi},                 {txtTotalKaishuRitsu, &t.TotalKaishuRitsu},
        {txtRaceCount, &t.RaceCount},                     {txtTekichuCount, &t.TekichuCount},
        {txtMaxShushi, &t.MaxShushi},                     {txtMinShushi, &t.MinShushi},
        {txtMaxRuikei, &t.MaxRuikei},                     {txtMinRuikei, &t.MinRuikei}};
    // The texts arrive formatted and are written first, because the width calculations below work
    // on the contents of the boxes.
    for (const auto& [field, text] : fields) field->setText(Q(*text));
    // A total under its column is as wide as the column: the column grows for it.
    bool widened = false;
    QLineEdit* const under[5] = {txtTotalKonyuKingaku, txtTotalHaraimodoshiKingaku, txtTotalTenTekichuRitsu,
                                 txtTotalRaceTekichuRitsu, txtTotalShushi};
    // The box i stands under column 5 + i, so the order of the five must match the columns from
    // purchase to balance.
    for (int i = 0; i < 5; ++i)
        if (WidenColumnForBox(grdSimulation, 5 + i, under[i])) widened = true;
    PlaceTotalLine();
    // Runs after PlaceTotalLine because it takes the height of the upper boxes from the second
    // line.
    if (widened) grdSimulationResize();
}

// ---- Conditions: settings, files, clear-all -------------------------------------------

namespace {

void ReportJokenError(const char* operation, const std::exception& e) {
    if (gErrorLog) gErrorLog->Error(-999, operation, e.what(), "");
}

// Splits at commas and keeps empty parts: "a,b,c" gives three names, "a," gives "a" and an empty
// one, and an empty text gives one empty name.
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = names.find(',', from)) != std::string::npos; from = at + 1)
        out.push_back(names.substr(from, at - from));
    out.push_back(names.substr(from));
    return out;
}

}  // namespace

// The order of the names is the order of the stored values, so the position in the result is the
// option number. A name without a button throws, which reveals a table entry that no longer fits
// the window.
std::vector<QRadioButton*> TfrmBakenSimulation::Radios(const TJokenBinding& b) const {
    std::vector<QRadioButton*> radios;
    for (const std::string& name : SplitNames(b.Control)) {
        auto* r = findChild<QRadioButton*>(QString::fromLatin1(name.c_str()));
        if (!r) throw std::logic_error("no radio button " + name);
        radios.push_back(r);
    }
    return radios;
}

// Reads one control into the member that suits its kind: text, tick or index. A combo fills both
// index and text, so the conversion behind it can use either.
TJokenControlValue TfrmBakenSimulation::ReadControl(const TJokenBinding& b) const {
    TJokenControlValue v;
    if (b.Kind == TJokenBindKind::Option3) {
        const std::vector<QRadioButton*> radios = Radios(b);
        // If no button is checked, Item keeps the value it was created with.
        for (size_t i = 0; i < radios.size(); ++i)
            if (radios[i]->isChecked()) v.Item = static_cast<int>(i);
        return v;
    }
    // An unknown name gives null, each cast of null gives null again, and the chain ends in the
    // exception.
    QObject* o = findChild<QObject*>(QString::fromLatin1(b.Control.c_str()));
    if (auto* e = qobject_cast<QLineEdit*>(o)) v.Text = S(e);
    else if (auto* c = qobject_cast<QCheckBox*>(o)) v.On = c->isChecked();
    else if (auto* c = qobject_cast<QComboBox*>(o)) {
        v.Item = c->currentIndex();
        v.Text = S(c);
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        // The button group has no name, so it is found by type. The search stops at direct
        // children, so a group nested deeper cannot be taken by mistake.
        const auto* group = g->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
        v.Item = group ? group->checkedId() : -1;
    } else {
        throw std::logic_error("no control " + b.Control);
    }
    return v;
}

void TfrmBakenSimulation::WriteControl(const TJokenBinding& b, const TJokenControlValue& v) {
    if (b.Kind == TJokenBindKind::Option3) {
        const std::vector<QRadioButton*> radios = Radios(b);
        // An option number outside the buttons selects the first one, so one button of the three
        // is always checked after a load.
        radios.at(v.Item >= 0 && static_cast<size_t>(v.Item) < radios.size() ? static_cast<size_t>(v.Item) : 0)
            ->setChecked(true);
        // setChecked emits no clicked signal, so the dependent captions and fields are updated
        // here. The else branch serves the estimate options; a further table entry of this kind
        // would need its own case.
        if (b.Field == "KingakuHaibunIndex") KingakuRadioSelect();
        else rgrTenMAOddsKubunClick();
        return;
    }
    QObject* o = findChild<QObject*>(QString::fromLatin1(b.Control.c_str()));
    if (auto* e = qobject_cast<QLineEdit*>(o)) {
        e->setText(Q(v.Text));
    } else if (auto* c = qobject_cast<QCheckBox*>(o)) {
        // A range box re-lays its row through its toggled signal.
        c->setChecked(v.On);
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
        // An index from an older or longer list, say 12 for a combo of 10 items, becomes no
        // selection.
        c->setCurrentIndex(v.Item >= 0 && v.Item < c->count() ? v.Item : -1);
        // Refills the racecourse combo and its codes. A course written before the area would be
        // lost, so the area has to come first in the binding table.
        if (c == cboTohyoArea) cboTohyoAreaChange();
        if (c == cboSisuCode) cboSisuCodeChange();
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        auto* group = g->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
        if (!group) throw std::logic_error("no radio group in " + b.Control);
        if (QAbstractButton* button = group->button(v.Item)) {
            button->setChecked(true);
        } else {
            // A value outside the items leaves the group without a selection.
            group->setExclusive(false);
            for (QAbstractButton* other : group->buttons()) other->setChecked(false);
            group->setExclusive(true);
        }
    } else {
        throw std::logic_error("no control " + b.Control);
    }
}

TJokenControlValues TfrmBakenSimulation::JokenValues() const {
    // The frame and the dialog give their values whole; the record converts them.
    TSimulationJoken owned;
    // Works on a local record, so collecting the values leaves the shared one in joken_ as it is.
    // The closing of the window relies on this when it saves to the settings.
    owned.FromChushutsuJoken(fraChushutsuJoken1->Values());
    PutTaishoBa(frmBakenSimulationSetting->Values(), owned.Rec);
    // Gives a value for each table entry; those belonging to the window are only placeholders, and
    // the loop below replaces them with what the controls show.
    TJokenControlValues values = JokenValuesFromRecord(owned.Rec, nullptr);
    const std::vector<TJokenBinding>& table = SimulationJokenBindings();
    // Values and table run in parallel, so the same index must mean the same condition in both.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].Owner == TJokenBindOwner::Window) values[i] = ReadControl(table[i]);
    return values;
}

void TfrmBakenSimulation::SetJokenValues(const TJokenControlValues& values, TJokenSource source) {
    const std::vector<TJokenBinding>& table = SimulationJokenBindings();
    // Checked before anything is written, so a set of the wrong length changes no control; values
    // are matched to the table by position alone.
    if (values.size() != table.size()) throw std::logic_error("condition values do not fit the table");
    // A file's method comes first.
    auto isHoshiki = [](const TJokenBinding& b) { return b.Field == "Hoshiki"; };
    if (source == TJokenSource::File)
        for (size_t i = 0; i < table.size(); ++i)
            if (isHoshiki(table[i])) WriteControl(table[i], values[i]);
    // Writes in table order and skips three kinds: entries that the frame or dialog owns, the
    // method already written for a file, and, when clearing, entries marked to be kept.
    for (size_t i = 0; i < table.size(); ++i) {
        const TJokenBinding& b = table[i];
        if (b.Owner != TJokenBindOwner::Window) continue;
        if (source == TJokenSource::File && isHoshiki(b)) continue;
        if (source == TJokenSource::Clear && b.KeepOnClear) continue;
        WriteControl(b, values[i]);
    }
    // Frame and dialog cannot be written control by control from here; their values pass through a
    // local record that converts them into the structs they accept.
    TSimulationJoken owned;
    JokenValuesToRecord(values, owned.Rec, nullptr);
    fraChushutsuJoken1->SetValues(owned.ToChushutsuJoken());
    frmBakenSimulationSetting->SetValues(TaishoBaOf(owned.Rec));
}

void TfrmBakenSimulation::LoadLastJoken() {
    if (!gConfig) return;
    try {
        SetJokenValues(JokenValuesFromConfig(*gConfig), TJokenSource::Settings);
    } catch (const std::exception& e) {
        ReportJokenError("馬券購入シミュレーション - 前回条件読込", e);
    }
}

void TfrmBakenSimulation::SaveLastJoken() {
    if (!gConfig) return;
    // Runs while the window closes, so an error is logged and the closing goes on.
    try {
        JokenValuesToConfig(JokenValues(), *gConfig);
    } catch (const std::exception& e) {
        ReportJokenError("馬券購入シミュレーション - 前回条件保存", e);
    }
}

void TfrmBakenSimulation::ClearJoken() {
    if (!gConfig) return;
    // The values for clearing come from the settings, so without them nothing is cleared.
    // Exceptions pass to btnClearJokenClick, which logs them.
    SetJokenValues(JokenClearValues(*gConfig), TJokenSource::Clear);
    // The estimates are results and not conditions, so they are emptied by hand.
    for (QLineEdit* e : txtTenMAOdds) e->clear();
    ShowRitsuJoken();
}

TfrmBakenSimulation::TJokenFileDialog TfrmBakenSimulation::JokenFileDialog(bool save) const {
    TJokenFileDialog d;
    d.Save = save;
    d.Filter = "条件ファイル（*.sim） (*.sim)";
    d.DefaultSuffix = "sim";
    // Without settings the folder stays empty and the dialog chooses its own starting place.
    if (gConfig) d.InitialDir = gConfig->AppDir + "/SimulationJoken";
    return d;
}

namespace {

// The platform's file dialog, as SaveDialog1 or OpenDialog1.
bool ExecQtFileDialog(QWidget* owner, const TfrmBakenSimulation::TJokenFileDialog& d, std::string& fileName) {
    QFileDialog dialog(owner, QString(), Cp932ToQString(d.InitialDir), Cp932ToQString(d.Filter));
    dialog.setObjectName(QLatin1String(d.Save ? "SaveDialog1" : "OpenDialog1"));
    dialog.setAcceptMode(d.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(d.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Cp932ToQString(d.DefaultSuffix));
    // Cancelling and an empty selection are treated alike: false, with fileName left as the caller
    // gave it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = PathToString(std::filesystem::path(dialog.selectedFiles().first().toStdString()));
    return true;
}

void ShowJokenFileError(const char* message, const std::string& fileName) {
    UiServices().MessageBox(std::string(message) + "\r\n" + fileName, "エラー", TMsgIcon::Error, TMsgButtons::OK);
}

}  // namespace

void TfrmBakenSimulation::btnSaveJokenClick() {
    std::string fileName;
    const TJokenFileDialog d = JokenFileDialog(true);
    // A function set in ExecFileDialog takes the place of the Qt dialog; both report cancelling
    // with false, and nothing is saved then.
    if (!(ExecFileDialog ? ExecFileDialog(d, fileName) : ExecQtFileDialog(this, d, fileName))) return;
    try {
        // Brings the shared record up to date with the controls before it is written. gSisu is
        // passed along here, where JokenValues converts with a null catalogue.
        JokenValuesToRecord(JokenValues(), joken_->Rec, gSisu);
        // A failed save must not look saved.
        if (joken_->SaveToFile(fileName) != 0) ShowJokenFileError("条件ファイルを保存できませんでした", fileName);
    } catch (const std::exception& e) {
        ReportJokenError("馬券購入シミュレーション - 条件ファイル保存", e);
    }
}

void TfrmBakenSimulation::btnLoadJokenClick() {
    std::string fileName;
    const TJokenFileDialog d = JokenFileDialog(false);
    if (!(ExecFileDialog ? ExecFileDialog(d, fileName) : ExecQtFileDialog(this, d, fileName))) return;
    try {
        // A file that cannot be read is reported and the controls keep their present values.
        if (joken_->LoadFromFile(fileName) != 0) {
            ShowJokenFileError("条件ファイルを読み込めませんでした", fileName);
            return;
        }
        // Source File makes SetJokenValues write the method before all other conditions. The ratio
        // rows are then shown again to suit the index that came with the file.
        SetJokenValues(JokenValuesFromRecord(joken_->Rec, gSisu), TJokenSource::File);
        ShowRitsuJoken();
    } catch (const std::exception& e) {
        ReportJokenError("馬券購入シミュレーション - 条件ファイル読込", e);
    }
}

void TfrmBakenSimulation::btnClearJokenClick() {
    // Anything but a clear yes, closing the box included, leaves the conditions as they are.
    if (UiServices().MessageBox("設定済みの全条件をクリアしますか？", "確認", TMsgIcon::Question, TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return;
    try {
        ClearJoken();
    } catch (const std::exception& e) {
        ReportJokenError("馬券購入シミュレーション - 条件クリア", e);
    }
}

// ---- Ten-minutes-before odds -------------------------------------------------------------

void TfrmBakenSimulation::rgrTenMAOddsKubunClick() {
    // The same coding as TenMAOddsKubun in Input, with -1 for no selection; both have to stay
    // alike, or the enabled fields would not be those that are checked.
    const int kubun = radTenMAOddsNotUse->isChecked()     ? 0
                      : radTenMAOddsNperDown->isChecked() ? 1
                      : radTenMAOddsVirHyo->isChecked()   ? 2
                                                          : -1;
    const TTenMAOddsEnabled e = TenMAOddsEnabled(kubun);
    edtTenMAOddsNperDown->setEnabled(e.NperDown);
    edtTenMAOddsVirHyoALL->setEnabled(e.VirHyo);
    edtTenMAOddsVirHyoVMR->setEnabled(e.VirHyo);
    for (size_t i = 0; i < 3; ++i) {
        edtTenMAOdds[i]->setEnabled(e.Image);
        txtTenMAOdds[i]->setEnabled(e.Image);
    }
    btnTenMAOdds->setEnabled(e.Image);
}

void TfrmBakenSimulation::btnTenMAOddsClick() {
    // The estimates start from what is shown now. They are written back only after success, so a
    // refused input leaves the boxes unchanged and puts the focus on the field at fault.
    std::array<std::string, 3> estimates;
    for (size_t i = 0; i < 3; ++i) estimates[i] = S(txtTenMAOdds[i]);
    TSimCheckFailure failure;
    if (!TenMAOddsPreview(Input(), estimates, failure)) {
        Focus(failure);
        return;
    }
    for (size_t i = 0; i < 3; ++i) {
        // Widened for the new text before it is set, so a long figure does not appear cut off.
        WidenBoxFor(txtTenMAOdds[i], estimates[i]);
        txtTenMAOdds[i]->setText(Q(estimates[i]));
    }
}
