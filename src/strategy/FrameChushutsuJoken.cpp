/*
 * Builds the extraction-conditions panel from two parallel tables, one with each row's texts,
 * names and member pointers, the other with its place. Every row is kept twice, in Rows_ for loops
 * and in the named members for embedding windows, and both point at the same controls. Range boxes
 * and factor switches reach SetRange and SetFactorEnabled through their toggled signals, while
 * SetValues and ClearJoken also call these directly. Values() takes the snapshot that conditions
 * are judged from. Leaving a checked field runs through eventFilter to FieldExit, which can refuse
 * the text.
 */
#include "strategy/FrameChushutsuJoken.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/KeyFilterQt.h"
#include "app/RightEditQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

namespace {

// Columns of every row, so the fields line up from row to row.
constexpr int SwitchX = 6, CaptionX = 22, CaptionW = 86, Edit1X = 112, EditW = 50, Label1X = 164, Label1W = 46,
              Edit2X = 212, Label2X = 264, Label2W = 40, RangeX = 306, RangeW = 84, RowH = 21;
// The last column ends at 306 + 84 = 390, so a row just fits; widening a column means widening
// this too.
constexpr int FrameW = 392;

using T = TfraChushutsuJoken;

// Describes one row as data. The member pointers let the constructor's single loop fill the
// differently named fields of the frame, so a new row needs an entry here, one in places and its
// own members.
struct TRowLayout {
    const char *Caption, *CaptionName, *Edit1, *Label1, *Label1Name, *Edit2, *Label2, *Label2Name, *Range;
    int MaxLength;
    // The frame's members that name the row's controls.
    QLabel* T::*CaptionMember;
    TRightEdit* T::*Edit1Member;
    QLabel* T::*Label1Member;
    TRightEdit* T::*Edit2Member;
    QLabel* T::*Label2Member;
    QCheckBox* T::*RangeMember;
};

// In the order of TJokenRow.
const TRowLayout RowLayouts[JokenRowCount] = {
    {"的中率：", "lblTekichuRitsu", "edtTekichuRitsu1", "%以上", "lblTekichuRitsu1", "edtTekichuRitsu2", "%未満",
     "lblTekichuRitsu2", "chkTekichuRitsuRange", 6,
     &T::lblTekichuRitsu, &T::edtTekichuRitsu1, &T::lblTekichuRitsu1,
     &T::edtTekichuRitsu2, &T::lblTekichuRitsu2, &T::chkTekichuRitsuRange},
    {"平均的中率 ×", "lblHeikinTekichuRitsu", "edtHeikinTekichuRitsuKeisu1", "以上", "Label2",
     "edtHeikinTekichuRitsuKeisu2", "未満", "Label4", "chkHeikinTekichuRitsuRange", 6,
     &T::lblHeikinTekichuRitsu, &T::edtHeikinTekichuRitsuKeisu1, &T::Label2,
     &T::edtHeikinTekichuRitsuKeisu2, &T::Label4, &T::chkHeikinTekichuRitsuRange},
    {"期待値：", "lblKitaichi", "edtKitaichi1", "%以上", "lblKitaichi1", "edtKitaichi2", "%未満", "lblKitaichi2",
     "chkKitaichiRange", 6,
     &T::lblKitaichi, &T::edtKitaichi1, &T::lblKitaichi1, &T::edtKitaichi2, &T::lblKitaichi2, &T::chkKitaichiRange},
    {"評価値：", "lblHyoukachi", "edtHyoukachi1", "以上", "lblHyoukachi1", "edtHyoukachi2", "未満", "lblHyoukachi2",
     "chkHyoukachiRange", 5,
     &T::lblHyoukachi, &T::edtHyoukachi1, &T::lblHyoukachi1,
     &T::edtHyoukachi2, &T::lblHyoukachi2, &T::chkHyoukachiRange},
    {"オッズ：", "lblOdds", "edtOdds1", "倍以上", "lblOdds1", "edtOdds2", "倍", "lblOdds2", "chkOddsRange", 6,
     &T::lblOdds, &T::edtOdds1, &T::lblOdds1, &T::edtOdds2, &T::lblOdds2, &T::chkOddsRange},
    {"的中率合計：", "Label3", "edtTekichuRitsuGokei1", "%以上", "lblTekichuRitsuGokei1", "edtTekichuRitsuGokei2",
     "%未満", "lblTekichuRitsuGokei2", "chkTekichuRitsuGokeiRange", 6,
     &T::Label3, &T::edtTekichuRitsuGokei1, &T::lblTekichuRitsuGokei1,
     &T::edtTekichuRitsuGokei2, &T::lblTekichuRitsuGokei2, &T::chkTekichuRitsuGokeiRange},
    {"単平均的率×", "lblTekichuRitsuGokeiTHTR", "edtTekichuRitsuGokeiTHTR1", "以上", "lblTekichuRitsuGokeiTHTR1",
     "edtTekichuRitsuGokeiTHTR2", "未満", "lblTekichuRitsuGokeiTHTR2", "chkTekichuRitsuGokeiTHTRRange", 4,
     &T::lblTekichuRitsuGokeiTHTR, &T::edtTekichuRitsuGokeiTHTR1, &T::lblTekichuRitsuGokeiTHTR1,
     &T::edtTekichuRitsuGokeiTHTR2, &T::lblTekichuRitsuGokeiTHTR2, &T::chkTekichuRitsuGokeiTHTRRange},
    {"期待値合計：", "lblKitaichiGokei", "edtKitaichiGokei1", "%以上", "lblKitaichiGokei1", "edtKitaichiGokei2",
     "%未満", "lblKitaichiGokei2", "chkKitaichiGokeiRange", 6,
     &T::lblKitaichiGokei, &T::edtKitaichiGokei1, &T::lblKitaichiGokei1,
     &T::edtKitaichiGokei2, &T::lblKitaichiGokei2, &T::chkKitaichiGokeiRange},
};

// The odds row is the one whose lower label changes with range mode; SetRange picks between these
// two texts instead of using the table's.
const char* const OddsLowerRange = "倍～";
const char* const OddsLowerPlain = "倍以上";

QFrame* NewPanel(QWidget* parent, const char* name, int height) {
    auto* p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    // The fixed size keeps the stacking layout from stretching a panel, which would pull its
    // absolutely placed rows away from its edges.
    p->setFixedSize(FrameW, height);
    return p;
}

QGroupBox* NewGroup(QWidget* parent, const char* name, const char* caption) {
    auto* g = new QGroupBox(Cp932ToQString(caption), parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(0, 0, FrameW, 70);
    return g;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w, Qt::Alignment align) {
    auto* l = new QLabel(Cp932ToQString(text), parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, w, RowH);
    // Callers pass only the horizontal part; vertical centring is added here so that labels line
    // up with the edit fields of the same height.
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

TRightEdit* NewEdit(QWidget* parent, const char* name, int x, int y, int maxLength, TKeyFilter filter) {
    auto* e = new TRightEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, EditW, RowH);
    e->setMaxLength(maxLength);
    // The filter restricts which keys are accepted while typing. Whether the finished value lies
    // in its interval is checked separately, in FieldExit.
    InstallKeyFilter(*e, filter);
    return e;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
    auto* c = new QCheckBox(Cp932ToQString(caption), parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, w, RowH);
    return c;
}

}  // namespace

TfraChushutsuJoken::TfraChushutsuJoken(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("fraChushutsuJoken"));

