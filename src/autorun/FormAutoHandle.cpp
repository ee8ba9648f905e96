/*
 * Builds the automatic-run window and ties its controls to the objects that do the work. A line of
 * the condition list is parsed into joken_, turned into TAutoHandleEditorValues and spread over
 * the widgets; New and Update go the other way, through StoreJoken and GetJokenLine, back into the
 * list. The editor, the run and the simulation share the list, joken_ and run_, so FormCreate
 * makes these in a fixed order and closing withdraws the global pointers to them. The last methods
 * are the view through which the run and the simulation read boxes, lock controls and write the
 * log.
 */
#include "autorun/FormAutoHandle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormDateInput.h"
#include "app/KeyFilterQt.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitGeneral.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "autorun/ClassAutoHandleSisu.h"
#include "autorun/FormAutoHandleOption.h"
#include "autorun/UnitAutoHandleJokenFile.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "index/ClassSisu.h"
#include "app/DataModuleQV.h"
#include "platform/Database.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "race/UnitRaceLists.h"
#include "strategy/FormBakenSimulationSetting.h"
#include "strategy/FormFukusuJoSentaku.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitAutoJokenTarget.h"
#include "strategy/UnitBakenSimulationJoken.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"

namespace {

// Program strings are CP932 bytes and widgets hold QString, so text crosses over here: Q on its
// way to a widget, the two S overloads on its way back.
QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }
std::string S(const QComboBox* c) { return QStringToCp932(c->currentText()); }

// Returns the same pointer with its own type, so that a control can be created, named and stored
// in its member in one expression.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel* Label(QWidget* parent, const char* text, const char* name = nullptr) {
    auto* l = new QLabel(Q(text), parent);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

// The width follows the longest text the box takes: 9 pixels a character plus 12, counted for at
// least three characters. A length of 7 gives 75 pixels; a length of 2 gives 39, the same as 3.
TRightEdit* Edit(QWidget* parent, const char* name, int maxLength, TKeyFilter filter) {
    auto* e = Named(new TRightEdit(parent), name);
    e->setMaxLength(maxLength);
    e->setFixedWidth(12 + 9 * std::max(maxLength, 3));
    InstallKeyFilter(*e, filter);
    return e;
}

// A button's id is its position in items, counted from 0, and checkedId() is used directly as the
// condition's value, so a change of order changes what stored conditions mean. items must not be
// empty, because button 0 is checked at the end. The layout stays on the box, where a caller can
// add more controls, as is done with btnSetting.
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

// The list's ItemIndex becomes the selection, so the caller sets it for the new items first; -1
// leaves the box without a selection.
void Fill(QComboBox* box, const TRaceList& list) {
    box->clear();
    for (const std::string& item : list.Items) box->addItem(Q(item));
    box->setCurrentIndex(list.ItemIndex);
}

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(TfrmAutoHandle::Caption, text);
}

// Texts, object names and digit count of one lower/upper row. The position in RangeDefs is the row
// number used by RangeRows, the click handlers and SetRange: 0 is the distance, 1 the number of
// runners, 2 to 8 the rates, which EditorValues stores as Ritsu[0] to Ritsu[6]. A new or moved row
// has to be carried through all of these.
struct TRangeRowDef {
    const char *Caption, *CaptionName, *Edit1, *Label1Name, *Edit2, *Label2, *Label2Name, *Range;
    int MaxLength;
};
constexpr TRangeRowDef RangeDefs[9] = {
    {"距離：", "lblKyori", "edtKyori1", "lblKyori1", "edtKyori2", "ｍ", "lblKyori2", "chkKyoriRange", 4},
    {"頭数：", "lblTosu", "edtTosu1", "lblTosu1", "edtTosu2", "頭", "lblTosu2", "chkTosuRange", 4},
    {"充足率：", "lblJusokuRitsu", "edtJusokuRitsu1", "lblJusokuRitsu1", "edtJusokuRitsu2", "%未満",
     "lblJusokuRitsu2", "chkJusokuRitsuRange", 3},
    {"初出走率：", "lblHatsuSyussoRitsu", "edtHatsuSyussoRitsu1", "lblHatsuSyussoRitsu1", "edtHatsuSyussoRitsu2",
     "%未満", "lblHatsuSyussoRitsu2", "chkHatsuSyussoRitsuRange", 3},
    {"休明け率：", "lblYasumiakeRitsu", "edtYasumiakeRitsu1", "lblYasumiakeRitsu1", "edtYasumiakeRitsu2", "%未満",
     "lblYasumiakeRitsu2", "chkYasumiakeRitsuRange", 3},
    {"初ﾄﾗｯｸ率：", "lblHatsuTrackRitsu", "edtHatsuTrackRitsu1", "lblHatsuTrackRitsu1", "edtHatsuTrackRitsu2",
     "%未満", "lblHatsuTrackRitsu2", "chkHatsuTrackRitsuRange", 3},
    {"初距離率：", "lblHatsuKyoriRitsu", "edtHatsuKyoriRitsu1", "lblHatsuKyoriRitsu1", "edtHatsuKyoriRitsu2",
     "%未満", "lblHatsuKyoriRitsu2", "chkHatsuKyoriRitsuRange", 3},
    {"初ｺｰｽ率：", "lblHatsuCourseRitsu", "edtHatsuCourseRitsu1", "lblHatsuCourseRitsu1", "edtHatsuCourseRitsu2",
     "%未満", "lblHatsuCourseRitsu2", "chkHatsuCourseRitsuRange", 3},
    {"初状態率：", "lblHatsuBabaJotaiRitsu", "edtHatsuBabaJotaiRitsu1", "lblHatsuBabaJotaiRitsu1",
     "edtHatsuBabaJotaiRitsu2", "%未満", "lblHatsuBabaJotaiRitsu2", "chkHatsuBabaJotaiRitsuRange", 3},
};

// Asks for the editor's whole height (a plain scroll area asks for a few
// lines) and gives way down to a few lines.
class TEditorScrollArea : public QScrollArea {
public:
    explicit TEditorScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
    }
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        QSize s = widget()->sizeHint();
        // A viewport narrower than the panel's minimum brings up the horizontal bar. Its height is
        // added to the request, so that the bar does not take its room from the panel's last
        // lines.
        if (widget()->minimumSizeHint().width() > viewport()->width())
            s.rheight() += horizontalScrollBar()->sizeHint().height();
        return s;
    }
    // Only the height gives way, down to six text lines; the width stays at the panel's own
    // minimum. The 100 pixels count until setWidget has been called.
    QSize minimumSizeHint() const override {
        const int width = widget() ? widget()->minimumSizeHint().width() : 100;
        return {width, 6 * fontMetrics().height()};
    }
};

// The simulation's date dialog: a date the simulation refuses (it has said
// why) leaves the dialog open for another one.
class TSimulationDateInput : public TfrmDateInput {
public:
    TSimulationDateInput(QWidget* owner, const std::function<bool(TDateTime)>& accept)
        : TfrmDateInput(owner), accept_(accept) {}
    // A result other than OK closes the dialog without asking accept_. After an OK that accept_
    // refuses, the base class is not called, so the dialog keeps running with the cursor in the
    // year box.
    void done(int result) override {
        if (result == static_cast<int>(TMsgResult::OK) && !accept_(GetDate())) {
            edtYY->setFocus();
            return;
        }
        TfrmDateInput::done(result);
    }

private:
    // A reference, not a copy: the function must outlive the dialog. AskDate keeps to this by
    // making the dialog a local object below its own parameter.
    const std::function<bool(TDateTime)>& accept_;
};

// The end-condition boxes take digits only, up to 2147483647.
class TShuryoJokenValidator : public QValidator {
public:
    using QValidator::QValidator;
    // An empty box must remain possible, since ShowShuryoJoken shows a limit of 0 that way.
    // Invalid, unlike Intermediate, makes the line edit drop the keystroke or paste that led to
    // the text.
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Acceptable;
        return IsShuryoJokenText(QStringToCp932(input)) ? Acceptable : Invalid;
    }
};

}  // namespace

TfrmAutoHandle::TfrmAutoHandle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmAutoHandle"));
    setWindowTitle(Q(Caption));
    // An accepted close deletes the window together with the run object it owns, which is why
    // closeEvent has to refuse while a run or a simulation is under way.
    setAttribute(Qt::WA_DeleteOnClose);
    // FormCreate fills the controls and reads them back, so they must exist first.
    BuildControls();
    FormCreate();
}

// FormDestroy still needs the members and the boxes. The members are freed after this body, and
// the child widgets later still, in the QWidget destructor.
TfrmAutoHandle::~TfrmAutoHandle() { FormDestroy(); }

// ---- Controls ------------------------------------------------------------------------

