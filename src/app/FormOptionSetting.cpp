/*
 * Builds an options dialog from two tables, OptionTree for the category tree and OptionItems for
 * the settings, and moves values between its controls and gConfig. The constructor creates the
 * tree and pages, connects the handlers and then loads the settings; that order matters because
 * loading relies on the handlers to adjust dependent controls. Controls are addressed by name, so
 * the names in the table tie a setting to its widget and its handlers. OK checks the input,
 * converts the whole table before assigning from it, saves, and then stores the two sets of
 * accounts in separate steps. A step that fails keeps the dialog open.
 */
#include "app/FormOptionSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormGetDirectory.h"
#include "app/FormModal.h"
#include "app/RightEditQt.h"
#include "app/jString.h"
#include "platform/Files.h"
#include "platform/TextQt.h"

TfrmOptionSetting* frmOptionSetting = nullptr;

namespace {

QString Q(const std::string& s) { return Cp932ToQString(s); }
// Reads one byte per character, which suits object names in ASCII; text for display is CP932 and
// goes through Q.
QString Name(const std::string& s) { return QString::fromLatin1(s.c_str()); }

// Hands the widget back in its own type, so a control can be created, named and assigned in one
// expression.
template <typename T>
T* Named(T* w, const std::string& name) {
    w->setObjectName(Name(name));
    return w;
}

// The colour number is kept on the sample label under this property, because the style sheet holds
// it only as text. SampleColour reads it back from here.
const char* const kColourProperty = "qvColour";

// Settings colours are 0x00BBGGRR.
QColor ColourOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of ColourOf. Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023, which is
// 0x000080FF. Alpha is dropped.
int32_t ValueOf(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Group boxes whose controls a handler enables together.
std::string GroupName(const std::string& caption) {
    // The caption is compared in full, so a group caption in the option table must equal the text
    // here for its box to get the name that SetEnabledIn is given.
    static const std::pair<const char*, const char*> names[] = {
        {"単勝率調整オプション（変則指定時は無効）", "grpTanshoRitsuChosei"},
        {"評価値のオプション", "grpKitaichiTohyoHyoukachi"},
        {"馬王Ｚのデータベースフォルダの選択", "grpSisuReadPathBAO"},
        {"カツラギの一括予想出力先フォルダの選択", "grpSisuReadPathKAT"},
        {"ALGO SPEEDERの今回指数出力先フォルダの選択", "grpSisuReadPathALG"},
    };
    for (const auto& [c, n] : names)
        if (caption == c) return n;
    // An empty name tells BuildPages to leave the box unnamed.
    return "";
}

// What a colour sample shows besides its colour.
std::string SampleText(const std::string& sample) {
    // The prefix is 16 characters long, so lblMarkRankColorA shows "A". The next one is 25 long,
    // so lblDenmaCellChakujunColor3 shows "03". The specific prefixes have to be tested before the
    // bare "lbl", which would otherwise catch them and show "9.9".
    if (sample.rfind("lblMarkRankColor", 0) == 0) return sample.substr(16);
    if (sample.rfind("lblDenmaCellChakujunColor", 0) == 0) return "0" + sample.substr(25);
    // Turns the last digit into a letter: a name ending in 1 shows "A", one ending in 3 shows "C".
    if (sample.rfind("lblKyakushitsuFontColor", 0) == 0) return std::string(1, char('A' + (sample.back() - '1')));
    if (sample.rfind("lblHanro", 0) == 0) return "99.9";
    if (sample.rfind("lbl", 0) == 0) return "9.9";
    return "";
}

const char* const kFolderCaptions[][2] = {
    {"edtSisuReadPathBAO", "馬王Ｚのデータベースフォルダの選択"},
    {"edtSisuReadPathKAT", "カツラギの一括予想出力先フォルダの選択"},
    {"edtSisuReadPathALG", "ALGO SPEEDERの一括予想出力先フォルダの選択"},
};

// A prefix, not a full name: chkUseSisuAsTanshoritsuClick switches each control whose name begins
// with it.
const char* const kCoefficientEdits = "edtTanshoRitsuKeisu";

}  // namespace

// Without an owner the main window becomes the parent, and ShowModal then centres over it. If
// there is no main window either, the dialog has no parent and is centred on its screen.
TfrmOptionSetting::TfrmOptionSetting(QWidget* owner) : QDialog(owner ? owner : FindMainForm()) {
    setObjectName(QStringLiteral("frmOptionSetting"));
    setWindowTitle(QString());
    // CustomizeWindowHint switches off the default title bar buttons, so the frame gets just the
    // title and the close button named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(794, 594);

    trvCategoly = Named(new QTreeWidget(this), "trvCategoly");
    trvCategoly->setGeometry(8, 8, 200, 540);
    trvCategoly->header()->hide();
    trvCategoly->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pagOption = Named(new QStackedWidget(this), "pagOption");
    pagOption->setGeometry(216, 8, 570, 540);
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setGeometry(600, 558, 88, 26);
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnCancel = Named(new QPushButton(Q("キャンセル"), this), "btnCancel");
    btnCancel->setGeometry(698, 558, 88, 26);
    // A push button in a QDialog normally becomes the default while it has the focus. Turning that
    // off keeps Enter on OK even when Cancel is focused.
    btnCancel->setAutoDefault(false);

    // A picker answers false when the user cancels, and its caller then keeps the old value. The
    // handlers test the member before calling it, so it may be replaced or left empty.
    PickColour = [this](int32_t& colour) {
        QColor c = QColorDialog::getColor(ColourOf(colour), this);
        if (!c.isValid()) return false;
        colour = ValueOf(c);
        return true;
    };
    PickSoundFile = [this](const std::string& folder, std::string& file) {
        QString f = QFileDialog::getOpenFileName(this, QString(), Q(folder), Q("サウンド (*.wav)"));
        if (f.isEmpty()) return false;
        file = QStringToCp932(f);
        return true;
    };
    PickFolder = [this](const std::string& caption, std::string& folder) {
        TfrmGetDirectory picker(this);
        if (picker.Execute(caption, folder, "") != TMsgResult::OK) return false;
        folder = picker.GetPath();
        return true;
    };

    // The tree and the pages must exist before the wiring below, which looks the check boxes up by
    // name.
    BuildTree();
    BuildPages();
    // Wired before loading: setting a box from its setting runs its handler
    // as a click would, in the order the boxes are loaded.
    auto onToggle = [this](const std::string& box, void (TfrmOptionSetting::*handler)()) {
        connect(Control<QCheckBox>(box), &QCheckBox::toggled, this, [this, handler](bool) { (this->*handler)(); });
    };
    onToggle("chkTanshoRitsuSisuFile", &TfrmOptionSetting::chkTanshoRitsuSisuFileClick);
    onToggle("chkTanshoRitsuSisuFileHensoku", &TfrmOptionSetting::chkTanshoRitsuSisuFileHensokuClick);
    onToggle("chkTanshoRitsuHensoku", &TfrmOptionSetting::chkTanshoRitsuHensokuClick);
    onToggle("chkUseSisuAsTanshoritsu", &TfrmOptionSetting::chkUseSisuAsTanshoritsuClick);
    onToggle("chkKitaichiTohyoHyoukachiVisible", &TfrmOptionSetting::chkKitaichiTohyoHyoukachiVisibleClick);
    // The eight boxes share one handler. It redraws all eight digits, so it need not know which
    // box changed.
    for (int n = 1; n <= 8; ++n) onToggle("chkWakuFontWhite" + std::to_string(n), &TfrmOptionSetting::SetWakuFontColor);
    connect(trvCategoly, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem* previous) {
                trvCategolyChange();
                // Moving from node to node (also by keyboard) shows the page; the
                // first current node the tree takes on focus leaves a caller's page.
                if (node && previous) trvCategolyClick(node);
            });
    connect(trvCategoly, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node, int) { trvCategolyClick(node); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Set here as well as through the exec code, so the member holds the answer even if the
        // dialog was opened by something other than ShowModal.
        modalResult_ = TMsgResult::Cancel;
        EndModal(*this, TMsgResult::Cancel);
    });
    FormCreate();
}

