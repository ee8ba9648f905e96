// The race card's voting bar, check columns, pop-up menus and vote buttons:
// the widgets of TDenmaCheck.
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/KeyFilterQt.h"
#include "app/UnitChildPlacementQt.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaSeisekiCells.h"
#include "screens/FormDenma.h"
#include "screens/FormSeiseki.h"

namespace {

QString Q(const std::string& s) { return Cp932ToQString(s); }

// Bracket pictures: 0 unchecked, 1 checked, 2 checked with the same-bracket
// pair, 3 not selectable.
std::vector<QPixmap> WakuPictures() {
    // A picture's position in the vector is its state number, so the pictures must be pushed in
    // the order 0 to 3; SetStatePictures receives the vector as it is.
    std::vector<QPixmap> pictures;
    for (int state = 0; state <= 3; ++state) {
        QPixmap p(13, 13);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setPen(state == 3 ? Qt::gray : Qt::black);
        g.setBrush(state == 3 ? QColor(Qt::lightGray) : QColor(Qt::white));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size: 12 by 12
        // from the origin touches pixels 0 to 12 and so fills the 13 by 13 picture exactly.
        g.drawRect(0, 0, 12, 12);
        if (state == 1 || state == 2) {
            g.setPen(QPen(Qt::black, 2));
            g.drawLine(3, 6, 5, 9);
            g.drawLine(5, 9, 10, 3);
        }
        // The red square covers pixels 8 to 11 and thus stays inside the frame line at 12. It is
        // drawn after the tick so that it lies on top.
        if (state == 2) g.fillRect(8, 8, 4, 4, Qt::red);
        pictures.push_back(p);
    }
    return pictures;
}

void Warn(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}

// One mark menu: five ranks and the delete item, named and captioned as
// the form has them; the right-clicks re-caption the first three menus.
QMenu* MarkMenu(QWidget* owner, const char* name, const std::array<const char*, 6>& items,
                const char* deleteCaption, const std::function<void(const std::string&)>& handler) {
    // The menu belongs to owner, which is also the context of the connections, so both end with
    // it. Position in items decides the rank handed to handler: the first five pass A to E, the
    // sixth passes an empty string, which stands for deleting the mark.
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(name));
    static constexpr const char* kRanks[] = {"A", "B", "C", "D", "E", ""};
    for (size_t i = 0; i < 6; ++i) {
        const std::string rank = kRanks[i];
        QAction* a = menu->addAction(Q(i < 5 ? rank + "ランク" : deleteCaption));
        a->setObjectName(QString::fromLatin1(items[i]));
        // handler and rank are captured by value because the actions are triggered long after this
        // call has returned.
        QObject::connect(a, &QAction::triggered, owner, [handler, rank] { handler(rank); });
    }
    return menu;
}

void Recaption(QMenu* menu, const std::array<std::string, 6>& captions) {
    // Captions are dealt out in menu order, and the counter moves on only when an item takes one.
    // In popMarkRace mnuRV stands first and is skipped, so captions[0] still reaches the rank A
    // item. A menu with fewer items leaves the remaining captions unused.
    const QList<QAction*> actions = menu->actions();
    int i = 0;
    for (QAction* a : actions) {
        if (a->isSeparator() || a->objectName() == QStringLiteral("mnuRV")) continue;
        if (i < 6) a->setText(Q(captions[static_cast<size_t>(i++)]));
    }
}

}  // namespace

TDenmaHooks& DenmaVotingHooks() {
    // One object shared by the whole program, made at the first call. Callers get a reference, so
    // a hook set through it is seen by later callers.
    static TDenmaHooks hooks;
    return hooks;
}

