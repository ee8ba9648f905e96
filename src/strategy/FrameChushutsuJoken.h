#pragma once
// The extraction-conditions panel (抽出条件): hit rate or average hit rate x
// factor, expected value, evaluation value, odds, and for whole bet sets the
// hit-rate sum (plain or x the average win hit rate) and the expected-value
// sum. Each row is a lower field and an upper field that its "範囲指定" box
// shows.
//
// The panel checks what is typed and the ranges; it keeps no settings. The
// embedding window fills it (SetValues, or the controls), and before judging
// candidates takes Joken() once and asks its predicates per candidate, never
// the widgets. Embedding windows may change captions, visibility and field
// lengths of the controls below.
#include <QFrame>
#include <array>

#include "strategy/ClassChushutsuJoken.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TRightEdit;

class TfraChushutsuJoken : public QFrame {
    Q_OBJECT
public:
    explicit TfraChushutsuJoken(QWidget* parent = nullptr);

    // The panel's values as one snapshot.
    TChushutsuJokenValues Values() const;
    // Fills the panel and applies its range states, both factor switches and
    // the evaluation row's visibility.
    void SetValues(const TChushutsuJokenValues& values);
    // The conditions as they stand now, to judge many candidates with.
    TChushutsuJoken Joken() const { return TChushutsuJoken(Values()); }

    // Empties every field, unticks every box and returns both rows to their plain form.
    void ClearJoken();
    // Show or hide a row's upper field and its label.
    void SetTekichuRitsuRange(bool on);
    void SetHeikinTekichuRitsuRange(bool on);
    void SetKitaichiRange(bool on);
    void SetHyoukachiRange(bool on);
    void SetOddsRange(bool on);  // the lower label reads "倍～" in range mode, "倍以上" otherwise
    void SetTekichuRitsuGokeiRange(bool on);
    void SetTekichuRitsuGokeiTHTRRange(bool on);
    void SetKitaichiGokeiRange(bool on);
    // Enable a row's factor inputs and disable its plain ones (off: the reverse).
    void SetHeikinTekichuRitsuEnabled(bool on);
    void SetTekichuRitsuGokeiTHTREnabled(bool on);
    // All six controls of the evaluation row; the caller re-applies its range afterwards.
    void SetHyoukachiVisible(bool visible);
    // 0, or -900 after a warning with the cursor put in the offending row
    // (while that field can take it).
    int CheckRange();

    // Handlers of the boxes.
    void chkTekichuRitsuRangeClick();
    void chkHeikinTekichuRitsuRangeClick();
    void chkKitaichiRangeClick();
    void chkHyoukachiRangeClick();
    void chkOddsRangeClick();
    void chkTekichuRitsuGokeiRangeClick();
    void chkTekichuRitsuGokeiTHTRRangeClick();
    void chkKitaichiGokeiRangeClick();
    void chkHeikinTekichuRitsuEnabledClick();
    void chkTekichuRitsuGokeiTHTREnabledClick();
    // Exit checks: a value outside the field's interval is refused with a
    // warning, the field emptied and the cursor put back.
    void edtTekichuRitsu1Exit();
    void edtTekichuRitsu2Exit();
    void edtKitaichi1Exit();
    void edtKitaichi2Exit();
    void edtKitaichiGokei1Exit();
    void edtKitaichiGokei2Exit();
    void edtOdds1Exit();
    void edtOdds2Exit();
    void edtTekichuRitsuGokei1Exit();
    void edtTekichuRitsuGokei2Exit();
    void edtTekichuRitsuGokeiTHTR1Exit();
    void edtTekichuRitsuGokeiTHTR2Exit();

    TRightEdit* Field(TJokenField field) const;
    QCheckBox* RangeBox(TJokenRow row) const;

    QFrame* pnlMain;
    QFrame* pnlTekichuRitsuGokei;
    QFrame* pnlKitaichiGokei;
    QGroupBox* gbxTekichuRitsu;
    QGroupBox* gbxTekichuRitsuGokei;

    QLabel* lblTekichuRitsu;
    TRightEdit* edtTekichuRitsu1;
    QLabel* lblTekichuRitsu1;
    TRightEdit* edtTekichuRitsu2;
    QLabel* lblTekichuRitsu2;
    QCheckBox* chkTekichuRitsuRange;

    QCheckBox* chkHeikinTekichuRitsuEnabled;
    QLabel* lblHeikinTekichuRitsu;
    TRightEdit* edtHeikinTekichuRitsuKeisu1;
    QLabel* Label2;
    TRightEdit* edtHeikinTekichuRitsuKeisu2;
    QLabel* Label4;
    QCheckBox* chkHeikinTekichuRitsuRange;

    QLabel* lblKitaichi;
    TRightEdit* edtKitaichi1;
    QLabel* lblKitaichi1;
    TRightEdit* edtKitaichi2;
    QLabel* lblKitaichi2;
    QCheckBox* chkKitaichiRange;

    QLabel* lblHyoukachi;
    TRightEdit* edtHyoukachi1;
    QLabel* lblHyoukachi1;
    TRightEdit* edtHyoukachi2;
    QLabel* lblHyoukachi2;
    QCheckBox* chkHyoukachiRange;

    QLabel* lblOdds;
    TRightEdit* edtOdds1;
    QLabel* lblOdds1;
    TRightEdit* edtOdds2;
    QLabel* lblOdds2;
    QCheckBox* chkOddsRange;

    QLabel* Label3;
    TRightEdit* edtTekichuRitsuGokei1;
    QLabel* lblTekichuRitsuGokei1;
    TRightEdit* edtTekichuRitsuGokei2;
    QLabel* lblTekichuRitsuGokei2;
    QCheckBox* chkTekichuRitsuGokeiRange;

    QCheckBox* chkTekichuRitsuGokeiTHTREnabled;
    QLabel* lblTekichuRitsuGokeiTHTR;
    TRightEdit* edtTekichuRitsuGokeiTHTR1;
    QLabel* lblTekichuRitsuGokeiTHTR1;
    TRightEdit* edtTekichuRitsuGokeiTHTR2;
    QLabel* lblTekichuRitsuGokeiTHTR2;
    QCheckBox* chkTekichuRitsuGokeiTHTRRange;

    QLabel* lblKitaichiGokei;
    TRightEdit* edtKitaichiGokei1;
    QLabel* lblKitaichiGokei1;
    TRightEdit* edtKitaichiGokei2;
    QLabel* lblKitaichiGokei2;
    QCheckBox* chkKitaichiGokeiRange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TRowControls {
        QLabel* Caption;
        TRightEdit* Edit1;
        QLabel* Label1;
        TRightEdit* Edit2;
        QLabel* Label2;
        QCheckBox* Range;
    };
    std::array<TRowControls, JokenRowCount> Rows_{};

    const TRowControls& RowOf(TJokenRow row) const { return Rows_[static_cast<size_t>(row)]; }
    void SetRange(TJokenRow row, bool on);
    void SetFactorEnabled(TJokenRow plain, TJokenRow factor, bool on);
    void FieldExit(TJokenField field);
};