void TfrmAutoHandle::BuildControls() {
    // Parts are added in the order in which they stand in the window: date bar, editor with list,
    // end conditions with log, buttons, status bar. The handlers are connected at the very end.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    root->setSpacing(3);

    // ---- date bar ----
    pnlDate = Named(new QWidget(this), "pnlDate");
    {
        auto* l = new QHBoxLayout(pnlDate);
        l->setContentsMargins(0, 0, 0, 0);
        cboKaisaibi = Named(new QComboBox(pnlDate), "cboKaisaibi");
        cboKaisaibi->setMinimumWidth(200);
        chkTestMode = Named(new QCheckBox(Q("テストモード"), pnlDate), "chkTestMode");
        l->addWidget(Label(pnlDate, "開催日："));
        l->addWidget(cboKaisaibi);
        l->addWidget(chkTestMode);
        l->addStretch();
    }
    // Its parent is the window, not pnlDate, so it stays usable while SetRunControlsEnabled has
    // the date bar locked.
    btnHideJokenArea = Named(new QPushButton(Q("▲ 条件入力欄を隠す"), this), "btnHideJokenArea");
    {
        auto* bar = new QHBoxLayout;
        bar->addWidget(pnlDate, 1);
        bar->addWidget(btnHideJokenArea);
        root->addLayout(bar);
    }

    // pnlMain holds the editor and the list; a run or a simulation locks both.
    pnlMain = Named(new QWidget(this), "pnlMain");
    auto* mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(pnlMain, 1);

    // ---- the condition editor ----
    // On a small screen the editor scrolls, so that the list, the log, the
    // buttons and the status bar keep their place in the window.
    scrJoken = Named(new TEditorScrollArea(pnlMain), "scrJoken");
    pnlJoken = Named(new QFrame(scrJoken), "pnlJoken");
    auto* jl = new QHBoxLayout(pnlJoken);
    jl->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(scrJoken);

    grpRaceJoken = Named(new QGroupBox(Q("レース抽出条件"), pnlJoken), "grpRaceJoken");
    auto* rg = new QGridLayout(grpRaceJoken);
    rg->setVerticalSpacing(1);
    // The next free grid row. Each helper and block below places its controls there and moves it
    // on, so the order of the calls is the order on the screen.
    int row = 0;
    {
        cboTohyoArea = Named(new QComboBox(grpRaceJoken), "cboTohyoArea");
        btnFukusuJoSentaku = Named(new QPushButton(Q("複数選択"), grpRaceJoken), "btnFukusuJoSentaku");
        cboJomei = Named(new QComboBox(grpRaceJoken), "cboJomei");
        // Hidden, yet in use: cboTohyoAreaChange fills it with the courses of the area, and
        // EditorValues reads its position and text as the condition's course.
        cboJomei->hide();
        auto* hl = new QHBoxLayout;
        hl->addWidget(cboTohyoArea);
        hl->addWidget(btnFukusuJoSentaku);
        hl->addStretch();
        rg->addWidget(Label(grpRaceJoken, "投票場所："), row, 0);
        rg->addLayout(hl, row++, 1, 1, 5);
    }
    auto combo = [&](const char* caption, const char* name) {
        auto* c = Named(new QComboBox(grpRaceJoken), name);
        c->setMinimumWidth(120);
        rg->addWidget(Label(grpRaceJoken, caption), row, 0);
        rg->addWidget(c, row++, 1, 1, 5, Qt::AlignLeft);
        return c;
    };
    cboTrack = combo("トラック：", "cboTrack");
    auto rangeRow = [&](int i) {
        const TRangeRowDef& d = RangeDefs[i];
        TRangeRow& r = RangeRows[static_cast<size_t>(i)];
        r.Caption = Label(grpRaceJoken, d.Caption, d.CaptionName);
        r.Edit1 = Edit(grpRaceJoken, d.Edit1, d.MaxLength, TKeyFilter::PermitIntOnly);
        // Created without text, because the wording depends on whether the range is ticked;
        // SetRange fills it in.
        r.Label1 = Label(grpRaceJoken, "", d.Label1Name);
        r.Edit2 = Edit(grpRaceJoken, d.Edit2, d.MaxLength, TKeyFilter::PermitIntOnly);
        r.Label2 = Label(grpRaceJoken, d.Label2, d.Label2Name);
        r.Range = Named(new QCheckBox(Q("範囲指定"), grpRaceJoken), d.Range);
        rg->addWidget(r.Caption, row, 0);
        rg->addWidget(r.Edit1, row, 1);
        rg->addWidget(r.Label1, row, 2);
        rg->addWidget(r.Edit2, row, 3);
        rg->addWidget(r.Label2, row, 4);
        rg->addWidget(r.Range, row++, 5);
    };
    rangeRow(0);
    {
        auto* bl = new QHBoxLayout;
        const char* names[4] = {"chkBabaJotai1", "chkBabaJotai2", "chkBabaJotai3", "chkBabaJotai4"};
        const char* texts[4] = {"良", "稍重", "重", "不良"};
        for (size_t i = 0; i < 4; ++i) {
            chkBabaJotai[i] = Named(new QCheckBox(Q(texts[i]), grpRaceJoken), names[i]);
            chkBabaJotai[i]->setChecked(true);
            bl->addWidget(chkBabaJotai[i]);
        }
        bl->addStretch();
        rg->addWidget(Label(grpRaceJoken, "馬場状態："), row, 0);
        rg->addLayout(bl, row++, 1, 1, 5);
    }
    cboShubetsu = combo("競走種別：", "cboShubetsu");
    cboJoken = combo("競走条件：", "cboJoken");
    cboJuryo = combo("重量種別：", "cboJuryo");
    {
        edtRaceNo1 = Edit(grpRaceJoken, "edtRaceNo1", 2, TKeyFilter::PermitIntOnly);
        edtRaceNo2 = Edit(grpRaceJoken, "edtRaceNo2", 2, TKeyFilter::PermitIntOnly);
        rg->addWidget(Label(grpRaceJoken, "レース："), row, 0);
        rg->addWidget(edtRaceNo1, row, 1);
        rg->addWidget(Label(grpRaceJoken, "Ｒ～"), row, 2);
        rg->addWidget(edtRaceNo2, row, 3);
        rg->addWidget(Label(grpRaceJoken, "Ｒ"), row++, 4);
    }
    // The screen order differs from the row numbers: row 0 stands above the track condition, rows
    // 1 to 8 follow the race numbers.
    rangeRow(1);
    for (int i = 2; i < 9; ++i) rangeRow(i);
    // The empty row after the last one takes the spare height, so that the rows above stay close
    // together.
    rg->setRowStretch(row, 1);
    jl->addWidget(grpRaceJoken);

    grpKaimeJoken = Named(new QGroupBox(Q("買い目抽出条件"), pnlJoken), "grpKaimeJoken");
    {
        auto* kl = new QVBoxLayout(grpKaimeJoken);
        auto* hl = new QHBoxLayout;
        cboKakeshiki = Named(new QComboBox(grpKaimeJoken), "cboKakeshiki");
        hl->addWidget(Label(grpKaimeJoken, "馬券種類："));
        hl->addWidget(cboKakeshiki);
        hl->addStretch();
        kl->addLayout(hl);
        fraAutoJoken = Named(new TfraChushutsuJoken(grpKaimeJoken), "fraAutoJoken");
        fraAutoJoken->lblHeikinTekichuRitsu->setText(Q("平均的中率×"));
        kl->addWidget(fraAutoJoken);
        kl->addStretch();
    }
    jl->addWidget(grpKaimeJoken);

    auto* options = new QVBoxLayout;
    jl->addLayout(options);
    grpKingakuHaibun = Named(new QGroupBox(Q("金額配分"), pnlJoken), "grpKingakuHaibun");
    {
        auto* gl = new QGridLayout(grpKingakuHaibun);
        radHaibunKinto = Named(new QRadioButton(Q("均等買い"), grpKingakuHaibun), "radHaibunKinto");
        radHaibunTekichuRitsu = Named(new QRadioButton(Q("的中率買い"), grpKingakuHaibun), "radHaibunTekichuRitsu");
        radHaibunHaraimodoshi =
            Named(new QRadioButton(Q("均等払い戻し"), grpKingakuHaibun), "radHaibunHaraimodoshi");
        radHaibunKinto->setChecked(true);
        lblHaibunKingaku = Label(grpKingakuHaibun, "単価：", "lblHaibunKingaku");
        edtHaibunKingaku = Edit(grpKingakuHaibun, "edtHaibunKingaku", 7, TKeyFilter::PermitIntOnly);
        gl->addWidget(radHaibunKinto, 0, 0, 1, 3);
        gl->addWidget(radHaibunTekichuRitsu, 1, 0, 1, 3);
        gl->addWidget(radHaibunHaraimodoshi, 2, 0, 1, 3);
        gl->addWidget(lblHaibunKingaku, 3, 0);
        gl->addWidget(edtHaibunKingaku, 3, 1);
        gl->addWidget(Label(grpKingakuHaibun, "円"), 3, 2);
        for (QRadioButton* b : {radHaibunKinto, radHaibunTekichuRitsu, radHaibunHaraimodoshi})
            connect(b, &QRadioButton::clicked, this, [this] { KingakuRadioSelect(); });
    }
    options->addWidget(grpKingakuHaibun);
    grpSisuCode = Named(new QGroupBox(Q("対象指数"), pnlJoken), "grpSisuCode");
    {
        auto* sl = new QVBoxLayout(grpSisuCode);
        cboSisuCode = Named(new QComboBox(grpSisuCode), "cboSisuCode");
        sl->addWidget(cboSisuCode);
        chkHoseiNyuryoku = Named(new QCheckBox(Q("補正入力値を使用"), grpSisuCode), "chkHoseiNyuryoku");
        chkHoseiNyuryoku->setChecked(true);
        sl->addWidget(chkHoseiNyuryoku);
    }
    options->addWidget(grpSisuCode);
    rgrOddsKubun = Named(new QGroupBox(Q("使用ｵｯｽﾞ"), pnlJoken), "rgrOddsKubun");
    // 0 stands for real-time odds and 1 for predicted odds; KonyuJokenState tests for the 1.
    OddsKubun = RadioGroup(rgrOddsKubun, {"ﾘｱﾙ", "予測"}, Qt::Horizontal);
    options->addWidget(rgrOddsKubun);
    rgrTekichuRitsuChoseiOption = Named(new QGroupBox(Q("的中率調整オプション"), pnlJoken), "rgrTekichuRitsuChoseiOption");
    TekichuRitsuChoseiOption = RadioGroup(
        rgrTekichuRitsuChoseiOption,
        {"使用しない", "平均的中率×　　　　を誤差として的中率から減算", "的中率×　　　　を誤差補正した的中率として扱う"},
        Qt::Vertical);
    edtTekichuRitsuGensanKeisu = Edit(TekichuRitsuChoseiOption->button(1), "edtTekichuRitsuGensanKeisu", 4,
                                      TKeyFilter::PermitFloatOnlyAndMinus);
    edtTekichuRitsuChoseiKeisu = Edit(TekichuRitsuChoseiOption->button(2), "edtTekichuRitsuChoseiKeisu", 4,
                                      TKeyFilter::PermitFloatOnlyAndMinus);
    // The captions leave a gap of wide spaces, and each box is a child of its radio button, laid
    // over that gap. Its x is 20 pixels plus the width of the caption's text before the gap, so a
    // change of the caption needs the same change here.
    edtTekichuRitsuGensanKeisu->move(20 + QFontMetrics(font()).horizontalAdvance(Q("平均的中率×")), 0);
    edtTekichuRitsuChoseiKeisu->move(20 + QFontMetrics(font()).horizontalAdvance(Q("的中率×")), 0);
    options->addWidget(rgrTekichuRitsuChoseiOption);
    grpTanshoRitsuKeisan = Named(new QGroupBox(Q("単勝率計算式"), pnlJoken), "grpTanshoRitsuKeisan");
    cboTanshoRitsuKeisan = Named(new QComboBox(grpTanshoRitsuKeisan), "cboTanshoRitsuKeisan");
    cboTanshoRitsuKeisan->setGeometry(16, 20, 180, 24);
    lblTanshoRitsuKeisan = Label(grpTanshoRitsuKeisan, "", "lblTanshoRitsuKeisan");
    // Lies in the same place as the combo; ReflectTanshoRitsuKeisan shows one of the two at a
    // time.
    lblTanshoRitsuKeisan->setGeometry(16, 20, 200, 24);
    lblTanshoRitsuKeisan->hide();
    // The combo and the label are placed by hand without a layout, so the group box learns no size
    // from them and needs a minimum of its own.
    grpTanshoRitsuKeisan->setMinimumSize(220, 52);
    options->addWidget(grpTanshoRitsuKeisan);
    options->addStretch();

    auto* right = new QVBoxLayout;
    jl->addLayout(right);
    grpKingakuJoken = Named(new QGroupBox(Q("金額条件"), pnlJoken), "grpKingakuJoken");
    {
        auto* gl = new QGridLayout(grpKingakuJoken);
        edtJogenKingaku = Edit(grpKingakuJoken, "edtJogenKingaku", 9, TKeyFilter::PermitIntOnly);
        radJogenKingakuKubun0 =
            Named(new QRadioButton(Q("上限金額を超えたら購入を見送る"), grpKingakuJoken), "radJogenKingakuKubun0");
        radJogenKingakuKubun1 =
            Named(new QRadioButton(Q("高的中率順に上限金額まで購入"), grpKingakuJoken), "radJogenKingakuKubun1");
        radJogenKingakuKubun0->setChecked(true);
        gl->addWidget(Label(grpKingakuJoken, "上限金額："), 0, 0);
        gl->addWidget(edtJogenKingaku, 0, 1);
        gl->addWidget(Label(grpKingakuJoken, "円"), 0, 2);
        gl->addWidget(radJogenKingakuKubun0, 1, 0, 1, 3);
        gl->addWidget(radJogenKingakuKubun1, 2, 0, 1, 3);
    }
    right->addWidget(grpKingakuJoken);
    grpPatNo = Named(new QGroupBox(Q("投票 口座"), pnlJoken), "grpPatNo");
    {
        auto* pl = new QHBoxLayout(grpPatNo);
        cboPatNo = Named(new QComboBox(grpPatNo), "cboPatNo");
        cboPatNo->setMinimumWidth(160);
        lblBankAccount = Label(grpPatNo, "楽天銀行", "lblBankAccount");
        pl->addWidget(cboPatNo);
        pl->addWidget(lblBankAccount);
        pl->addStretch();
    }
    right->addWidget(grpPatNo);
    rgrHoshiki = Named(new QGroupBox(Q("馬券構成区分"), pnlJoken), "rgrHoshiki");
    // The ids 0 to 3 in this order are what CheckTaishoBaInput switches on and what the
    // target-horse dialog is given as the composition.
    Hoshiki = RadioGroup(rgrHoshiki, {"通常", "流し", "BOX", "ﾌｫｰﾒｰｼｮﾝ"}, Qt::Vertical);
    btnSetting = Named(new QPushButton(Q("対象馬の設定"), rgrHoshiki), "btnSetting");
    rgrHoshiki->layout()->addWidget(btnSetting);
    right->addWidget(rgrHoshiki);
    right->addStretch();
    btnNew = Named(new QPushButton(Q("新規追加"), pnlJoken), "btnNew");
    btnUpdate = Named(new QPushButton(Q("上書き更新"), pnlJoken), "btnUpdate");
    btnClear = Named(new QPushButton(Q("項目クリア"), pnlJoken), "btnClear");
    for (QPushButton* b : {btnNew, btnUpdate, btnClear}) right->addWidget(b);
    scrJoken->setWidget(pnlJoken);

    // ---- the condition list ----
    grdList = Named(new TRichGrid(pnlMain), "grdList");
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A sort changes which condition stands in a row, so the header click also leads to
    // grdListClickSort, which loads the editor again.
    grdList->SortOnHeaderClick = true;
    // The header and a few conditions stay readable however far the editor scrolls.
    grdList->setMinimumHeight(2 * grdList->frameWidth() + (ListRowsShown + 1) * grdList->Cells().DefaultRowHeight());
    mainLayout->addWidget(grdList, 1);
    {
        auto* fl = new QHBoxLayout;
        txtTaishoJokenCount = Named(new QLineEdit(pnlMain), "txtTaishoJokenCount");
        txtTaishoJokenCount->setReadOnly(true);
        txtTaishoJokenCount->setFixedWidth(48);
        txtTaishoJokenCount->setAlignment(Qt::AlignRight);
        chkOutputTekichu = Named(new QCheckBox(Q("的中情報出力"), pnlMain), "chkOutputTekichu");
        btnUp = Named(new QPushButton(Q("上に移動"), pnlMain), "btnUp");
        btnDown = Named(new QPushButton(Q("下に移動"), pnlMain), "btnDown");
        btnDelete = Named(new QPushButton(Q("削除"), pnlMain), "btnDelete");
        fl->addWidget(Label(pnlMain, "対象条件数："));
        fl->addWidget(txtTaishoJokenCount);
        fl->addWidget(chkOutputTekichu);
        fl->addStretch();
        fl->addWidget(btnUp);
        fl->addWidget(btnDown);
        fl->addWidget(btnDelete);
        mainLayout->addLayout(fl);
    }

    // ---- end conditions and run log ----
    {
        auto* bl = new QHBoxLayout;
        pnlShuryoJoken = Named(new QGroupBox(Q("終了条件"), this), "pnlShuryoJoken");
        auto* gl = new QGridLayout(pnlShuryoJoken);
        auto limit = [&](const char* caption, const char* name, int r) {
            auto* e = Edit(pnlShuryoJoken, name, 10, TKeyFilter::PermitIntOnly);
            // Ten characters are needed for 2147483647 but would also admit 9999999999, so the
            // value is checked in addition to the length and the key filter.
            e->setValidator(new TShuryoJokenValidator(e));
            gl->addWidget(Label(pnlShuryoJoken, caption), r, 0);
            gl->addWidget(e, r, 1);
            gl->addWidget(Label(pnlShuryoJoken, "円"), r, 2);
            return e;
        };
        edtKonyuKingakuJogen = limit("購入金額：", "edtKonyuKingakuJogen", 0);
        edtShushiPlus = limit("収支（プラス）：", "edtShushiPlus", 1);
        edtShushiMinus = limit("収支（マイナス）：", "edtShushiMinus", 2);
        gl->setRowStretch(3, 1);
        memLog = Named(new QPlainTextEdit(this), "memLog");
        memLog->setReadOnly(true);
        memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont mono(MapFontFace("ＭＳ ゴシック"));
        mono.setStyleHint(QFont::Monospace);
        mono.setFixedPitch(true);
        mono.setPointSize(9);
        memLog->setFont(mono);
        // The log takes the end-condition panel's height, so that a small
        // screen gives its room to the editor.
        memLog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        bl->addWidget(pnlShuryoJoken);
        bl->addWidget(memLog, 1);
        root->addLayout(bl);
    }

    // ---- bottom bar and status bar ----
    {
        auto* bar = new QHBoxLayout;
        btnStart = Named(new QPushButton(Q("開始"), this), "btnStart");
        btnAutoHandleOption = Named(new QPushButton(Q("設定"), this), "btnAutoHandleOption");
        btnSimulation = Named(new QPushButton(Q("シミュレーション"), this), "btnSimulation");
        // SetRunControlsEnabled leaves this button out of its list, so it can still be pressed
        // while its neighbours are locked.
        btnCancel = Named(new QPushButton(Q("キャンセル"), this), "btnCancel");
        btnClose = Named(new QPushButton(Q("閉じる"), this), "btnClose");
        btnSaveJoken = Named(new QPushButton(Q("条件ファイル保存"), this), "btnSaveJoken");
        btnLoadJoken = Named(new QPushButton(Q("条件ファイル読込"), this), "btnLoadJoken");
        btnLoadSimulationJoken = Named(new QPushButton(Q("馬券シミュ読込"), this), "btnLoadSimulationJoken");
        for (QPushButton* b : {btnStart, btnAutoHandleOption, btnSimulation, btnCancel}) bar->addWidget(b);
        bar->addStretch();
        for (QPushButton* b : {btnSaveJoken, btnLoadJoken, btnLoadSimulationJoken, btnClose}) bar->addWidget(b);
        root->addLayout(bar);
    }
    stbStatusBar = Named(new QStatusBar(this), "stbStatusBar");
    stbStatusBar->setSizeGripEnabled(false);
    stbStatusBar->setFixedHeight(22);
    // Three panels: the win-rate note, the running indicator from x 182 on,
    // and the race under way. The bar puts its first item at x 2 and 6
    // pixels between items.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[static_cast<size_t>(i)] = new QLabel(stbStatusBar);
        StatusPanels[static_cast<size_t>(i)]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusPanels[static_cast<size_t>(i)]->setObjectName(QStringLiteral("stbStatusBarPanel%1").arg(i));
        // Panel 0 starts at 2 and is 174 wide, and with the gap of 6 panel 1 starts at 2 + 174 + 6
        // = 182. SetupIndicator uses that 182, so a new width here needs a new x there.
        if (i < 2) StatusPanels[static_cast<size_t>(i)]->setFixedWidth(i == 0 ? 174 : StatusPanel1Width);
        stbStatusBar->addWidget(StatusPanels[static_cast<size_t>(i)], i == 2 ? 1 : 0);
    }
    // The two indicator labels are children of the status bar but not items of its layout. They
    // lie over panels 0 and 1 at fixed places, and ReflectTanshoRitsuKeisan and SetupIndicator set
    // their geometry.
    lblIndicatorOptionValue1 = Label(stbStatusBar, "", "lblIndicatorOptionValue1");
    lblIndicatorOptionValue1->setStyleSheet(QStringLiteral("color: green"));
    lblIndicatorOptionValue1->hide();
    lblIndicator = Label(stbStatusBar, "自動運転稼動中", "lblIndicator");
    lblIndicator->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lblIndicator->hide();
    root->addWidget(stbStatusBar);

    timAuto = Named(new QTimer(this), "timAuto");
    // The timer is only prepared here, for a tick every ten seconds; SetTimerEnabled starts and
    // stops it.
    timAuto->setInterval(10000);

    // ---- handlers ----
    connect(timAuto, &QTimer::timeout, this, &TfrmAutoHandle::timAutoTimer);
    connect(btnStart, &QPushButton::clicked, this, &TfrmAutoHandle::btnStartClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAutoHandle::btnCancelClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmAutoHandle::btnCloseClick);
    connect(btnAutoHandleOption, &QPushButton::clicked, this, &TfrmAutoHandle::btnAutoHandleOptionClick);
    connect(btnSimulation, &QPushButton::clicked, this, &TfrmAutoHandle::btnSimulationClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmAutoHandle::btnDeleteClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmAutoHandle::btnNewClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmAutoHandle::btnUpdateClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmAutoHandle::btnClearClick);
    connect(btnSaveJoken, &QPushButton::clicked, this, &TfrmAutoHandle::btnSaveJokenClick);
    connect(btnLoadJoken, &QPushButton::clicked, this, &TfrmAutoHandle::btnLoadJokenClick);
    connect(btnLoadSimulationJoken, &QPushButton::clicked, this, &TfrmAutoHandle::btnLoadSimulationJokenClick);
    connect(btnUp, &QPushButton::clicked, this, &TfrmAutoHandle::btnUpClick);
    connect(btnDown, &QPushButton::clicked, this, &TfrmAutoHandle::btnDownClick);
    connect(btnFukusuJoSentaku, &QPushButton::clicked, this, &TfrmAutoHandle::btnFukusuJoSentakuClick);
    connect(btnHideJokenArea, &QPushButton::clicked, this, &TfrmAutoHandle::btnHideJokenAreaClick);
    connect(btnSetting, &QPushButton::clicked, this, &TfrmAutoHandle::btnSettingClick);
    // idClicked, activated and clicked come from the user's actions, not from setChecked or
    // setCurrentIndex. Code that sets a control must therefore call the handler itself, as
    // SetEditorValues does with cboTohyoAreaChange, KingakuRadioSelect and rgrHoshikiClick.
    connect(Hoshiki, &QButtonGroup::idClicked, this, [this](int) { rgrHoshikiClick(); });
    connect(cboKaisaibi, &QComboBox::activated, this, [this] { cboKaisaibiChange(); });
    connect(cboTohyoArea, &QComboBox::activated, this, [this] { cboTohyoAreaChange(); });
    connect(cboSisuCode, &QComboBox::activated, this, [this] { cboSisuCodeChange(); });
    connect(cboTanshoRitsuKeisan, &QComboBox::activated, this, [this] { cboSisuCodeChange(); });
    void (TfrmAutoHandle::*const rangeHandlers[9])() = {
        &TfrmAutoHandle::chkKyoriRangeClick,          &TfrmAutoHandle::chkTosuRangeClick,
        &TfrmAutoHandle::chkJusokuRitsuRangeClick,    &TfrmAutoHandle::chkHatsuSyussoRitsuRangeClick,
        &TfrmAutoHandle::chkYasumiakeRitsuRangeClick, &TfrmAutoHandle::chkHatsuTrackRitsuRangeClick,
        &TfrmAutoHandle::chkHatsuKyoriRitsuRangeClick, &TfrmAutoHandle::chkHatsuCourseRitsuRangeClick,
        &TfrmAutoHandle::chkHatsuBabaJotaiRitsuRangeClick};
    for (size_t i = 0; i < 9; ++i) connect(RangeRows[i].Range, &QCheckBox::clicked, this, rangeHandlers[i]);
    // A cursor move by the user loads the row into the editor and replaces what was typed there.
    // SelectRow sets loadingEditor_ around its own move, and that move ends here.
    grdList->OnSelectCell = [this](int col, int row) {
        if (loadingEditor_) return;
        grdListSelectionChanged(col, row, col, row);
    };
    grdList->OnClickCell = [this](int, int row) {
        if (row == 0) grdListClickSort();
    };
    grdList->OnCheckBoxClick = [this](int col, int row, bool state) { grdListCheckBoxClick(col, row, state); };
    grdList->OnCanEditCell = [this](int col, int row) { return grdListCanEditCell(col, row); };
    // No cell opens an input box: a condition changes through the editor panel, its check box or
    // the row buttons.
    grdList->OnGetEditorType = [](int, int) { return TCellEditor::None; };
}

