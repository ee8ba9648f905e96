// Every computed value of the 24 races of the recorded demo day, folded bit
// for bit into one digest: faster forms of the race model must give the same
// bits, not only values close to them.
//
// Folded per race three times: after the race card's computation on the
// market odds with the top-two rates from the hit rates, after the
// finishing-order table with its top-two rates, and after the predicted odds
// with their expected and evaluation values:
// - race: YukoTosu, FukushoPlaces, HeikinTekichuRitsu, HaraimodoshiRitsu,
//   HatsubaiFlag, Hyosu, YosoHyosuGokei, DenmaGensanKeisu,
//   TanshoRitsuGensanKeisu, JidoTanshoRitsu with its total and minimum,
//   JidoSortTanshoRitsu with its total and minimum, SisuBorder of the kind;
// - every runner: ScratchFlag, Wakuban, TanshoNinki, FukushoTekichuRitsu,
//   RenshoRitsu, FukushoRitsu, UmagotoGoseiOdds, PoolShare, YosoShijiRitsu,
//   UmagotoKitaichi, DspOdds, DspKitaichi, DspKakeshiki, and of the kind
//   SisuValue, GassanSisu, SisuRank, HoseiValue, TanshoRitsu, RawTanshoRitsu,
//   SortTanshoRitsu, the three HensokuTanshoRitsu;
// - every cell of the eight tables of KumibanTable, ChakujunTable and
//   DenmaTable (whole arrays, unused cells included): Odds, TekichuRitsu,
//   Kitaichi, Hyoukachi, HensokuRitsu, SanchakuRitsu, Ninki.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "RaceDemoDaySupport.h"
#include "RaceLogSupport.h"

namespace {

// FNV-1a over the 8 bytes of each value (doubles by their bits).
class TDigest {
public:
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (v >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ULL;
        }
    }
    void Add(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Add(bits);
    }
    void Add(Currency v) { Add(static_cast<uint64_t>(v.Raw)); }
    template <typename T>
        requires std::is_integral_v<T>
    void Add(T v) {
        Add(static_cast<uint64_t>(static_cast<int64_t>(v)));
    }
    template <typename T, int Lo, int Hi>
    void Add(const TRangeArray<T, Lo, Hi>& a) {
        for (const T& v : a) Add(v);
    }
    void Add(const TKumibanCell& c) {
        Add(c.Odds);
        Add(c.TekichuRitsu);
        Add(c.Kitaichi);
        Add(c.Hyoukachi);
        Add(c.HensokuRitsu);
        Add(c.SanchakuRitsu);
        Add(c.Ninki);
    }
    void Add(const TKumibanSet& s) {
        Add(s.Tansho);
        Add(s.Fukusho);
        Add(s.Wakuren);
        Add(s.Umaren);
        Add(s.Wide);
        Add(s.Umatan);
        Add(s.Sanrenpuku);
        Add(s.Sanrentan);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ULL;
};

void AddRace(TDigest& d, const TRace& race, int32_t kind) {
    d.Add(race.TorokuTosu);
    d.Add(race.YukoTosu);
    d.Add(race.FukushoPlaces);
    d.Add(race.HeikinTekichuRitsu);
    d.Add(race.HaraimodoshiRitsu);
    d.Add(race.HatsubaiFlag);
    d.Add(race.Hyosu);
    d.Add(race.YosoHyosuGokei);
    d.Add(race.DenmaGensanKeisu);
    d.Add(race.TanshoRitsuGensanKeisu);
    for (int32_t i = 0; i < race.JidoTanshoRitsu.Count(); ++i) d.Add(race.JidoTanshoRitsu[i]);
    d.Add(race.JidoTanshoRitsuGokei);
    d.Add(race.JidoTanshoRitsuMin);
    for (int32_t i = 0; i < race.JidoSortTanshoRitsu.Count(); ++i) d.Add(race.JidoSortTanshoRitsu[i]);
    d.Add(race.JidoSortTanshoRitsuGokei);
    d.Add(race.JidoSortTanshoRitsuMin);
    d.Add(race.SisuBorder[kind]);
    for (int i = 1; i <= race.TorokuTosu; ++i) {
        const TMemberInfo& m = race.Members[i];
        d.Add(m.ScratchFlag);
        d.Add(m.Wakuban);
        d.Add(m.TanshoNinki);
        d.Add(m.FukushoTekichuRitsu);
        d.Add(m.RenshoRitsu);
        d.Add(m.FukushoRitsu);
        d.Add(m.UmagotoGoseiOdds);
        d.Add(m.PoolShare);
        d.Add(m.YosoShijiRitsu);
        d.Add(m.UmagotoKitaichi);
        d.Add(m.DspOdds);
        d.Add(m.DspKitaichi);
        d.Add(m.DspKakeshiki);
        d.Add(m.SisuValue[kind]);
        d.Add(m.GassanSisu[kind]);
        d.Add(m.SisuRank[kind]);
        d.Add(m.HoseiValue[kind]);
        d.Add(m.TanshoRitsu[kind]);
        d.Add(m.RawTanshoRitsu[kind]);
        d.Add(m.SortTanshoRitsu[kind]);
        for (int a = 1; a <= 3; ++a) d.Add(m.HensokuTanshoRitsu[a][kind]);
    }
    d.Add(race.KumibanTable);
    d.Add(race.ChakujunTable);
    d.Add(race.DenmaTable);
}

class RaceDemoDigestTest : public TRaceDemoDayFixture {};

}  // namespace

TEST_F(RaceDemoDigestTest, EveryValueOfTheDayBitForBit) {
    ASSERT_NO_FATAL_FAILURE(SetUpDemoDay());
    const auto races = DemoRaces();
    ASSERT_EQ(races.size(), 24u);
    auto race = NewRace();
    TDigest digest;
    for (const auto& [course, raceNo] : races) {
        SCOPED_TRACE(course + " " + std::to_string(raceNo));
        ASSERT_NO_FATAL_FAILURE(LoadRace(*race, course, raceNo));
        race->CalcRentaiRitsu();
        AddRace(digest, *race, Kind);
        race->CalcChakujunKakuritsu(Kind);
        race->CalcRentaiRitsuChakujun();
        AddRace(digest, *race, Kind);
        // The predicted odds replace the market's; their values are the
        // race card's second view.
        ASSERT_EQ(race->ReadOddsJRA(1), 0);
        race->CalcKitaichi(99);
        race->CalcHyoukachi(99);
        AddRace(digest, *race, Kind);
    }
    EXPECT_TRUE(ErrorEntries(*Log).empty());
    EXPECT_EQ(digest.Value(), 0x5E58B00A24ED2F7AULL) << std::hex << digest.Value();
}
