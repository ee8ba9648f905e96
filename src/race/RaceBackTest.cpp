/*
 * Replays one race at a time as if bets had been placed: it loads the race data and computes its
 * figures, turns the combinations that meet the condition into tickets, and settles them against
 * the payouts. A step that returns a failure ends the race with its code. The object's totals grow
 * across calls to RunRace, while the race and ticket objects are reused.
 */
#include "race/RaceBackTest.h"

#include "app/ClassConfig.h"

TRaceBackTest::TRaceBackTest(const TBackTestCondition& condition, bool cacheDayFiles)
    : condition_(condition), race_(std::make_unique<TRace>(0)), kaime_(std::make_unique<TTempKaime>()) {
    if (cacheDayFiles) race_->DayFiles = &dayFiles_;
}

int32_t TRaceBackTest::Load(const std::string& keibajoCode, uint8_t raceNo, TDateTime date) {
    TRace& r = *race_;
    r.SetRace(keibajoCode, raceNo, date, 1);
    if (int32_t rc = r.ReadRaceInfo(); rc != RaceOk) return rc;
    if (int32_t rc = r.ReadSokuhoTenkoBaba(); rc != RaceOk) return rc;
    if (int32_t rc = r.ReadDenma(); rc != RaceOk) return rc;
    if (int32_t rc = r.ReadSokuhoUmagoto(); rc != RaceOk) return rc;
    r.TanshoRitsuGensanKeisu = gConfig != nullptr ? gConfig->TanshoRitsuGensanKeisu : Currency{};
    if (int32_t rc = r.ReadSisuFile(condition_.Kind, condition_.Formula); rc != RaceOk) return rc;
    r.CalcTekichuRitsuDenma(condition_.Kind);
    const uint8_t predicted = gConfig != nullptr ? static_cast<uint8_t>(gConfig->DisplayOddsKubun) : 0;
    if (int32_t rc = condition_.Jra == 1 ? r.ReadOddsJRA(predicted) : r.ReadOddsNAR(predicted); rc != RaceOk)
        return rc;
    r.CalcKitaichi(99);
    r.CalcHyoukachi(99);
    return RaceOk;
}

int32_t TRaceBackTest::AddCandidates() {
    TKumibanSet& t = race_->KumibanTable;
    const int n = race_->TorokuTosu;
    const Currency threshold = Currency::FromDouble(condition_.MinKitaichi);
    int32_t rc = RaceOk;
    // Once an add fails, rc holds its code and the remaining calls do nothing, so the loops need
    // no exits of their own. A full ticket list therefore fails the whole race. Cells without odds
    // are passed over, and a value equal to the threshold is accepted.
    auto add = [&](uint8_t k, const TKumibanCell& c, int a, int b, int d) {
        if (rc != RaceOk || c.Odds == 0 || c.Kitaichi < threshold) return;
        rc = kaime_->AddKaime(0, k, static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(d),
                              c.TekichuRitsu.ToDouble(), c.Odds, condition_.Kingaku);
    };
    const auto& on = condition_.Kakeshiki;
    for (int i = 1; i <= n; ++i) {
        if (on[1]) add(1, t.Tansho[i], i, 0, 0);
        if (on[2]) add(2, t.Fukusho[i], i, 0, 0);
    }
    // c starts at b because a bracket can pair with itself: 36 pairs in all.
    if (on[3])
        for (int b = 1; b <= 8; ++b)
            for (int c = b; c <= 8; ++c) add(3, t.Wakuren[b][c], b, c, 0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            if (i == j) continue;
            // Types without finishing order take each set once through i < j: 18 runners give 153
            // pairs here, but 306 ordered ones for type 6.
            if (i < j && on[4]) add(4, t.Umaren[i][j], i, j, 0);
            if (i < j && on[5]) add(5, t.Wide[i][j], i, j, 0);
            if (on[6]) add(6, t.Umatan[i][j], i, j, 0);
            if (!on[7] && !on[8]) continue;
            for (int k = 1; k <= n; ++k) {
                if (k == i || k == j) continue;
                if (i < j && j < k && on[7]) add(7, t.Sanrenpuku[i][j][k], i, j, k);
                if (on[8]) add(8, t.Sanrentan[i][j][k], i, j, k);
            }
        }
    return rc;
}

TBackTestRaceResult TRaceBackTest::RunRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime date) {
    TBackTestRaceResult out;
    kaime_->Clear();
    if ((out.Result = Load(keibajoCode, raceNo, date)) != RaceOk) return out;
    if ((out.Result = AddCandidates()) != RaceOk) return out;
    // Flag 0 selects all, so the first SelectedCount entries are the whole list below. The count
    // test keeps a race without candidates from ending as RaceNoData; it is still counted as a
    // race.
    if (kaime_->KaimeCount > 0 && (out.Result = kaime_->SelectKaime(0, 0, 0)) != RaceOk) return out;
    if ((out.Result = haito_.FindRace(keibajoCode, raceNo, date)) != RaceOk) return out;
    for (int32_t i = 0; i < kaime_->SelectedCount; ++i) {
        const TTempKaimeEntry& e = kaime_->Entries.at(static_cast<size_t>(i));
        const int32_t paid = haito_.GetHaraimodoshi(e.Num[2], e.Num[3], e.Num[4], e.Num[5]);
        if (paid < 0) {
            out.Result = paid;
            return out;
        }
        ++out.Kaime;
        out.Konyu = CheckedAdd<int64_t>(out.Konyu, e.Kingaku);
        if (paid == 0) continue;
        ++out.Tekichu;
        // The payout is per 100-yen unit: 1250 paid on a 300-yen stake gives 1250 x 3 = 3750.
        out.Haraimodoshi = CheckedAdd<int64_t>(out.Haraimodoshi, CheckedMul<int64_t>(paid, e.Maisu));
    }
    // Reached after every ticket has been settled, so a race that returned early adds nothing to
    // the totals.
    ++Races;
    Konyu = CheckedAdd(Konyu, out.Konyu);
    Haraimodoshi = CheckedAdd(Haraimodoshi, out.Haraimodoshi);
    Tekichu = CheckedAdd(Tekichu, out.Tekichu);
    return out;
}