TfrmOptionSetting::~TfrmOptionSetting() {
    if (frmOptionSetting == this) frmOptionSetting = nullptr;
}

TMsgResult TfrmOptionSetting::ShowModal() {
    CenterWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
    int code = exec();
    // Closing by the title bar runs neither button's handler, so the answer is taken from the exec
    // code, where 0 becomes Cancel. This also replaces an answer left over from an earlier run.
    return modalResult_ = ModalResultOf(code);
}

// ---- Building ---------------------------------------------------------------

void TfrmOptionSetting::BuildTree() {
    // parents[d] is the latest node at depth d. After depths 0, 1, 1 it holds the root and its
    // second child; a following depth 0 node first cuts it to nothing and then adds itself. A node
    // may be at most one level deeper than the one before it, otherwise at() throws.
    std::vector<QTreeWidgetItem*> parents;
    for (const TOptNode& n : OptionTree()) {
        QTreeWidgetItem* node = n.Depth == 0 ? new QTreeWidgetItem(trvCategoly)
                                             : new QTreeWidgetItem(parents.at(static_cast<size_t>(n.Depth - 1)));
        node->setText(0, Q(n.Text));
        parents.resize(static_cast<size_t>(n.Depth));
        parents.push_back(node);
    }
    trvCategoly->expandAll();
}

// Nests page, scroll area, content widget and vertical layout, and adds the page to the stack. The
// builders reach the layout again through the page's QScrollArea, so that nesting must stay. The
// page's object name equals its key in pages_, which is what ActivePage returns.
QWidget* TfrmOptionSetting::NewPage(const std::string& tab) {
    auto* page = Named(new QWidget, tab);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // Lets the content follow the width of the viewport; otherwise it would keep its own size
    // inside the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    // Keeps the groups of a short page together at the top instead of spreading them over the full
    // height.
    layout->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    pagOption->addWidget(page);
    pages_[tab] = page;
    return page;
}

void TfrmOptionSetting::BuildWelcomePage() {
    QWidget* page = NewPage(kOptWelcomePage);
    auto* layout = page->findChild<QScrollArea*>()->widget()->layout();
    auto* title = Named(new QLabel(Q("CORVANEオプション")), "lblDefMsgTitle");
    QFont f = title->font();
    f.setPixelSize(21);
    title->setFont(f);
    layout->addWidget(title);
    layout->addWidget(Named(new QLabel(Q("左側のオプションを選択して下さい。")), "lblDefMsg"));
}

void TfrmOptionSetting::BuildPages() {
    // Made first, so pages_ already holds it and the loop below does not build it again if the
    // tree names it too. That loop also lets several nodes share one page. An item whose page is
    // in neither place makes pages_.at() throw further down.
    BuildWelcomePage();
    for (const TOptNode& n : OptionTree())
        if (!pages_.count(n.Page)) NewPage(n.Page);
    std::string page, group;
    QGridLayout* grid = nullptr;
    int row = 0;
    for (const TOptItem& item : OptionItems()) {
        // These items get no generated control: BuildAccountPage makes the page by hand, including
        // chkBrenn. It still has to run before FormCreate, which walks the same table.
        if (item.Page == "tabNinshoCode") continue;
        // A new holder starts whenever page or group differs from the previous item. The items of
        // one group must therefore stand next to each other in the table, or the group appears as
        // two boxes.
        if (!grid || item.Page != page || item.Group != group) {
            page = item.Page;
            group = item.Group;
            QLayout* layout = pages_.at(page)->findChild<QScrollArea*>()->widget()->layout();
            QWidget* holder;
            if (group.empty()) {
                holder = new QWidget;
            } else {
                auto* box = new QGroupBox(Q(group));
                if (std::string name = GroupName(group); !name.empty()) box->setObjectName(Name(name));
                // Asked of the first item of the group, and hides the whole box. The controls
                // inside still exist, so they are loaded and read back like visible ones.
                if (item.Hidden) box->hide();
                holder = box;
            }
            layout->addWidget(holder);
            grid = new QGridLayout(holder);
            // Column 0 takes captions, 1 the control, 2 a suffix or colour button and 3 pickers or
            // a box beside the previous row. The last column gets the spare width.
            grid->setColumnStretch(3, 1);
            row = 0;
        }
        AddItem(grid, row, item);
    }
    BuildAccountPage(pages_.at("tabNinshoCode"));
}

// Sends the edit's events through eventFilter first, which filters typed keys and starts the check
// on leaving. An edit that is not registered here gets neither.
void TfrmOptionSetting::WatchEdit(QLineEdit* edit) { edit->installEventFilter(this); }

