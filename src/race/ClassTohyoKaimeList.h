#pragma once
// The working list of chosen tickets with its running totals: normal, WIN5
// and triple-umatan tickets, the stake total, the sum of hit rates and the
// stake-weighted expected-value sum. The navigation and back-test runs fill
// it; the voting subsystem's ticket list adds the sending on top of it.
#include <array>
#include <cstdint>
#include <vector>

struct TTohyoKaimeItem {
    uint8_t Kakeshiki = 0;  // bet type 1-8
    uint8_t Umaban1 = 0, Umaban2 = 0, Umaban3 = 0;
    int32_t Units = 0;      // stake div 100
    int32_t Kingaku = 0;    // stake, yen
};
struct TTohyoKaimeWin5 {
    std::array<uint8_t, 5> Umaban{};
    int32_t Units = 0;  // stake div 100
    int32_t Kingaku = 0;
};
struct TTohyoKaimeTripleUmatan {
    std::array<uint8_t, 6> Umaban{};  // 1st and 2nd of each of the three races
    int32_t Units = 0;                // stake div 10
    int32_t Kingaku = 0;
};

class TTohyoKaimeList {
public:
    static constexpr int32_t MaxKaime = 5000;
    static constexpr int32_t MaxWin5 = 1889568;           // 18^5
    static constexpr int32_t MaxTripleUmatan = 13824000;  // 240^3
    static constexpr int32_t ListFull = -906;

    std::array<TTohyoKaimeItem, MaxKaime + 1> Kaime{};  // only 0-4999 are used
    std::vector<TTohyoKaimeWin5> KaimeWin5;
    std::vector<TTohyoKaimeTripleUmatan> KaimeTripleUmatan;
    int32_t KaimeCount = 0;      // of the list filled last; shared by the three lists
    int64_t KingakuSum = 0;      // yen
    double TekichuRitsuSum = 0;  // percent
    double KitaichiSum = 0;      // sum of stake x expected value (percent)

    void Clear();
    void ClearWin5();
    void ClearTripleUmatan();
    // 0, or ListFull when the list holds its maximum already (nothing changes).
    // Stake total and count are checked additions (EIntOverflow).
    int32_t Add(uint8_t kakeshiki, uint8_t umaban1, uint8_t umaban2, uint8_t umaban3, int32_t kingaku,
                double tekichuRitsu);
    int32_t AddWin5(const std::array<uint8_t, 5>& umaban, int32_t kingaku, double tekichuRitsu);
    int32_t AddTripleUmatan(const std::array<uint8_t, 6>& umaban, int32_t kingaku, double tekichuRitsu);
    // Adds stake x ExpectedValue(odds, hit rate); nothing when the hit rate is 0.
    int32_t AddKitaichiSum(int32_t kingaku, double tekichuRitsu, double odds);
};
