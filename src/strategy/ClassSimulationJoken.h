#pragma once
// One complete set of back-test conditions and its condition file (".sim"):
// one section "SimulationJoken", one key per field.
#include <string>

#include "strategy/ClassChushutsuJoken.h"
#include "strategy/SimulationJokenKeys.h"

// Fields in file order: type, name (the key without "SimulationJoken"),
// default when the key is missing, value after Clear. JokenIndex holds the
// race-condition code (JokenIndexToCode), not the list position.
#define QV_SIMULATION_JOKEN_FIELDS(X)                                                                  \
    QV_SIMJOKEN_DATES(X)                                                                              \
    X(Int, TohyoAreaIndex, 0, Zero) X(Int, JomeiIndex, -1, Zero) X(Int, TrackIndex, -1, Zero)         \
    QV_SIMJOKEN_TRIPLE(X, Kyori)                                                                      \
    X(Switch, BabaJotai1, 1, Zero) X(Switch, BabaJotai2, 1, Zero)                                     \
    X(Switch, BabaJotai3, 1, Zero) X(Switch, BabaJotai4, 1, Zero)                                     \
    X(Int, ShubetsuIndex, -1, Zero) X(Int, JokenIndex, -1, Zero) X(Int, JuryoIndex, -1, Zero)         \
    QV_SIMJOKEN_TRIPLE(X, Tosu)                                                                       \
    X(Text, RaceNo1, "", Zero) X(Text, RaceNo2, "", Zero)                                             \
    QV_SIMJOKEN_TRIPLE(X, JusokuRitsu) QV_SIMJOKEN_TRIPLE(X, HatsuSyussoRitsu)                        \
    QV_SIMJOKEN_TRIPLE(X, YasumiakeRitsu) QV_SIMJOKEN_TRIPLE(X, HatsuTrackRitsu)                      \
    QV_SIMJOKEN_TRIPLE(X, HatsuKyoriRitsu) QV_SIMJOKEN_TRIPLE(X, HatsuCourseRitsu)                    \
    QV_SIMJOKEN_TRIPLE(X, HatsuBabaJotaiRitsu)                                                        \
    X(Int, KakeshikiIndex, -1, Zero) X(Switch, DaiyoEnabled, 0, Zero)                                 \
    QV_SIMJOKEN_TRIPLE(X, TekichuRitsu) QV_SIMJOKEN_TRIPLE(X, Kitaichi)                               \
    QV_SIMJOKEN_TRIPLE(X, Hyoukachi) QV_SIMJOKEN_TRIPLE(X, Odds)                                      \
    QV_SIMJOKEN_TRIPLE(X, TekichuRitsuGokei)                                                          \
    X(Switch, TekichuRitsuGokeiTHTREnabled, 0, Zero) QV_SIMJOKEN_TRIPLE(X, TekichuRitsuGokeiTHTR)     \
    X(Switch, HeikinTekichuRitsuEnabled, 0, Zero)                                                     \
    X(Text, HeikinTekichuRitsuKeisu1, "", Zero) X(Text, HeikinTekichuRitsuKeisu2, "", Zero)           \
    X(Switch, HeikinTekichuRitsuRange, 0, Zero)                                                       \
    X(Byte, KingakuHaibunIndex, 0, Zero) X(Text, HaibunKingaku, "", Zero) X(Text, SisuKubun, "", Zero) \
    X(Byte, TekichuRitsuChoseiOptionIndex, 0, Zero)                                                   \
    X(Coef, TekichuRitsuGensanKeisu, 0, Zero) X(Coef, TekichuRitsuChoseiKeisu, 0, Zero)               \
    X(Int, TanshoRitsuKeisanIndex, -1, Zero)                                                          \
    X(Byte, OddsKubunIndex, 0, Zero) X(Byte, TenMAOddsKubunIndex, 0, Zero)                            \
    X(Text, TenMAOddsNperDown, "", Zero) X(Text, TenMAOddsVirHyoALL, "", Zero)                        \
    X(Text, TenMAOddsVirHyoVMR, "", Zero)                                                             \
    X(Text, TenMAOdds1, "", Zero) X(Text, TenMAOdds2, "", Zero) X(Text, TenMAOdds3, "", Zero)         \
    QV_SIMJOKEN_TRIPLE(X, KitaichiGokei)                                                              \
    X(Byte, ShukeiTanniIndex, 0, Zero) X(Byte, Hoshiki, 0, Zero) X(Switch, HoseiNyuryoku, 1, On)      \
    X(Text, TsuJoRuleNumOrder1, "", Zero) X(Text, TsuJoRuleNumOrder2, "", Zero)                       \
    X(Byte, TsuJoRitsuKubun, 0, Zero) X(Text, TsuJoRitsu1, "", Zero) X(Text, TsuJoRitsu2, "", Zero)   \
    X(Switch, TsuJoHeikinTekichuRitsu, 0, Zero)                                                       \
    X(Text, TsuJoHeikinTekichuRitsuKeisu1, "", Zero) X(Text, TsuJoHeikinTekichuRitsuKeisu2, "", Zero) \
    X(Text, NagashiJikuRuleNumOrder, "", Zero) X(Text, NagashiJikuRuleNumOrder2, "", Zero)            \
    QV_SIMJOKEN_RULES(X, NagashiJiku, 1, 2)                                                           \
    X(Text, NagashiAiteRuleNum1, "", Zero) X(Text, NagashiAiteRuleNum2, "", Zero)                     \
    QV_SIMJOKEN_RULES(X, NagashiAite, 1, 2)                                                           \
    X(Switch, NagashiMulti, 0, Zero)                                                                  \
    X(Text, BoxRuleNumOrder1, "", Zero) X(Text, BoxRuleNumOrder2, "", Zero)                           \
    QV_SIMJOKEN_RULES(X, Box, 1, 2)                                                                   \
    QV_SIMJOKEN_LEG(X, 1) QV_SIMJOKEN_LEG(X, 2) QV_SIMJOKEN_LEG(X, 3)