void TfrmOptionSetting::AddItem(QGridLayout* grid, int& row, const TOptItem& item) {
    // The note fills a row of its own above the control. The label helper captures row by
    // reference, so it sees the row after this step.
    if (!item.Note.empty()) grid->addWidget(new QLabel(Q(item.Note)), row++, 0, 1, 4);
    auto label = [&](const std::string& text, int col) {
        if (!text.empty()) grid->addWidget(new QLabel(Q(text)), row, col);
    };
    switch (item.Conv) {
        case TOptConv::Check: {
            auto* box = Named(new QCheckBox(Q(item.Caption)), item.Control);
            // Goes into the last column of the row just finished and does not advance row: with
            // row at 4 the box lands in row 3. The first row of a grid has no predecessor, so
            // there the box gets its own row.
            if (item.BesidePrevious && row > 0)
                grid->addWidget(box, row - 1, 3);
            else
                grid->addWidget(box, row++, 0, 1, 4);
            return;
        }
        case TOptConv::Int:
        case TOptConv::Int0:
        case TOptConv::Dec:
        case TOptConv::Dec0:
        case TOptConv::Dec1:
        case TOptConv::Text: {
            // Both kinds are QLineEdit, so loading, reading and the event filter treat them alike.
            QLineEdit* edit = item.Conv == TOptConv::Text ? new QLineEdit : new TRightEdit;
            Named(edit, item.Control);
            if (item.MaxLength > 0) edit->setMaxLength(item.MaxLength);
            WatchEdit(edit);
            label(item.Caption, 0);
            grid->addWidget(edit, row, 1);
            label(item.Suffix, 2);
            if (item.Picker != TOptPicker::None) {
                auto* buttons = new QWidget;
                auto* h = new QHBoxLayout(buttons);
                h->setContentsMargins(0, 0, 0, 0);
                // The click handlers capture this copy by value, since they run long after this
                // call has returned.
                std::string edtName = item.Control;
                auto* pick = Named(new QPushButton(Q(item.Picker == TOptPicker::Wave ? "変更..." : "参照")),
                                   item.PickerButton);
                h->addWidget(pick);
                if (item.Picker == TOptPicker::Wave) {
                    connect(pick, &QPushButton::clicked, this, [this, edtName] { SoundFileButtonClick(edtName); });
                    auto* play = Named(new QPushButton(Q("再生")), item.PlayButton);
                    h->addWidget(play);
                    connect(play, &QPushButton::clicked, this, [this, edtName] { SoundPlayClick(edtName); });
                } else {
                    connect(pick, &QPushButton::clicked, this, [this, edtName] { SisuReadPathClick(edtName); });
                }
                grid->addWidget(buttons, row, 3);
            }
            ++row;
            return;
        }
        case TOptConv::Index:
        case TOptConv::Ketasu: {
            // This combo box is not in the table; it chooses which entry the radio group and the
            // two edits below it show.
            if (item.Control == "rgrTekichuRitsuChoseiOption") {
                cboKakeshiki = Named(new QComboBox, "cboKakeshiki");
                for (const char* k : TTekichuRitsuChoseiBuffer::Kakeshiki()) cboKakeshiki->addItem(Q(k));
                // Connected after the entries are added. Adding the first entry makes it current,
                // and the handler would then ask for a radio group that has not been registered
                // yet.
                connect(cboKakeshiki, &QComboBox::currentIndexChanged, this, [this](int) { cboKakeshikiChange(); });
                grid->addWidget(cboKakeshiki, row++, 0);
            }
            // The "cbo" prefix decides between a combo box and a radio group. ReadControl and
            // WriteControl repeat the same test, so the three must change together.
            if (item.Control.rfind("cbo", 0) == 0) {
                auto* combo = Named(new QComboBox, item.Control);
                for (const std::string& s : item.Items) combo->addItem(Q(s));
                label(item.Caption, 0);
                grid->addWidget(combo, row++, 1);
                return;
            }
            auto* box = Named(new QGroupBox(Q(item.Caption)), item.Control);
            auto* v = new QVBoxLayout(box);
            auto* group = new QButtonGroup(this);
            for (size_t i = 0; i < item.Items.size(); ++i) {
                auto* b = Named(new QRadioButton(Q(item.Items[i])), item.Control + "_" + std::to_string(i));
                // The button's id is its position in Items, so checkedId() gives the setting's
                // index directly, or -1 when no button is chosen.
                group->addButton(b, static_cast<int>(i));
                v->addWidget(b);
            }
            // Registered under the control name, whereas TOptConv::Radio below registers under
            // item.Key. Reading and writing use the matching key for each case.
            buttonGroups_[item.Control] = group;
            grid->addWidget(box, row++, 0, 1, 4);
            return;
        }
        case TOptConv::Brush:
        case TOptConv::Font: {
            auto* sample = Named(new QLabel(Q(SampleText(item.Control))), item.Control);
            sample->setAlignment(Qt::AlignCenter);
            sample->setFixedSize(48, 20);
            // These squares carry a digit label as a child, so it moves with them. The prefix is
            // 12 characters, which turns shpWakuColor3 into "3". The eighth label is spelt with a
            // small f, and SetWakuFontColor uses the same spelling to find it.
            if (item.Control.rfind("shpWakuColor", 0) == 0) {
                std::string n = item.Control.substr(12);
                auto* digit = Named(new QLabel(Q(n), sample), n == "8" ? "lblWakufont8" : "lblWakuFont" + n);
                digit->setAlignment(Qt::AlignCenter);
                digit->setGeometry(0, 0, 48, 20);
                digit->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
            }
            label(item.Caption, 0);
            grid->addWidget(sample, row, 1);
            auto* button = Named(new QPushButton(Q("変更...")), item.ColourButton());
            std::string name = item.Control;
            connect(button, &QPushButton::clicked, this, [this, name] { ColourButtonClick(name); });
            grid->addWidget(button, row++, 2);
            return;
        }
        case TOptConv::Spin: {
            auto* spin = Named(new QSpinBox, item.Control);
            // The range has to be set before a value is loaded: a QSpinBox starts with 0 to 99,
            // and setValue would clamp a larger setting to 99.
            spin->setRange(item.SpinMin, item.SpinMax);
            spin->setSingleStep(item.SpinStep);
            label(item.Caption, 0);
            grid->addWidget(spin, row, 1);
            label(item.Suffix, 2);
            ++row;
            return;
        }
        case TOptConv::Radio: {
            auto* holder = new QWidget;
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            auto* group = new QButtonGroup(this);
            for (size_t i = 0; i < item.Buttons.size(); ++i) {
                auto* b = Named(new QRadioButton(Q(item.Items.at(i))), item.Buttons[i]);
                // The id is the stored value itself: with a FirstValue of 1, three buttons stand
                // for 1, 2 and 3. Items needs a caption for each button, because at() throws when
                // one is lacking.
                group->addButton(b, item.FirstValue + static_cast<int>(i));
                h->addWidget(b);
            }
            h->addStretch();
            buttonGroups_[item.Key] = group;
            label(item.Caption, 0);
            // Without a caption the buttons start in column 0 and span four columns; with one they
            // start beside it and span three.
            grid->addWidget(holder, row++, item.Caption.empty() ? 0 : 1, 1, item.Caption.empty() ? 4 : 3);
            return;
        }
    }
}

