#pragma once
// The account dialog of the index-data services ("認証ID登録"): the user ID
// and password of one provider's account, stored in the protected per-user
// store and in the settings.
#include <QDialog>
#include <cstdint>
#include <string>

#include "platform/UiServices.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmEntryID : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEntryID(QWidget* owner = nullptr);

    // 1 BrennhallWEB, 2 the maker's member site, 3 Dunmore; any other kind
    // shows an error box and makes the dialog answer Cancel without showing.
    void SetEntryKind(uint8_t kind);
    // Shows the dialog modally: OK once the account was stored.
    TMsgResult ShowModal();
    // Checks the lengths and stores the account; the dialog stays open after
    // a warning or a failed store.
    void btnTorokuClick();
    // Writes ID and password of the entry kind to the per-user store: 0, or
    // -900 after a logged error (a store that cannot be written included).
    int32_t StoreAccount();

    uint8_t EntryKind = 0;
    QGroupBox* grpID;
    QLabel* lblID;
    QLineEdit* edtID;
    QLabel* Label4;
    QLineEdit* edtPass;
    QPushButton* btnToroku;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool badKind_ = false;
};
