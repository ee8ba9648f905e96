/*
 * Builds and serves the widgets of a betting window: builders create the settings tab, totals
 * panel, race head and balance group, and hand the widget pointers back to the caller. Readers
 * turn widget state into the inputs of the calculation, and the show functions write results back.
 * Qt parents own the widgets, so the pointers handed out are valid only while those parents live.
 * The totals have no layout: they are built, then filled, then placed under the grid columns, and
 * need placing again whenever a box or column changes width. Configuration and index data come
 * from gConfig and gSisu, which may both be null.
 */
#include "strategy/UnitBakenNaviQt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/ClassConfig.h"
#include "app/RightEditQt.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/UnitRaceLists.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitFitTextQt.h"

namespace {

// Text outside Qt is held in CP932 and converted only at the widget border. The literals of this
// file pass through here as well, so they too must reach it as CP932.
QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }

}  // namespace

TNaviPanelScroll::TNaviPanelScroll(QWidget* parent, const char* name, QWidget* panels) : QScrollArea(parent) {
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(panels);
}

// The height is that of the panels in full, so the vertical bar is needed only when the window
// gives less room. The width is the minimum that FitWidth has set.
QSize TNaviPanelScroll::sizeHint() const {
    const int panels = widget() ? widget()->sizeHint().height() : 0;
    return {minimumWidth(), panels + 2 * frameWidth()};
}

// The horizontal bar is switched off, so a width too small would cut the panels with no way to
// reach the rest. Room for the vertical bar is reserved even while it is hidden: panels of 300 and
// a bar of 16 give 316 without a frame. Call it again when the panels' minimum width changes.
void TNaviPanelScroll::FitWidth() {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setMinimumWidth(widget()->minimumSizeHint().width() + bar + 2 * frameWidth());
}

QLineEdit* NaviTotalField(QWidget* parent, const char* name, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(width);
    return e;
}

TRightEdit* NaviNumberField(QWidget* parent, const char* name, bool decimal, int width) {
    auto* e = new TRightEdit(parent);
    e->setObjectName(name);
    // The pattern limits which characters can be typed, not whether they form a number, and an
    // empty field is accepted. It does not check text set by the program. The field owns the
    // validator.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(decimal ? "[0-9.]*" : "[0-9]*"), e));
    e->setFixedWidth(width);
    return e;
}

// Zero becomes an empty text, and NaviReadInt turns an empty field back into 0, so the pair
// round-trips for zero and positive values.
std::string NaviIntText(int32_t v) { return v != 0 ? std::to_string(v) : std::string(); }

std::string NaviCurText(Currency c) {
    char buf[32];
    // %g drops trailing zeros, so a coefficient of 0.8500 reads "0.85". Unlike in NaviIntText,
    // zero is written out as "0".
    std::snprintf(buf, sizeof buf, "%g", c.ToDouble());
    return buf;
}

int32_t NaviReadInt(const QLineEdit* e) {
    int32_t n = 0;
    const std::string t = S(e);
    // The digit test comes before the conversion, so signs, blanks and points are refused: "12"
    // gives 12, while "-5", "1.5" and an empty field give 0. A failed conversion also gives 0, so
    // a caller cannot tell bad input from a real zero.
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos && TryStrToInt32(t, n) ? n : 0;
}

// Passes the typed numbers to the selection and reports whether it succeeded. Both fields are
// rewritten from n1 and n2 whatever the result, and the focus moves only when the selection names
// a field.
bool NaviSelectNumbers(TBakenNaviLegs& navi, QLineEdit* number1, QLineEdit* number2, const QCheckBox* range) {
    std::string n1 = S(number1), n2 = S(number2);
    TNumberFocus focus = TNumberFocus::None;
    const int32_t rc = navi.SelectNumbers(n1, n2, range->isChecked(), focus);
    number1->setText(Q(n1));
    number2->setText(Q(n2));
    if (focus == TNumberFocus::Number1) number1->setFocus();
    if (focus == TNumberFocus::Number2) number2->setFocus();
    return rc == 0;
}