    pnlMain = NewPanel(this, "pnlMain", 150);
    // The group's parent is the panel, not the frame, so hiding a panel hides its group and rows
    // with it.
    gbxTekichuRitsu = NewGroup(pnlMain, "gbxTekichuRitsu", "的中率");
    pnlTekichuRitsuGokei = NewPanel(this, "pnlTekichuRitsuGokei", 72);
    gbxTekichuRitsuGokei = NewGroup(pnlTekichuRitsuGokei, "gbxTekichuRitsuGokei", "的中率合計");
    pnlKitaichiGokei = NewPanel(this, "pnlKitaichiGokei", 26);

    // The panels stack; a hidden one gives its place to those below it.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(pnlMain);
    stack->addWidget(pnlTekichuRitsuGokei);
    stack->addWidget(pnlKitaichiGokei);
    // Takes up the height left over, so the panels stay together at the top when one is hidden or
    // the frame grows.
    stack->addStretch();

    // Y counts from the top of Parent, which is why a row inside a group box starts again at 18.
    struct TPlace {
        QWidget* Parent;
        int Y;
        bool Switch;
    };
    // Must keep the order of TJokenRow, as RowLayouts does, because the loop reads both with one
    // index. The rows placed directly on pnlMain are 24 apart; the last starts at 124 and ends at
    // 145, inside the panel's 150.
    const TPlace places[JokenRowCount] = {
        {gbxTekichuRitsu, 18, false},      {gbxTekichuRitsu, 42, true}, {pnlMain, 76, false},
        {pnlMain, 100, false},             {pnlMain, 124, false},       {gbxTekichuRitsuGokei, 18, false},
        {gbxTekichuRitsuGokei, 42, true},  {pnlKitaichiGokei, 2, false},
    };
    for (int i = 0; i < JokenRowCount; ++i) {
        const TRowLayout& r = RowLayouts[i];
        const TPlace& p = places[i];
        // The evaluation value is the one row that may be negative, so only its two fields accept
        // a minus sign.
        TKeyFilter filter = static_cast<TJokenRow>(i) == TJokenRow::Hyoukachi ? TKeyFilter::PermitFloatOnlyAndMinus
                                                                               : TKeyFilter::PermitFloatOnly;
        QCheckBox* sw = nullptr;
        if (p.Switch) {
            // The switch to the factor form has no caption of its own.
            sw = NewCheck(p.Parent, i == static_cast<int>(TJokenRow::HeikinTekichuRitsu)
                                        ? "chkHeikinTekichuRitsuEnabled"
                                        : "chkTekichuRitsuGokeiTHTREnabled",
                          "", SwitchX, p.Y, 16);
            if (i == static_cast<int>(TJokenRow::HeikinTekichuRitsu))
                chkHeikinTekichuRitsuEnabled = sw;
            else
                chkTekichuRitsuGokeiTHTREnabled = sw;
        }
        // Rows_ is indexed by the numeric value of TJokenRow, which RowOf() relies on.
        TRowControls& c = Rows_[static_cast<size_t>(i)];
        c.Caption = NewLabel(p.Parent, r.CaptionName, r.Caption, CaptionX, p.Y, CaptionW, Qt::AlignRight);
        c.Edit1 = NewEdit(p.Parent, r.Edit1, Edit1X, p.Y, r.MaxLength, filter);
        c.Label1 = NewLabel(p.Parent, r.Label1Name, r.Label1, Label1X, p.Y, Label1W, Qt::AlignLeft);
        c.Edit2 = NewEdit(p.Parent, r.Edit2, Edit2X, p.Y, r.MaxLength, filter);
        c.Label2 = NewLabel(p.Parent, r.Label2Name, r.Label2, Label2X, p.Y, Label2W, Qt::AlignLeft);
        c.Range = NewCheck(p.Parent, r.Range, "範囲指定", RangeX, p.Y, RangeW);
        c.Range->setFocusPolicy(Qt::ClickFocus);  // the tab key passes the range boxes by
        // Stores the same pointers in the frame's named members. This has to be done before the
        // code below the loop, which hides and connects controls by those names.
        this->*r.CaptionMember = c.Caption;
        this->*r.Edit1Member = c.Edit1;
        this->*r.Label1Member = c.Label1;
        this->*r.Edit2Member = c.Edit2;
        this->*r.Label2Member = c.Label2;
        this->*r.RangeMember = c.Range;
        // Both fields of a row are tried, the comparison with Edit2 telling the upper one. Fields
        // without an exit check get no event filter, so leaving them never starts FieldExit.
        for (TRightEdit* e : {c.Edit1, c.Edit2})
            if (TChushutsuJoken::HasExitCheck(JokenField(static_cast<TJokenRow>(i), e == c.Edit2)))
                e->installEventFilter(this);
    }