void TfrmDenma::CreateVotingBar(QLayout* bottom, QLayout* top) {
    // Both layouts must be box layouts, since widgets are inserted by position below. presenter_
    // and grids_ must be set before this runs because check_ is built on them here, and mnuRV must
    // exist for the past-race menu.
    auto* bar = qobject_cast<QBoxLayout*>(bottom);
    auto* topBar = qobject_cast<QBoxLayout*>(top);
    btnTohyo1 = new QPushButton(Q("投票"), pnlBottom);
    btnTohyo1->setObjectName(QStringLiteral("btnTohyo1"));
    btnTohyo2 = new QPushButton(Q("投票"), pnlBottom);
    btnTohyo2->setObjectName(QStringLiteral("btnTohyo2"));
    cboKakeshiki = new QComboBox(pnlBottom);
    cboKakeshiki->setObjectName(QStringLiteral("cboKakeshiki"));
    cboHoshiki = new QComboBox(pnlBottom);
    cboHoshiki->setObjectName(QStringLiteral("cboHoshiki"));
    // The combo index doubles as the method number: cboHoshikiChange hands it to check_ and, when
    // refused, sets it back from check_->Hoshiki(). The order of HoshikiItems must therefore
    // follow the method constants.
    for (const TDenmaCheck::THoshikiItem& item : TDenmaCheck::HoshikiItems) cboHoshiki->addItem(Q(item.Text));
    chkMulti = new QCheckBox(Q("ﾏﾙﾁ"), pnlBottom);
    chkMulti->setObjectName(QStringLiteral("chkMulti"));
    edtPackTensu = new QLineEdit(pnlBottom);
    edtPackTensu->setObjectName(QStringLiteral("edtPackTensu"));
    edtPackTensu->setReadOnly(true);
    edtPackTensu->setFixedWidth(48);
    lblPackTensu = new QLabel(Q("点"), pnlBottom);
    lblPackTensu->setObjectName(QStringLiteral("lblPackTensu"));
    cboKakeshiki->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboKakeshiki->setMinimumContentsLength(4);
    // 投票→ and the bet type take turns in one place, as 通常 and the other
    // methods do; every control of the bar keeps its room while hidden, so
    // that the card's width is the same in every method and on every page.
    auto* slot = pnlTohyo2Kakeshiki = new QWidget(pnlBottom);
    slot->setObjectName(QStringLiteral("pnlTohyo2Kakeshiki"));
    auto* slotLayout = new QGridLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Both widgets lie in cell (0, 0), so the cell is as wide as the wider of the two.
    // ShowVotingBar shows the button for Tsujo and the combo for the other methods, never both.
    slotLayout->addWidget(btnTohyo2, 0, 0, Qt::AlignVCenter);
    slotLayout->addWidget(cboKakeshiki, 0, 0);
    int at = 0;
    // Inserting from position 0 upwards puts these six in front of whatever the bar already holds:
    // btnTohyo1 at 0, the slot at 1, and so on to lblPackTensu at 5.
    for (QWidget* w : std::initializer_list<QWidget*>{btnTohyo1, slot, cboHoshiki, chkMulti, edtPackTensu, lblPackTensu})
        bar->insertWidget(at++, w);
    bar->setStretchFactor(btnTohyo1, 1);
    bar->setStretchFactor(slot, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{btnTohyo1, btnTohyo2, cboKakeshiki, cboHoshiki, chkMulti,
                                                       edtPackTensu, lblPackTensu}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    // The filter rows of 馬番ﾁｪｯｸ after the product choices, one under the
    // other with their fields in line; a hidden row keeps its room.
    auto* filters = new QWidget(pnlMainTop);
    filters->setObjectName(QStringLiteral("pnlFilters"));
    auto* filterLayout = new QVBoxLayout(filters);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(1);
    // The filters take position 2 and btnUmabanCheck later takes 3, so the button stands directly
    // to the right of the rows.
    topBar->insertWidget(2, filters);
    // Measured while the first row is built and used by the two after it, so the loop has to start
    // with row 0.
    int kitaichiLabelWidth = 0;
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        auto* row = new QWidget(filters);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        lblHeikinUma[k] = new QLabel(row);
        lblHeikinUma[k]->setObjectName(QString::fromLatin1(("lblHeikinUma" + n).c_str()));
        // The widest of the column titles the rows are named after.
        lblHeikinUma[k]->setFixedWidth(lblHeikinUma[k]->fontMetrics().horizontalAdvance(Q("相手")) + 4);
        cboTanRenFuku[k] = new QComboBox(row);
        cboTanRenFuku[k]->setObjectName(QString::fromLatin1(("cboTanRenFuku" + n).c_str()));
        for (const char* item : {"単率", "連率", "複率"}) cboTanRenFuku[k]->addItem(Q(item));
        edtHeikinTekichuRitsuKeisu[k] = new QLineEdit(row);
        edtHeikinTekichuRitsuKeisu[k]->setObjectName(QString::fromLatin1(("edtHeikinTekichuRitsuKeisu" + n).c_str()));
        edtKitaichiFrom[k] = new QLineEdit(row);
        edtKitaichiFrom[k]->setObjectName(QString::fromLatin1(("edtKitaichi" + n + "_1").c_str()));
        edtKitaichiTo[k] = new QLineEdit(row);
        edtKitaichiTo[k]->setObjectName(QString::fromLatin1(("edtKitaichi" + n + "_2").c_str()));
        // The key filter only limits what can be typed. The contents stay text: they are loaded
        // from the configuration, saved and given to FilterRow without being converted to numbers
        // here.
        for (QLineEdit* e : {edtHeikinTekichuRitsuKeisu[k], edtKitaichiFrom[k], edtKitaichiTo[k]}) {
            e->setFixedWidth(36);
            InstallKeyFilter(*e, TKeyFilter::PermitFloatOnly);
        }
        l->addWidget(lblHeikinUma[k]);
        l->addWidget(cboTanRenFuku[k]);
        l->addWidget(new QLabel(Q("平均的率 ×"), row));
        l->addWidget(edtHeikinTekichuRitsuKeisu[k]);
        l->addWidget(new QLabel(Q("以上"), row));
        if (k == 0) {
            auto* label = new QLabel(Q("単勝期待値"), row);
            kitaichiLabelWidth = label->sizeHint().width();
            l->addWidget(label);
        } else {
            // Only the first row carries the label; the others leave an equal gap so that the
            // fields line up. With a label 60 wide and spacing 2, the first row has 2 + 60 + 2 =
            // 64 before the field. A spacer gets no spacing of its own, so the others have 62 + 2
            // = 64.
            l->addSpacing(kitaichiLabelWidth + l->spacing());
        }
        l->addWidget(edtKitaichiFrom[k]);
        l->addWidget(new QLabel(Q("％以上"), row));
        l->addWidget(edtKitaichiTo[k]);
        l->addWidget(new QLabel(Q("％未満"), row));
        l->addStretch();
        QSizePolicy policy = row->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        row->setSizePolicy(policy);
        // SetFilterRows shows and hides the whole row through this pointer.
        pnlFilterRows[k] = row;
        filterLayout->addWidget(row);
    }
    btnUmabanCheck = new QPushButton(Q("馬番ﾁｪｯｸ"), pnlMainTop);
    btnUmabanCheck->setObjectName(QStringLiteral("btnUmabanCheck"));
    btnUmabanCheck->setToolTip(Q("的中率調整オプション対象外"));
    QSizePolicy umaban = btnUmabanCheck->sizePolicy();
    umaban.setRetainSizeWhenHidden(true);
    btnUmabanCheck->setSizePolicy(umaban);
    topBar->insertWidget(3, btnUmabanCheck, 1);

    // Without a configuration the fields stay empty and each combo stays on its first item.
    // SaveVotingBar writes the same fields back, so a new field has to be added in both places.
    if (gConfig) {
        const TConfig& c = *gConfig;
        const int tanRenFuku[] = {c.BachuTanRenFuku1Index, c.BachuTanRenFuku2Index, c.BachuTanRenFuku3Index};
        const std::string keisu[] = {c.BachuHeikinTekichuRitsuKeisu1, c.BachuHeikinTekichuRitsuKeisu2,
                                     c.BachuHeikinTekichuRitsuKeisu3};
        const std::string from[] = {c.BachuKitaichi1_1, c.BachuKitaichi2_1, c.BachuKitaichi3_1};
        const std::string to[] = {c.BachuKitaichi1_2, c.BachuKitaichi2_2, c.BachuKitaichi3_2};
        for (int k = 0; k < 3; ++k) {
            cboTanRenFuku[k]->setCurrentIndex(tanRenFuku[k]);
            edtHeikinTekichuRitsuKeisu[k]->setText(Q(keisu[k]));
            edtKitaichiFrom[k]->setText(Q(from[k]));
            edtKitaichiTo[k]->setText(Q(to[k]));
        }
        // A saved number beyond the list selects the last item: with five items a saved 9 gives 4.
        // This sets only the combo; RaceLoadFinished passes the index on to check_.
        cboHoshiki->setCurrentIndex(std::min<int>(c.BachuHeikinTekichuRitsuHoshiki, cboHoshiki->count() - 1));
    }

    // check_ works on the form through the TDenmaCheckView methods at the end of the code, and
    // those touch the widgets made above. It therefore comes after the widgets and before the grid
    // handlers and ShowVotingBar, which call it.
    check_ = std::make_unique<TDenmaCheck>(*presenter_, *grids_, *this);
    grids_->SetPackColumns = [this](uint8_t kakeshiki, uint8_t hoshiki) { check_->SetPackColumns(kakeshiki, hoshiki); };
    grdDenmaMain->SetStatePictures(WakuPictures());

    // The column test comes first, and the cell test is asked only for columns that have an
    // editor. OnGetEditorType uses the same column test, so the cells that can be edited here get
    // the Float editor.
    grdDenmaMain->OnCanEditCell = [this](int col, int row) {
        return check_->P1Editor(col) && check_->grdDenmaMainCanEditCell(col, row);
    };
    grdDenmaMain->OnGetEditorType = [this](int col, int) {
        return check_->P1Editor(col) ? TCellEditor::Float : TCellEditor::Text;
    };
    grdDenmaMain->OnCheckBoxClick = [this](int col, int row, bool checked) {
        // The live timer holds the busy state while it pumps: a refused click
        // must not leave a tick the bet does not carry.
        if (presenter_->Busy()) check_->RefuseCheckBoxClick(col, row);
        else check_->grdDenmaMainCheckBoxClick(col, row, checked);
    };
    // An accepted correction moves the selection itself (one row, not past the last).
    grdDenmaMain->AdvanceOnEnter = false;
    // The test on row lets header clicks through: a click on column 4 in row 0 goes on to check_,
    // while one on column 4 in row 2 ends here. Clicks made while the presenter is busy are
    // dropped.
    grdDenmaMain->OnClickCell = [this](int col, int row) {
        // A check box's click was handled as such.
        if (row > 0 && col >= 3 && col <= 6) return;
        if (!presenter_->Busy()) check_->grdDenmaMainClickCell(col, row);
    };
    // value is a reference, so the check can change the entered text as well as judge it.
    grdDenmaMain->OnValidateCell = [this](int col, int row, std::string& value) {
        return check_->grdDenmaMainCellValidate(col, row, value);
    };
    grdDenmaMain->OnRightClickCell = [this](int col, int row) { grdDenmaMainRightClickCell(col, row); };
    grdDenmaMain->OnDblClickCell = [this](int col, int row) { grdDenmaMainDblClickCell(col, row); };
    grdDenmaHojo->OnRightClickCell = [this](int col, int row) { grdDenmaHojoRightClickCell(col, row); };

    // Both items work on the grid's fixed columns; the first takes its column from the context
    // that the right-click on the header left in check_.
    popFixedCol = new QMenu(this);
    popFixedCol->setObjectName(QStringLiteral("popFixedCol"));
    QAction* shitei = popFixedCol->addAction(Q("この列まで固定表示"));
    shitei->setObjectName(QStringLiteral("pmnFixedColShitei"));
    QAction* kaijo = popFixedCol->addAction(Q("固定表示列の解除"));
    kaijo->setObjectName(QStringLiteral("pmnFixedColKaijo"));
    connect(shitei, &QAction::triggered, this, [this] { pmnFixedColShiteiClick(); });
    connect(kaijo, &QAction::triggered, this, [this] { pmnFixedColKaijoClick(); });

    // The registrations log, report and refuse by themselves (TDenmaMarks).
    popMarkHorse = MarkMenu(this, "popMarkHorse",
                            {"pmnMarkHorseA", "pmnMarkHorseB", "pmnMarkHorseC", "pmnMarkHorseD", "pmnMarkHorseE",
                             "pmnMarkHorseDel"},
                            "チェック解除", [this](const std::string& rank) {
                                // The right-click that opened the menu has already stored the
                                // clicked cell in check_, so the horse is read from there at the
                                // moment an item is chosen, not when the menu is built.
                                const TDenmaClickContext& c = check_->Context();
                                marks_->RegisterMarkHorse(c.HorseRow, rank, c.KettoTorokuBango);
                            });
    popMarkKishu = MarkMenu(this, "popMarkKishu",
                            {"pmnMarkKishuA", "pmnMarkKishuB", "pmnMarkKishuC", "pmnMarkKishuD", "pmnMarkKishuE",
                             "pmnMarkKishuDel"},
                            "マーク解除", [this](const std::string& rank) {
                                const TDenmaClickContext& c = check_->Context();
                                marks_->RegisterMarkKishu(c.KishuCode, c.KishuRow, rank);
                            });
    // The position in the list gives the rank, not the object name: MenuItem8 is second and passes
    // B, MenuItem12 is last and passes the empty rank that deletes the mark.
    popMarkChokyoshi = MarkMenu(this, "popMarkChokyoshi",
                                {"popMarkChokyhoshi", "MenuItem8", "MenuItem9", "MenuItem10", "E1", "MenuItem12"},
                                "マーク解除", [this](const std::string& rank) {
                                    marks_->RegisterMarkChokyoshi(check_->Context().ChokyoshiCode, rank);
                                });
    popMarkRace = MarkMenu(this, "popMarkRace",
                           {"mnuMarkRaceA", "mnuMarkRaceB", "mnuMarkRaceC", "mnuMarkRaceD", "mnuMarkRaceE",
                            "mnuMarkRaceDel"},
                           "マーク解除", [this](const std::string& rank) {
                               // A copy: the reload below clears the remembered context.
                               const TDenmaClickContext c = check_->Context();
                               marks_->RegisterMarkRace(c.KakoKeibajoCode, c.KakoRaceNo, c.KakoRaceDate, rank);
                           });
    popCurrentMarkRace = MarkMenu(this, "popCurrentMarkRace",
                                  {"mnuCurrentMarkRankA", "mnuCurrentMarkRankB", "mnuCurrentMarkRankC",
                                   "mnuCurrentMarkRankD", "mnuCurrentMarkRankE", "mnuCurrentMarkRankDel"},
                                  "マーク解除", [this](const std::string& rank) {
                                      // This menu opens on the race header and concerns the card's
                                      // own race, so the key comes from the presenter and not from
                                      // the context of the last clicked cell.
                                      const TRace& race = presenter_->Race();
                                      // The results window may reload this card: nothing follows the call.
                                      marks_->RegisterCurrentMarkRace(race.KeibajoCode, race.RaceNo, race.KaisaiDate,
                                                                      rank);
                                  });
    // Qt sends customContextMenuRequested only under this policy. The position arrives in the
    // panel's coordinates, while popup() wants screen coordinates, hence the mapping.
    pnlRaceHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlRaceHeader, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popCurrentMarkRace->popup(pnlRaceHeader->mapToGlobal(at)); });
    // mnuRV goes in front of the rank A item. Recaption recognises it by its object name and
    // passes over it, so that name must stay mnuRV.
    popMarkRace->insertAction(popMarkRace->actions().value(0), mnuRV);

    connect(btnTohyo1, &QPushButton::clicked, this, [this] { btnTohyo1Click(); });
    connect(btnTohyo2, &QPushButton::clicked, this, [this] { btnTohyo2Click(); });
    // activated is sent only when the user picks an item, not by setCurrentIndex, so values set by
    // the code do not come back as user choices.
    connect(cboHoshiki, QOverload<int>::of(&QComboBox::activated), this, [this](int) { cboHoshikiChange(); });
    connect(cboKakeshiki, QOverload<int>::of(&QComboBox::activated), this, [this](int) { cboKakeshikiChange(); });
    connect(chkMulti, &QCheckBox::clicked, this, [this] { chkMultiClick(); });
    connect(btnUmabanCheck, &QPushButton::clicked, this, [this] { btnUmabanCheckClick(); });
    // The vote buttons start disabled; check_ switches them through SetTohyoEnabled. ShowVotingBar
    // comes last because it asks check_ for the method and needs all the controls.
    SetTohyoEnabled(false, false);
    ShowVotingBar();
}