void NaviShowNumberRange(const QCheckBox* range, QLineEdit* number2, QLabel* number1Label) {
    const bool on = range->isChecked();
    // The upper field is only hidden, so its text stays and is still handed over by
    // NaviSelectNumbers; the range flag passed with it tells the two cases apart.
    number2->setVisible(on);
    number1Label->setText(Q(on ? " ～" : "以上"));
}

// Shows either the formula boxes or a label naming the source that replaces them. The order of the
// tests is the precedence: the index file's win rate, then the irregular one, then the index
// itself. An index file setting whose code family does not match falls through to the other two.
void NaviSetTanshoRitsuKeisanControls(const QComboBox* sisuCode, std::span<QComboBox* const> formulas,
                                      QLabel* label, QLabel* indicator) {
    const std::string code =
        gSisu != nullptr ? gSisu->GetSisuCodeByComboText(QStringToCp932(sisuCode->currentText())) : std::string();
    // An empty code gives an empty family, which matches none of the names below, so a missing
    // gSisu rules out the first case only.
    const std::string family = code.substr(0, 3);
    std::string text;
    if (gConfig != nullptr) {
        const TConfig& c = *gConfig;
        if (c.TanshoRitsuSisuFile &&
            (family == "VMR" || family == "VM2" || family == "VM3" || family == "QTP" || family == "KWX"))
            text = "統計単勝率を使用";
        else if (c.TanshoRitsuHensoku)
            text = "変則単勝率を使用";
        else if (c.UseSisuAsTanshoritsu)
            text = "指数を単勝率として使用";
        // The adjustment note is independent of the label above and appears only when both
        // irregular-rate switches are off. Option 1 with a coefficient of 0.3 gives
        // "平均的中率×0.3減算中"; options other than 1 and 2 leave the text empty and hide the note.
        // Without a configuration the indicator keeps its former state.
        std::string shown;
        if (!c.TanshoRitsuSisuFileHensoku && !c.TanshoRitsuHensoku) {
            if (c.TanshoRitsuChoseiOption == 1)
                shown = "平均的中率×" + NaviCurText(c.TanshoRitsuGensanKeisu) + "減算中";
            else if (c.TanshoRitsuChoseiOption == 2)
                shown = "的中率×" + NaviCurText(c.TanshoRitsuGosaHosei) + "を補正中";
        }
        indicator->setText(Q(shown));
        indicator->setVisible(!shown.empty());
    }
    for (QComboBox* c : formulas) c->setVisible(text.empty());
    label->setText(Q(text));
    label->setVisible(!text.empty());
}

void NaviReadInputs(TNaviLegsInputs& in, const QCheckBox* hoseiNyuryoku, std::span<QRadioButton* const> options,
                    const QLineEdit* choseiKeisu, const QLineEdit* gensanKeisu) {
    in.HoseiNyuryoku = hoseiNyuryoku->isChecked();
    // Set before the loop so that a group with no button checked counts as option 0. The option is
    // the button's position in the span, which ties its meaning to the order in
    // NaviBuildChoseiOptions.
    in.ChoseiOption = 0;
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i]->isChecked()) in.ChoseiOption = static_cast<uint8_t>(i);
    in.ChoseiKeisu = TBakenNaviLegs::KeisuX10000(S(choseiKeisu));
    in.GensanKeisu = TBakenNaviLegs::KeisuX10000(S(gensanKeisu));
}

// Copies each race's formula index, filling in the default where a box has no selection. Extra
// boxes or extra slots are ignored, since the loop stops at the shorter span.
void NaviReadFormulas(std::span<QComboBox* const> boxes, std::span<int32_t> formulas) {
    const int def = gConfig != nullptr ? gConfig->TanshoRitsuKeisanDefault : 4;
    for (size_t m = 0; m < boxes.size() && m < formulas.size(); ++m) {
        QComboBox* c = boxes[m];
        if (c->currentIndex() < 0) {
            // The blocker keeps this correction from raising the box's change signals, which could
            // otherwise start another recalculation while the inputs are still being read.
            QSignalBlocker block(c);
            c->setCurrentIndex(def);
        }
        // If the box could not take the default, for instance because it has no items, its index
        // is still -1; the default is stored then, so a negative index is not passed on.
        formulas[m] = c->currentIndex() >= 0 ? c->currentIndex() : def;
    }
}

