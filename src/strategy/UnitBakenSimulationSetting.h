#pragma once
// The target-horse rules as the settings dialog holds them, their checks and
// their storing into the back-test condition and the automatic condition.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "strategy/ClassSimulationJoken.h"

class TAutoJokenTarget;

// One group's fields, texts as typed.
struct TTaishoBaGroup {
    std::string RankFrom, RankTo;
    uint8_t RitsuKubun = 0;  // 0 単勝率, 1 連勝率, 2 複勝率
    std::string RitsuFrom, RitsuTo;
    bool Heikin = false;
    std::string KeisuFrom, KeisuTo;
    std::string KitaichiFrom, KitaichiTo;  // unused by 通常
    bool operator==(const TTaishoBaGroup&) const = default;
};

enum class TTaishoBaGroupId { TsuJo, Jiku, Aite, Box, Frm1, Frm2, Frm3 };

struct TTaishoBaSetting {
    TTaishoBaGroup TsuJo, Jiku, Aite, Box;
    std::array<TTaishoBaGroup, 3> Frm;  // legs 1-3
    bool NagashiMulti = false;

    TTaishoBaGroup& Group(TTaishoBaGroupId id);
    const TTaishoBaGroup& Group(TTaishoBaGroupId id) const;
    bool operator==(const TTaishoBaSetting&) const = default;
};

enum class TTaishoBaField { None, RankFrom, RankTo, RitsuFrom, KeisuFrom, KitaichiFrom };

struct TTaishoBaError {
    TTaishoBaGroupId Group;
    TTaishoBaField Focus;  // None: no field is focused
    std::string Message;
};

constexpr int TaishoBaOk = 0;
constexpr int TaishoBaFailed = -900;

// Every group of the method, in order; the first failure.
std::optional<TTaishoBaError> ValidateTaishoBa(const TTaishoBaSetting& s, uint8_t kakeshiki, uint8_t hoshiki);

// Validates every group of the method first; only then clears the target-horse
// rules of both conditions and stores the method's groups. A failure changes
// nothing and fills *error. 通常 with a bet type other than 単勝/複勝 only
// clears. sim or target may be null (skipped).
int StoreTaishoBa(const TTaishoBaSetting& s, uint8_t kakeshiki, uint8_t hoshiki, TSimulationJoken* sim,
                  TAutoJokenTarget* target, TTaishoBaError* error);

// The dialog's fields as a condition record holds them (every group and
// マルチ), and back: the window's settings and condition files go this way.
TTaishoBaSetting TaishoBaOf(const TSimulationJoken::_SimulationJokenRec& rec);
void PutTaishoBa(const TTaishoBaSetting& s, TSimulationJoken::_SimulationJokenRec& rec);

// The automatic mode's required-input checks: nothing is stored.
std::optional<TTaishoBaError> CheckNagashiInput(const TTaishoBaSetting& s);
std::optional<TTaishoBaError> CheckBoxInput(const TTaishoBaSetting& s);
std::optional<TTaishoBaError> CheckFormationInput(const TTaishoBaSetting& s, uint8_t kakeshiki);

// Empties every group's rank, rate and expected-value fields and resets the
// rate kinds; 通常, BOX and the formation legs also lose their average box and
// factors. The 流し average boxes, their factors and マルチ stay.
void ClearNBF(TTaishoBaSetting& s);

// What the dialog shows for a bet type and method.
struct TTaishoBaLayout {
    int Tab = 0;  // 0 通常, 1 流し, 2 BOX, 3 ﾌｫｰﾒｰｼｮﾝ
    // Formation group captions (an empty one stays as it is) and the third
    // group's visibility; unset when the bet type leaves them as they are.
    std::optional<std::array<std::string, 3>> FrmCaptions;
    std::optional<bool> Frm3Visible;
    bool MultiEnabled = false;
};
TTaishoBaLayout TaishoBaLayout(uint8_t kakeshiki, uint8_t hoshiki);

// The warning box of a failed check.
void ShowTaishoBaWarning(const std::string& message);
