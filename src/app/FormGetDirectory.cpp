/*
 * Lets the user pick a folder by typing a path, choosing a root or walking a list of parents and
 * subfolders. ShowFolder is the centre: it turns a path into an existing folder, keeps it in
 * FDirectory and rebuilds the list together with FListPaths, whose entries match the rows one to
 * one. SetDirectory adds the update of the path box, and both the list and the root choice go
 * through it. The path box, not the list, holds the answer: OK checks or creates the folder
 * written there, and GetPath returns it.
 */
#include "app/FormGetDirectory.h"

#include "app/ClassConfig.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/FormModal.h"
#include "platform/Files.h"
#include "platform/TextQt.h"

TfrmGetDirectory* frmGetDirectory = nullptr;

namespace fs = std::filesystem;

namespace {

constexpr int DefaultWidth = 472;
constexpr int DefaultHeight = 286;

// Cuts blanks, tabs and other control characters at both ends; a text of nothing else becomes
// empty. The cast matters: where char is signed, the high bytes of CP932 text would be negative
// and be cut as well.
std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Without one trailing "/", but the root stays "/".
std::string WithoutTrailingSlash(const std::string& s) {
    return s.size() > 1 && s.back() == '/' ? s.substr(0, s.size() - 1) : s;
}

// Empty when HOME is unset or empty; the constructor then starts at "/".
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? ExcludeTrailingPathDelimiter(PathToString(fs::path(home))) : std::string();
}

QLabel* NewCaption(QWidget* parent, const char* text) {
    auto* l = new QLabel(Cp932ToQString(text), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

TfrmGetDirectory::TfrmGetDirectory(QWidget* owner) : QDialog(owner ? owner : FindMainForm()) {
    setObjectName(QStringLiteral("frmGetDirectory"));
    setWindowTitle(Cp932ToQString("ディレクトリの設定"));
    // Qt holds back the resize event of a window not yet visible, so LayOut does not run before
    // the widgets it moves exist.
    resize(DefaultWidth, DefaultHeight);
    setMinimumSize(DefaultWidth, DefaultHeight);
    AppDir = gConfig ? gConfig->AppDir
                     : ExcludeTrailingPathDelimiter(QStringToCp932(QCoreApplication::applicationDirPath()));

    lblFullPath = NewCaption(this, "ディレクトリ：");
    edtFullPath = new QLineEdit(this);
    edtFullPath->setObjectName(QStringLiteral("edtFullPath"));
    lblDrive = NewCaption(this, "ドライブ：");
    driveCombo1 = new QComboBox(this);
    driveCombo1->setObjectName(QStringLiteral("driveCombo1"));
    dirList1 = new QListWidget(this);
    dirList1->setObjectName(QStringLiteral("dirList1"));
    btnOK = new QPushButton(Cp932ToQString("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Cp932ToQString("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // Entry i here is row i of the combo. The home is left out when it is "/", which would list
    // the root twice.
    FDrivePaths.push_back("/");
    std::string home = HomeFolder();
    if (!home.empty() && home != "/") FDrivePaths.push_back(home);
    for (const auto& d : FDrivePaths) driveCombo1->addItem(Cp932ToQString(d));

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { EndModal(*this, TMsgResult::Cancel); });
    // The activated signal comes from the user's choice only, so setCurrentIndex in ShowFolder
    // does not start another change of folder.
    connect(driveCombo1, &QComboBox::activated, this, [this](int) { driveCombo1Change(); });
    connect(dirList1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        int row = dirList1->row(item);
        if (row >= 0 && static_cast<size_t>(row) < FListPaths.size()) SetDirectory(FListPaths[static_cast<size_t>(row)]);
    });

    LayOut();
    ShowFolder(home.empty() ? std::string("/") : home);
}

TfrmGetDirectory::~TfrmGetDirectory() {
    // Another instance being destroyed leaves the global alone.
    if (frmGetDirectory == this) frmGetDirectory = nullptr;
}

void TfrmGetDirectory::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

// The box and the list grow with the window; the buttons keep to its
// bottom right corner. The captions take the width their font needs.
void TfrmGetDirectory::LayOut() {
    const int w = width(), h = height();
    // At the default 472 by 286 with captions of 69, x is 80, the path box is 381 wide and the
    // list 153 high. The list then ends at 233, 15 above the buttons at 248.
    const int captionWidth = std::max({69, lblFullPath->sizeHint().width(), lblDrive->sizeHint().width()});
    const int x = 8 + captionWidth + 3;
    lblFullPath->setGeometry(8, 16, captionWidth, 21);
    lblDrive->setGeometry(8, 48, captionWidth, 21);
    edtFullPath->setGeometry(x, 16, w - x - 11, 21);
    driveCombo1->setGeometry(x, 48, 185, 21);
    dirList1->setGeometry(x, 80, w - x - 11, h - 133);
    btnOK->setGeometry(w - 220, h - 38, 97, 25);
    btnCancel->setGeometry(w - 108, h - 38, 97, 25);
}

void TfrmGetDirectory::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, nullptr);  // the desktop
}

