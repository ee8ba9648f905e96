#pragma once
// What the race card hands to the standard IPAT vote pad for one race: the
// race, its runners and which bet types can be voted. The pad lives in a
// later folder; the card opens it through the hook the shell installs.
#include <array>
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

struct _TohyoYoko {
    TDateTime RaceDate;
    std::string Course;     // two digits
    uint8_t RaceNo = 0;
    uint8_t Toroku = 0;     // registered runners: the horse columns of the mark grid
    std::array<uint8_t, 8> Hatsubai{};   // bet types 1-8: 1 when on sale
    std::array<uint8_t, 18> Shusso{};    // horse numbers 1-18: 1 when the horse starts
    std::array<uint8_t, 8> WakuTosu{};   // brackets 1-8: starters (only when 枠連 is on sale)
};