    // As the panel was drawn: the factor form's upper field, its label and
    // range box, and the evaluation row's upper label start hidden.
    edtHeikinTekichuRitsuKeisu2->hide();
    Label4->hide();
    // Nothing in this class shows this box again: SetRange covers only the upper field and the
    // row's labels.
    chkHeikinTekichuRitsuRange->hide();
    lblHyoukachi2->hide();

    // A box applies its state at once, also when a window sets it.
    connect(chkTekichuRitsuRange, &QCheckBox::toggled, this, [this] { chkTekichuRitsuRangeClick(); });
    connect(chkHeikinTekichuRitsuRange, &QCheckBox::toggled, this, [this] { chkHeikinTekichuRitsuRangeClick(); });
    connect(chkKitaichiRange, &QCheckBox::toggled, this, [this] { chkKitaichiRangeClick(); });
    connect(chkHyoukachiRange, &QCheckBox::toggled, this, [this] { chkHyoukachiRangeClick(); });
    connect(chkOddsRange, &QCheckBox::toggled, this, [this] { chkOddsRangeClick(); });
    connect(chkTekichuRitsuGokeiRange, &QCheckBox::toggled, this, [this] { chkTekichuRitsuGokeiRangeClick(); });
    connect(chkTekichuRitsuGokeiTHTRRange, &QCheckBox::toggled, this,
            [this] { chkTekichuRitsuGokeiTHTRRangeClick(); });
    connect(chkKitaichiGokeiRange, &QCheckBox::toggled, this, [this] { chkKitaichiGokeiRangeClick(); });
    connect(chkHeikinTekichuRitsuEnabled, &QCheckBox::toggled, this,
            [this] { chkHeikinTekichuRitsuEnabledClick(); });
    connect(chkTekichuRitsuGokeiTHTREnabled, &QCheckBox::toggled, this,
            [this] { chkTekichuRitsuGokeiTHTREnabledClick(); });
}