void NaviSetSisuCode(TNaviLegsInputs& in, const QComboBox* sisuCode, const std::string& keibajo,
                     QCheckBox* hoseiNyuryoku, QPushButton* getSisu) {
    const std::string text = QStringToCp932(sisuCode->currentText());
    // The code depends on the racecourse as well as on the chosen text, so this has to run again
    // when either changes.
    in.SisuCode = gSisu != nullptr ? gSisu->GetSisuCodeForKeibajo(text, keibajo) : std::string();
    in.SisuKind = gSisu != nullptr ? gSisu->IndexOfSisuCode(in.SisuCode) : 0;
    // A code that is not found becomes kind 0, the same value as without gSisu, so SisuKind is not
    // negative afterwards.
    if (in.SisuKind < 0) in.SisuKind = 0;
    // Only the start of the text is compared, so entries with something after "補正入力" count as
    // well. Both controls are disabled for them, but the checkbox keeps its tick, and
    // NaviReadInputs still reads it.
    const bool hosei = text.rfind("補正入力", 0) == 0;
    hoseiNyuryoku->setEnabled(!hosei);
    getSisu->setEnabled(!hosei);
}

void NaviShowJoken(TfraChushutsuJoken* frame, const TChushutsuJokenValues& v) {
    frame->SetValues(v);
    frame->SetTekichuRitsuRange(v.TekichuRitsu.Range);
    frame->SetKitaichiRange(v.Kitaichi.Range);
    frame->SetOddsRange(v.Odds.Range);
    frame->SetHeikinTekichuRitsuEnabled(v.HeikinTekichuRitsuEnabled);
}

