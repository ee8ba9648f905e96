#pragma once
// The WIN5 navigation window "frmBakenNaviWin5": one MDI child showing the
// WIN5 navigation (ClassBakenNaviWin5.h) of one WIN5 day: the combinations
// with hit rate, odds and stakes on the tab "メイン", the five legs' check
// grids and the target narrowing on "対象馬絞込", the options kept in the
// settings on "設定". The main window creates it and calls ShowKaisaibi.
// What it shares with the triple-umatan window is in FormBakenNaviLegs.h.
#include <functional>

#include "platform/UiServices.h"

#include "strategy/ClassBakenNaviWin5.h"
#include "strategy/FormBakenNaviLegs.h"

class TfrmBakenNaviWin5 : public TfrmBakenNaviLegs {
    Q_OBJECT
public:
    explicit TfrmBakenNaviWin5(QWidget* parent = nullptr);
    ~TfrmBakenNaviWin5() override;

    TBakenNaviWin5& Navi() { return navi_; }

    // Opens the window on the day of the record.
    void ShowKaisaibi(const std::string& record, TDateTime date);
    Q_INVOKABLE void ReflectDataImport();
    // Payout and account panels.
    void ShowHaito() override;
    void SetJoColors(const TWin5HaitoPanel& panel);

    // Handlers.
    void pagBakenNaviWin5Change(int index) { PageChange(index); }
    using TfrmBakenNaviLegs::grdCheckRaceCheckBoxClick;
    void grdCheckRaceCheckBoxClick(int leg, int col, bool checked);
    void btnSokuhoGetClick();
    void btnWin5OddsShutokuClick();
    void btnGetSisuClick();
    void btnTohyoClick();
    void btnNagashiTensuClick();
    void chkNagashiMatomeClick() override;

    // The question before more than 50 lines go (the confirmation dialog;
    // tests answer it themselves).
    std::function<TMsgResult()> AskAutomatic;

    QTabWidget* pagBakenNaviWin5 = nullptr;
    QPushButton* btnWin5OddsShutoku = nullptr;
    // 対象馬絞込
    QWidget* pnlTaishoBa = nullptr;
    QComboBox* cboTanRenFuku = nullptr;
    TRightEdit* edtHeikinTekichuRitsuKeisu = nullptr;
    TRightEdit* edtKitaichiFrom = nullptr;
    TRightEdit* edtKitaichiTo = nullptr;
    QPushButton* btnUmabanCheck = nullptr;

protected:
    TNaviLegsKeys Keys(TConfig& c) const override;
    uint8_t HaibunTekichuRitsuKubun(const TConfig& c) const override;
    TNaviLegsInputs& Inputs() override { return navi_.Inputs; }
    std::span<int32_t> Formulas() override { return navi_.Inputs.Formulas; }
    std::string Keibajo() const override { return "01"; }
    bool LinkEnabled() const override;
    int32_t GetPatZandaka() override { return navi_.GetPatZandaka(); }
    bool Busy() const override { return navi_.Busy(); }

private:
    void RebuildShownGrids();
    void SelectStake(const TWin5TohyoResult& r);
    void SetVoteBusy(bool busy);
    void SetRefreshBusy(bool busy);

    TBakenNaviWin5& navi_;
};