void TfrmOptionSetting::BuildAccountPage(QWidget* page) {
    QLayout* layout = page->findChild<QScrollArea*>()->widget()->layout();
    // A maxLength of 0 sets no limit and leaves Qt's default. The edits also get the event filter,
    // like those made by AddItem.
    auto edit = [&](const char* name, int maxLength, bool secret) {
        auto* e = Named(new QLineEdit, name);
        if (maxLength > 0) e->setMaxLength(maxLength);
        if (secret) e->setEchoMode(QLineEdit::Password);
        // Mail addresses and passwords are typed without the input method.
        e->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
        WatchEdit(e);
        return e;
    };
    auto* corvane = Named(new QGroupBox(Q("各指数取得先設定")), "grpCorvane");
    auto* g = new QGridLayout(corvane);
    int r = 0;
    g->addWidget(Named(new QLabel(Q("●QV☆VALMOR!、QV☆TARN!PELLUM、BrennQLL指数")), "lblValmor"), r++, 0, 1, 2);
    g->addWidget(Named(new QLabel(Q("・Haldenサイト")), "lblHalden"), r++, 0, 1, 2);
    // The caption uses r as it is and the edit after it raises r, so the pair shares one row.
    g->addWidget(Named(new QLabel(Q("メールアドレス：")), "lblCorvaneID"), r, 0);
    g->addWidget(edit("edtCorvaneID", 0, false), r++, 1);
    g->addWidget(Named(new QLabel(Q("パスワード：")), "lblCorvanePass"), r, 0);
    g->addWidget(edit("edtCorvanePass", 12, true), r++, 1);
    g->addWidget(Named(new QLabel(Q("●BrennQLL指数")), "lblGaibuSisu"), r++, 0, 1, 2);
    g->addWidget(Named(new QLabel(Q("・Dunmoreサイト")), "lblDunmore"), r++, 0, 1, 2);
    g->addWidget(Named(new QLabel(Q("メールアドレス：")), "lblDunmoreID"), r, 0);
    g->addWidget(edit("edtDunmoreID", 0, false), r++, 1);
    g->addWidget(Named(new QLabel(Q("パスワード：")), "lblDunmorePass"), r, 0);
    g->addWidget(edit("edtDunmorePass", 12, true), r++, 1);
    layout->addWidget(corvane);

    // The caption comes from the option table and is read without a test, so the table must
    // contain an item for chkBrenn.
    const TOptItem* brennItem = FindOptionItem("chkBrenn");
    auto* chkBrenn = Named(new QCheckBox(Q(brennItem->Caption)), "chkBrenn");
    layout->addWidget(chkBrenn);
    connect(chkBrenn, &QCheckBox::toggled, this, [this](bool) { chkBrennClick(); });

    auto* brenn = Named(new QGroupBox(Q("各指数取得先設定")), "grpBrenn");
    auto* gb = new QGridLayout(brenn);
    gb->addWidget(Named(new QLabel(Q("・BrennhallWEB")), "lblBrenn"), 0, 0, 1, 2);
    gb->addWidget(Named(new QLabel(Q("ID：")), "lblBrennID"), 1, 0);
    gb->addWidget(edit("edtBrennID", 8, false), 1, 1);
    gb->addWidget(Named(new QLabel(Q("パスワード：")), "lblBrennPass"), 2, 0);
    gb->addWidget(edit("edtBrennPass", 8, true), 2, 1);
    layout->addWidget(brenn);

    // The Rakuten accounts of regional voting, one row per slot.
    auto* rakuten = Named(new QGroupBox(Q("楽天競馬の口座")), "grpRakuten");
    auto* gr = new QGridLayout(rakuten);
    const char* heads[] = {"使用", "表示名", "楽天ID", "パスワード", "暗証番号"};
    for (int c = 0; c < 5; ++c) gr->addWidget(new QLabel(Q(heads[c])), 0, c);
    auto* use = new QButtonGroup(this);
    for (int n = 1; n <= 5; ++n) {
        std::string s = std::to_string(n);
        auto* b = Named(new QRadioButton(Q(s)), "radRakutenUse" + s);
        // Ids 1 to 5 are the slot numbers and 0, given to the last button, means no account. They
        // are the same numbers as in RakutenSelectedSlot, so no conversion is needed when loading.
        use->addButton(b, n);
        gr->addWidget(b, n, 0);
        gr->addWidget(edit(("edtRakutenName" + s).c_str(), 0, false), n, 1);
        gr->addWidget(edit(("edtRakutenID" + s).c_str(), 0, false), n, 2);
        gr->addWidget(edit(("edtRakutenPass" + s).c_str(), 0, true), n, 3);
        gr->addWidget(edit(("edtRakutenAnsho" + s).c_str(), 0, true), n, 4);
    }
    auto* none = Named(new QRadioButton(Q("使用しない")), "radRakutenUse0");
    use->addButton(none, 0);
    gr->addWidget(none, 6, 0, 1, 2);
    buttonGroups_["RakutenUse"] = use;
    layout->addWidget(rakuten);
}

// ---- Moving values ------------------------------------------------------------

TOptValue TfrmOptionSetting::ReadControl(const TOptItem& item) const {
    // Just the member that belongs to the item's Conv is filled. Numbers typed into edits stay
    // text here; ConvertControl turns them into settings and reports the ones it cannot convert.
    TOptValue v;
    switch (item.Conv) {
        case TOptConv::Check: v.Checked = Control<QCheckBox>(item.Control)->isChecked(); break;
        case TOptConv::Int:
        case TOptConv::Int0:
        case TOptConv::Dec:
        case TOptConv::Dec0:
        case TOptConv::Dec1:
        case TOptConv::Text: v.Text = EditText(item.Control); break;
        case TOptConv::Index:
        case TOptConv::Ketasu:
            if (item.Control.rfind("cbo", 0) == 0)
                v.Int = Control<QComboBox>(item.Control)->currentIndex();
            else
                v.Int = buttonGroups_.at(item.Control)->checkedId();
            break;
        case TOptConv::Brush:
        case TOptConv::Font: v.Int = SampleColour(item.Control); break;
        case TOptConv::Spin: v.Int = Control<QSpinBox>(item.Control)->value(); break;
        case TOptConv::Radio: v.Int = buttonGroups_.at(item.Key)->checkedId(); break;
    }
    return v;
}

