#pragma once
// The WIN5 back-test window "frmBakenSimulationWin5" (馬券シミュレーションWIN5):
// an MDI child holding the conditions of a WIN5 back-test, the result grid
// and the totals, on the core of the multi-race back-test windows
// (FormBakenSimulationLegs.h). Its run is ClassBakenSimulationWin5.h.
#include <memory>
#include <string>

#include "strategy/ClassBakenSimulationWin5.h"
#include "strategy/FormBakenSimulationLegs.h"

class TSimulationJokenWin5;

using TBakenSimulationWin5Window = TBakenSimulationLegsWindow<TBakenSimulationWin5RunJoken, TBakenSimulationWin5Row>;

class TfrmBakenSimulationWin5 : public TBakenSimulationWin5Window {
    Q_OBJECT
public:
    static constexpr const char* Caption = "馬券シミュレーションWIN5";

    explicit TfrmBakenSimulationWin5(QWidget* parent = nullptr);
    ~TfrmBakenSimulationWin5() override;

    // The run, with the day's lists kept as long as the window.
    TBakenSimulationWin5 Simulation;

protected:
    int SaveJokenFile(const std::string& file) override;
    int LoadJokenFile(const std::string& file) override;
    void ReleaseJoken() override;
    int& KeptSisuIndex() override;

private:
    std::unique_ptr<TSimulationJokenWin5> joken_;
};
