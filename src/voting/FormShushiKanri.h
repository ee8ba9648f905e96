#pragma once
// The bet-history window (投票履歴): the search conditions, the tickets by
// race and by ticket, and the totals. The search itself is
// TShushiKanriSearch; this window copies its controls in and the rows out.
#include <memory>
#include <vector>

#include "voting/FormShushiKanriCore.h"
#include "voting/UnitShushiKanriSearch.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class TfrmShushiKanri : public TfrmShushiKanriCore {
    Q_OBJECT
public:
    explicit TfrmShushiKanri(QWidget* parent = nullptr);
    ~TfrmShushiKanri() override;

    // Handlers (public so that window tests drive them as the user does).
    void rgrKensakuHohoClick();
    void chkKyoriRangeClick();
    void chkTosuRangeClick();
    void chkTrackDetailClick();
    void cboTrackChange();
    void cboTohyoAreaChange();

    TShushiKanriSearch& Search() { return *search_; }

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

protected:
    TShushiJoken Joken() const override;
    QLineEdit* FieldEdit(TShushiField field) const override;

private:
    void FillCombo(QComboBox* box, const TRaceList& list);

    std::unique_ptr<TShushiKanri> kanri_;
    std::unique_ptr<TShushiKanriSearch> search_;
    TShushiKanriLists lists_;
    std::vector<QWidget*> kyori2Widgets_, tosu2Widgets_;
};