namespace {

// Also covers a stored value that no button stands for: with ids 0 to 2, an id of 5 clears the
// group instead of leaving the earlier choice standing.
void SelectButton(QButtonGroup* group, int id) {
    if (QAbstractButton* b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // None selected: an exclusive group only lets go of its button when it is not exclusive.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

// The mirror of ReadControl; for a given Conv the two must use the same widget and group key.
// Writing a check box can run its handler and so change boxes loaded before it, which makes the
// order of OptionItems significant.
void TfrmOptionSetting::WriteControl(const TOptItem& item, const TOptValue& v) {
    switch (item.Conv) {
        case TOptConv::Check: SetChecked(item.Control, v.Checked); break;
        case TOptConv::Int:
        case TOptConv::Int0:
        case TOptConv::Dec:
        case TOptConv::Dec0:
        case TOptConv::Dec1:
        case TOptConv::Text: Control<QLineEdit>(item.Control)->setText(Q(v.Text)); break;
        case TOptConv::Index:
        case TOptConv::Ketasu:
            if (item.Control.rfind("cbo", 0) == 0)
                Control<QComboBox>(item.Control)->setCurrentIndex(v.Int);
            else
                SelectButton(buttonGroups_.at(item.Control), v.Int);
            break;
        case TOptConv::Brush:
        case TOptConv::Font: SetSampleColour(item.Control, v.Int); break;
        case TOptConv::Spin: Control<QSpinBox>(item.Control)->setValue(v.Int); break;
        case TOptConv::Radio: SelectButton(buttonGroups_.at(item.Key), v.Int); break;
    }
}

// Setting a box to the state it already has emits nothing. That is what stops the handlers that
// clear one another from calling back and forth without end.
void TfrmOptionSetting::SetChecked(const std::string& box, bool checked) {
    // toggled runs the box's handler when the state changes, as a click would.
    Control<QCheckBox>(box)->setChecked(checked);
}

bool TfrmOptionSetting::IsChecked(const std::string& box) const { return Control<QCheckBox>(box)->isChecked(); }

std::string TfrmOptionSetting::EditText(const std::string& edit) const {
    return QStringToCp932(Control<QLineEdit>(edit)->text());
}

int32_t TfrmOptionSetting::SampleColour(const std::string& sample) const {
    // A sample that has not been given a colour yet has no such property and reads as 0, which is
    // black.
    return Control<QLabel>(sample)->property(kColourProperty).toInt();
}

void TfrmOptionSetting::SetSampleColour(const std::string& sample, int32_t colour) {
    QLabel* l = Control<QLabel>(sample);
    l->setProperty(kColourProperty, colour);
    QString name = ColourOf(colour).name();
    // A name starting with "shp" marks a filled square, so the colour becomes its background. The
    // other samples show text in that colour on white.
    if (sample.rfind("shp", 0) == 0)
        l->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(name));
    else
        l->setStyleSheet(QStringLiteral("color: %1; background-color: white; border: 1px solid gray;").arg(name));
}

void TfrmOptionSetting::SetEnabledIn(const std::string& group, bool enabled, const std::string& except) {
    QWidget* box = Control<QWidget>(group);
    // The search goes down through nested widgets, but the box itself is left enabled. Disabling
    // the box would disable the excepted control as well, since a child cannot be enabled inside a
    // disabled parent.
    for (QWidget* w : box->findChildren<QWidget*>()) {
        if (!except.empty() && w->objectName() == Name(except)) continue;
        w->setEnabled(enabled);
    }
}

// ---- Loading ------------------------------------------------------------------

void TfrmOptionSetting::FormCreate() {
    // Without a configuration the controls keep the state in which they were built.
    if (!gConfig) return;
    const TConfig& c = *gConfig;
    std::string previousPage;
    for (const TOptItem& item : OptionItems()) {
        // Runs once the items of that page are written and the table moves to another page. A box
        // that is loaded unticked does not change state and sends no signal, so the dependent
        // controls would otherwise stay enabled.
        if (previousPage == "tabKitaichiTohyo" && item.Page != previousPage) chkKitaichiTohyoHyoukachiVisibleClick();
        previousPage = item.Page;
        if (item.TransferOnly) {
            if (item.Control == "rgrTekichuRitsuChoseiOption") {
                FTekichuRitsuChosei.LoadFrom(c);
                // Signals are blocked so that the handler runs exactly once, through the direct
                // call below. Depending on the current index, setCurrentIndex(0) alone would run
                // it once or not at all.
                cboKakeshiki->blockSignals(true);
                cboKakeshiki->setCurrentIndex(0);
                cboKakeshiki->blockSignals(false);
                cboKakeshikiChange();
            }
            continue;
        }
        WriteControl(item, ShowSetting(item, c));
        // Sets the dependent edits directly, because a box that was unticked and is loaded as
        // unticked does not run its handler. The same holds for the three combo boxes below.
        if (item.Control == "chkTanshoRitsuSisuFileHensoku") {
            bool on = IsChecked(item.Control);
            Control<QWidget>("edtTokeiHensokuKeisu2")->setEnabled(on);
            Control<QWidget>("edtTokeiHensokuKeisu3")->setEnabled(on);
        } else if (item.Control == "chkTanshoRitsuHensoku") {
            bool on = IsChecked(item.Control);
            for (int i = 1; i <= 3; ++i) Control<QWidget>("cboTanshoRitsuHensoku" + std::to_string(i))->setEnabled(on);
        }
    }
    // The account fields are not part of the option table, so they are loaded by name here and
    // stored by their own functions on OK.
    Control<QLineEdit>("edtCorvaneID")->setText(Q(c.CorvaneID));
    Control<QLineEdit>("edtCorvanePass")->setText(Q(c.CorvanePass));
    Control<QLineEdit>("edtBrennID")->setText(Q(c.BrennID));
    Control<QLineEdit>("edtBrennPass")->setText(Q(c.BrennPass));
    Control<QLineEdit>("edtDunmoreID")->setText(Q(c.DunmoreID));
    Control<QLineEdit>("edtDunmorePass")->setText(Q(c.DunmorePass));
    for (int n = 1; n <= 5; ++n) {
        std::string s = std::to_string(n);
        const TRakutenCode& r = c.RakutenCodes[n];
        Control<QLineEdit>("edtRakutenName" + s)->setText(Q(r.Name));
        Control<QLineEdit>("edtRakutenID" + s)->setText(Q(r.RakutenID));
        Control<QLineEdit>("edtRakutenPass" + s)->setText(Q(r.RakutenPassword));
        Control<QLineEdit>("edtRakutenAnsho" + s)->setText(Q(r.RakutenAnshoNo));
    }
    SelectButton(buttonGroups_.at("RakutenUse"), c.RakutenSelectedSlot);

    // Must follow the account edits, because the provider choice depends on the Dunmore texts
    // filled in just above. It also covers an unticked chkBrenn, which sent no signal while
    // loading.
    chkBrennClick();
    ShowPage(kOptWelcomePage);
}

// ---- Tree and pages -------------------------------------------------------------

void TfrmOptionSetting::ShowPage(const std::string& tab) {
    // An unknown page name is ignored and the current page stays in view.
    auto it = pages_.find(tab);
    if (it != pages_.end()) pagOption->setCurrentWidget(it->second);
}

std::string TfrmOptionSetting::ActivePage() const {
    QWidget* w = pagOption->currentWidget();
    return w ? w->objectName().toStdString() : std::string();
}

// Takes what is typed in the adjustment editor into its buffer before the user moves on to another
// node.
void TfrmOptionSetting::trvCategolyChange() { StoreTekichuRitsuChosei(); }

void TfrmOptionSetting::trvCategolyClick(QTreeWidgetItem* node) {
    // The page is found from the node's text, converted back to CP932 for the lookup. Changing a
    // caption in the tree therefore affects the navigation, and two nodes with equal text lead to
    // the same page.
    if (node) ShowPage(OptionPageOf(QStringToCp932(node->text(0))));
}

// ---- The hit-rate adjustment editor ----------------------------------------------

void TfrmOptionSetting::cboKakeshikiChange() {
    // The controls still show the previously chosen entry at this point, so they must be stored
    // before Show's values replace them.
    StoreTekichuRitsuChosei();
    int option = -1;
    std::string gensan, chosei;
    // When Show has nothing for this entry, the controls stay as they are.
    if (!FTekichuRitsuChosei.Show(QStringToCp932(cboKakeshiki->currentText()), option, gensan, chosei)) return;
    SelectButton(buttonGroups_.at("rgrTekichuRitsuChoseiOption"), option);
    Control<QLineEdit>("edtTekichuRitsuGensanKeisu")->setText(Q(gensan));
    Control<QLineEdit>("edtTekichuRitsuChoseiKeisu")->setText(Q(chosei));
}

void TfrmOptionSetting::StoreTekichuRitsuChosei() {
    FTekichuRitsuChosei.Store(buttonGroups_.at("rgrTekichuRitsuChoseiOption")->checkedId(),
                              EditText("edtTekichuRitsuGensanKeisu"), EditText("edtTekichuRitsuChoseiKeisu"));
}

// ---- OK ---------------------------------------------------------------------------

void TfrmOptionSetting::btnOKClick() {
    if (!gConfig) return;
    if (!CheckInput()) return;
    bool changed = false;
    if (!ReflectConfig(changed)) return;
    // The providers go into gConfig before Save, so that they are written along with the other
    // settings.
    if (changed) StoreDataProvider();
    gConfig->Save();
    // Copied before ReflectNinshoCode overwrites the fields, so they can be put back if storing
    // fails. The settings are already saved by now; a failure from here on leaves the accounts
    // concerned unstored and the dialog open.
    TServiceAccountTexts before = ServiceAccountsOf(*gConfig);
    // The && skips the store altogether when the typed accounts equal the current ones.
    if (ReflectNinshoCode() && !WriteNinshoCodeRegistry()) {
        // Nothing stored: the fields keep what the store holds, the edits what was typed.
        AssignServiceAccounts(*gConfig, before);
        return;
    }
    if (!WriteRakutenAccounts()) return;
    modalResult_ = TMsgResult::OK;
    EndModal(*this, TMsgResult::OK);
}

bool TfrmOptionSetting::CheckInput() {
    auto fail = [&](const char* page, const char* edit, const char* message) {
        // The page comes first, because a control on a page that is not showing cannot take the
        // focus. Returning false lets the callers write "return fail(...)".
        ShowPage(page);
        Control<QWidget>(edit)->setFocus();
        OptionWarning(message);
        return false;
    };
    // The coefficient is required just while its option is ticked; otherwise an empty edit passes.
    if (IsChecked("chkKitaichiTohyoHeikinTekichuRitsuEnabled") && EditText("edtKitaichiTohyoHeikinTekichuRitsuKeisu").empty())
        return fail("tabKitaichiTohyo", "edtKitaichiTohyoHeikinTekichuRitsuKeisu", "値が未入力です");
    int32_t n = 0;
    // Text that is not a number counts as 0 and so gets the same message as a number below 1:
    // "abc" and "0" are refused, "1" passes.
    if (!TryStrToInt32(EditText("edtCommitKensuJV"), n)) n = 0;
    if (n <= 0) return fail("tabSystem", "edtCommitKensuJV", "1以上の整数を入力する必要があります");
    return true;
}

bool TfrmOptionSetting::ReflectConfig(bool& changed) {
    changed = false;
    TConfig& c = *gConfig;
    // Every control is converted before any setting is assigned, so a text
    // that cannot be converted leaves the settings as they were.
    const std::vector<TOptItem>& items = OptionItems();
    // values[i] belongs to items[i], so both loops must walk the same table in the same order.
    std::vector<TConfigValue> values(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        std::string message;
        if (ConvertControl(items[i], ReadControl(items[i]), c, values[i], message)) continue;
        ShowPage(items[i].Page);
        // A radio item without a control name is represented by its first button, which then takes
        // the focus.
        if (QWidget* w = Control<QWidget>(items[i].Control.empty() ? items[i].Buttons.at(0) : items[i].Control))
            w->setFocus();
        UiServices().MessageBox(message, "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
        return false;
    }
    // Each item is assigned even after a change has been found; changed merely records that at
    // least one differed.
    for (size_t i = 0; i < items.size(); ++i)
        if (AssignIfChanged(c, *items[i].ConfigKey, values[i])) changed = true;
    // The entry now on screen is not in the buffer until it is stored, so this must come before
    // TransferTo.
    StoreTekichuRitsuChosei();
    if (FTekichuRitsuChosei.TransferTo(c)) changed = true;
    // Editing the Dunmore texts does not run this handler, so the provider choice is worked out
    // afresh from what is typed now. A difference counts as a change, because btnOKClick stores
    // the providers only then.
    chkBrennClick();
    if (FValmorDataProvider != c.ValmorDataProvider || FGaibuSisuDataProvider != c.GaibuSisuDataProvider)
        changed = true;
    return true;
}

void TfrmOptionSetting::StoreDataProvider() {
    gConfig->ValmorDataProvider = FValmorDataProvider;
    gConfig->GaibuSisuDataProvider = FGaibuSisuDataProvider;
}

bool TfrmOptionSetting::ReflectNinshoCode() {
    TServiceAccountTexts typed{EditText("edtCorvaneID"), EditText("edtCorvanePass"), EditText("edtBrennID"),
                               EditText("edtBrennPass"), EditText("edtDunmoreID"),   EditText("edtDunmorePass")};
    // False means nothing was typed that differs, so the caller has nothing to write. The
    // comparison and the initialiser above go by position, so the six texts must keep the order of
    // the structure's fields.
    if (typed == ServiceAccountsOf(*gConfig)) return false;
    AssignServiceAccounts(*gConfig, typed);
    return true;
}

// Turns an exception into a log entry and false, so btnOKClick can restore the fields and stay
// open.
bool TfrmOptionSetting::WriteNinshoCodeRegistry() {
    TBusyCursor busy;
    try {
        gConfig->SaveServiceAccounts(EditText("edtCorvaneID"), EditText("edtCorvanePass"), EditText("edtBrennID"),
                                     EditText("edtBrennPass"), EditText("edtDunmoreID"), EditText("edtDunmorePass"));
        return true;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "オプション設定 - 認証IDレジストリ登録", "", e.what());
        return false;
    }
}

TSlots<TRakutenCode, 5> TfrmOptionSetting::RakutenTyped() const {
    TSlots<TRakutenCode, 5> slots;
    for (int n = 1; n <= 5; ++n) {
        std::string s = std::to_string(n);
        slots[n] = {EditText("edtRakutenName" + s), EditText("edtRakutenID" + s), EditText("edtRakutenPass" + s),
                    EditText("edtRakutenAnsho" + s)};
    }
    return slots;
}

uint8_t TfrmOptionSetting::RakutenTypedSlot() const {
    int id = buttonGroups_.at("RakutenUse")->checkedId();
    // checkedId() is -1 when no button is chosen, and a plain cast would make that 255. It becomes
    // 0 instead, meaning no account.
    return static_cast<uint8_t>(id > 0 ? id : 0);
}

bool TfrmOptionSetting::WriteRakutenAccounts() {
    TSlots<TRakutenCode, 5> typed = RakutenTyped();
    uint8_t slot = RakutenTypedSlot();
    // Compares the slot first and then the accounts, stopping at the first difference. If nothing
    // differs the function reports success without writing.
    bool same = slot == gConfig->RakutenSelectedSlot;
    for (int n = 1; n <= 5 && same; ++n) {
        const TRakutenCode &a = typed[n], &b = gConfig->RakutenCodes[n];
        same = a.Name == b.Name && a.RakutenID == b.RakutenID && a.RakutenPassword == b.RakutenPassword &&
               a.RakutenAnshoNo == b.RakutenAnshoNo;
    }
    if (same) return true;
    TBusyCursor busy;
    try {
        gConfig->SaveRakutenAccounts(typed, slot);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "オプション設定 - 楽天口座レジストリ登録", "", e.what());
        return false;
    }
    // The fields in memory change only after the save has succeeded, so a failure leaves them as
    // they were.
    gConfig->RakutenCodes = typed;
    gConfig->RakutenSelectedSlot = slot;
    // Cleared first, so that slot 0 leaves no account selected instead of the previous one.
    gConfig->SelectedRakuten = {};
    if (slot > 0) gConfig->SelectedRakuten = {typed[slot].RakutenID, typed[slot].RakutenPassword, typed[slot].RakutenAnshoNo};
    return true;
}

// ---- Dependent controls --------------------------------------------------------------

void TfrmOptionSetting::chkBrennClick() {
    bool brenn = IsChecked("chkBrenn");
    // The choice is held in two members and reaches gConfig only on OK, so Cancel leaves the
    // configuration as it was.
    TDataProviderChoice p = ChooseDataProvider(brenn, EditText("edtDunmoreID"), EditText("edtDunmorePass"));
    FValmorDataProvider = p.Valmor;
    FGaibuSisuDataProvider = p.GaibuSisu;
    // The group being switched also contains the Dunmore edits. A disabled edit keeps its text, so
    // those values are still compared and stored on OK.
    SetEnabledIn("grpCorvane", !brenn);
}

void TfrmOptionSetting::chkTanshoRitsuSisuFileClick() {
    if (IsChecked("chkTanshoRitsuSisuFile")) {
        // This box excludes the two others, whose handlers run if they were ticked. Unticking it
        // takes chkTanshoRitsuSisuFileHensoku along, because that box does not stand without this
        // one.
        SetChecked("chkTanshoRitsuHensoku", false);
        SetChecked("chkUseSisuAsTanshoritsu", false);
    } else {
        SetChecked("chkTanshoRitsuSisuFileHensoku", false);
    }
}

void TfrmOptionSetting::chkTanshoRitsuSisuFileHensokuClick() {
    bool on = IsChecked("chkTanshoRitsuSisuFileHensoku");
    // Ticking this box pulls in the one it builds on. If that one was off, its handler has already
    // cleared the two rivals; if it was on, no handler ran, and the calls below do the clearing.
    if (on) SetChecked("chkTanshoRitsuSisuFile", true);
    Control<QWidget>("edtTokeiHensokuKeisu2")->setEnabled(on);
    Control<QWidget>("edtTokeiHensokuKeisu3")->setEnabled(on);
    if (on) {
        SetChecked("chkTanshoRitsuHensoku", false);
        SetChecked("chkUseSisuAsTanshoritsu", false);
    }
    SetTanshoRitsuChoseiEnabled();
}

void TfrmOptionSetting::chkTanshoRitsuHensokuClick() {
    bool on = IsChecked("chkTanshoRitsuHensoku");
    if (on) {
        // Clearing the first box clears the second through its handler, but only if the first was
        // ticked, so the second is cleared by name as well.
        SetChecked("chkTanshoRitsuSisuFile", false);
        SetChecked("chkTanshoRitsuSisuFileHensoku", false);
        SetChecked("chkUseSisuAsTanshoritsu", false);
    }
    for (int i = 1; i <= 3; ++i) Control<QWidget>("cboTanshoRitsuHensoku" + std::to_string(i))->setEnabled(on);
    // Comes last because it reads the boxes as the steps above have left them.
    SetTanshoRitsuChoseiEnabled();
}

void TfrmOptionSetting::chkUseSisuAsTanshoritsuClick() {
    bool on = IsChecked("chkUseSisuAsTanshoritsu");
    if (on) {
        SetChecked("chkTanshoRitsuSisuFile", false);
        SetChecked("chkTanshoRitsuSisuFileHensoku", false);
        SetChecked("chkTanshoRitsuHensoku", false);
    }
    // Runs after the boxes are cleared: their handlers can enable grpTanshoRitsuChosei again,
    // which would undo the disabling for edits inside that group.
    for (const TOptItem& item : OptionItems())
        if (item.Control.rfind(kCoefficientEdits, 0) == 0) Control<QWidget>(item.Control)->setEnabled(!on);
}

void TfrmOptionSetting::SetTanshoRitsuChoseiEnabled() {
    // The group can be used just when both boxes are off. Each of the two handlers calls this, so
    // neither enables the group while the other box is still ticked.
    SetEnabledIn("grpTanshoRitsuChosei",
                 !IsChecked("chkTanshoRitsuSisuFileHensoku") && !IsChecked("chkTanshoRitsuHensoku"));
}

void TfrmOptionSetting::chkKitaichiTohyoHyoukachiVisibleClick() {
    // The box is passed as the exception so that unticking it does not disable the very control
    // needed to tick it again.
    SetEnabledIn("grpKitaichiTohyoHyoukachi", IsChecked("chkKitaichiTohyoHyoukachiVisible"),
                 "chkKitaichiTohyoHyoukachiVisible");
}

void TfrmOptionSetting::SetWakuFontColor() {
    for (int n = 1; n <= 8; ++n) {
        std::string s = std::to_string(n);
        // The spelling for 8 must match the name given in AddItem. The transparent background
        // below lets the coloured square show through behind the digit.
        QLabel* l = Control<QLabel>(n == 8 ? "lblWakufont8" : "lblWakuFont" + s);
        bool white = IsChecked("chkWakuFontWhite" + s);
        l->setStyleSheet(white ? QStringLiteral("color: white; background: transparent;")
                               : QStringLiteral("color: black; background: transparent;"));
    }
}

// ---- Pickers ------------------------------------------------------------------------------

void TfrmOptionSetting::ColourButtonClick(const std::string& sample) {
    // The sample's present colour goes in as the dialog's starting colour and comes back as the
    // chosen one. It reaches the configuration only with OK.
    int32_t colour = SampleColour(sample);
    if (PickColour && PickColour(colour)) SetSampleColour(sample, colour);
}

void TfrmOptionSetting::SoundFileButtonClick(const std::string& edit) {
    std::string file;
    // The file dialog opens in the folder of the file now entered; cancelling it leaves the edit
    // unchanged.
    if (PickSoundFile && PickSoundFile(ExtractFilePath(EditText(edit)), file))
        Control<QLineEdit>(edit)->setText(Q(file));
}

// Plays the file now in the edit, so a newly picked sound can be heard before it is saved.
void TfrmOptionSetting::SoundPlayClick(const std::string& edit) { UiServices().PlaySound(EditText(edit)); }

void TfrmOptionSetting::SisuReadPathClick(const std::string& edit) {
    std::string caption;
    for (const auto& fc : kFolderCaptions)
        if (edit == fc[0]) caption = fc[1];
    std::string folder = EditText(edit);
    if (PickFolder && PickFolder(caption, folder)) Control<QLineEdit>(edit)->setText(Q(folder));
    // Read again because the picker may have changed it. The check also runs after a cancelled
    // picker, so a folder typed by hand is tested too; an empty edit is accepted, and the warning
    // does not undo the entry.
    std::string text = EditText(edit);
    if (!text.empty() && !DirectoryExists(text)) OptionWarning("指定されたフォルダは存在しません");
}

// ---- Key filters and checks on leaving an edit ----------------------------------------------

bool TfrmOptionSetting::EditExit(const std::string& edit) {
    QLineEdit* e = Control<QLineEdit>(edit);
    // An accepted field, or a name without an edit, answers true. A refused one gets the focus
    // back, so the user stays on it until the text passes.
    if (!e || CheckFieldOnExit(edit, EditText(edit))) return true;
    e->setFocus();
    return false;
}

void TfrmOptionSetting::keyPressEvent(QKeyEvent* event) {
    // Escape does not cancel this dialog; only its button and the title bar do.
    if (event->key() == Qt::Key_Escape) {
        // Accepted and not handed on, because QDialog's own handler would call reject() for this
        // key.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmOptionSetting::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return QDialog::eventFilter(watched, event);
    std::string name = edit->objectName().toStdString();
    if (event->type() == QEvent::KeyPress) {
        QString text = static_cast<QKeyEvent*>(event)->text();
        // Only typed characters are filtered; control keys and pasting pass.
        if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F) {
            // Returning true swallows the key, so the edit never sees it. The range test above
            // ensures that the cast to char loses nothing: "5" is 0x35 and is put to PermitKey.
            if (!PermitKey(KeyFilterOf(name), static_cast<char>(text[0].unicode()))) return true;
        } else if (text.size() == 1 && text[0].unicode() >= 0x7F && KeyFilterOf(name) != TKeyFilter::None) {
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && HasExitCheck(name)) {
        // Leaving because another window became active is not among the reasons below, so
        // switching programs starts no check. The check waits for the next turn of the event loop,
        // since setting the focus during a focus change would interfere with it. With this as the
        // timer's context, it is dropped if the dialog is destroyed first.
        Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The check's own box takes the focus away too; only the user's moves count.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
            reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
            QTimer::singleShot(0, this, [this, name] { EditExit(name); });
    }
    // The focus event is passed on even when a check was scheduled, so the edit still finishes its
    // own handling of losing the focus.
    return QDialog::eventFilter(watched, event);
}
