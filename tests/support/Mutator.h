#pragma once
// Corrupted copies of good records for the parsers' mutation tests: bytes
// replaced (more often in the head, where dates, codes and keys are cut), or
// the record cut short. A fixed seed gives the same copies on every run.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

class Mutator {
public:
    explicit Mutator(uint32_t seed) : rng_(seed) {}
    std::string operator()(std::string r) {
        int kind = Pick(0, 3);
        if (kind == 0) return r.substr(0, static_cast<size_t>(Pick(0, static_cast<int>(r.size()))));
        int changes = Pick(1, 4);
        for (int i = 0; i < changes; ++i) {
            size_t limit = kind == 1 ? std::min<size_t>(r.size(), 40) : r.size();
            size_t at = static_cast<size_t>(Pick(0, static_cast<int>(limit) - 1));
            static const char kBytes[] = {'/', '.', ' ', '0', '9', 'A', '\r', '\n', '\0', '\x82', '\xff', '-'};
            r[at] = Pick(0, 1) ? kBytes[Pick(0, sizeof kBytes - 1)] : static_cast<char>(Pick(0, 255));
        }
        return r;
    }
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    std::mt19937 rng_;
};
