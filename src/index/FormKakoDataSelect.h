#pragma once
// "過去データの選択": the past periods of an index product by month, by three
// months and by year. The lists come from TKakoDataSelectList.
#include <QDialog>
#include <string>

#include "index/UnitKakoData.h"
#include "platform/UiServices.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TfrmKakoDataSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKakoDataSelect(QWidget* owner = nullptr);

    // Set before Setup.
    std::string FirstMonth, SisuCode;
    // Result of btnOKClick.
    TKakoChoice Choice;
    TKakoDataSelectList List;

    // Builds the lists for today's month and shows or hides the tabs; false
    // after a warning when the first month is unusable.
    bool Setup();
    TMsgResult ShowModal();
    // Takes the selected row of the active tab; the dialog stays open when
    // the tab has no row.
    void btnOKClick();

    QLabel* Label1;
    QTabWidget* pagSelect;
    QWidget *tabMonth, *tabThreeMonths, *tabYear;
    QTableWidget *grdMonth, *grdThreeMonths, *grdYear;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
};
