#pragma once
// The provider choice of a product family ("データ取得先選択"): the partner
// magazine's web service, or the maker's member site (the third provider's
// store for products outside the maker's own four).
#include <QDialog>
#include <string>

#include "platform/UiServices.h"

class QGroupBox;
class QPushButton;

class TfrmSelectDataProvider : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDataProvider(QWidget* owner = nullptr);

    // Keeps the index code and sets the captions of its family.
    void SetIndexCode(const std::string& code);
    TMsgResult ShowModal();
    // True when no provider was stored (also for a product without a provider setting).
    bool WasCancelled() const { return !Stored; }

    void btnBrennClick();
    void btnQVClick();
    void btnCancelClick();

    std::string IndexCode;
    bool Stored = false;
    QGroupBox* grpSelectDataProvider;
    QPushButton* btnBrenn;
    QPushButton* btnQV;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool MakersOwn() const;
    void Store(const std::string& provider);
};
