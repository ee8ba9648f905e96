#include "voting/FormPackTohyo.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

TfrmPackTohyo* frmPackTohyo = nullptr;

namespace {

void Log(const char* text) {
    if (gErrorLog) gErrorLog->AddTagged(PackTohyoCaption, text);
}

QString Q(const std::string& s) { return Cp932ToQString(s); }

// The unit price takes digits only.
class TTankaDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QLineEdit(parent);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), e));
        return e;
    }
};

// Enter ends the edit and moves down, except on the last line.
class TPackGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        QTableWidget::closeEditor(editor, hint);
        if (hint == QAbstractItemDelegate::SubmitModelCache && currentRow() + 1 < rowCount())
            setCurrentCell(currentRow() + 1, currentColumn());
    }
};

const int kWidths[PackColCount] = {28, 46, 44, 46, 40, 324, 46, 64, 78};
const char* const kHeads[PackColCount] = {"No.", "選択", "日付", "場名", "R", "買い目", "点数", "単価", "合計金額"};

Qt::Alignment AlignOf(int col) {
    if (col >= PackColSelect && col <= PackColRace) return Qt::AlignCenter;
    if (col == PackColKaime) return Qt::AlignLeft | Qt::AlignVCenter;
    return Qt::AlignRight | Qt::AlignVCenter;
}

QLabel* NewFigure(QWidget* parent, const char* caption, int y) {
    auto* l = new QLabel(Cp932ToQString(caption), parent);
    l->setGeometry(10, y, 100, 18);
    auto* v = new QLabel(parent);
    v->setGeometry(110, y, 100, 18);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return v;
}

}  // namespace

