#pragma once
// The options dialog: a category tree, one page of controls per node, and OK
// that checks, stores the changed settings, saves them and writes the
// service accounts. The pages are built from the item table of
// UnitOptionSetting; each control carries its name as objectName.
#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "app/UnitOptionSetting.h"
#include "platform/UiServices.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmOptionSetting : public QDialog {
    Q_OBJECT
public:
    // Builds the pages and loads them from gConfig; the welcome page shows.
    explicit TfrmOptionSetting(QWidget* owner = nullptr);
    ~TfrmOptionSetting() override;

    TMsgResult ShowModal();
    TMsgResult ModalResult() const { return modalResult_; }

    // Makes a page active without moving the tree selection.
    void ShowPage(const std::string& tab);
    std::string ActivePage() const;

    // A control by name, or nullptr.
    template <typename T>
    T* Control(const std::string& name) const {
        return findChild<T*>(QString::fromLatin1(name.c_str()));
    }

    // Handlers.
    void FormCreate();
    void trvCategolyChange();
    void trvCategolyClick(QTreeWidgetItem* node);
    void btnOKClick();
    bool CheckInput();
    // False when a control's text cannot be converted (the message is
    // shown and nothing is assigned); changed tells whether any setting did.
    bool ReflectConfig(bool& changed);
    void StoreDataProvider();
    bool ReflectNinshoCode();
    // False when the store could not be written (reported).
    bool WriteNinshoCodeRegistry();
    void chkBrennClick();
    void cboKakeshikiChange();
    void StoreTekichuRitsuChosei();
    void chkTanshoRitsuSisuFileClick();
    void chkTanshoRitsuSisuFileHensokuClick();
    void chkTanshoRitsuHensokuClick();
    void chkUseSisuAsTanshoritsuClick();
    void SetTanshoRitsuChoseiEnabled();
    void chkKitaichiTohyoHyoukachiVisibleClick();
    void SetWakuFontColor();
    void ColourButtonClick(const std::string& sample);
    void SoundFileButtonClick(const std::string& edit);
    void SoundPlayClick(const std::string& edit);
    void SisuReadPathClick(const std::string& edit);
    // The check run when the user leaves an edit; a failure puts the focus back.
    bool EditExit(const std::string& edit);

    // The colour shown by a sample, as 0x00BBGGRR.
    int32_t SampleColour(const std::string& sample) const;
    void SetSampleColour(const std::string& sample, int32_t colour);

    // Pickers; tests replace them. Each returns false when cancelled.
    std::function<bool(int32_t& colour)> PickColour;
    std::function<bool(const std::string& folder, std::string& file)> PickSoundFile;
    std::function<bool(const std::string& caption, std::string& folder)> PickFolder;

    QTreeWidget* trvCategoly;
    QStackedWidget* pagOption;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QComboBox* cboKakeshiki = nullptr;

    TTekichuRitsuChoseiBuffer FTekichuRitsuChosei;
    std::string FValmorDataProvider, FGaibuSisuDataProvider;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTree();
    void BuildPages();
    void BuildWelcomePage();
    void BuildAccountPage(QWidget* page);
    void AddItem(QGridLayout* grid, int& row, const TOptItem& item);
    QWidget* NewPage(const std::string& tab);
    void WatchEdit(QLineEdit* edit);

    TOptValue ReadControl(const TOptItem& item) const;
    void WriteControl(const TOptItem& item, const TOptValue& value);
    void SetChecked(const std::string& box, bool checked);
    bool IsChecked(const std::string& box) const;
    std::string EditText(const std::string& edit) const;
    void SetEnabledIn(const std::string& group, bool enabled, const std::string& except = "");

    // Rakuten accounts: slots as typed, and the slot marked in use.
    TSlots<TRakutenCode, 5> RakutenTyped() const;
    uint8_t RakutenTypedSlot() const;
    bool WriteRakutenAccounts();

    std::map<std::string, QWidget*> pages_;
    std::map<std::string, QButtonGroup*> buttonGroups_;  // by item control or radio key
    TMsgResult modalResult_ = TMsgResult::Cancel;
};

extern TfrmOptionSetting* frmOptionSetting;
