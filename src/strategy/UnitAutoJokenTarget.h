#pragma once
// The automatic operation's working condition as the dialogs of this folder
// write it. The automatic operation comes later in the chain; it installs
// its implementation while its window is open. With none installed that
// condition is skipped.
#include <cstdint>
#include <string>

struct TTaishoBaSetting;

class TAutoJokenTarget {
public:
    virtual ~TAutoJokenTarget() = default;
    virtual void ClearTaishoBa() = 0;
    // hoshiki 0 通常, 1 流し, 2 BOX, 3 ﾌｫｰﾒｰｼｮﾝ; the target takes the groups of
    // that method (all three formation legs whatever the bet type).
    virtual void StoreTaishoBa(uint8_t hoshiki, const TTaishoBaSetting& setting) = 0;
    // Racecourse list: two-digit course codes one after another.
    virtual std::string JoList() const = 0;
    virtual void SetJoList(const std::string& list) = 0;
    // The area the list was stored for (0 JRA, 1 南関東, 2 other NAR, 3 all NAR).
    virtual int32_t JoArea() const = 0;
};

TAutoJokenTarget* AutoJokenTarget();
// Not owned; nullptr removes it.
void SetAutoJokenTarget(TAutoJokenTarget* target);
