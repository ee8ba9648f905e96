#pragma once
// The WIN5 bet-history window (投票履歴WIN5): a date search, the WIN5 days,
// the tickets of the chosen day and the totals. The search itself is
// TShushiKanriWin5; this window copies its date fields in and the rows out.
#include <QWidget>
#include <memory>
#include <vector>

#include "voting/UnitShushiKanriWin5.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class TRichGrid;
class TRightEdit;

class TfrmShushiKanriWin5 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmShushiKanriWin5(QWidget* parent = nullptr);
    ~TfrmShushiKanriWin5() override;

    // Handlers (public so that window tests drive them as the user does).
    void btnKensakuClick();
    void btnCloseClick();
    void chkKaisaiYMDRangeClick();
    void grdRaceClickCell(int row);
    void grdDetailClickSort(int column);

    TShushiKanriWin5& Search() { return *search_; }

    TRightEdit *edtYY1, *edtMM1, *edtDD1, *edtYY2, *edtMM2, *edtDD2;
    QCheckBox* chkKaisaiYMDRange;
    QPushButton *btnKensaku, *btnClose;
    TRichGrid *grdRace, *grdDetail, *grdGokei;
    QSplitter* splitter;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormClose();
    void ShowGrids();
    void ShowDetail(const std::string& ymd);
    void FillDetail();
    QLineEdit* FieldEdit(TShushiField field) const;

    std::unique_ptr<TShushiKanriWin5> search_;
    std::vector<TGridRow> detailRows_;
    std::vector<QWidget*> endDateWidgets_;
    bool closed_ = false, placed_ = false;
};
