#pragma once
// The folder picker: a path box, the roots to start from (the file-system
// root and the user's home, as there are no drives), a folder list, and
// creation of a missing folder on OK.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/UiServices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmGetDirectory : public QDialog {
    Q_OBJECT
public:
    // Without an owner the main window owns it, so it stays above it.
    explicit TfrmGetDirectory(QWidget* owner = nullptr);
    ~TfrmGetDirectory() override;

    // Caption when given; the box shows the folder when given, else the
    // program folder + "/" + the subfolder name, else the program folder.
    // Choosing a folder in the list then shows that folder joined with the
    // subfolder name. Shows the dialog modally: OK or Cancel.
    TMsgResult Execute(const std::string& caption, const std::string& folder, const std::string& subFolderName);
    // The chosen folder without one trailing "/"; after the answer OK.
    std::string GetPath() const;
    // Both trimmed of blanks; the folder loses one trailing "/"; then
    // folder + "/" + name, or the folder alone for an empty name.
    static std::string JoinPath(const std::string& folder, const std::string& name);
    // 0 when the folder exists or the user let it be created, 99 when the
    // user declined (or it could not be created: that is reported).
    int ConfirmCreate(const std::string& path);

    void btnOKClick();
    void dirList1Change();
    void driveCombo1Change();

    // The folder the list shows; setting it runs dirList1Change.
    std::string Directory() const { return FDirectory; }
    void SetDirectory(const std::string& folder);

    TMsgResult ShowModal();
    TMsgResult ModalResult() const;

    // The program folder (no trailing "/"); the running program's folder
    // unless the caller sets it.
    std::string AppDir;

    QLabel* lblFullPath;
    QLineEdit* edtFullPath;
    QLabel* lblDrive;
    QComboBox* driveCombo1;
    QListWidget* dirList1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();
    // Points the list at the folder, or at its nearest existing parent.
    void ShowFolder(const std::string& folder);

    std::string FSubFolderName;
    std::string FDirectory;
    std::vector<std::string> FListPaths;   // folder of each list row
    std::vector<std::string> FDrivePaths;  // folder of each root choice
};

extern TfrmGetDirectory* frmGetDirectory;
