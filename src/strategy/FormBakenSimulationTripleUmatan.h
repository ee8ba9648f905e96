#pragma once
// The triple-umatan back-test window "frmBakenSimulationTripleUmatan"
// (馬券シミュレーショントリプル馬単): an MDI child holding the conditions of a
// triple-umatan back-test, its racecourses, the result grid and the totals,
// on the core of the multi-race back-test windows
// (FormBakenSimulationLegs.h). Its run is ClassBakenSimulationTripleUmatan.h.
#include <memory>
#include <string>

#include "strategy/ClassBakenSimulationTripleUmatan.h"
#include "strategy/FormBakenSimulationLegs.h"

class QCheckBox;
class QPushButton;
class TSimulationJokenTripleUmatan;

using TBakenSimulationTripleUmatanWindow =
    TBakenSimulationLegsWindow<TBakenSimulationTripleUmatanRunJoken, TBakenSimulationTripleUmatanRow>;

class TfrmBakenSimulationTripleUmatan : public TBakenSimulationTripleUmatanWindow {
    Q_OBJECT
public:
    static constexpr const char* Caption = "馬券シミュレーショントリプル馬単";

    explicit TfrmBakenSimulationTripleUmatan(QWidget* parent = nullptr);
    ~TfrmBakenSimulationTripleUmatan() override;

    // The run, with the day's lists kept as long as the window.
    TBakenSimulationTripleUmatan Simulation;

    void btnFukusuJoSentakuClick();

    QPushButton* btnFukusuJoSentaku = nullptr;
    QCheckBox* chkCarryOverOnly = nullptr;

protected:
    int SaveJokenFile(const std::string& file) override;
    int LoadJokenFile(const std::string& file) override;
    void ReleaseJoken() override;
    int& KeptSisuIndex() override;
    void BuildUnderDate(QBoxLayout* left) override;
    void LoadFamilyLastJoken(TConfig& config) override;
    void SaveFamilyLastJoken(TConfig& config) override;
    void ClearFamilyJoken() override;
    void ReadFamilyRunJoken() override;

private:
    std::unique_ptr<TSimulationJokenTripleUmatan> joken_;
};
