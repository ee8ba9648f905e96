#pragma once
// The account dialog: five IPAT accounts and the UMACA card, one of them
// (or none) in use. Closed with OK only after the accounts were saved.
#include <QDialog>
#include <array>

#include "platform/UiServices.h"
#include "voting/UnitIpatNinshoCode.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmIpatNinshoCode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIpatNinshoCode(QWidget* owner = nullptr);
    ~TfrmIpatNinshoCode() override;

    TMsgResult ShowModal();

    void FormCreate();
    void radUseClick(int row);  // rows 1-6; 6 is the card
    void btnOKClick();
    void btnCancelClick();

    // The fields as the logic reads them.
    TIpatNinshoInput Input() const;

    // Index 0 unused, 1-5 the IPAT rows, radUse[6] the card.
    std::array<QRadioButton*, 7> radUse{};
    std::array<QLineEdit*, 6> edtName{}, edtInetID{}, edtKanyushaNo{}, edtAnshoNo{}, edtParsNo{};
    QLineEdit* edtUmacaName;
    QLineEdit* edtUmacaCardNo;
    QLineEdit* edtUmacaBirthday;
    QLineEdit* edtUmacaAnshoNo;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    QLineEdit* FieldOf(int row, TNinshoField field) const;
    void Fill(const TIpatNinshoInput& in);
};

// Shows the dialog modally and frees it; true when it was closed with OK.
bool ShowIpatNinshoCode();
// Makes the dialog the one the voting calls open when credentials are missing.
void InstallVotingDialogs();
void RemoveVotingDialogs();
