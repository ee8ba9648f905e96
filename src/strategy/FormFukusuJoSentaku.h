#pragma once
// The multi-racecourse dialog ("競馬場　複数選択"): one box per racecourse;
// OK writes the ticked courses of the area into the owner's condition. Each
// owner creates its own dialog and gives it the triple-umatan condition; the
// automatic condition is reached through the installed TAutoJokenTarget.
#include <QDialog>
#include <array>
#include <cstdint>

#include "platform/UiServices.h"
#include "strategy/UnitFukusuJoSentaku.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class TSimulationJokenTripleUmatan;

class TfrmFukusuJoSentaku : public QDialog {
    Q_OBJECT
public:
    TfrmFukusuJoSentaku(QWidget* owner, TSimulationJokenTripleUmatan* tripleUmatan);

    void LoadAutoHandleJo(int32_t area);
    void LoadTripleUmatanJo();
    void StoreCheckedJo();
    int CheckInput();
    void UncheckAll();
    void CheckAllJRA();
    void CheckAllNankan();
    void CheckAllNotNankan();
    TMsgResult ShowModal();

    void FormCreate();
    void btnOKClick();

    // chkFukusuJo01 ... in the order of FukusuJoBoxes().
    QCheckBox* Box(const char* code) const;

    QGroupBox* grbJRA;
    QGroupBox* grbNankan;
    QGroupBox* grbNotNankan;
    std::array<QCheckBox*, FukusuJoCount> chkFukusuJo;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    // The boxes into the choice and back, and the layout onto the window.
    void ToChoice();
    void FromChoice();
    TFukusuJoSentaku choice_;
    TSimulationJokenTripleUmatan* tripleUmatan_;
};