// ---- Creation and closing ---------------------------------------------------------

void TfrmAutoHandle::FormCreate() {
    Log("起動");
    // 1. The run: counters 0, no cancel.
    ClosedFlag = false;
    // The row the up and down buttons act on, kept apart from the grid's cursor. Rows count from
    // 1, as row 0 is the header.
    SelectedRow = 1;
    // 2.
    chkOutputTekichu->setVisible(IsHiddenMode());
    // 4. The working file; the run's folder of today (the run creates it).
    const std::string appDir = gConfig ? gConfig->AppDir : ProgramFolder();
    JokenFile = appDir + "/AutoHandleJoken.dat";
    // 5.
    config_ = std::make_unique<TAutoHandleConfig>(appDir);
    config_->Load();
    // The global pointers lend out objects that this window owns; FormClose and FormDestroy take
    // them back before the objects are freed.
    gAutoHandleConfig = config_.get();
    run_ = std::make_unique<TAutoHandle>(*this, *config_);
    // Lines of the screen log come back to this window through LineAdded and LastLineReplaced.
    run_->ScreenLog.Sink = this;
    ForceDirectories(run_->AutoFolder);
    mailer_ = std::make_unique<TAutoHandleReportMailer>();
    sisuCheck_ = std::make_unique<TAutoHandleSisu>();
    // The run gets plain pointers here and below. The mailer, the index check, the race task and
    // the judgement stay owned by this window and must live as long as the run may use them.
    run_->SetReportMailer(mailer_.get());
    run_->SetSisuCheck(sisuCheck_.get());
    // 3.
    SetupIndicator();
    // Reads config_, which is why step 3 stands after step 5.
    ShowShuryoJoken();
    // 6. The working condition, the target-horse dialog, the lists of the run.
    joken_ = std::make_unique<TAutoHandleJoken>();
    gAutoHandleJoken = joken_.get();
    SetAutoJokenTarget(joken_.get());
    // Has to exist before rgrHoshikiClick below and before a row is loaded into the editor, since
    // both pass the bet type and the composition on to it.
    frmBakenSimulationSetting = new TfrmBakenSimulationSetting(this, nullptr);
    // The race processing owns the ticket list and the listing; the
    // simulation's hit information and the judgement's mails use them too.
    raceTask_ = std::make_unique<TAutoHandleRaceTask>(*run_);
    run_->SetRaceTask(raceTask_.get());
    hantei_ = std::make_unique<TAutoHandleHantei>(raceTask_->Listing);
    run_->SetHantei(hantei_.get());
    // list_ works on the grid's cells rather than on the widget, so ApplyLayout follows InitGrid,
    // LoadJokenFile, DeleteRow and the methods that set rows.
    list_ = std::make_unique<TAutoHandleJokenList>(grdList->Cells(), *joken_);
    rgrHoshikiClick();
    // 7. The hidden link windows serve the live requests of a run.
    if (gConfig && gConfig->JVLinkEnabled && !frmJVLink) frmJVLink = new TfrmJVLink(nullptr);
    // Like the window above, made without a parent and only when none exists yet, so it is not
    // deleted together with this window.
    if (gConfig && gConfig->NVLinkEnabled && !frmNVLink) frmNVLink = new TfrmNVLink(nullptr);
    // 8.
    list_->InitGrid();
    grdList->ApplyLayout();
    // 9.
    SetupCombos();
    // 10.
    for (size_t i = 0; i < RangeRows.size(); ++i) {
        RangeRows[i].Range->setChecked(false);
        // setChecked does not send clicked, so the upper box and the labels of the row are brought
        // into line by hand; the frame's ranges below need the same.
        SetRange(static_cast<int>(i), false);
    }
    for (TJokenRow r : {TJokenRow::TekichuRitsu, TJokenRow::Kitaichi, TJokenRow::Hyoukachi, TJokenRow::Odds,
                        TJokenRow::TekichuRitsuGokei, TJokenRow::TekichuRitsuGokeiTHTR, TJokenRow::KitaichiGokei})
        fraAutoJoken->RangeBox(r)->setChecked(false);
    fraAutoJoken->SetTekichuRitsuRange(false);
    fraAutoJoken->SetKitaichiRange(false);
    fraAutoJoken->SetHyoukachiRange(false);
    fraAutoJoken->SetOddsRange(false);
    fraAutoJoken->SetTekichuRitsuGokeiRange(false);
    fraAutoJoken->SetTekichuRitsuGokeiTHTRRange(false);
    fraAutoJoken->SetKitaichiGokeiRange(false);
    fraAutoJoken->chkHeikinTekichuRitsuRange->show();
    // 11.
    RaceDataExists = SetKaisaibiCombo() == 0;
    // The result is also kept in RaceDataExists, because SetRunControlsEnabled unlocks the buttons
    // again later and must not offer Start when there is no race day.
    btnStart->setEnabled(RaceDataExists);
    // 12.
    bool filled = false;
    try {
        // filled tells whether a line was completed while loading. An exception leaves it false,
        // and step 15 is then skipped.
        filled = list_->LoadJokenFile(JokenFile);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 条件ファイル読込", e.what(), JokenFile);
    }
    grdList->ApplyLayout();
    // 13.
    frmFukusuJoSentaku = new TfrmFukusuJoSentaku(this, nullptr);
    frmFukusuJoSentaku->LoadAutoHandleJo(joken_->Rec.TohyoArea);
    // 14.
    RefreshJokenList();
    ReflectSisuRitsuLabels();
    // 15. Lines whose formula was empty get the one of the settings written in.
    if (filled) {
        try {
            list_->RebuildLines();
            CountTaishoJoken();
            SaveJokenFile();
        } catch (const std::exception& e) {
            if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 条件ファイル更新", e.what(), JokenFile);
        }
    }
    // 16.
    fraAutoJoken->pnlKitaichiGokei->show();
    // Waiting events are handled here while the constructor is still at work, so whatever their
    // handlers touch has to be made above this point.
    UiServices().ProcessMessages();
    // The installations that live as long as the window.
    IpatUtilityHooks().RefreshAutoHandleAccount = [this] {
        // The account box is filled anew in either case: directly through the area change, or on
        // the way when the current row is loaded again. The function captures this, so the hook
        // has to be cleared before the window goes. With a cursor outside the conditions
        // CurrentRow gives 0 and the reload does nothing.
        if (list_->JokenCount() == 0)
            cboTohyoAreaChange();
        else
            grdListSelectionChanged(0, CurrentRow(), 0, CurrentRow());
    };
}