void TfrmDenma::SaveVotingBar() {
    // This only copies the fields into the configuration in memory; nothing is written to disk
    // here. In the names ending in _1 and _2, _1 is the lower bound and _2 the upper.
    if (!gConfig) return;
    TConfig& c = *gConfig;
    c.BachuTanRenFuku1Index = cboTanRenFuku[0]->currentIndex();
    c.BachuTanRenFuku2Index = cboTanRenFuku[1]->currentIndex();
    c.BachuTanRenFuku3Index = cboTanRenFuku[2]->currentIndex();
    c.BachuHeikinTekichuRitsuKeisu1 = QStringToCp932(edtHeikinTekichuRitsuKeisu[0]->text());
    c.BachuHeikinTekichuRitsuKeisu2 = QStringToCp932(edtHeikinTekichuRitsuKeisu[1]->text());
    c.BachuHeikinTekichuRitsuKeisu3 = QStringToCp932(edtHeikinTekichuRitsuKeisu[2]->text());
    c.BachuKitaichi1_1 = QStringToCp932(edtKitaichiFrom[0]->text());
    c.BachuKitaichi1_2 = QStringToCp932(edtKitaichiTo[0]->text());
    c.BachuKitaichi2_1 = QStringToCp932(edtKitaichiFrom[1]->text());
    c.BachuKitaichi2_2 = QStringToCp932(edtKitaichiTo[1]->text());
    c.BachuKitaichi3_1 = QStringToCp932(edtKitaichiFrom[2]->text());
    c.BachuKitaichi3_2 = QStringToCp932(edtKitaichiTo[2]->text());
    // A combo with nothing selected reports -1, which as uint16_t would become 65535; it is stored
    // as 0, the first method, instead.
    c.BachuHeikinTekichuRitsuHoshiki = static_cast<uint16_t>(std::max(0, cboHoshiki->currentIndex()));
}

