#pragma once
// The bet-history window (投票履歴): the search conditions, the tickets by
// race and by ticket, and the totals. The search itself is
// TShushiKanriSearch; this window copies its controls in and the rows out.
#include <QWidget>
#include <memory>
#include <vector>

#include "voting/UnitShushiKanriSearch.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class TRichGrid;
class TRightEdit;

class TfrmShushiKanri : public QWidget {
    Q_OBJECT
public:
    explicit TfrmShushiKanri(QWidget* parent = nullptr);
    ~TfrmShushiKanri() override;

    // Handlers (public so that window tests drive them as the user does).
    void btnKensakuClick();
    void btnCloseClick();
    void rgrKensakuHohoClick();
    void chkKaisaiYMDRangeClick();
    void chkKyoriRangeClick();
    void chkTosuRangeClick();
    void chkTrackDetailClick();
    void cboTrackChange();
    void cboTohyoAreaChange();
    void grdRaceClickCell(int row);
    void grdDetailClickSort(int column);

    TShushiKanriSearch& Search() { return *search_; }

    TRightEdit *edtYY1, *edtMM1, *edtDD1, *edtYY2, *edtMM2, *edtDD2;
    QCheckBox* chkKaisaiYMDRange;
    QGroupBox* rgrKensakuHoho;
    QButtonGroup* hohoButtons;
    QWidget* pnlJoken;  // the condition panel: 45 or 233 pixels high
    QGroupBox *grpShosai, *rgrKakeshiki;
    QButtonGroup* kakeshikiButtons;
    QComboBox *cboTohyoArea, *cboJomei, *cboGrade, *cboJuryo, *cboShubetsu, *cboJoken, *cboKigo, *cboTrack,
        *cboBaba, *cboWeather;
    QLabel* lblBaba;
    QCheckBox *chkTrackDetail, *chkKyoriRange, *chkTosuRange;
    TRightEdit *edtKyori1, *edtKyori2, *edtTosu1, *edtTosu2;
    QPushButton *btnKensaku, *btnClose;
    TRichGrid *grdRace, *grdDetail, *grdGokei;
    QSplitter* splitter;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormClose();
    void ShowGrids();
    void ShowDetail(const std::string& ymd, const std::string& course, int raceNo);
    void FillDetail();
    void FillCombo(QComboBox* box, const TRaceList& list);
    TShushiJoken Joken() const;
    QLineEdit* FieldEdit(TShushiField field) const;

    std::unique_ptr<TShushiKanri> kanri_;
    std::unique_ptr<TShushiKanriSearch> search_;
    TShushiKanriLists lists_;
    std::vector<TGridRow> detailRows_;
    std::vector<QWidget*> endDateWidgets_, kyori2Widgets_, tosu2Widgets_;
    bool closed_ = false, placed_ = false;
};