void TfrmAutoHandle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window is shown again after it was hidden; placing it once keeps the position and size the
    // user gave it since.
    if (placed_) return;
    placed_ = true;
    // 17. At the top left, with the stored size; maximized as stored or
    // when no size was ever stored.
    QWidget* frame = ChildFrame(this);
    frame->move(0, 0);
    const int32_t h = gConfig ? gConfig->FormAutoHandleHeight : 0;
    const int32_t w = gConfig ? gConfig->FormAutoHandleWidth : 0;
    // A height of 0 means that no size was stored, and the window is maximized below. A width of 0
    // beside a stored height keeps the width the frame already has.
    if (h != 0) frame->resize(w != 0 ? w : frame->width(), h);
    // The stored height never squeezes the limit boxes below their own height.
    if (gConfig && gConfig->FormAutoHandlePnlShuryoJokenHeight != 0)
        pnlShuryoJoken->setFixedHeight(
            std::max(gConfig->FormAutoHandlePnlShuryoJokenHeight, pnlShuryoJoken->minimumSizeHint().height()));
    if ((gConfig && gConfig->ChildFormMaximize) || h == 0)
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

// simulating_ covers the simulation and Running() the live run; the test of run_ matters before
// FormCreate has made it.
bool TfrmAutoHandle::IsRunning() const { return simulating_ || (run_ && run_->Running()); }