void TfrmDenma::ShowVotingBar() {
    // Visibility follows from two things: the current page and the method held by check_, not the
    // one shown in the combo. Off the main page all of these controls are hidden, and since each
    // retains its size the layout does not shift.
    const bool main = pagDenma->currentIndex() == PageMain;
    const int h = check_->Hoshiki();
    btnTohyo1->setVisible(main);
    cboHoshiki->setVisible(main);
    btnTohyo2->setVisible(main && h == TDenmaCheck::Tsujo);
    for (QWidget* w : std::initializer_list<QWidget*>{cboKakeshiki, edtPackTensu, lblPackTensu})
        w->setVisible(main && h != TDenmaCheck::Tsujo);
    // The multi box belongs to the three single Nagashi methods and to all those numbered from
    // Nagashi12 upwards, so a method added at the end of the constants gets the box as well.
    chkMulti->setVisible(main && (h == TDenmaCheck::Nagashi1 || h == TDenmaCheck::Nagashi2 ||
                                  h == TDenmaCheck::Nagashi3 || h >= TDenmaCheck::Nagashi12));
}

// The index comes from the combo rather than from check_->Hoshiki(), so a method restored from the
// configuration takes effect with the loaded race.
void TfrmDenma::RaceLoadFinished() { check_->RaceLoaded(CurrentPage() == PageMain, cboHoshiki->currentIndex()); }