// Fills the settings page from top to bottom and returns the voting options group, whose vertical
// layout can take further controls. Although w is const, its members are assigned here: they refer
// to pointers held by the caller.
QGroupBox* NaviBuildSettingsTab(QWidget* settings, const TNaviSettingsWidgets& w, std::span<QComboBox*> formulas,
                                const TRaceList& formulaItems) {
    auto* sl = new QVBoxLayout(settings);
    w.IpatAutoZandakaKanri =
        new QCheckBox(Q("投票結果を元に自動的にPAT残高を更新する （※100円未満の値は正確には表示されません）"), settings);
    w.IpatAutoZandakaKanri->setObjectName("chkIpatAutoZandakaKanri");
    sl->addWidget(w.IpatAutoZandakaKanri);
    w.DefaultHaibunTekiyo = new QCheckBox(Q("デフォルトで以下の資金配分を設定する"), settings);
    w.DefaultHaibunTekiyo->setObjectName("chkNaviDefaultHaibunTekiyo");
    sl->addWidget(w.DefaultHaibunTekiyo);
    auto* dh = new QHBoxLayout;
    // Radio buttons with the same parent exclude one another. This container of its own keeps the
    // two distribution choices apart from other buttons on the page.
    auto* grpDefault = new QWidget(settings);
    auto* dl = new QHBoxLayout(grpDefault);
    w.DefaultHaibunKinto = new QRadioButton(Q("均等買い"), grpDefault);
    w.DefaultHaibunKinto->setObjectName("radNaviDefaultHaibunKinto");
    w.DefaultHaibunTekichuRitsu = new QRadioButton(Q("的中率買い"), grpDefault);
    w.DefaultHaibunTekichuRitsu->setObjectName("radNaviDefaultHaibunTekichuRitsu");
    w.DefaultHaibunTanka = NaviNumberField(grpDefault, "edtNaviDefaultHaibunTanka", false, 80);
    dl->addWidget(w.DefaultHaibunKinto);
    dl->addWidget(w.DefaultHaibunTekichuRitsu);
    dl->addWidget(new QLabel(Q("投票単価："), grpDefault));
    dl->addWidget(w.DefaultHaibunTanka);
    dl->addWidget(new QLabel(Q("円"), grpDefault));
    dh->addWidget(grpDefault);
    dh->addStretch();
    sl->addLayout(dh);
    auto* grpKubun = new QGroupBox(Q("的中率買いオプション"), settings);
    grpKubun->setObjectName("radNaviHaibunTekichuRitsuKubun");
    auto* kl = new QHBoxLayout(grpKubun);
    const char* kubun[3] = {"100円未満を切り上げ", "100円未満を切り捨て", "100円未満を四捨五入"};
    for (size_t i = 0; i < 3; ++i) {
        w.HaibunTekichuRitsuKubun[i] = new QRadioButton(Q(kubun[i]), grpKubun);
        kl->addWidget(w.HaibunTekichuRitsuKubun[i]);
    }
    sl->addWidget(grpKubun);
    auto* grpTohyo = new QGroupBox(Q("投票処理オプション"), settings);
    grpTohyo->setObjectName("grpTohyoOption");
    auto* tl = new QVBoxLayout(grpTohyo);
    w.NagashiMatome = new QCheckBox(Q("投票は流しに変換して買う"), grpTohyo);
    w.NagashiMatome->setObjectName("chkNagashiMatome");
    tl->addWidget(w.NagashiMatome);
    sl->addWidget(grpTohyo);
    auto* lim = new QHBoxLayout;
    w.KaimeTensu = NaviNumberField(settings, "edtNaviKaimeTensu", false, 80);
    lim->addWidget(new QLabel(Q("買い目抽出時、買い目を最大"), settings));
    lim->addWidget(w.KaimeTensu);
    lim->addWidget(new QLabel(Q("点まで表示する"), settings));
    lim->addStretch();
    sl->addLayout(lim);
    auto* grpFormula = new QGroupBox(Q("単勝率計算式"), settings);
    grpFormula->setObjectName("grpTanshoRitsuKeisan");
    auto* fl = new QGridLayout(grpFormula);
    // The length of the span sets the number of race rows. Each box gets the same items in the
    // same order, because NaviReadFormulas stores the position and not the text.
    const int races = static_cast<int>(formulas.size());
    for (int r = 0; r < races; ++r) {
        auto* c = new QComboBox(grpFormula);
        c->setObjectName(QString("cboTanshoRitsuKeisan%1").arg(r + 1));
        for (const std::string& item : formulaItems.Items) c->addItem(Q(item));
        formulas[static_cast<size_t>(r)] = c;
        fl->addWidget(new QLabel(QString("%1R").arg(r + 1), grpFormula), r, 0);
        fl->addWidget(c, r, 1);
    }
    w.TanshoRitsuKeisan = new QLabel(grpFormula);
    w.TanshoRitsuKeisan->setObjectName("lblTanshoRitsuKeisan");
    w.TanshoRitsuKeisan->hide();
    // Placed in the row after the last race across both columns; with 12 races that is row 12, as
    // rows count from 0. It starts hidden, and NaviSetTanshoRitsuKeisanControls shows it in place
    // of the boxes.
    fl->addWidget(w.TanshoRitsuKeisan, races, 0, 1, 2);
    sl->addWidget(grpFormula);
    sl->addStretch();
    return grpTohyo;
}

QWidget* NaviBuildTotalsPanel(QWidget* parent, TNaviTotalsFields& f) {
    auto* totals = new QWidget(parent);
    totals->setObjectName("pnlTotal");
    totals->setFixedHeight(28);
    f.KaimeCount = NaviTotalField(totals, "txtTotalKaimeCount");
    auto* ten = new QLabel(Q("点"), totals);
    // NaviPlaceTotals finds this label by its object name, as the fields structure is not given
    // it; renaming it here alone would leave it unplaced.
    ten->setObjectName("lblTen");
    f.TekichuRitsu = NaviTotalField(totals, "txtTotalTekichuRitsu");
    f.Kitaichi = NaviTotalField(totals, "txtTotalKitaichi");
    f.KonyuKingaku = NaviTotalField(totals, "txtTotalKonyuKingaku");
    f.En = new QLabel(Q("円"), totals);
    f.En->setObjectName("lblEn");
    // Wide enough for the figures of a full extraction from the start: every
    // combination ticked, a hit-rate sum of 100 %; larger ones widen their box.
    const std::pair<QLineEdit*, const char*> widest[] = {
        {f.KaimeCount, "99999999"}, {f.TekichuRitsu, "100.000000%"}, {f.Kitaichi, "9999.9%"}, {f.KonyuKingaku, "9999999999"}};
    for (const auto& [box, text] : widest) WidenBoxFor(box, text);
    return totals;
}

