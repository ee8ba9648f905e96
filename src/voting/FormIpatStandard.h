#pragma once
// The standard IPAT vote pad window: a view over TIpatStandard.
#include <QDialog>
#include <array>

#include "voting/ClassIpatStandard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRichGrid;

class TfrmIpatStandard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIpatStandard(QWidget* owner = nullptr);
    ~TfrmIpatStandard() override;

    void SetTohyoYoko(const _TohyoYoko& yoko);

    void cboKakeshikiChange(int index);
    void cboHoshikiChange(int index);
    void grdMarkCheckBoxClick(int col, int row, bool checked);
    void chkMultiClick();
    void btnAllClick(int row);
    void btnClearClick(int row);
    void EditMaisu(int digit);
    void btnCClick();
    void btnSetClick();
    void btn1DeleteClick();
    void btnAllDeleteClick();
    void btnTohyoClick();
    void btnCloseClick();

    TIpatStandard Pad;

    QLabel* lblRaceDate;
    QLabel* lblCourse;
    QLabel* lblRaceNo;
    QLabel* lblKakeshikiMei;
    QComboBox* cboKakeshiki;
    QComboBox* cboHoshiki;
    TRichGrid* grdMark;
    std::array<QPushButton*, 3> btnAll{};
    std::array<QPushButton*, 3> btnClear{};
    QCheckBox* chkMulti;
    QLineEdit* txtYukoBetCount;
    std::array<QPushButton*, 10> btnKey{};
    QPushButton* btnC;
    QPushButton* btnSet;
    QLineEdit* txtKingaku;
    QLabel* lblGokeiKensu;
    QLabel* lblGokeiBet;
    QLabel* lblGokeiKingaku;
    TRichGrid* grdKaime;
    QPushButton* btnClose;
    QPushButton* btnTohyo;
    QPushButton* btn1Delete;
    QPushButton* btnAllDelete;

private:
    void LayoutMarks();  // the grid of the current bet type and method
    void ShowMarks();    // the check marks, the buttons and the count
    void ShowList();
    void ShowTotals();
    bool filling_ = false;
};

// The race card's entry into the pad: the pad made with owner as its owner,
// the race handed over, shown modally and freed when it closes.
void OpenIpatStandard(const _TohyoYoko& yoko, QWidget* owner);