// ---- Handlers ----

void TfrmDenma::btnTohyo1Click() { check_->btnTohyo1Click(); }
void TfrmDenma::btnTohyo2Click() { check_->btnTohyo2Click(); }

void TfrmDenma::cboHoshikiChange() {
    if (presenter_->Busy()) {
        // Refused: the combo shows the method the bar still works with.
        const QSignalBlocker block(cboHoshiki);
        cboHoshiki->setCurrentIndex(check_->Hoshiki());
        return;
    }
    // check_ has to take the new method first, because ShowVotingBar reads it back from there to
    // decide which controls to show.
    check_->cboHoshikiChange(cboHoshiki->currentIndex());
    ShowVotingBar();
}

void TfrmDenma::cboKakeshikiChange() {
    if (presenter_->Busy()) {
        // Refused as in cboHoshikiChange: the combo goes back to the item check_ still works with,
        // and the blocker keeps that reset from sending signals.
        const QSignalBlocker block(cboKakeshiki);
        cboKakeshiki->setCurrentIndex(check_->KakeshikiItem());
        return;
    }
    check_->cboKakeshikiChange(cboKakeshiki->currentIndex());
}

void TfrmDenma::chkMultiClick() { check_->chkMultiClick(chkMulti->isChecked()); }
void TfrmDenma::btnUmabanCheckClick() {
    // A click during a busy spell is simply dropped; a push button holds no state that would have
    // to be put back.
    if (!presenter_->Busy()) check_->btnUmabanCheckClick();
}