// Rows and option numbers agree: 0 is no adjustment, 1 subtracts the average hit rate times a
// coefficient, 2 multiplies the hit rate. Each coefficient field therefore sits beside its own
// option, in rows 1 and 2. No option is checked here.
QGroupBox* NaviBuildChoseiOptions(QWidget* parent, std::array<QRadioButton*, 3>& options, TRightEdit*& gensanKeisu,
                                  TRightEdit*& choseiKeisu) {
    auto* group = new QGroupBox(Q("的中率調整オプション"), parent);
    group->setObjectName("rgrTekichuRitsuChoseiOption");
    auto* og = new QGridLayout(group);
    const char* texts[3] = {"なし", "平均的中率×係数を減算", "的中率×係数"};
    for (size_t i = 0; i < 3; ++i) {
        options[i] = new QRadioButton(Q(texts[i]), group);
        og->addWidget(options[i], static_cast<int>(i), 0);
    }
    gensanKeisu = NaviNumberField(group, "edtTekichuRitsuGensanKeisu", true);
    choseiKeisu = NaviNumberField(group, "edtTekichuRitsuChoseiKeisu", true);
    og->addWidget(gensanKeisu, 1, 1);
    og->addWidget(choseiKeisu, 2, 1);
    return group;
}

// The number n goes into the object names, so several heads can be told apart under one parent.
// The returned layout has no owner until the caller adds it to another.
QHBoxLayout* NaviBuildRaceHead(QWidget* parent, int n, QLabel*& jomei, QLineEdit*& raceNo, QLabel*& raceName,
                               QLabel*& hassoTime, QLabel*& sisuNashi) {
    auto* head = new QHBoxLayout;
    jomei = new QLabel(parent);
    jomei->setObjectName(QString("lblJomei%1").arg(n));
    raceNo = new QLineEdit(parent);
    raceNo->setObjectName(QString("txtRaceNo%1").arg(n));
    raceNo->setReadOnly(true);
    raceNo->setFixedWidth(30);
    raceName = new QLabel(parent);
    raceName->setObjectName(QString("lblRaceName%1").arg(n));
    hassoTime = new QLabel(parent);
    hassoTime->setObjectName(QString("lblHassoTime%1").arg(n));
    head->addWidget(jomei);
    head->addWidget(raceNo);
    head->addWidget(new QLabel(Q("R"), parent));
    sisuNashi = new QLabel(Q("指数なし"), parent);
    sisuNashi->setObjectName(QString("lblSisuNashi%1").arg(n));
    sisuNashi->setStyleSheet("color: red");
    sisuNashi->hide();
    head->addWidget(raceName);
    head->addWidget(hassoTime);
    head->addWidget(sisuNashi);
    head->addStretch();
    return head;
}

void NaviShowTotals(const TNaviLegsTotals& t, const TNaviTotalsFields& f, const QWidget* window) {
    const std::pair<QLineEdit*, const std::string*> shown[] = {
        {f.KaimeCount, &t.KaimeCount}, {f.TekichuRitsu, &t.TekichuRitsu}, {f.Kitaichi, &t.Kitaichi}, {f.KonyuKingaku, &t.KonyuKingaku}};
    for (const auto& [box, text] : shown) {
        // Widened before the text is set, so that the figure fits. The boxes are not moved here;
        // NaviPlaceTotals has to follow, or a grown box can cover its neighbour.
        WidenBoxFor(box, *text);
        box->setText(Q(*text));
    }
    const int32_t color = NaviPaintColor(t.KitaichiPaint);
    QPalette p = f.Kitaichi->palette();
    // The default colour is taken from the window, because the field's own palette may still hold
    // the paint of an earlier total.
    p.setColor(QPalette::Base, color == clDefault ? window->palette().color(QPalette::Base) : BgrToQColor(color));
    f.Kitaichi->setPalette(p);
}