void TfrmGetDirectory::ShowFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p = ToPath(TrimBlanks(folder));
    // A blank path keeps the folder already shown, or takes the root on the first call.
    if (p.empty()) p = ToPath(FDirectory.empty() ? std::string("/") : FDirectory);
    p = fs::absolute(p, ec).lexically_normal();
    // A normalized "/home/a/" still ends in a slash and has no file name; its parent path is
    // "/home/a", the same folder without the slash. The root has no relative part and is left as
    // it is.
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    while (!fs::is_directory(p, ec) && p.has_relative_path()) p = p.parent_path();
    // The climb above ends at the root even if that cannot be read as a folder, so the fallback is
    // set outright.
    if (!fs::is_directory(p, ec)) p = "/";
    FDirectory = PathToString(p);

    dirList1->clear();
    // The argument may refer to an entry of FListPaths, as it does when a row is activated. It
    // must be read before this clear and not after it.
    FListPaths.clear();
    std::vector<fs::path> chain;
    // Collects the folder and its parents upwards, then reverses them: "/home/a" gives "/", "home"
    // and "a", indented by 0, 2 and 4 blanks.
    for (fs::path q = p;; q = q.parent_path()) {
        chain.push_back(q);
        if (!q.has_relative_path()) break;
    }
    std::reverse(chain.begin(), chain.end());
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (size_t i = 0; i < chain.size(); ++i) {
        // The root has no file name, so its whole path is shown.
        std::string name = i == 0 ? PathToString(chain[i]) : PathToString(chain[i].filename());
        dirList1->addItem(new QListWidgetItem(open, QString(static_cast<qsizetype>(i * 2), QLatin1Char(' ')) +
                                                        Cp932ToQString(name)));
        FListPaths.push_back(PathToString(chain[i]));
    }
    std::vector<std::string> subs;
    // The error code keeps the scan from throwing. A folder that cannot be opened just shows no
    // subfolders, and the increment resets the code after an entry whose type could not be read.
    for (fs::directory_iterator it(p, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = PathToString(it->path().filename());
        // Names starting with a dot are left out; a link to a folder counts as a folder.
        if (!name.empty() && name[0] != '.' && it->is_directory(ec)) subs.push_back(name);
    }
    std::sort(subs.begin(), subs.end());
    const QString indent(static_cast<qsizetype>(chain.size() * 2), QLatin1Char(' '));
    for (const auto& name : subs) {
        dirList1->addItem(new QListWidgetItem(closed, indent + Cp932ToQString(name)));
        // The delimiter is added only where missing, so below the root this gives "/name" and not
        // "//name". Rows and paths must be added in the same order.
        FListPaths.push_back(IncludeTrailingPathDelimiter(FDirectory) + name);
    }
    // The shown folder is the last of the chain: row 2 for "/home/a".
    dirList1->setCurrentRow(static_cast<int>(chain.size()) - 1);

    // The root choice that holds the folder: the home when inside it.
    int drive = 0;
    // The added "/" keeps "/home/ab" from counting as inside "/home/a".
    for (size_t i = 1; i < FDrivePaths.size(); ++i)
        if (FDirectory == FDrivePaths[i] || FDirectory.rfind(FDrivePaths[i] + "/", 0) == 0) drive = static_cast<int>(i);
    driveCombo1->setCurrentIndex(drive);
}

void TfrmGetDirectory::SetDirectory(const std::string& folder) {
    ShowFolder(folder);
    dirList1Change();
}

void TfrmGetDirectory::dirList1Change() {
    // FDirectory is an existing folder, but the subfolder name joined to it need not exist;
    // ConfirmCreate deals with that on OK.
    edtFullPath->setText(Cp932ToQString(JoinPath(FDirectory, FSubFolderName)));
}

void TfrmGetDirectory::driveCombo1Change() {
    int i = driveCombo1->currentIndex();
    if (i >= 0 && static_cast<size_t>(i) < FDrivePaths.size()) SetDirectory(FDrivePaths[static_cast<size_t>(i)]);
}

std::string TfrmGetDirectory::JoinPath(const std::string& folder, const std::string& name) {
    std::string f = WithoutTrailingSlash(TrimBlanks(folder));
    std::string n = TrimBlanks(name);
    if (n.empty()) return f;
    // For the root the folder part is dropped, so "/" and "data" give "/data"; "/a/" and "data"
    // give "/a/data".
    return (f == "/" ? std::string() : f) + "/" + n;
}

TMsgResult TfrmGetDirectory::Execute(const std::string& caption, const std::string& folder,
                                     const std::string& subFolderName) {
    if (!caption.empty()) setWindowTitle(Cp932ToQString(caption));
    FSubFolderName = subFolderName;
    std::string text;
    if (!folder.empty())
        text = folder;
    else if (!subFolderName.empty())
        text = IncludeTrailingPathDelimiter(AppDir) + subFolderName;
    else
        text = AppDir;
    // ShowFolder is used instead of SetDirectory because the latter would rewrite the box. A
    // missing folder thus stays in the box as requested while the list shows its nearest existing
    // parent.
    ShowFolder(text);
    edtFullPath->setText(Cp932ToQString(text));
    return ShowModal();
}

int TfrmGetDirectory::ConfirmCreate(const std::string& path) {
    if (DirectoryExists(path)) return 0;
    if (UiServices().MessageBox("ディレクトリ " + path + " は存在しません\r\n新しく作成しますか？", "確認",
                                TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes)
        return 99;
    if (ForceDirectories(path)) return 0;
    // Closing with OK on a folder that is not there would hand the caller a
    // folder that fails later.
    UiServices().MessageBox("ディレクトリ " + path + " を作成できませんでした", "エラー", TMsgIcon::Error,
                            TMsgButtons::OK);
    return 99;
}

void TfrmGetDirectory::btnOKClick() {
    // Both declining and a failed creation give 99, which keeps the dialog open with the path
    // ready to edit.
    if (ConfirmCreate(QStringToCp932(edtFullPath->text())) != 0) {
        edtFullPath->setFocus();
        return;
    }
    EndModal(*this, TMsgResult::OK);
}

std::string TfrmGetDirectory::GetPath() const { return WithoutTrailingSlash(QStringToCp932(edtFullPath->text())); }

TMsgResult TfrmGetDirectory::ShowModal() { return ModalResultOf(exec()); }

TMsgResult TfrmGetDirectory::ModalResult() const { return ModalResultOf(result()); }
