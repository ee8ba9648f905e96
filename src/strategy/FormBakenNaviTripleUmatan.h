#pragma once
// The triple-umatan navigation window "frmBakenNaviTripleUmatan": one MDI
// child showing the triple-umatan navigation (ClassBakenNaviTripleUmatan.h)
// of one NAR triple-umatan day: the combinations with hit rate, odds and
// stakes, the day's payouts and the IPAT account figures on the tab "メイン",
// the three races' check grids and the two target narrowings on "対象馬絞込",
// the options kept in the settings on "設定", and the buttons that refresh the
// day's live data, odds and indexes. Nothing is voted from here. The main
// window creates it and calls ShowKaisaibi. What it shares with the WIN5
// window is in FormBakenNaviLegs.h.
#include <functional>

#include "strategy/ClassBakenNaviTripleUmatan.h"
#include "strategy/FormBakenNaviLegs.h"

// grdNavi's columns.
enum TTripleUmatanNaviCol : int {
    TuNo = NlNo, TuSelect = NlSelect, TuKaime = NlKaime, TuTekichuRitsu = NlTekichuRitsu, TuSoneki = NlSoneki,
    TuOdds = NlOdds, TuKitaichi = NlKitaichi, TuKingaku = NlKingaku, TuHaraimodoshi = NlHaraimodoshi,
    TuUma1 = NlUma1, TuUma2, TuUma3, TuUma4, TuUma5, TuUma6,
};

class TfrmBakenNaviTripleUmatan : public TfrmBakenNaviLegs {
    Q_OBJECT
public:
    explicit TfrmBakenNaviTripleUmatan(QWidget* parent = nullptr);
    ~TfrmBakenNaviTripleUmatan() override;

    TBakenNaviTripleUmatan& Navi() { return navi_; }

    // Opens the window on the day of the record.
    void ShowKaisaibi(const std::string& record, TDateTime date);
    void ShowHaito() override;
    void SetJoColors();

    // Handlers.
    void pagBakenNaviTripleUmatanChange(int index) { PageChange(index); }
    void btnNarrowTaishoBa2Click() { NarrowClick(1); }
    void btnSokuhoGetClick();
    void btnTripleUmatanOddsShutokuClick();
    void btnGetSisuClick();
    void btnTohyoClick();
    void btnNagashiTensuClick();
    void chkNagashiMatomeClick() override;

    QTabWidget* pagBakenNaviTripleUmatan = nullptr;
    // Bottom bar
    QWidget* pnlBottom = nullptr;
    QPushButton* btnTripleUmatanOddsShutoku = nullptr;
    // 対象馬絞込: 1st and 2nd place
    TTaishoBaPanel pnlTaishoBa1, pnlTaishoBa2;

protected:
    TNaviLegsKeys Keys(TConfig& c) const override;
    uint8_t HaibunTekichuRitsuKubun(const TConfig& c) const override;
    TNaviLegsInputs& Inputs() override { return navi_.Inputs; }
    std::span<int32_t> Formulas() override { return navi_.Inputs.Formulas; }
    std::string Keibajo() const override { return navi_.KeibajoCode; }
    bool LinkEnabled() const override;
    int32_t GetPatZandaka() override { return navi_.GetPatZandaka(); }

private:
    // Live data or odds: the window disabled while the request runs; on 0
    // the races are reloaded on their next use.
    void Refresh(const char* step, const std::function<int32_t()>& request, bool infoRequest);
    void RebuildCheckGridsIfShown();

    TBakenNaviTripleUmatan& navi_;
};