void TfrmDenma::grdDenmaMainRightClickCell(int col, int row) {
    // check_ names the menu for the clicked cell and fills in the captions. For FixedCol just the
    // first two captions are used, as that menu has two items, but they must be filled or the
    // items would go blank.
    std::array<std::string, 6> captions;
    QMenu* menu = nullptr;
    switch (check_->grdDenmaMainRightClickCell(col, row, captions)) {
        case TDenmaPopup::FixedCol: menu = popFixedCol; break;
        case TDenmaPopup::MarkHorse: menu = popMarkHorse; break;
        case TDenmaPopup::MarkKishu: menu = popMarkKishu; break;
        case TDenmaPopup::MarkRace: {
            menu = popMarkRace;
            const TDenmaClickContext& c = check_->Context();
            // The key of the clicked past race is set before the menu can open, so that mnuRV
            // refers to this race. The same fields decide whether the item is shown at all.
            SetRacingViewerKey({c.KakoRaceDate, c.KakoKeibajoCode, c.KakoRaceNo, c.KakoGradeCode});
            mnuRV->setVisible(RacingViewerMenuVisible(c.KakoKeibajoCode, c.KakoGradeCode, c.KakoRaceDate));
            captions = {"Aランク", "Bランク", "Cランク", "Dランク", "Eランク", "マーク解除"};
            break;
        }
        default: break;
    }
    if (menu != nullptr) Recaption(menu, captions);
    // Assigned on every right-click, also with null: otherwise a cell without a menu would open
    // the one left over from the previous click.
    grdDenmaMain->PopupMenu = menu;
}