TRightEdit* TfraChushutsuJoken::Field(TJokenField field) const {
    // None belongs to no row, so it is answered before the row lookup.
    if (field == TJokenField::None) return nullptr;
    const TRowControls& c = RowOf(JokenRowOf(field));
    return IsUpperField(field) ? c.Edit2 : c.Edit1;
}

QCheckBox* TfraChushutsuJoken::RangeBox(TJokenRow row) const { return RowOf(row).Range; }

// Reads every row, including hidden and disabled fields. Text left in an upper field is therefore
// in the snapshot even when its range is off, and Range tells whether it was switched on.
TChushutsuJokenValues TfraChushutsuJoken::Values() const {
    TChushutsuJokenValues v;
    for (int i = 0; i < JokenRowCount; ++i) {
        const TRowControls& c = Rows_[static_cast<size_t>(i)];
        TJokenBounds& b = v.Row(static_cast<TJokenRow>(i));
        b.Lower = QStringToCp932(c.Edit1->text());
        b.Upper = QStringToCp932(c.Edit2->text());
        b.Range = c.Range->isChecked();
    }
    v.HeikinTekichuRitsuEnabled = chkHeikinTekichuRitsuEnabled->isChecked();
    v.TekichuRitsuGokeiTHTREnabled = chkTekichuRitsuGokeiTHTREnabled->isChecked();
    // isHidden() reports the field's own state. isVisible() would also be false while the window
    // around the panel is not yet shown, and the row would wrongly count as hidden.
    v.HyoukachiVisible = !edtHyoukachi1->isHidden();
    return v;
}

