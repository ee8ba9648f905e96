#include "race/ClassHaitoLegs.h"

#include <algorithm>

#include "app/jString.h"
#include "platform/Numeric.h"
#include "race/ClassHaito.h"

namespace {

// The fields as THaito reads them: not numeric is 0.
int32_t IntOrZero(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(text), v) ? v : 0;
}

int64_t Int64OrZero(const std::string& text) {
    const std::string t = JTrim(text);
    return AllDigits(t) && t.size() <= 18 ? std::stoll(t) : 0;
}

// A horse number can only equal a number of 0..255.
bool Packable(int32_t n) { return n >= 0 && n <= 255; }

}  // namespace

void THaitoLegsTable::Load(const std::string& record) {
    for (auto& p : prefixes_) p.clear();
    paid_.clear();
    ClearItems();
    jogen_ = THaito::GetWin5HaraimodoshiJogen(record);
    const size_t legs = numbers_ / perLeg_;
    for (size_t k = 0; k < THaito::ItemCount; ++k) {
        const size_t at = THaito::ItemStart + k * THaito::ItemLength;
        if (at + THaito::ItemLength > record.size()) break;
        const std::string kumiban = record.substr(at, 10);
        // The first blank combination ends the list.
        if (JTrim(kumiban).empty()) break;
        TNumbers numbers{};
        if (!Decode(kumiban, numbers)) break;
        const int32_t haraimodoshi = IntOrZero(record.substr(at + 10, 9));
        const int64_t votes = Int64OrZero(record.substr(at + 19, 10));
        uint64_t key = 0;
        for (size_t leg = 0; leg < legs; ++leg) {
            const auto first = numbers.begin() + static_cast<std::ptrdiff_t>(leg * perLeg_);
            if (!std::all_of(first, first + static_cast<std::ptrdiff_t>(perLeg_), Packable)) break;
            for (auto n = first; n != first + static_cast<std::ptrdiff_t>(perLeg_); ++n)
                key = key << 8 | static_cast<uint64_t>(*n);
            prefixes_[leg].push_back(key);
            if (leg + 1 == legs) paid_.emplace_back(key, votes != 0 ? haraimodoshi : jogen_);
        }
        Keep(kumiban, numbers, haraimodoshi, votes);
    }
    for (auto& p : prefixes_) {
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
    }
    // The first item of a combination pays; a stable sort keeps it in front.
    std::stable_sort(paid_.begin(), paid_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

int32_t THaitoLegsTable::Lookup(std::span<const uint8_t> h, uint8_t& tekichu) const {
    // Leading legs shared with some paid combination: a prefix of n legs is
    // held only when the shorter ones are, so a ticket raises the counter
    // only when it holds the prefix one leg longer than the counter already is.
    const size_t legs = numbers_ / perLeg_;
    const size_t from = std::min<size_t>(tekichu, legs - 1);
    uint64_t key = 0;
    for (size_t i = 0; i < from * perLeg_; ++i) key = key << 8 | h[i];
    size_t hit = from;
    for (size_t leg = from; leg < legs; ++leg) {
        for (size_t i = leg * perLeg_; i < (leg + 1) * perLeg_; ++i) key = key << 8 | h[i];
        const auto& p = prefixes_[leg];
        if (!std::binary_search(p.begin(), p.end(), key)) break;
        hit = leg + 1;
    }
    if (hit > tekichu) tekichu = static_cast<uint8_t>(hit);
    if (hit < legs) return 0;
    const auto it = std::lower_bound(paid_.begin(), paid_.end(), key,
                                     [](const auto& e, uint64_t k) { return e.first < k; });
    return it != paid_.end() && it->first == key ? it->second : 0;
}