void TfrmDenma::grdDenmaHojoRightClickCell(int col, int row) {
    std::array<std::string, 6> captions;
    // The auxiliary grid has a single menu, so any other answer counts as no menu and clears
    // PopupMenu.
    const bool mark = check_->grdDenmaHojoRightClickCell(col, row, captions) == TDenmaPopup::MarkChokyoshi;
    if (mark) Recaption(popMarkChokyoshi, captions);
    grdDenmaHojo->PopupMenu = mark ? popMarkChokyoshi : nullptr;
}

void TfrmDenma::grdDenmaMainDblClickCell(int col, int row) {
    // PastCellAt yields a pair only for a cell that holds a past result: the row and the number of
    // the result. A double click elsewhere does nothing.
    if (const auto past = check_->PastCellAt(col, row)) ShowKakoSeiseki(past->first, past->second);
}

void TfrmDenma::ShowKakoSeiseki(int row, int index) {
    try {
        const std::vector<TSeisekiCell>& cells = presenter_->Race().Members[row].Seiseki;
        // row must be a valid position in Members. An index beyond the horse's stored results
        // makes at() throw, and the handler below logs that instead of opening a window.
        const TSeisekiCell& c = cells.at(static_cast<size_t>(index));
        if (c.DataKubun == "B") {
            Warn("海外成績は参照できません");
            return;
        }
        // The limit itself is allowed: a race on 1 January 1986 is opened, one on 31 December 1985
        // is refused.
        if (c.KaisaiDate < EncodeDate(1986, 1, 1)) {
            Warn("1986年以前の成績は参照できません");
            return;
        }
        // Owned by the application: closing the card must not take the
        // results window's unsaved comments with it.
        TfrmSeiseki* results = TfrmSeiseki::FindOrCreate();
        ShowChildFrame(results);
        PumpMessages();
        results->ShowSpotRace(c.KeibajoCode, c.RaceNo, c.KaisaiDate);
    } catch (const std::exception& e) {
        // The exception ends here, so a failed lookup does not disturb the card. The log entry
        // names the cell: row 3 with index 1 gives "馬番 = 3,1前走".
        if (gErrorLog)
            gErrorLog->Error(-999, "出馬表 - 過去成績参照", e.what(),
                             "馬番 = " + std::to_string(row) + "," + std::to_string(index) + "前走");
    }
}

void TfrmDenma::pmnFixedColShiteiClick() {
    // HeaderCol counts from 0 while SetFixedCols wants a number of columns: a click on column 4
    // fixes the five columns 0 to 4.
    const int count = check_->Context().HeaderCol + 1;
    grdDenmaMain->Cells().SetFixedCols(count);
    grdDenmaMain->AutoSizeRows();
    if (gConfig) gConfig->DenmaFixedCol = count;
}