// The order matters: texts and ranges first, then the factor switches, then the evaluation row,
// whose visibility call overrides what its range had set.
void TfraChushutsuJoken::SetValues(const TChushutsuJokenValues& values) {
    for (int i = 0; i < JokenRowCount; ++i) {
        const TRowControls& c = Rows_[static_cast<size_t>(i)];
        const TJokenBounds& b = values.Row(static_cast<TJokenRow>(i));
        c.Edit1->setText(Cp932ToQString(b.Lower));
        c.Edit2->setText(Cp932ToQString(b.Upper));
        c.Range->setChecked(b.Range);
        // Needed even after setChecked: if the box already had this state no signal came, yet the
        // upper field may still be shown differently, as it is right after construction.
        SetRange(static_cast<TJokenRow>(i), b.Range);
    }
    chkHeikinTekichuRitsuEnabled->setChecked(values.HeikinTekichuRitsuEnabled);
    chkTekichuRitsuGokeiTHTREnabled->setChecked(values.TekichuRitsuGokeiTHTREnabled);
    // Called directly for the same reason, so the enabled states match the switches even when
    // neither switch changed.
    SetHeikinTekichuRitsuEnabled(values.HeikinTekichuRitsuEnabled);
    SetTekichuRitsuGokeiTHTREnabled(values.TekichuRitsuGokeiTHTREnabled);
    SetHyoukachiVisible(values.HyoukachiVisible);
    // Showing the row shows its upper field too; a hidden row stays hidden whole.
    if (values.HyoukachiVisible) SetHyoukachiRange(values.Hyoukachi.Range);
}

// Leaves the visibility of the evaluation row as it is; a hidden row stays hidden, since
// SetRange(false) only hides controls.
void TfraChushutsuJoken::ClearJoken() {
    for (int i = 0; i < JokenRowCount; ++i) {
        const TRowControls& c = Rows_[static_cast<size_t>(i)];
        c.Edit1->clear();
        c.Edit2->clear();
        c.Range->setChecked(false);
    }
    chkHeikinTekichuRitsuEnabled->setChecked(false);
    chkTekichuRitsuGokeiTHTREnabled->setChecked(false);
    for (int i = 0; i < JokenRowCount; ++i) SetRange(static_cast<TJokenRow>(i), false);
    SetHeikinTekichuRitsuEnabled(false);
    SetTekichuRitsuGokeiTHTREnabled(false);
}

// Hides the upper field without emptying it, so a bound typed earlier reappears when the range is
// switched on again.
void TfraChushutsuJoken::SetRange(TJokenRow row, bool on) {
    const TRowControls& c = RowOf(row);
    c.Edit2->setVisible(on);
    c.Label2->setVisible(on);
    // The lower label is rewritten from the table on each call, so a caption set on it from
    // outside lasts only until the next one.
    const char* lower = RowLayouts[static_cast<size_t>(row)].Label1;
    if (row == TJokenRow::Odds) lower = on ? OddsLowerRange : OddsLowerPlain;
    c.Label1->setText(Cp932ToQString(lower));
}

// These setters change what is shown but do not tick the range box. Values() reports the box, so a
// caller that wants the range to count has to set the box, which then leads here by itself.
void TfraChushutsuJoken::SetTekichuRitsuRange(bool on) { SetRange(TJokenRow::TekichuRitsu, on); }
void TfraChushutsuJoken::SetHeikinTekichuRitsuRange(bool on) { SetRange(TJokenRow::HeikinTekichuRitsu, on); }
void TfraChushutsuJoken::SetKitaichiRange(bool on) { SetRange(TJokenRow::Kitaichi, on); }
void TfraChushutsuJoken::SetHyoukachiRange(bool on) { SetRange(TJokenRow::Hyoukachi, on); }
void TfraChushutsuJoken::SetOddsRange(bool on) { SetRange(TJokenRow::Odds, on); }
void TfraChushutsuJoken::SetTekichuRitsuGokeiRange(bool on) { SetRange(TJokenRow::TekichuRitsuGokei, on); }
void TfraChushutsuJoken::SetTekichuRitsuGokeiTHTRRange(bool on) { SetRange(TJokenRow::TekichuRitsuGokeiTHTR, on); }
void TfraChushutsuJoken::SetKitaichiGokeiRange(bool on) { SetRange(TJokenRow::KitaichiGokei, on); }