// The rules of one target-horse group after its rank keys.
#define QV_SIMJOKEN_RULES(X, g, a, b)                                                                 \
    X(Byte, g##RitsuKubun, 0, Zero) X(Text, g##Ritsu##a, "", Zero) X(Text, g##Ritsu##b, "", Zero)     \
    X(Text, g##TanshoKitaichi##a, "", Zero) X(Text, g##TanshoKitaichi##b, "", Zero)                   \
    X(Switch, g##HeikinTekichuRitsu, 0, Zero)                                                         \
    X(Text, g##HeikinTekichuRitsuKeisu##a, "", Zero) X(Text, g##HeikinTekichuRitsuKeisu##b, "", Zero)
// One formation leg.
#define QV_SIMJOKEN_LEG(X, n)                                                                         \
    X(Text, FrmRuleNumOrder##n##_1, "", Zero) X(Text, FrmRuleNumOrder##n##_2, "", Zero)               \
    X(Byte, FrmRitsuKubun##n, 0, Zero) X(Text, FrmRitsu##n##_1, "", Zero)                             \
    X(Text, FrmRitsu##n##_2, "", Zero) X(Text, FrmTanshoKitaichi##n##_1, "", Zero)                    \
    X(Text, FrmTanshoKitaichi##n##_2, "", Zero) X(Switch, FrmHeikinTekichuRitsu##n, 0, Zero)          \
    X(Text, FrmHeikinTekichuRitsuKeisu##n##_1, "", Zero) X(Text, FrmHeikinTekichuRitsuKeisu##n##_2, "", Zero)

class TSimulationJoken {
public:
    struct _SimulationJokenRec {
        QV_SIMULATION_JOKEN_FIELDS(QV_SIMJOKEN_FIELD)
        bool operator==(const _SimulationJokenRec&) const = default;
    };
    using TKey = SimulationJokenKeys::TKey<_SimulationJokenRec>;

    TSimulationJoken();
    ~TSimulationJoken();  // clears gSimulationJoken when it points here
    TSimulationJoken(const TSimulationJoken&) = delete;
    TSimulationJoken& operator=(const TSimulationJoken&) = delete;

    // Everything empty, 0 or off except HoseiNyuryoku (on); not the load defaults.
    void Clear();
    // The target-horse rules only (通常, 流し, マルチ, BOX, the formation legs).
    void ClearTaishoBa();
    // 0; -902 when the file does not exist; -999 when it cannot be read or a
    // small number is outside 0-255. Only 0 changes the record.
    int LoadFromFile(const std::string& fileName);
    // 0 or -999; the other keys and sections of an existing file stay.
    int SaveToFile(const std::string& fileName) const;

    // The extraction frame's rows to and from the panel's values.
    TChushutsuJokenValues ToChushutsuJoken() const;
    void FromChushutsuJoken(const TChushutsuJokenValues& values);

    static const std::vector<TKey>& Keys();

    _SimulationJokenRec Rec;
};

// The back-test window's conditions while it is open.
extern TSimulationJoken* gSimulationJoken;