TfrmPackTohyo::TfrmPackTohyo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPackTohyo"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q(VotingCaption(PackTohyoCaption)));
    resize(1000, 420);

    grdList = new TPackGrid(0, PackColCount, this);
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->setGeometry(8, 8, 760, 400);
    grdList->verticalHeader()->hide();
    grdList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grdList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdList->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grdList->setItemDelegateForColumn(PackColTanka, new TTankaDelegate(grdList));
    for (int c = 0; c < PackColCount; ++c) {
        grdList->setHorizontalHeaderItem(c, new QTableWidgetItem(c < 9 ? Q(kHeads[c]) : QString()));
        if (c < 9)
            grdList->setColumnWidth(c, kWidths[c]);
        else
            grdList->setColumnHidden(c, true);
    }
    connect(grdList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { grdListItemChanged(item); });

    grpZandaka = new QGroupBox(Q("投票口座情報"), this);
    grpZandaka->setObjectName(QStringLiteral("grpZandaka"));
    grpZandaka->setGeometry(780, 8, 212, 160);
    lblKaishi = NewFigure(grpZandaka, "開始残高：", 24);
    lblKonyu = NewFigure(grpZandaka, "本日投資額：", 46);
    lblHaraimodoshi = NewFigure(grpZandaka, "本日払戻額：", 68);
    lblGendogaku = NewFigure(grpZandaka, "購入限度額：", 90);
    btnZandaka = new QPushButton(Q("投票口座残高取得"), grpZandaka);
    btnZandaka->setObjectName(QStringLiteral("btnZandaka"));
    btnZandaka->setGeometry(10, 118, 192, 28);

    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setGeometry(780, 180, 170, 22);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (new QLabel(Q("円"), this))->setGeometry(954, 180, 30, 22);
    btnTohyo = new QPushButton(Q("投　票"), this);
    btnTohyo->setObjectName(QStringLiteral("btnTohyo"));
    btnTohyo->setGeometry(780, 340, 212, 30);
    btnClose = new QPushButton(Q("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(780, 378, 212, 30);
    connect(btnZandaka, &QPushButton::clicked, this, [this] { btnZandakaClick(); });
    connect(btnTohyo, &QPushButton::clicked, this, [this] { btnTohyoClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    frmPackTohyo = this;
    Log("起動");
    ShowBalances();
    ShowTotal();
}

TfrmPackTohyo::~TfrmPackTohyo() {
    if (frmPackTohyo == this) frmPackTohyo = nullptr;
}

void TfrmPackTohyo::closeEvent(QCloseEvent* event) {
    Log("終了");
    if (frmPackTohyo == this) frmPackTohyo = nullptr;
    QWidget::closeEvent(event);
}

void TfrmPackTohyo::ClearList() {
    grdList->setRowCount(0);
    Pack.ClearList();
    ShowTotal();
}

int32_t TfrmPackTohyo::AddKaime(bool selected, const std::string& raceDate, const std::string& course,
                                const std::array<std::string, 3>& masks, int raceNo, int kakeshiki, int hoshiki,
                                int32_t tensu, int32_t tanka, bool multi) {
    const int32_t r = Pack.AddKaime(selected, raceDate, course, masks, raceNo, kakeshiki, hoshiki, tensu, tanka, multi);
    if (r == 0) AddRow(static_cast<int>(Pack.Lines.size()) - 1);
    ShowBalances();
    ShowTotal();
    return r;
}

void TfrmPackTohyo::AddRow(int line) {
    filling_ = true;
    grdList->insertRow(line);
    for (int c = 0; c < PackColCount; ++c) {
        auto* item = new QTableWidgetItem();
        item->setTextAlignment(AlignOf(c));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (c == PackColSelect) {
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(Pack.Lines[static_cast<size_t>(line)].Selected ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setText(Q(Pack.Cell(line, c)));
        }
        if (c == PackColTanka) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        grdList->setItem(line, c, item);
    }
    filling_ = false;
}

void TfrmPackTohyo::grdListItemChanged(QTableWidgetItem* item) {
    if (filling_ || !item) return;
    const int line = item->row();
    if (line < 0 || line >= static_cast<int>(Pack.Lines.size())) return;
    filling_ = true;
    if (item->column() == PackColSelect) {
        Pack.SetSelected(line, item->checkState() == Qt::Checked);
    } else if (item->column() == PackColTanka) {
        Pack.SetTanka(line, QStringToCp932(item->text()));
        // A refused price goes back to the one in force.
        item->setText(Q(Pack.Cell(line, PackColTanka)));
        grdList->item(line, PackColGokei)->setText(Q(Pack.Cell(line, PackColGokei)));
    }
    filling_ = false;
    ShowTotal();
}

void TfrmPackTohyo::ShowTotal() { lblTotal->setText(QString::number(Pack.Total())); }

void TfrmPackTohyo::ShowBalances() {
    const TPackBalances b = Pack.Balances();
    lblKaishi->setText(Q(b.Kaishi));
    lblKonyu->setText(Q(b.Konyu));
    lblHaraimodoshi->setText(Q(b.Haraimodoshi));
    lblGendogaku->setText(Q(b.Gendogaku));
    grpZandaka->setTitle(Q(b.Caption));
}

void TfrmPackTohyo::btnZandakaClick() {
    Log("「残高照会」ボタン");
    btnZandaka->setEnabled(false);
    {
        TBusyCursor busy;
        Pack.GetZandaka();
    }
    btnZandaka->setEnabled(true);
    ShowBalances();
}

void TfrmPackTohyo::btnTohyoClick() {
    Log("「投票」ボタン");
    struct TButtonsOff {
        TfrmPackTohyo& f;
        explicit TButtonsOff(TfrmPackTohyo& form) : f(form) { Set(false); }
        ~TButtonsOff() { Set(true); }
        void Set(bool on) {
            f.btnTohyo->setEnabled(on);
            f.btnClose->setEnabled(on);
            f.btnZandaka->setEnabled(on);
        }
    } off(*this);
    TBusyCursor busy;
    Pack.Vote();
    if (Pack.SelectLine >= 0) grdList->setCurrentCell(Pack.SelectLine, Pack.SelectCol);
}

void TfrmPackTohyo::btnCloseClick() {
    Log("「閉じる」ボタン");
    // Inside the MDI area the frame closes and frees the window with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

int32_t OpenPackTohyo(bool selected, const std::string& raceDate, const std::string& course,
                      const std::array<std::string, 3>& masks, int raceNo, int kakeshiki, int hoshiki,
                      int32_t tensu, int32_t tanka, bool multi) {
    if (frmPackTohyo) {
        frmPackTohyo->ClearList();
    } else {
        auto* form = new TfrmPackTohyo();
        QWidget* main = FindMainForm();
        if (auto* area = main ? main->findChild<QMdiArea*>() : nullptr) {
            const QSize designed = form->size();
            QMdiSubWindow* sub = area->addSubWindow(form);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setObjectName(form->objectName());
            SizeChildFrame(form, designed);
        }
    }
    TfrmPackTohyo* form = frmPackTohyo;
    const int32_t r = form->AddKaime(selected, raceDate, course, masks, raceNo, kakeshiki, hoshiki, tensu, tanka, multi);
    ShowChildFrame(form);
    return r;
}