// Makes the two forms of a condition exclusive. The switch box is not among the controls handled,
// so it stays usable in either state.
void TfraChushutsuJoken::SetFactorEnabled(TJokenRow plain, TJokenRow factor, bool on) {
    // With on = true the pairs are factor/true and plain/false; with on = false they swap, and the
    // plain row takes input again.
    for (const auto& [row, enabled] : {std::pair{factor, on}, std::pair{plain, !on}}) {
        const TRowControls& c = RowOf(row);
        for (QWidget* w : std::initializer_list<QWidget*>{c.Caption, c.Edit1, c.Label1, c.Edit2, c.Label2, c.Range})
            w->setEnabled(enabled);
    }
}

// Sets the enabled states only; the switch itself is not ticked, and it is the switch that
// Values() reads.
void TfraChushutsuJoken::SetHeikinTekichuRitsuEnabled(bool on) {
    SetFactorEnabled(TJokenRow::TekichuRitsu, TJokenRow::HeikinTekichuRitsu, on);
}

void TfraChushutsuJoken::SetTekichuRitsuGokeiTHTREnabled(bool on) {
    SetFactorEnabled(TJokenRow::TekichuRitsuGokei, TJokenRow::TekichuRitsuGokeiTHTR, on);
}

// Showing includes the upper field and its label even when the range is off, so SetHyoukachiRange
// has to follow, as in SetValues.
void TfraChushutsuJoken::SetHyoukachiVisible(bool visible) {
    const TRowControls& c = RowOf(TJokenRow::Hyoukachi);
    for (QWidget* w : std::initializer_list<QWidget*>{c.Caption, c.Edit1, c.Label1, c.Edit2, c.Label2, c.Range})
        w->setVisible(visible);
}

int TfraChushutsuJoken::CheckRange() {
    TJokenField focus = TJokenField::None;
    // Judges a fresh snapshot, which names the offending field through focus. If it stays None,
    // Field() gives null and no cursor is moved.
    int result = Joken().CheckRange(focus);
    TRightEdit* e = Field(focus);
    // An embedding window may have hidden or disabled the field. The error is still returned then,
    // but the cursor stays where it was.
    if (result != 0 && e && e->isVisible() && e->isEnabled()) e->setFocus();
    return result;
}

// The handlers read the box instead of taking the signal's argument, so they can also be called
// directly to apply the current state again.
void TfraChushutsuJoken::chkTekichuRitsuRangeClick() { SetTekichuRitsuRange(chkTekichuRitsuRange->isChecked()); }
void TfraChushutsuJoken::chkHeikinTekichuRitsuRangeClick() {
    SetHeikinTekichuRitsuRange(chkHeikinTekichuRitsuRange->isChecked());
}
void TfraChushutsuJoken::chkKitaichiRangeClick() { SetKitaichiRange(chkKitaichiRange->isChecked()); }
void TfraChushutsuJoken::chkHyoukachiRangeClick() { SetHyoukachiRange(chkHyoukachiRange->isChecked()); }
void TfraChushutsuJoken::chkOddsRangeClick() { SetOddsRange(chkOddsRange->isChecked()); }
void TfraChushutsuJoken::chkTekichuRitsuGokeiRangeClick() {
    SetTekichuRitsuGokeiRange(chkTekichuRitsuGokeiRange->isChecked());
}
void TfraChushutsuJoken::chkTekichuRitsuGokeiTHTRRangeClick() {
    SetTekichuRitsuGokeiTHTRRange(chkTekichuRitsuGokeiTHTRRange->isChecked());
}
void TfraChushutsuJoken::chkKitaichiGokeiRangeClick() { SetKitaichiGokeiRange(chkKitaichiGokeiRange->isChecked()); }
void TfraChushutsuJoken::chkHeikinTekichuRitsuEnabledClick() {
    SetHeikinTekichuRitsuEnabled(chkHeikinTekichuRitsuEnabled->isChecked());
}
void TfraChushutsuJoken::chkTekichuRitsuGokeiTHTREnabledClick() {
    SetTekichuRitsuGokeiTHTREnabled(chkTekichuRitsuGokeiTHTREnabled->isChecked());
}

