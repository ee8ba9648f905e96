#pragma once
// The target-horse settings dialog ("対象馬設定"): the target-horse rules of a
// back-test or of an automatic-betting condition, one tab per method. Its
// owner gives it the back-test condition to write; the automatic condition is
// reached through the installed TAutoJokenTarget.
#include <QDialog>
#include <array>
#include <cstdint>

#include "platform/UiServices.h"
#include "strategy/UnitBakenSimulationSetting.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TRightEdit;
class TSimulationJoken;

class TfrmBakenSimulationSetting : public QDialog {
    Q_OBJECT
public:
    // The controls of one group; KitaichiFrom/To are null for 通常.
    struct TGroup {
        QGroupBox* Box = nullptr;
        TRightEdit* RankFrom = nullptr;
        TRightEdit* RankTo = nullptr;
        QComboBox* RitsuKubun = nullptr;
        TRightEdit* RitsuFrom = nullptr;
        TRightEdit* RitsuTo = nullptr;
        QCheckBox* Heikin = nullptr;
        TRightEdit* KeisuFrom = nullptr;
        TRightEdit* KeisuTo = nullptr;
        TRightEdit* KitaichiFrom = nullptr;
        TRightEdit* KitaichiTo = nullptr;
    };

    // joken: the condition OK writes (may be null).
    explicit TfrmBakenSimulationSetting(QWidget* owner, TSimulationJoken* joken);

    void SetKakeshikiHoshiki(uint8_t kakeshiki, uint8_t hoshiki);
    // 0 or -900 after the warning (the field focused while the dialog shows).
    int CheckAndStoreJoken(uint8_t kakeshiki, uint8_t hoshiki);
    int CheckNagashiInput();
    int CheckBoxInput();
    int CheckFormationInput();
    void ClearNBFForm();
    TMsgResult ShowModal();

    // The fields as typed, and filled from a loaded condition by the owner.
    TTaishoBaSetting Values() const;
    void SetValues(const TTaishoBaSetting& s);
    TGroup& Group(TTaishoBaGroupId id);

    void btnOKClick();
    void chkNagashiJikuHeikinTekichuRitsuClick();
    void chkNagashiAiteHeikinTekichuRitsuClick();
    void chkBoxHeikinTekichuRitsuClick();
    void chkFrmHeikinTekichuRitsu1Click();
    void chkFrmHeikinTekichuRitsu2Click();
    void chkFrmHeikinTekichuRitsu3Click();

    uint8_t Kakeshiki = 0;
    uint8_t Hoshiki = 0;
    QLabel* lblMessage;
    QTabWidget* pagSetting;
    QWidget* tabTsuJo;
    QWidget* tabNagashi;
    QWidget* tabBox;
    QWidget* tabFormation;
    TGroup TsuJo, Jiku, Aite, BoxGroup;
    std::array<TGroup, 3> Frm;
    QCheckBox* chkNagashiMulti;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    int Fail(const TTaishoBaError& e);
    TSimulationJoken* joken_;
};