void TfrmDenma::pmnFixedColKaijoClick() {
    // Zero fixed columns means that none is held, and the configuration remembers it in the same
    // form.
    grdDenmaMain->Cells().SetFixedCols(0);
    grdDenmaMain->AutoSizeRows();
    if (gConfig) gConfig->DenmaFixedCol = 0;
}

// ---- TDenmaCheckView ----

void TfrmDenma::SetTohyo2Visible(bool visible) {
    // check_ says whether the method wants the button; the page has to agree. A call made while
    // another page is open therefore leaves it hidden.
    btnTohyo2->setVisible(visible && pagDenma->currentIndex() == PageMain);
}

void TfrmDenma::SetPackControlsVisible(bool visible) {
    const bool main = pagDenma->currentIndex() == PageMain;
    for (QWidget* w : std::initializer_list<QWidget*>{cboKakeshiki, edtPackTensu, lblPackTensu})
        w->setVisible(visible && main);
}

void TfrmDenma::SetMultiBox(bool visible, bool checked) {
    // setChecked does not send clicked, so chkMultiClick is not called back from here.
    chkMulti->setChecked(checked);
    chkMulti->setVisible(visible && pagDenma->currentIndex() == PageMain);
}

// There is no page test as in the setters above: this button sits on pnlMainTop, not on the bottom
// bar.
void TfrmDenma::SetUmabanCheckVisible(bool visible) { btnUmabanCheck->setVisible(visible); }

void TfrmDenma::SetTohyoEnabled(bool tohyo1, bool tohyo2) {
    btnTohyo1->setEnabled(tohyo1);
    btnTohyo2->setEnabled(tohyo2);
}

void TfrmDenma::SetKakeshikiItems(const std::vector<std::string>& items, int itemIndex) {
    // Clearing the combo and adding the first item both change the current index. The blocker
    // holds back those signals until the wanted item is selected; an itemIndex of -1 selects none.
    const QSignalBlocker block(cboKakeshiki);
    cboKakeshiki->clear();
    for (const std::string& item : items) cboKakeshiki->addItem(Q(item));
    cboKakeshiki->setCurrentIndex(itemIndex);
}

void TfrmDenma::SetPackTensu(const std::string& text) { edtPackTensu->setText(Q(text)); }

void TfrmDenma::SetFilterRows(const std::array<bool, 3>& visible, const std::array<std::string, 3>& labels) {
    // Labels are set for hidden rows too, so a row shown later does not carry an old title.
    for (size_t k = 0; k < 3; ++k) {
        pnlFilterRows[k]->setVisible(visible[k]);
        lblHeikinUma[k]->setText(Q(labels[k]));
    }
}

TUmabanFilterRow TfrmDenma::FilterRow(int row) const {
    // Rows count from 1 and out-of-range numbers are pulled in: 0 is read as row 1, index 0, and 5
    // as row 3, index 2. The values follow in the order combo index, factor, lower bound, upper
    // bound.
    const size_t k = static_cast<size_t>(std::clamp(row, 1, 3) - 1);
    return {cboTanRenFuku[k]->currentIndex(), QStringToCp932(edtHeikinTekichuRitsuKeisu[k]->text()),
            QStringToCp932(edtKitaichiFrom[k]->text()), QStringToCp932(edtKitaichiTo[k]->text())};
}

void TfrmDenma::FocusKitaichiFrom(int row) {
    // row counts from 1, as in FilterRow. Nothing is focused while the card is not visible.
    if (isVisible()) edtKitaichiFrom[static_cast<size_t>(std::clamp(row, 1, 3) - 1)]->setFocus();
}

void TfrmDenma::FitCheckColumns() {
    // A column of width 0 is hidden; sizing it to its contents would bring it back, so it is
    // passed over.
    for (int col = 3; col <= 5; ++col)
        if (grdDenmaMain->Cells().ColWidth(col) > 0) grdDenmaMain->AutoSizeColumn(col);
}

// The grid is the context of the queued call, so the move is dropped if the grid is destroyed
// first. col and row are copied because the caller has returned by then. Note that the model takes
// the row before the column.
void TfrmDenma::SelectCell(int col, int row) {
    // Called while the grid stores its editor's value: moving at once would
    // make the grid store it again and move once more.
    QMetaObject::invokeMethod(
        grdDenmaMain, [grid = grdDenmaMain, col, row] { grid->setCurrentIndex(grid->model()->index(row, col)); },
        Qt::QueuedConnection);
}