// Takes real fields only: for None, Field() returns null and the text could not be read. A null
// message means the value is accepted and nothing changes.
void TfraChushutsuJoken::FieldExit(TJokenField field) {
    TRightEdit* e = Field(field);
    const char* message = TChushutsuJoken::ExitCheckMessage(field, QStringToCp932(e->text()));
    if (!message) return;
    UiServices().MessageBox(message, "警告", TMsgIcon::Warning, TMsgButtons::OK);
    // Runs after the warning is closed, so the user comes back to an empty field with the cursor
    // in it.
    e->clear();
    e->setFocus();
}

// Named entries for running one field's check by hand. eventFilter goes straight to FieldExit, so
// code added to one of these would not run when the user leaves the field.
void TfraChushutsuJoken::edtTekichuRitsu1Exit() { FieldExit(TJokenField::TekichuRitsu1); }
void TfraChushutsuJoken::edtTekichuRitsu2Exit() { FieldExit(TJokenField::TekichuRitsu2); }
void TfraChushutsuJoken::edtKitaichi1Exit() { FieldExit(TJokenField::Kitaichi1); }
void TfraChushutsuJoken::edtKitaichi2Exit() { FieldExit(TJokenField::Kitaichi2); }
void TfraChushutsuJoken::edtKitaichiGokei1Exit() { FieldExit(TJokenField::KitaichiGokei1); }
void TfraChushutsuJoken::edtKitaichiGokei2Exit() { FieldExit(TJokenField::KitaichiGokei2); }
void TfraChushutsuJoken::edtOdds1Exit() { FieldExit(TJokenField::Odds1); }
void TfraChushutsuJoken::edtOdds2Exit() { FieldExit(TJokenField::Odds2); }
void TfraChushutsuJoken::edtTekichuRitsuGokei1Exit() { FieldExit(TJokenField::TekichuRitsuGokei1); }
void TfraChushutsuJoken::edtTekichuRitsuGokei2Exit() { FieldExit(TJokenField::TekichuRitsuGokei2); }
void TfraChushutsuJoken::edtTekichuRitsuGokeiTHTR1Exit() { FieldExit(TJokenField::TekichuRitsuGokeiTHTR1); }
void TfraChushutsuJoken::edtTekichuRitsuGokeiTHTR2Exit() { FieldExit(TJokenField::TekichuRitsuGokeiTHTR2); }

// Sees the event before the field does. The base class result is returned in every case, so the
// field still gets its own FocusOut after the check.
bool TfraChushutsuJoken::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving the field for another control; not the window losing the
        // focus (as it does while the warning box itself is up), nor the
        // field being hidden or its window closed.
        Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* field = qobject_cast<QWidget*>(watched);
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && field && field->isVisible()) {
            // Finds which field lost the focus by comparing pointers; each edit control belongs to
            // one field, so at most one check runs.
            for (int f = 0; f < JokenFieldCount; ++f)
                if (Field(static_cast<TJokenField>(f)) == watched) FieldExit(static_cast<TJokenField>(f));
        }
    }
    return QFrame::eventFilter(watched, event);
}
