/*
 * Connects the race card to the strategy layer's extraction frame by filling the table that
 * DenmaStrategyHooks() returns. The installed factory builds a frame and pairs it with an adapter,
 * which carries values between the frame and the card's settings struct and hands out judges. A
 * judge works on conditions it holds by value, apart from the frame. Installation has to come
 * before a card asks for its frame.
 */
#include "shell/DenmaStrategyHooksQt.h"

#include <QPointer>

#include "screens/FormDenmaKitaichi.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/FrameChushutsuJoken.h"
#include "shell/UnitDenmaVotingQt.h"

namespace {

class TJudge : public TKitaichiJudge {
public:
    explicit TJudge(TChushutsuJoken joken) : joken_(std::move(joken)) {}
    bool HeikinTekichuRitsuEnabled() const override { return joken_.Values().HeikinTekichuRitsuEnabled; }
    bool MatchTekichuRitsu(double t) const override { return joken_.MatchTekichuRitsu(t); }
    bool MatchHeikinTekichuRitsu(double h, double t) const override { return joken_.MatchHeikinTekichuRitsu(h, t); }
    bool MatchKitaichiText(const std::string& s) const override { return joken_.MatchKitaichiText(s); }
    bool MatchOddsText(const std::string& s) const override { return joken_.MatchOddsText(s); }
    bool MatchHyoukachiText(const std::string& s) const override { return joken_.MatchHyoukachiText(s); }

private:
    TChushutsuJoken joken_;
};

// Works on a frame it does not own. With no frame left, CheckRange() gives 0, Judge() uses default
// conditions, Store() returns default settings and the two setters do nothing.
class TPanel : public TKitaichiJokenPanel {
public:
    explicit TPanel(TfraChushutsuJoken* frame) : frame_(frame) {}
    int CheckRange() override { return frame_ ? frame_->CheckRange() : 0; }
    std::unique_ptr<TKitaichiJudge> Judge() const override {
        return std::make_unique<TJudge>(frame_ ? frame_->Joken() : TChushutsuJoken());
    }
    void LinkKitaichi(const std::string& lower) override {
        if (!frame_) return;
        // Reading the values, changing one group and writing them back keeps the other conditions.
        // A lower of "1.2" leaves Kitaichi as "1.2", an empty upper bound and Range false.
        TChushutsuJokenValues v = frame_->Values();
        v.Kitaichi.Lower = lower;
        v.Kitaichi.Upper.clear();
        v.Kitaichi.Range = false;
        frame_->SetValues(v);
    }
    void Restore(const TKitaichiJokenSettings& s) override {
        if (!frame_) return;
        TChushutsuJokenValues v = frame_->Values();
        // The braces fill lower bound, upper bound and range flag in that order; Store() maps them
        // back the same way, so both must change together.
        v.TekichuRitsu = {s.TekichuRitsu1, s.TekichuRitsu2, s.TekichuRitsuRange};
        v.Kitaichi = {s.Kitaichi1, s.Kitaichi2, s.KitaichiRange};
        v.Hyoukachi = {s.Hyoukachi1, s.Hyoukachi2, s.HyoukachiRange};
        v.Odds = {s.Odds1, s.Odds2, s.OddsRange};
        // The coefficient has one value, kept in Lower; Upper and Range stay as the frame had
        // them.
        v.HeikinTekichuRitsu.Lower = s.HeikinTekichuRitsuKeisu;
        v.HeikinTekichuRitsuEnabled = s.HeikinTekichuRitsuEnabled;
        v.HyoukachiVisible = s.HyoukachiVisible;
        frame_->SetValues(v);
    }
    TKitaichiJokenSettings Store() const override {
        TKitaichiJokenSettings s;
        if (!frame_) return s;
        const TChushutsuJokenValues v = frame_->Values();
        s.TekichuRitsu1 = v.TekichuRitsu.Lower, s.TekichuRitsu2 = v.TekichuRitsu.Upper;
        s.Kitaichi1 = v.Kitaichi.Lower, s.Kitaichi2 = v.Kitaichi.Upper;
        s.Hyoukachi1 = v.Hyoukachi.Lower, s.Hyoukachi2 = v.Hyoukachi.Upper;
        s.Odds1 = v.Odds.Lower, s.Odds2 = v.Odds.Upper;
        s.TekichuRitsuRange = v.TekichuRitsu.Range, s.KitaichiRange = v.Kitaichi.Range;
        s.HyoukachiRange = v.Hyoukachi.Range, s.OddsRange = v.Odds.Range;
        s.HeikinTekichuRitsuEnabled = v.HeikinTekichuRitsuEnabled;
        s.HeikinTekichuRitsuKeisu = v.HeikinTekichuRitsu.Lower;
        s.HyoukachiVisible = v.HyoukachiVisible;
        return s;
    }

private:
    // Turns null by itself when Qt deletes the frame with its parent, which can happen while the
    // panel still exists.
    QPointer<TfraChushutsuJoken> frame_;
};

}  // namespace

void InstallDenmaStrategyHooks() {
    TDenmaStrategyHooks& h = DenmaStrategyHooks();
    h.CreateJokenFrame = [](QWidget* parent) {
        auto* frame = new TfraChushutsuJoken(parent);
        // The tab judges single bets only: no set totals.
        frame->pnlTekichuRitsuGokei->hide();
        frame->pnlKitaichiGokei->hide();
        // The panel has a fixed size and no layout, so its size hint is
        // invalid (-1): its height is what the frame needs.
        frame->setFixedHeight(frame->pnlMain->height());
        TKitaichiJokenFrame made;
        made.Widget = frame;
        made.Panel = std::make_unique<TPanel>(frame);
        return made;
    };
    h.ExecNavi = ExecNaviForRaceCard;
}

void RemoveDenmaStrategyHooks() { DenmaStrategyHooks() = {}; }