void NaviPlaceTotals(const TRichGrid* grid, const TNaviTotalsFields& f, const TNaviTotalsColumns& cols) {
    // Under the given columns, following the columns' widths; a box grown
    // past its column pushes the next one along rather than covering it.
    auto x = [grid](int col) { return grid->frameWidth() + grid->columnViewportPosition(col); };
    auto* ten = f.KaimeCount->parentWidget()->findChild<QLabel*>("lblTen");
    int end = 0;
    // Places the widgets from left to right, with end carrying the right edge of the last one, so
    // the order of the calls matters. If the previous box ends at 96 and the gap is 4, a column at
    // 120 puts the next box at 120, but a column at 90 puts it at 100. Passing 0 as the position
    // makes a unit label follow its box directly.
    auto place = [&end](QWidget* w, int at, int y, int gap) {
        w->move(std::max(at, end + gap), y);
        end = w->x() + w->width();
    };
    place(f.KaimeCount, x(cols.No), 2, 0);
    if (ten) {
        ten->adjustSize();
        place(ten, 0, 6, 2);
    }
    place(f.TekichuRitsu, x(cols.TekichuRitsu), 2, 4);
    place(f.Kitaichi, x(cols.Kitaichi), 2, 4);
    place(f.KonyuKingaku, x(cols.Kingaku), 2, 4);
    f.En->adjustSize();
    place(f.En, 0, 6, 3);
    // The panel never hides the totals' end behind its edge.
    f.En->parentWidget()->setMinimumWidth(end);
}

TNaviPatFields NaviBuildPatGroup(QWidget* parent, const char* title, int width) {
    TNaviPatFields f;
    f.Group = new QGroupBox(Q(title), parent);
    f.Group->setObjectName("grpPatInfo");
    auto* pf = new QFormLayout(f.Group);
    // The table holds the addresses of the pointers in f, so the loop fills the structure itself.
    // Each row pairs a field with its object name and caption, in display order.
    const std::pair<QLineEdit**, std::pair<const char*, const char*>> pat[5] = {
        {&f.Kaishi, {"txtPatKaishiKingaku", "開始残高："}},
        {&f.Konyu, {"txtPatKonyuKingaku", "本日投資額："}},
        {&f.Haraimodoshi, {"txtPatHaraimodoshiKingaku", "本日払戻額："}},
        {&f.Gendogaku, {"txtPatKonyuGendogaku", "購入限度額："}},
        {&f.KanouKensu, {"txtPatKonyuKanouKensu", "購入可能件数："}},
    };
    for (const auto& [field, text] : pat) {
        *field = NaviTotalField(f.Group, text.first, width);
        pf->addRow(Q(text.second), *field);
    }
    f.GetZandaka = new QPushButton(Q("投票口座残高取得"), f.Group);
    f.GetZandaka->setObjectName("btnGetPatZandaka");
    pf->addRow(f.GetZandaka);
    return f;
}

// Replaces the group title as well, so the one given to NaviBuildPatGroup lasts only until the
// first call.
void NaviShowPatInfo(const TNaviPatFields& f, const TNaviPatInfo& p) {
    f.Kaishi->setText(Q(p.Kaishi));
    f.Konyu->setText(Q(p.Konyu));
    f.Haraimodoshi->setText(Q(p.Haraimodoshi));
    f.Gendogaku->setText(Q(p.Gendogaku));
    f.KanouKensu->setText(Q(p.KanouKensu));
    f.Group->setTitle(Q(p.Caption));
}

int32_t NaviWakuColor(int waku) {
    // The range is tested before the cast to eight bits; otherwise 257 would wrap to 1 and take
    // the colour of bracket 1.
    if (gConfig == nullptr || waku < 1 || waku > 8) return clDefault;
    return gConfig->GetWakuColor(static_cast<uint8_t>(waku));
}

bool NaviWakuFontWhite(int waku) {
    // Outside brackets 1 to 8, or without a configuration, the answer is false, which goes with
    // the default background from NaviWakuColor.
    return gConfig != nullptr && waku >= 1 && waku <= 8 && gConfig->GetWakuFontColor(static_cast<uint8_t>(waku)) != 0;
}