// Returns true after showing the message, and the caller then has to give up the close; false
// means that nothing is running and nothing was shown.
bool TfrmAutoHandle::RefuseWhileRunning() {
    if (!IsRunning()) return false;
    UiServices().MessageBox("自動運転中は終了できません。", "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
    return true;
}

void TfrmAutoHandle::closeEvent(QCloseEvent* event) {
    // A pumping pass of the run or the simulation uses what closing frees.
    if (RefuseWhileRunning()) {
        event->ignore();
        return;
    }
    // FormClose sets ClosedFlag, so neither a second close event nor FormDestroy saves again.
    if (!ClosedFlag) FormClose();
    QWidget::closeEvent(event);
}

void TfrmAutoHandle::FormClose() {
    // A failed save is logged and the closing goes on, so that the conditions are still saved and
    // the globals still withdrawn.
    try {
        config_->Save(S(edtKonyuKingakuJogen), S(edtShushiPlus), S(edtShushiMinus));
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 設定保存", e.what(), "");
    }
    SaveJokenFile();
    ClosedFlag = true;
    timAuto->stop();
    if (gConfig) {
        QWidget* frame = ChildFrame(this);
        const bool maximized = frame->isMaximized();
        // Only the size of the normal state is stored. When the window closes maximized or
        // minimized, the last normal size remains in the settings.
        if (!maximized && !frame->isMinimized()) {
            gConfig->FormAutoHandleHeight = frame->height();
            gConfig->FormAutoHandleWidth = frame->width();
        }
        // Stored with at most 360 pixels: a panel of 500 is remembered as 360. showEvent makes the
        // value a fixed height and adds the lower bound.
        gConfig->FormAutoHandlePnlShuryoJokenHeight = std::min(pnlShuryoJoken->height(), 360);
        gConfig->ChildFormMaximize = maximized;
    }
    Log("FormClose");
    if (IpatUtilityHooks().RefreshAutoHandleAccount) IpatUtilityHooks().RefreshAutoHandleAccount = nullptr;
    // Each of these globals is cleared only while it points to this window's own object; a pointer
    // set by another owner in the meantime is left alone.
    if (AutoJokenTarget() == joken_.get()) SetAutoJokenTarget(nullptr);
    if (gAutoHandleJoken == joken_.get()) gAutoHandleJoken = nullptr;
    if (gAutoHandleConfig == config_.get()) gAutoHandleConfig = nullptr;
}

void TfrmAutoHandle::FormDestroy() {
    // With ClosedFlag set the saving is already done and only the withdrawing remains. Otherwise
    // the window is being destroyed without a close event, for example together with its parent,
    // and this is the last chance to save.
    if (!ClosedFlag) {
        try {
            if (config_) config_->Save(S(edtKonyuKingakuJogen), S(edtShushiPlus), S(edtShushiMinus));
            if (list_) SaveJokenFile();
        } catch (const std::exception& e) {
            if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 終了処理", e.what(), "");
        }
    }
    IpatUtilityHooks().RefreshAutoHandleAccount = nullptr;
    // run_ is freed only after this body; a log line written until then must not reach a window
    // that is half gone.
    if (run_) run_->ScreenLog.Sink = nullptr;
    if (joken_ && AutoJokenTarget() == joken_.get()) SetAutoJokenTarget(nullptr);
    if (gAutoHandleJoken == joken_.get()) gAutoHandleJoken = nullptr;
    if (gAutoHandleConfig == config_.get()) gAutoHandleConfig = nullptr;
}

void TfrmAutoHandle::btnCancelClick() {
    Log("「キャンセル」ボタン");
    // Nothing is unlocked here: the controls come back when SetRunControlsEnabled is called with
    // true.
    run_->btnCancelClick();
}

void TfrmAutoHandle::btnCloseClick() {
    Log("「閉じる」ボタン");
    // Closes the surrounding frame rather than this widget, so that no empty frame stays behind;
    // the request still passes through closeEvent.
    ChildFrame(this)->close();
}

void TfrmAutoHandle::btnAutoHandleOptionClick() {
    Log("「設定」ボタン");
    TfrmAutoHandleOption dialog(*this, *config_);
    dialog.ShowModal();
}

void TfrmAutoHandle::btnStartClick() {
    // Qt does not carry exceptions through its event loop, so a handler must not let one out; here
    // it ends in the error log.
    try {
        run_->btnStartClick();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 開始", e.what(), "");
    }
}

void TfrmAutoHandle::timAutoTimer() { run_->timAutoTimer(); }

void TfrmAutoHandle::btnSimulationClick() {
    // The simulation handles waiting messages while it works, so another click can arrive before
    // it has returned.
    if (IsRunning()) return;
    simulating_ = true;
    // Clears simulating_ on every way out, an exception included. If the flag stayed set, the
    // window would refuse to close and to simulate again.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{simulating_};
    RunAutoHandleSimulation(*run_, raceTask_->Listing, *this);
}

// ---- Race day -----------------------------------------------------------------------

int TfrmAutoHandle::SetKaisaibiCombo() {
    cboKaisaibi->clear();
    // The starting state is that of no race day: an empty, disabled box, which Kaisaibi reads as
    // having no date to give.
    cboKaisaibi->setEnabled(false);
    KaisaiDays = {};
    KaisaiDayCount = 0;
    try {
        // Thrown into the catch below, so that a missing database ends like a failed query:
        // logged, then treated as no race day.
        if (!dmdQV) throw std::runtime_error("database not open");
        const TDateTime today = DateOf(Now());
        // GROUP BY gives one row per day however many races it has, and ORDER BY puts the earliest
        // day first, which is the one selected below. Both ends of the range count, so today and
        // tomorrow can appear.
        TStatement q(dmdQV->conRace,
                     "SELECT 開催年月日 FROM レース詳細 WHERE 競馬場コード <= '84' AND レース番号 <= 12 AND "
                     "開催年月日 >= :TODAY AND 開催年月日 <= :TOMORROW GROUP BY 開催年月日 ORDER BY 開催年月日");
        // Bound as dates: the stored days compare with them whatever the display format.
        q.SetParam("TODAY", today);
        q.SetParam("TOMORROW", IncDay(today, 1));
        while (q.Step() && KaisaiDayCount < 3) {
            const TDateTime day = DateOf(q.GetDateTime(0));
            // Day and item are added together, so item n of the box is KaisaiDays[n];
            // cboKaisaibiChange and Kaisaibi look the date up by that position.
            KaisaiDays[static_cast<size_t>(KaisaiDayCount++)] = day;
            cboKaisaibi->addItem(Q(FormatDateTime("yyyy年 mm 月 dd日（ddd）", day)));
        }
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 開催日取得", e.what(), "");
    }
    if (KaisaiDayCount == 0) {
        UiServices().MessageBox("自動運転\r\n本日以降のレースデータが取得されていません", "QVVALMOR",
                                TMsgIcon::Warning, TMsgButtons::OK);
        // FormCreate takes a value other than 0 as no race data and leaves Start disabled.
        return -902;
    }
    cboKaisaibi->setCurrentIndex(0);
    // setCurrentIndex does not send activated, so the run is given the first day directly.
    run_->KaisaiDate = KaisaiDays[0];
    cboKaisaibi->setEnabled(true);
    return 0;
}

void TfrmAutoHandle::cboKaisaibiChange() {
    const int i = cboKaisaibi->currentIndex();
    // The position is checked first, since an empty box has the position -1.
    if (i >= 0 && i < KaisaiDayCount) run_->KaisaiDate = KaisaiDays[static_cast<size_t>(i)];
}

// ---- The list -------------------------------------------------------------------------

void TfrmAutoHandle::SetListColWidths() {
    list_->SetListColWidths();
    grdList->ApplyLayout();
}

void TfrmAutoHandle::CountTaishoJoken() {
    const int n = list_->CountTaishoJoken();
    // The run's counter has 16 bits: a larger number is held at 65535, where a plain cast would
    // turn 65536 into 0. The box shows the number as counted.
    run_->TaishoJokenCount = static_cast<uint16_t>(std::min(n, 65535));
    txtTaishoJokenCount->setText(QString::number(n));
}

void TfrmAutoHandle::SetJokenRow(const std::string& line, int row) {
    list_->SetJokenRow(line, row);
    grdList->ApplyLayout();
}

void TfrmAutoHandle::LoadJokenFile() {
    list_->LoadJokenFile(JokenFile);
    grdList->ApplyLayout();
}

void TfrmAutoHandle::SaveJokenFile() {
    // A failed write is logged and not passed on, so that callers such as FormClose carry on with
    // their remaining steps.
    try {
        list_->SaveJokenFile(JokenFile);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 条件ファイル保存", e.what(), JokenFile);
    }
}

void TfrmAutoHandle::ShowShuryoJoken() {
    // A limit of 0 gives an empty box, the same look as a limit that could not be read; the
    // placeholder set below tells the two apart.
    auto text = [](int64_t v) { return v == 0 ? QString() : QString::number(v); };
    edtKonyuKingakuJogen->setText(text(config_->KonyuKingakuJogen));
    edtShushiPlus->setText(text(config_->ShushiPlus));
    edtShushiMinus->setText(text(config_->ShushiMinus));
    // A limit the settings file lost stays empty until the user types it.
    for (auto [box, unread] : {std::pair{edtKonyuKingakuJogen, config_->KonyuKingakuJogenUnread},
                               std::pair{edtShushiPlus, config_->ShushiPlusUnread},
                               std::pair{edtShushiMinus, config_->ShushiMinusUnread}})
        box->setPlaceholderText(unread ? Q("未設定") : QString());
}

// Returns a row from 1 to JokenCount, or 0 when there is no cursor or it stands on the header or
// below the last condition. Callers either stop at 0 or take row 1 instead.
int TfrmAutoHandle::CurrentRow() const {
    const int r = grdList->currentIndex().isValid() ? grdList->currentIndex().row() : 0;
    return r >= 1 && r <= list_->JokenCount() ? r : 0;
}

void TfrmAutoHandle::SelectRow(int row) {
    // Moving the cursor would load the row a second time.
    loadingEditor_ = true;
    grdList->setCurrentIndex(grdList->model()->index(row, 1));
    loadingEditor_ = false;
}

void TfrmAutoHandle::btnDeleteClick() {
    Log("「削除」ボタン");
    if (list_->JokenCount() == 0) return;
    const int row = CurrentRow();
    if (row == 0) {
        UiServices().MessageBox("削除すべき条件が選択されていません", "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        return;
    }
    if (UiServices().MessageBox("選択されている条件を削除します。\r\nよろしいですか？", "QVVALMOR",
                                TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    list_->DeleteRow(row);
    grdList->ApplyLayout();
    CountTaishoJoken();
    RefreshJokenList();
    // RefreshJokenList has just gone to row 1, so the row that RowAfterDelete chooses for the
    // deleted position is selected after it. 0 means that no condition is left; the editor is then
    // emptied and the area's boxes are filled afresh.
    const int next = list_->RowAfterDelete(row);
    if (next == 0) {
        ClearJokenEditor();
        cboTohyoAreaChange();
    } else {
        SelectRow(next);
        grdListSelectionChanged(0, next, 0, next);
    }
}

void TfrmAutoHandle::RefreshJokenList() {
    // An area box without a selection gets its first item. The handler has to follow, because the
    // course, venue and account controls depend on the area.
    if (cboTohyoArea->currentIndex() < 0) {
        cboTohyoArea->setCurrentIndex(0);
        cboTohyoAreaChange();
    }
    CountTaishoJoken();
    SetListColWidths();
    if (list_->JokenCount() > 0) {
        // SelectRow moves the cursor without loading the row, so the load is called separately.
        SelectRow(1);
        grdListSelectionChanged(0, 1, 0, 1);
    }
    ReflectTanshoRitsuKeisan();
}

// Loads row aTop into the editor, over whatever stands there; the header, rows past the last
// condition and an empty list are ignored. When the line cannot be loaded, the method returns
// before SelectedRow changes, so the move buttons keep to the earlier row.
void TfrmAutoHandle::grdListSelectionChanged(int, int aTop, int, int) {
    if (list_->JokenCount() == 0 || aTop <= 0 || aTop > list_->JokenCount()) return;
    try {
        LoadJokenToEditor(list_->Line(aTop));
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 条件読込", e.what(), "");
        return;
    }
    // The combo counts the bet types from 0 and the dialog from 1, so position 0 is passed as 1. A
    // composition without a checked button, -1, counts as 0.
    frmBakenSimulationSetting->SetKakeshikiHoshiki(static_cast<uint8_t>(cboKakeshiki->currentIndex() + 1),
                                                   static_cast<uint8_t>(std::max(0, Hoshiki->checkedId())));
    cboSisuCodeChange();
    SelectedRow = aTop;
}

void TfrmAutoHandle::grdListClickSort() {
    const int row = CurrentRow();
    if (list_->JokenCount() == 0 || row == 0) return;
    // After a sort the cursor's row may hold a different condition, so the editor is loaded again
    // from it. The load would set SelectedRow to the cursor's row; the earlier value is put back.
    const int kept = SelectedRow;
    grdListSelectionChanged(0, row, 0, row);
    SelectedRow = kept;
}

void TfrmAutoHandle::grdListCheckBoxClick(int col, int row, bool state) {
    if (col != TAutoHandleJokenList::CheckCol || row < 1 || row > list_->JokenCount()) return;
    try {
        list_->CheckBoxClick(row, state);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 条件切替", e.what(), "");
    }
    // Counted again even after a logged error, so that the number shown and the run's counter
    // follow the state the list is in.
    CountTaishoJoken();
}

bool TfrmAutoHandle::grdListCanEditCell(int col, int row) const {
    return TAutoHandleJokenList::CanEditCell(col, row, list_->JokenCount());
}

TCellAlign TfrmAutoHandle::grdListGetAlignment(int col, int row) const {
    return TAutoHandleJokenList::Alignment(col, row, list_->JokenCount());
}

// ---- Area-dependent parts -----------------------------------------------------------

void TfrmAutoHandle::cboTohyoAreaChange() {
    // SetJomeiCombo works on plain lists rather than widgets, so the area's items and position are
    // copied into one and the resulting courses are put into cboJomei afterwards.
    TRaceList area;
    for (int i = 0; i < cboTohyoArea->count(); ++i) area.Add(QStringToCp932(cboTohyoArea->itemText(i)));
    area.ItemIndex = cboTohyoArea->currentIndex();
    TRaceList course;
    // Starts with 100 empty entries, so that no code of the area shown before remains.
    JoCodes.assign(100, std::string());
    TRace::SetJomeiCombo(area, course, JoCodes);
    course.ItemIndex = 0;
    Fill(cboJomei, course);
    // SetupCombos comes here before FormCreate has made the venue dialog, hence the test.
    if (frmFukusuJoSentaku) frmFukusuJoSentaku->LoadAutoHandleJo(std::max(0, cboTohyoArea->currentIndex()));
    ReflectTanshoRitsuKeisan();
    const bool jra = cboTohyoArea->currentIndex() <= 0;
    if (jra) {
        // clear() drops the selection, so the position is remembered and put back within the six
        // entries; -1, as on the first call, becomes 0. Item n stands for account slot n + 1, so
        // position 5 is slot 6.
        const int keep = cboPatNo->currentIndex();
        cboPatNo->clear();
        for (size_t slot = 1; slot <= 6; ++slot)
            cboPatNo->addItem(Q(gConfig ? gConfig->IpatCodes[slot].Name : std::string()));
        cboPatNo->setCurrentIndex(std::clamp(keep, 0, 5));
    }
    // The account box belongs to the first area; for the others the fixed bank label takes its
    // place.
    lblBankAccount->setVisible(!jra);
    cboPatNo->setVisible(jra);
}

void TfrmAutoHandle::ReflectTanshoRitsuKeisan() {
    const std::string code = gSisu ? gSisu->GetSisuCodeByComboText(S(cboSisuCode)) : std::string();
    // Used when the program has no settings object, so that the display rule still gets one to
    // read.
    static const TConfig defaults;
    const TTanshoRitsuKeisanDisplay d = TanshoRitsuKeisanDisplay(gConfig ? *gConfig : defaults, code);
    cboTanshoRitsuKeisan->setVisible(d.ComboVisible);
    lblTanshoRitsuKeisan->setText(Q(d.Label));
    lblTanshoRitsuKeisan->setVisible(!d.ComboVisible);
    lblTanshoRitsuKeisan->move(16, 20);
    // Width 0 hides the column, and ApplySection carries this one column over to the widget
    // without a full ApplyLayout.
    grdList->Cells().SetColWidth(33, 0);
    grdList->ApplySection(Qt::Horizontal, 33);
    lblIndicatorOptionValue1->setText(Q(d.Indicator));
    lblIndicatorOptionValue1->setGeometry(2, 2, 176, stbStatusBar->height() - 3);
    lblIndicatorOptionValue1->setVisible(!d.Indicator.empty());
}

// ---- The editor -----------------------------------------------------------------------

void TfrmAutoHandle::SetupCombos() {
    try {
        TRaceList list;
        TRace::SetTohyoAreaCombo(list);
        // The same list object serves one box after the other, so its ItemIndex is set anew after
        // each filling.
        list.ItemIndex = 0;
        Fill(cboTohyoArea, list);
        cboTohyoAreaChange();
        TRace::SetTrackCombo(list);
        list.ItemIndex = 0;
        Fill(cboTrack, list);
        // The code tables are emptied to a fixed size before the calls that take them along with
        // the items. StoreJoken and LoadJokenToEditor hand them on together with the box
        // positions.
        Codes.Shubetsu.assign(256, 0);
        TRace::SetShubetsuCombo(list, Codes.Shubetsu);
        list.ItemIndex = 0;
        Fill(cboShubetsu, list);
        Codes.Joken.assign(32, 0);
        TRace::SetJokenCombo(list, Codes.Joken);
        list.ItemIndex = 0;
        Fill(cboJoken, list);
        Codes.Juryo.assign(256, 0);
        TRace::SetJuryoCombo(list, Codes.Juryo);
        list.ItemIndex = 0;
        Fill(cboJuryo, list);
        TRace::SetKakeshikiCombo(list);
        list.ItemIndex = 0;
        Fill(cboKakeshiki, list);
        TRace::SetTanshoRitsuKeisanCombo(list);
        // A stored default above 5 is held at item 5, so a setting of 9 selects item 5.
        list.ItemIndex = gConfig ? std::min<int>(gConfig->TanshoRitsuKeisanDefault, 5) : 0;
        Fill(cboTanshoRitsuKeisan, list);
        cboSisuCode->clear();
        if (gSisu) {
            TSisuCombo sisu;
            gSisu->FillSisuCombo(sisu);
            for (const std::string& item : sisu.Items) cboSisuCode->addItem(Q(item));
            cboSisuCode->setCurrentIndex(sisu.Items.empty() ? -1 : 0);
        }
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - コンボ設定", e.what(), "");
    }
}

void TfrmAutoHandle::SetRange(int row, bool on) {
    const TRangeRow& r = RangeRows.at(static_cast<size_t>(row));
    // A rate row hidden by the index keeps its upper box hidden too.
    const bool rowShown = row < 3 || !IsKeikenRitsuSisu(S(cboSisuCode));
    r.Edit2->setVisible(on && rowShown);
    r.Label2->setVisible(on && rowShown);
    // The lower label carries the meaning of the row. For the distance it reads ｍ, or ｍ ～ with a
    // range; for a rate it reads %以上 while the lower box stands alone and % ～ once the upper box
    // joins it.
    const char* lower = row == 0 ? (on ? "ｍ ～" : "ｍ") : row == 1 ? (on ? "頭 ～" : "頭") : (on ? "% ～" : "%以上");
    r.Label1->setText(Q(lower));
}

// The number passed on is the row's position in RangeRows. The click handlers below read the box
// after the click, so they see its new state.
void TfrmAutoHandle::SetKyoriRange(bool on) { SetRange(0, on); }
void TfrmAutoHandle::SetTosuRange(bool on) { SetRange(1, on); }
void TfrmAutoHandle::SetJusokuRitsuRange(bool on) { SetRange(2, on); }
void TfrmAutoHandle::SetHatsuSyussoRitsuRange(bool on) { SetRange(3, on); }
void TfrmAutoHandle::SetYasumiakeRitsuRange(bool on) { SetRange(4, on); }
void TfrmAutoHandle::SetHatsuTrackRitsuRange(bool on) { SetRange(5, on); }
void TfrmAutoHandle::SetHatsuKyoriRitsuRange(bool on) { SetRange(6, on); }
void TfrmAutoHandle::SetHatsuCourseRitsuRange(bool on) { SetRange(7, on); }
void TfrmAutoHandle::SetHatsuBabaJotaiRitsuRange(bool on) { SetRange(8, on); }
void TfrmAutoHandle::chkKyoriRangeClick() { SetKyoriRange(RangeRows[0].Range->isChecked()); }
void TfrmAutoHandle::chkTosuRangeClick() { SetTosuRange(RangeRows[1].Range->isChecked()); }
void TfrmAutoHandle::chkJusokuRitsuRangeClick() { SetJusokuRitsuRange(RangeRows[2].Range->isChecked()); }
void TfrmAutoHandle::chkHatsuSyussoRitsuRangeClick() { SetHatsuSyussoRitsuRange(RangeRows[3].Range->isChecked()); }
void TfrmAutoHandle::chkYasumiakeRitsuRangeClick() { SetYasumiakeRitsuRange(RangeRows[4].Range->isChecked()); }
void TfrmAutoHandle::chkHatsuTrackRitsuRangeClick() { SetHatsuTrackRitsuRange(RangeRows[5].Range->isChecked()); }
void TfrmAutoHandle::chkHatsuKyoriRitsuRangeClick() { SetHatsuKyoriRitsuRange(RangeRows[6].Range->isChecked()); }
void TfrmAutoHandle::chkHatsuCourseRitsuRangeClick() { SetHatsuCourseRitsuRange(RangeRows[7].Range->isChecked()); }
void TfrmAutoHandle::chkHatsuBabaJotaiRitsuRangeClick() {
    SetHatsuBabaJotaiRitsuRange(RangeRows[8].Range->isChecked());
}

void TfrmAutoHandle::ReflectSisuRitsuLabels() {
    // For an index of this name one rate takes the place of seven: row 2 is captioned 経験率 and rows
    // 3 to 8 disappear.
    const bool keiken = S(cboSisuCode).find("新ＷＸ値") != std::string::npos;
    RangeRows[2].Caption->setText(Q(keiken ? "経験率" : "充足率"));
    for (size_t i = 3; i < 9; ++i) {
        const TRangeRow& r = RangeRows[i];
        for (QWidget* w : std::initializer_list<QWidget*>{r.Caption, r.Edit1, r.Label1, r.Range}) w->setVisible(!keiken);
        if (keiken) {
            r.Edit2->hide();
            r.Label2->hide();
        } else {
            // The upper box and its label are not simply shown again with the rest, because they
            // appear only while the range is ticked.
            SetRange(static_cast<int>(i), r.Range->isChecked());
        }
    }
}

void TfrmAutoHandle::cboSisuCodeChange() {
    // Eight bytes are the four characters 補正入力 in CP932. An index whose name begins with them
    // turns the correction check box off for input, though its tick stays as it is.
    chkHoseiNyuryoku->setEnabled(S(cboSisuCode).compare(0, 8, "補正入力") != 0);
    ReflectTanshoRitsuKeisan();
    ReflectSisuRitsuLabels();
}

void TfrmAutoHandle::KingakuRadioSelect() {
    // The same box holds a unit price for the first two ways of staking and the total to be
    // divided for equal payouts, so its caption has to follow the choice.
    lblHaibunKingaku->setText(Q(radHaibunHaraimodoshi->isChecked() ? "配分合計金額：" : "単価："));
}

void TfrmAutoHandle::btnHideJokenAreaClick() {
    const bool hide = pnlJoken->isVisible();
    pnlJoken->setVisible(!hide);
    // The scroll area goes together with its panel, otherwise it would keep its height in the
    // layout; with both hidden the list gets the room.
    scrJoken->setVisible(!hide);
    btnHideJokenArea->setText(Q(hide ? "▼ 条件入力欄を表示" : "▲ 条件入力欄を隠す"));
}

// Takes a snapshot of the widgets as texts and item positions without checking them. StoreJoken
// and KonyuJokenState both work from it.
TAutoHandleEditorValues TfrmAutoHandle::EditorValues() const {
    TAutoHandleEditorValues v;
    v.TohyoArea = cboTohyoArea->currentIndex();
    v.TohyoAreaText = S(cboTohyoArea);
    v.Jomei = cboJomei->currentIndex();
    v.JomeiText = S(cboJomei);
    v.Track = cboTrack->currentIndex();
    auto range = [](const TRangeRow& r) { return TEditorRange{S(r.Edit1), S(r.Edit2), r.Range->isChecked()}; };
    v.Kyori = range(RangeRows[0]);
    for (size_t i = 0; i < 4; ++i) v.BabaJotai[i] = chkBabaJotai[i]->isChecked();
    v.Shubetsu = cboShubetsu->currentIndex();
    v.ShubetsuText = S(cboShubetsu);
    v.Joken = cboJoken->currentIndex();
    v.JokenText = S(cboJoken);
    v.Juryo = cboJuryo->currentIndex();
    v.JuryoText = S(cboJuryo);
    v.Tosu = range(RangeRows[1]);
    // The rates begin at row 2, so Ritsu[0] comes from RangeRows[2].
    for (size_t i = 0; i < EditorRitsuCount; ++i) v.Ritsu[i] = range(RangeRows[i + 2]);
    v.RaceNo1 = S(edtRaceNo1);
    v.RaceNo2 = S(edtRaceNo2);
    v.Kakeshiki = cboKakeshiki->currentIndex();
    v.Frame = fraAutoJoken->Values();
    // 0 equal stakes, 1 stakes by hit rate, 2 equal payouts; SetEditorValues turns the same
    // numbers back into buttons.
    v.Haibun = radHaibunTekichuRitsu->isChecked() ? 1 : radHaibunHaraimodoshi->isChecked() ? 2 : 0;
    v.HaibunKingaku = S(edtHaibunKingaku);
    v.Sisu = cboSisuCode->currentIndex();
    v.SisuText = S(cboSisuCode);
    // checkedId() is -1 when no button is checked, and that counts as the first choice.
    v.OddsKubun = std::max(0, OddsKubun->checkedId());
    v.ChoseiOption = std::max(0, TekichuRitsuChoseiOption->checkedId());
    v.GensanKeisu = S(edtTekichuRitsuGensanKeisu);
    v.ChoseiKeisu = S(edtTekichuRitsuChoseiKeisu);
    v.TanshoRitsuKeisan = cboTanshoRitsuKeisan->currentIndex();
    v.HoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    v.JogenKingaku = S(edtJogenKingaku);
    v.JogenKingakuKubun = radJogenKingakuKubun1->isChecked() ? 1 : 0;
    v.PatNo = cboPatNo->currentIndex();
    v.Hoshiki = std::max(0, Hoshiki->checkedId());
    return v;
}

void TfrmAutoHandle::SetEditorValues(const TAutoHandleEditorValues& v) {
    cboTohyoArea->setCurrentIndex(v.TohyoArea);
    // Has to run before the course and the account are set: it refills the course box with its
    // first item selected and may rebuild the account box, which would undo a choice made earlier.
    cboTohyoAreaChange();
    cboJomei->setCurrentIndex(v.Jomei);
    cboTrack->setCurrentIndex(v.Track);
    auto range = [](TRangeRow& r, const TEditorRange& e) {
        r.Edit1->setText(Cp932ToQString(e.Lower));
        r.Edit2->setText(Cp932ToQString(e.Upper));
        r.Range->setChecked(e.Range);
    };
    range(RangeRows[0], v.Kyori);
    for (size_t i = 0; i < 4; ++i) chkBabaJotai[i]->setChecked(v.BabaJotai[i]);
    cboShubetsu->setCurrentIndex(v.Shubetsu);
    cboJoken->setCurrentIndex(v.Joken);
    cboJuryo->setCurrentIndex(v.Juryo);
    range(RangeRows[1], v.Tosu);
    for (size_t i = 0; i < EditorRitsuCount; ++i) range(RangeRows[i + 2], v.Ritsu[i]);
    // setChecked does not call the click handlers, so the upper boxes are shown or hidden here.
    // The index is chosen only further down, so callers end with ReflectSisuRitsuLabels, directly
    // or through cboSisuCodeChange, to fit the rate rows to it.
    for (size_t i = 0; i < RangeRows.size(); ++i) SetRange(static_cast<int>(i), RangeRows[i].Range->isChecked());
    edtRaceNo1->setText(Q(v.RaceNo1));
    edtRaceNo2->setText(Q(v.RaceNo2));
    cboKakeshiki->setCurrentIndex(v.Kakeshiki);
    TChushutsuJokenValues frame = v.Frame;
    // Whether that row shows is the present state of the frame and not part of the condition, so
    // it is carried over instead of being taken from v.
    frame.HyoukachiVisible = fraAutoJoken->Values().HyoukachiVisible;
    fraAutoJoken->SetValues(frame);
    (v.Haibun == 1 ? radHaibunTekichuRitsu : v.Haibun == 2 ? radHaibunHaraimodoshi : radHaibunKinto)->setChecked(true);
    KingakuRadioSelect();
    edtHaibunKingaku->setText(Q(v.HaibunKingaku));
    // A position beyond the end of the current index list falls back to the first index.
    cboSisuCode->setCurrentIndex(v.Sisu < cboSisuCode->count() ? v.Sisu : 0);
    // button() gives null for an id the group does not have; the earlier choice then stays
    // checked.
    if (QAbstractButton* b = OddsKubun->button(v.OddsKubun)) b->setChecked(true);
    if (QAbstractButton* b = TekichuRitsuChoseiOption->button(v.ChoseiOption)) b->setChecked(true);
    edtTekichuRitsuGensanKeisu->setText(Q(v.GensanKeisu));
    edtTekichuRitsuChoseiKeisu->setText(Q(v.ChoseiKeisu));
    cboTanshoRitsuKeisan->setCurrentIndex(v.TanshoRitsuKeisan);
    chkHoseiNyuryoku->setChecked(v.HoseiNyuryoku);
    edtJogenKingaku->setText(Q(v.JogenKingaku));
    (v.JogenKingakuKubun == 1 ? radJogenKingakuKubun1 : radJogenKingakuKubun0)->setChecked(true);
    cboPatNo->setCurrentIndex(v.PatNo);
    if (QAbstractButton* b = Hoshiki->button(v.Hoshiki)) b->setChecked(true);
    rgrHoshikiClick();
}

void TfrmAutoHandle::Focus(const TEditorFailure& f) {
    QWidget* w = nullptr;
    switch (f.Focus) {
        case TEditorFocus::TohyoArea: w = cboTohyoArea; break;
        case TEditorFocus::Kyori1: w = RangeRows[0].Edit1; break;
        case TEditorFocus::Tosu1: w = RangeRows[1].Edit1; break;
        // Ritsu counts the rates from 0, so rate 0 is row 2; at() throws for a number outside the
        // rows.
        case TEditorFocus::Ritsu1: w = RangeRows.at(static_cast<size_t>(f.Ritsu + 2)).Edit1; break;
        case TEditorFocus::RaceNo1: w = edtRaceNo1; break;
        case TEditorFocus::Kakeshiki: w = cboKakeshiki; break;
        case TEditorFocus::Frame: w = fraAutoJoken->Field(f.FrameField); break;
        case TEditorFocus::HaibunKingaku: w = edtHaibunKingaku; break;
        case TEditorFocus::SisuCode: w = cboSisuCode; break;
        case TEditorFocus::JogenKingaku: w = edtJogenKingaku; break;
        case TEditorFocus::PatNo: w = cboPatNo; break;
        case TEditorFocus::None: break;
    }
    // Only a control that can take input gets the focus. The editor may be scrolled, so the
    // control is first brought into view.
    if (w && isVisible() && w->isVisible() && w->isEnabled()) {
        scrJoken->ensureWidgetVisible(w);
        w->setFocus();
    }
}

// Checks the editor and writes it into joken_->Rec. Returns 0, or -900 when the user has something
// to correct, in which case a refusal by StoreEditorJoken also moves the focus. The caller adds
// the venue choice and Enabled only after a 0, and the list itself is not touched here.
int TfrmAutoHandle::StoreJoken() {
    TAutoHandleEditorValues v = EditorValues();
    SelectFirstItems(v);
    const std::pair<QComboBox*, int> first[] = {{cboJomei, v.Jomei},   {cboTrack, v.Track},
                                                {cboShubetsu, v.Shubetsu}, {cboJoken, v.Joken},
                                                {cboJuryo, v.Juryo},   {cboTanshoRitsuKeisan, v.TanshoRitsuKeisan}};
    // A box without a selection takes the position now in v, so that the screen agrees with what
    // is stored; a box without items is left alone. The texts are read again below, because v was
    // taken while such a box was still blank.
    for (const auto& [box, item] : first)
        if (box->currentIndex() < 0 && box->count() > 0) box->setCurrentIndex(item);
    v.JomeiText = S(cboJomei);
    v.ShubetsuText = S(cboShubetsu);
    v.JokenText = S(cboJoken);
    v.JuryoText = S(cboJuryo);
    // An empty index catalogue, used when gSisu does not exist, so that StoreEditorJoken still
    // gets an object to refer to.
    static const TSisu noCatalogue;
    TEditorFailure failure;
    if (StoreEditorJoken(v, Codes, gSisu ? *gSisu : noCatalogue, *joken_, failure) != 0) {
        Focus(failure);
        return -900;
    }
    // 16. The target-horse rules of the composition, through the dialog.
    return frmBakenSimulationSetting->CheckAndStoreJoken(static_cast<uint8_t>(joken_->Rec.Kakeshiki),
                                                         joken_->Rec.Hoshiki) == 0
               ? 0
               : -900;
}

void TfrmAutoHandle::LoadJokenToEditor(const std::string& line) {
    joken_->SetJokenLine(line);
    // A copy, so that whatever the methods called by SetEditorValues do with joken_, the values
    // still to be shown stay those of the line.
    const _AutoHandleJokenRec rec = joken_->Rec;
    SetEditorValues(EditorValuesOf(rec, Codes, gSisu, cboTohyoArea->count()));
    frmBakenSimulationSetting->SetValues(TaishoBaSettingOf(rec));
}

void TfrmAutoHandle::ClearJokenEditor() {
    SetEditorValues(ClearedEditorValues(gConfig));
    fraAutoJoken->ClearJoken();
    frmBakenSimulationSetting->ClearNBFForm();
    // Target horses and venues are kept in joken_ and the two dialogs rather than in the editor's
    // boxes, so they are cleared separately from SetEditorValues.
    joken_->ClearTaishoBa();
    joken_->ClearJoList();
    frmFukusuJoSentaku->UncheckAll();
    frmFukusuJoSentaku->CheckAllJRA();
    ReflectSisuRitsuLabels();
}

int TfrmAutoHandle::CheckKakeshikiHoshiki(int flag) {
    // flag tells the rule who is asking: 1 for the target-horse button, 0 before a condition is
    // stored. A null answer means that bet type and composition go together; otherwise the text is
    // shown and -900 returned.
    const char* refusal = KakeshikiHoshikiRefusal(cboKakeshiki->currentIndex(), std::max(0, Hoshiki->checkedId()), flag);
    if (!refusal) return 0;
    if (isVisible()) cboKakeshiki->setFocus();
    UiServices().MessageBox(refusal, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
    return -900;
}

int TfrmAutoHandle::CheckTaishoBaInput() {
    // The cases are the ids of the composition buttons: 1 流し, 2 BOX, 3 ﾌｫｰﾒｰｼｮﾝ. 通常, or no checked
    // button, passes without a check.
    switch (std::max(0, Hoshiki->checkedId())) {
        case 1: return frmBakenSimulationSetting->CheckNagashiInput();
        case 2: return frmBakenSimulationSetting->CheckBoxInput();
        case 3: return frmBakenSimulationSetting->CheckFormationInput();
        default: return 0;
    }
}

void TfrmAutoHandle::rgrHoshikiClick() {
    frmBakenSimulationSetting->SetKakeshikiHoshiki(static_cast<uint8_t>(cboKakeshiki->currentIndex() + 1),
                                                   static_cast<uint8_t>(std::max(0, Hoshiki->checkedId())));
}

void TfrmAutoHandle::btnSettingClick() {
    if (CheckKakeshikiHoshiki(1) != 0) return;
    // cboKakeshiki has no handler of its own, so the dialog may still hold an earlier bet type; it
    // is brought up to date just before it opens.
    rgrHoshikiClick();
    frmBakenSimulationSetting->ShowModal();
}

void TfrmAutoHandle::btnNewClick() {
    Log("「新規追加」ボタン");
    try {
        // The checks stop at the first failure, so the later ones do not add their messages.
        // StoreJoken stands last because it is the one that writes to joken_.
        if (CheckTaishoBaInput() != 0 || CheckKakeshikiHoshiki(0) != 0 || StoreJoken() != 0) return;
        frmFukusuJoSentaku->StoreCheckedJo();
        // A new condition starts ticked; an update keeps the tick of its row.
        joken_->Rec.Enabled = true;
        std::string line;
        joken_->GetJokenLine(line);
        // The row after the last condition. SelectRow moves there without a reload, since the
        // editor already shows this condition.
        const int row = list_->JokenCount() + 1;
        SetJokenRow(line, row);
        SelectRow(row);
        CountTaishoJoken();
        SetListColWidths();
        SelectedRow = row;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 新規追加", e.what(), "");
    }
}

void TfrmAutoHandle::btnUpdateClick() {
    Log("「上書き更新」ボタン");
    if (list_->JokenCount() == 0) {
        UiServices().MessageBox("上書きすべき条件がありません", "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        return;
    }
    try {
        // Without a cursor on a condition the first row is overwritten; the list is known to hold
        // at least one here.
        const int row = std::max(1, CurrentRow());
        if (CheckKakeshikiHoshiki(0) != 0 || StoreJoken() != 0) return;
        frmFukusuJoSentaku->StoreCheckedJo();
        // Must be set before GetJokenLine, which turns the record into the line's text.
        joken_->Rec.Enabled = list_->Checked(row);
        std::string line;
        joken_->GetJokenLine(line);
        SetJokenRow(line, row);
        CountTaishoJoken();
        SetListColWidths();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 上書き更新", e.what(), "");
    }
}

void TfrmAutoHandle::btnClearClick() {
    Log("「項目クリア」ボタン");
    ClearJokenEditor();
}

void TfrmAutoHandle::btnFukusuJoSentakuClick() {
    if (!frmFukusuJoSentaku) frmFukusuJoSentaku = new TfrmFukusuJoSentaku(this, nullptr);
    frmFukusuJoSentaku->LoadAutoHandleJo(std::max(0, cboTohyoArea->currentIndex()));
    frmFukusuJoSentaku->ShowModal();
}

// ---- Condition files and row moves ---------------------------------------------------------

namespace {

// The platform's file dialog.
bool ExecQtFileDialog(QWidget* owner, const TfrmAutoHandle::TJokenFileDialog& d, std::string& fileName) {
    QFileDialog dialog(owner, QString(), Q(d.InitialDir), Q(d.Filter));
    dialog.setObjectName(QLatin1String(d.Save ? "SaveDialog1" : "OpenDialog1"));
    dialog.setAcceptMode(d.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(d.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Q(d.DefaultSuffix));
    // On a cancel fileName stays untouched and the callers return without changing the list or the
    // editor.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = PathToString(std::filesystem::path(dialog.selectedFiles().first().toStdString()));
    return true;
}

void JokenFileWarning(const std::string& text, const std::string& fileName) {
    UiServices().MessageBox(text + "\r\n" + fileName, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}

}  // namespace

TfrmAutoHandle::TJokenFileDialog TfrmAutoHandle::JokenFileDialog(bool save) const {
    TJokenFileDialog d;
    d.Save = save;
    d.Filter = "条件ファイル（*.dat） (*.dat)";
    d.DefaultSuffix = "dat";
    d.InitialDir = (gConfig ? gConfig->AppDir : ProgramFolder()) + "/AutoHandle";
    return d;
}

TfrmAutoHandle::TJokenFileDialog TfrmAutoHandle::SimulationJokenFileDialog() const {
    TJokenFileDialog d;
    d.Filter = "条件ファイル（*.sim） (*.sim)";
    // A name typed without extension means a back-test file.
    d.DefaultSuffix = "sim";
    d.InitialDir = (gConfig ? gConfig->AppDir : ProgramFolder()) + "/SimulationJoken";
    return d;
}

void TfrmAutoHandle::btnSaveJokenClick() {
    Log("「条件ファイル保存」ボタン");
    if (list_->JokenCount() == 0) {
        UiServices().MessageBox("１つも条件がありません", "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        return;
    }
    std::string fileName;
    const TJokenFileDialog d = JokenFileDialog(true);
    // ExecFileDialog, when set, answers instead of the platform's dialog.
    if (!(ExecFileDialog ? ExecFileDialog(d, fileName) : ExecQtFileDialog(this, d, fileName))) return;
    std::vector<std::string> lines;
    // Rows 1 to JokenCount in their present order, so a sort or a move of rows is saved with them.
    for (int r = 1; r <= list_->JokenCount(); ++r) lines.push_back(list_->Line(r));
    try {
        WriteJokenFile(fileName, lines);
    } catch (const std::exception& e) {
        // Logged without a dialog, because the warning that follows already tells the user.
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "自動運転 - 条件ファイル保存", e.what(), fileName);
        JokenFileWarning("条件ファイルを保存できませんでした", fileName);
    }
}

void TfrmAutoHandle::btnLoadJokenClick() {
    Log("「条件ファイル読込」ボタン");
    std::string fileName;
    const TJokenFileDialog d = JokenFileDialog(false);
    if (!(ExecFileDialog ? ExecFileDialog(d, fileName) : ExecQtFileDialog(this, d, fileName))) return;
    std::vector<std::string> lines;
    int badLine = 0;
    std::string reason;
    // -999 means that the file could not be read; another value but 0 points to the line named by
    // badLine and reason. The list is replaced only after these tests, so a file that fails them,
    // like one without conditions, leaves the present list standing.
    const int rc = ReadJokenFile(fileName, lines, badLine, reason);
    if (rc == -999) {
        JokenFileWarning("条件ファイルを読み込めませんでした", fileName);
        return;
    }
    if (rc != 0) {
        JokenFileWarning(std::to_string(badLine) + "行目が条件として読み込めません（" + reason + "）", fileName);
        return;
    }
    if (lines.empty()) return;
    try {
        list_->SetJokenRows(lines);
        grdList->ApplyLayout();
        CountTaishoJoken();
        SetListColWidths();
        if (list_->JokenCount() > 0) {
            // The cursor's row is kept while the new list reaches that far; otherwise row 1 is
            // shown.
            const int row = std::max(1, CurrentRow());
            SelectRow(row);
            grdListSelectionChanged(0, row, 0, row);
        }
        ReflectSisuRitsuLabels();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 条件ファイル読込", e.what(), fileName);
    }
}

void TfrmAutoHandle::btnLoadSimulationJokenClick() {
    Log("「馬券シミュ読込」ボタン");
    std::string fileName;
    const TJokenFileDialog d = SimulationJokenFileDialog();
    if (!(ExecFileDialog ? ExecFileDialog(d, fileName) : ExecQtFileDialog(this, d, fileName))) return;
    // Read into an object of its own: the back-test window's conditions, when
    // it is open, stay where they are.
    TSimulationJoken sim;
    sim.Clear();
    if (sim.LoadFromFile(fileName) != 0) return;
    try {
        const TSimulationJoken::_SimulationJokenRec& r = sim.Rec;
        // Fills only the editor: the conditions in the list change when the user presses New or
        // Update.
        SetEditorValues(EditorValuesOfSimulation(r, gSisu, gConfig));
        frmBakenSimulationSetting->SetValues(TaishoBaOf(r));
        // Area and course are read back from the boxes that SetEditorValues has just set, so this
        // cannot move above it. The venue dialog is loaded after TakeSimulationJoList has been
        // given the venue list in joken_ to fill.
        const int area = std::max(0, cboTohyoArea->currentIndex());
        TakeSimulationJoList(r.JomeiIndex, area, S(cboJomei), joken_->Rec.TohyoArea, joken_->Rec.JoList);
        frmFukusuJoSentaku->LoadAutoHandleJo(area);
        cboSisuCodeChange();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 馬券シミュ読込", e.what(), fileName);
    }
}

void TfrmAutoHandle::btnDownClick() {
    if (SelectedRow < 1 || SelectedRow >= list_->JokenCount()) return;
    // Both lines are copied before the first SetJokenRow, which overwrites one of the two rows.
    const std::string here = list_->Line(SelectedRow), below = list_->Line(SelectedRow + 1);
    try {
        SetJokenRow(below, SelectedRow);
        SetJokenRow(here, SelectedRow + 1);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 下に移動", e.what(), "");
        return;
    }
    // SelectedRow goes along with the condition, so repeated clicks carry it further. In a list of
    // three, row 1 moves to 2, then to 3, and the test at the top stops the next click.
    ++SelectedRow;
    SelectRow(SelectedRow);
}

void TfrmAutoHandle::btnUpClick() {
    // Row 1 has nothing above it, and SelectedRow may lie past the end after rows were deleted.
    if (SelectedRow <= 1 || SelectedRow > list_->JokenCount()) return;
    const std::string here = list_->Line(SelectedRow), above = list_->Line(SelectedRow - 1);
    try {
        SetJokenRow(above, SelectedRow);
        SetJokenRow(here, SelectedRow - 1);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - 上に移動", e.what(), "");
        return;
    }
    --SelectedRow;
    SelectRow(SelectedRow);
}

int TfrmAutoHandle::GetDefaultPatIndex() const { return DefaultPatIndex(gConfig, cboTohyoArea->currentIndex()); }

// ---- The run's view ---------------------------------------------------------------------

bool TfrmAutoHandle::Kaisaibi(TDateTime& date) {
    const int i = cboKaisaibi->currentIndex();
    // A child of a disabled widget also counts as disabled, so this returns false not only without
    // a race day but also while SetRunControlsEnabled has pnlDate locked. The date has to be asked
    // for before the lock.
    if (!cboKaisaibi->isEnabled() || i < 0 || i >= KaisaiDayCount) return false;
    date = KaisaiDays[static_cast<size_t>(i)];
    return true;
}

std::vector<TAutoHandleJokenRow> TfrmAutoHandle::JokenRows() { return list_->Rows(); }

void TfrmAutoHandle::ShowTaishoJokenCount(int count) { txtTaishoJokenCount->setText(QString::number(count)); }

void TfrmAutoHandle::ShuryoJokenTexts(std::string& konyu, std::string& plus, std::string& minus) {
    konyu = S(edtKonyuKingakuJogen);
    plus = S(edtShushiPlus);
    minus = S(edtShushiMinus);
}

bool TfrmAutoHandle::TestMode() { return chkTestMode->isChecked(); }

void TfrmAutoHandle::SetTimerEnabled(bool enabled) {
    // start() on a timer that is already running begins its interval again, so the next tick is a
    // full ten seconds away.
    if (enabled)
        timAuto->start();
    else
        timAuto->stop();
}

void TfrmAutoHandle::SetRunControlsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{pnlDate, pnlMain, pnlShuryoJoken, btnSaveJoken, btnLoadJoken,
                                                      btnLoadSimulationJoken, btnSimulation, btnAutoHandleOption,
                                                      btnClose, btnClear, btnNew, btnUpdate, btnDown, btnUp, btnDelete})
        w->setEnabled(enabled);
    // Start stays disabled without race data even when the other controls are unlocked.
    btnStart->setEnabled(enabled && RaceDataExists);
}

void TfrmAutoHandle::SetWindowEnabled(bool enabled) { setEnabled(enabled); }

void TfrmAutoHandle::SetIndicatorVisible(bool visible) { lblIndicator->setVisible(visible); }

void TfrmAutoHandle::ShowStatus(const std::string& text) { StatusPanels[2]->setText(Q(text)); }

void TfrmAutoHandle::SetupIndicator() {
    lblIndicator->setGeometry(182, 2, StatusPanel1Width - 2, stbStatusBar->height() - 3);
    lblIndicator->hide();
}

void TfrmAutoHandle::AddScreenLog(const std::string& text, uint8_t blankLines, bool timed, bool indented) {
    // The simulation's lines take the way of the run's own, through the run's screen log, and so
    // share its format and order in memLog.
    run_->AddScreenLog(text, blankLines, timed, indented);
}

void TfrmAutoHandle::LineAdded(const std::string& line) {
    memLog->appendPlainText(Q(line));
    // Moves the view to the newest line, also when the user had scrolled back.
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}

void TfrmAutoHandle::LastLineReplaced(const std::string& line) {
    QTextCursor c(memLog->document()->lastBlock());
    c.select(QTextCursor::BlockUnderCursor);
    // BlockUnderCursor also takes in the paragraph break before the line. These two moves select
    // the line's text alone, so that the insertion replaces it without joining it to the line
    // above.
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(Q(line));
}

// ---- The simulation's view -----------------------------------------------------------

int TfrmAutoHandle::CountTaishoJokenNow() {
    CountTaishoJoken();
    // The run's 16-bit counter, just refreshed, so the result is at most 65535.
    return run_->TaishoJokenCount;
}

bool TfrmAutoHandle::AskDate(const std::string& preset, const std::function<bool(TDateTime)>& accept,
                             TDateTime& date) {
    // With DateAsker set no dialog opens and a refused date ends the question with false, whereas
    // the dialog below stays open for another date.
    if (DateAsker) return DateAsker(preset, date) && accept(date);
    TSimulationDateInput dialog(this, accept);
    dialog.SetDate(preset);
    // A mistyped date goes back to the dialog rather than ending the simulation.
    dialog.KeepOpenOnInvalidDate = true;
    if (dialog.ShowModal() != TMsgResult::OK) return false;
    // accept has already agreed to this date inside done(), so it is not asked again.
    date = dialog.GetDate();
    return true;
}

// A simulation walks the listed conditions: the condition files stay shut
// as during a run, so no load can change the rows under it.
void TfrmAutoHandle::SetSimulationControlsEnabled(bool enabled) { SetRunControlsEnabled(enabled); }

// isHidden() is the box's own state, set in FormCreate from IsHiddenMode; isVisible() would also
// turn false whenever the window itself is hidden. A tick on a hidden box does not count.
bool TfrmAutoHandle::OutputTekichu() { return !chkOutputTekichu->isHidden() && chkOutputTekichu->isChecked(); }

TKonyuJokenState TfrmAutoHandle::KonyuJokenState() {
    TKonyuJokenState s;
    // The values come from one snapshot of the editor as it stands on the screen, which may differ
    // from the listed conditions.
    const TAutoHandleEditorValues v = EditorValues();
    s.SisuText = v.SisuText;
    s.Haibun = v.Haibun;
    s.KingakuText = v.HaibunKingaku;
    s.SikiText = S(cboTanshoRitsuKeisan);
    s.YosoOdds = v.OddsKubun == 1;
    s.HoseiNyuryoku = v.HoseiNyuryoku;
    s.ChoseiOption = v.ChoseiOption;
    s.ChoseiText1 = v.GensanKeisu;
    s.ChoseiText2 = v.ChoseiKeisu;
    s.HeikinTekichuRitsu = v.Frame.HeikinTekichuRitsuEnabled;
    s.TanHeikin = v.Frame.TekichuRitsuGokeiTHTREnabled;
    // Copies the bounds as they stand in the editor, without checking them.
    auto range = [&](TJokenRow r) {
        const TJokenBounds& b = v.Frame.Row(r);
        return TJokenRangeState{b.Lower, b.Upper, b.Range};
    };
    // Two rows of the frame share one field here: with the average option on, the bounds are taken
    // from the average row, otherwise from the plain hit-rate row. TekichuRitsuGokei below chooses
    // in the same way by its THTR option.
    s.TekichuRitsu = range(v.Frame.HeikinTekichuRitsuEnabled ? TJokenRow::HeikinTekichuRitsu : TJokenRow::TekichuRitsu);
    s.Kitaichi = range(TJokenRow::Kitaichi);
    s.Hyoukachi = range(TJokenRow::Hyoukachi);
    s.Odds = range(TJokenRow::Odds);
    s.TekichuRitsuGokei =
        range(v.Frame.TekichuRitsuGokeiTHTREnabled ? TJokenRow::TekichuRitsuGokeiTHTR : TJokenRow::TekichuRitsuGokei);
    s.KitaichiGokei = range(TJokenRow::KitaichiGokei);
    return s;
}
