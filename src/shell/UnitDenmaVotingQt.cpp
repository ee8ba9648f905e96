/*
 * Connects the race card to the betting navigation and the voting windows through the hooks in
 * DenmaVotingHooks(). InstallDenmaVoting fills the hooks and RemoveDenmaVoting empties them. Both
 * navigation entries first register the open card as the one NaviRaceCard() returns, then find or
 * create the navigation window, run it and show it. One static adapter, shared by all calls,
 * forwards to whichever card was attached last.
 */
#include "shell/UnitDenmaVotingQt.h"

#include <QApplication>
#include <QPointer>

#include "app/UnitChildPlacementQt.h"
#include "app/UnitChildWindowHooks.h"
#include "screens/FormDenma.h"
#include "strategy/FormBakenNavi.h"
#include "voting/FormIpatStandard.h"
#include "voting/FormPackTohyo.h"

namespace {

// The open race card as the navigation reads it.
class TDenmaNaviCard : public TNaviRaceCard {
public:
    // Turns null by itself when the card is destroyed; the methods below don't check it, so the
    // adapter may be registered only while a card exists.
    QPointer<TfrmDenma> Card;
    TRace& CurrentRace() override { return Card->Race(); }
    int32_t CurrentPosition() const override { return Card->Position(); }
    void ShowRace(int32_t position) override { Card->ShowRace(position); }
};

TDenmaNaviCard& NaviCard() {
    static TDenmaNaviCard card;
    return card;
}

// The navigation reads the card that handed over; it forgets it when the
// card goes.
void AttachCard() {
    TDenmaNaviCard& card = NaviCard();
    // Connects once per card, so repeated calls don't pile up handlers.
    if (card.Card != frmDenma) {
        card.Card = frmDenma;
        if (frmDenma)
            QObject::connect(frmDenma, &QObject::destroyed, [] {
                // Another reader may have been registered since; only this adapter is withdrawn.
                if (NaviRaceCard() == &NaviCard()) NaviRaceCard() = nullptr;
            });
    }
    NaviRaceCard() = card.Card ? &card : nullptr;
}

TfrmBakenNavi* FindOrCreateNavi(bool& created) {
    for (QWidget* w : QApplication::allWidgets()) {
        auto* navi = qobject_cast<TfrmBakenNavi*>(w);
        if (!navi || navi->objectName() != QStringLiteral("frmBakenNavi")) continue;
        // A closed window waits hidden for its deletion: never reuse it.
        if ((navi->parentWidget() ? navi->parentWidget() : navi)->isHidden()) continue;
        created = false;
        return navi;
    }
    created = true;
    auto* navi = new TfrmBakenNavi;
    navi->setAttribute(Qt::WA_DeleteOnClose);
    if (ChildWindowHooks().AddMdiChild) ChildWindowHooks().AddMdiChild(navi);
    return navi;
}

void ShowNavi(TfrmBakenNavi* navi) { ShowChildFrame(navi); }

void CallBakenNavi(const TDenmaNaviCall& call) {
    AttachCard();
    bool created = false;
    TfrmBakenNavi* navi = FindOrCreateNavi(created);
    // A reused window still holds the rows of its previous call.
    if (!created) navi->ClearKitaichiGridRows();
    for (const TDenmaKaimeSet& s : call.Rows) navi->AddKitaichiGridRow(s.Kakeshiki, s.Hoshiki, s.Tensu, s.Kitaichi);
    navi->ExecNavi(call.NaviKubun, call.SisuReadFlag, call.OddsFlag, call.SisuPos);
    ShowNavi(navi);
}

}  // namespace

void InstallDenmaVoting() {
    TDenmaHooks& hooks = DenmaVotingHooks();
    hooks.CallBakenNavi = CallBakenNavi;
    // frmDenma is read when the hook runs, not at installation.
    hooks.ShowIpatStandard = [](const _TohyoYoko& yoko) { OpenIpatStandard(yoko, frmDenma); };
    hooks.CallPackTohyo = [](const TDenmaPackLine& line) {
        OpenPackTohyo(true, line.RaceDate, line.Course, line.Masks, line.RaceNo, line.Kakeshiki, line.Hoshiki,
                      line.Tensu, 0, line.Multi);
    };
}

// Unlike CallBakenNavi, leaves the rows of a reused window alone and passes on the result of
// ExecNavi.
int32_t ExecNaviForRaceCard(uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos) {
    AttachCard();
    bool created = false;
    TfrmBakenNavi* navi = FindOrCreateNavi(created);
    const int32_t r = navi->ExecNavi(naviKubun, tekichuRitsuFlag, oddsFlag, sisuPos);
    ShowNavi(navi);
    return r;
}

void RemoveDenmaVoting() {
    DenmaVotingHooks() = TDenmaHooks{};
    if (NaviRaceCard() == &NaviCard()) NaviRaceCard() = nullptr;
}
