#include "race/ClassHaitoLegs.h"

#include <algorithm>

#include "app/jString.h"
#include "race/ClassHaito.h"

namespace {

// A horse number can only equal a number of 0..255.
bool Packable(int32_t n) { return n >= 0 && n <= 255; }

}  // namespace

void THaitoLegsTable::Load(const std::string& record) {
    for (auto& p : prefixes_) p.clear();
    paid_.clear();
    ClearItems();
    jogen_ = THaito::GetWin5HaraimodoshiJogen(record);
    const size_t legs = numbers_ / perLeg_;
    THaito::TDayItem item;
    for (size_t k = 0; k < THaito::ItemCount && THaito::ReadDayItem(record, k, item); ++k) {
        // The first blank combination ends the list.
        if (JTrim(item.Kumiban).empty()) break;
        TNumbers numbers{};
        if (!Decode(item.Kumiban, numbers)) break;
        uint64_t key = 0;
        for (size_t leg = 0; leg < legs; ++leg) {
            const auto first = numbers.begin() + static_cast<std::ptrdiff_t>(leg * perLeg_);
            if (!std::all_of(first, first + static_cast<std::ptrdiff_t>(perLeg_), Packable)) break;
            for (auto n = first; n != first + static_cast<std::ptrdiff_t>(perLeg_); ++n)
                key = key << 8 | static_cast<uint64_t>(*n);
            prefixes_[leg].push_back(key);
            if (leg + 1 == legs) paid_.emplace_back(key, item.Votes != 0 ? item.Haraimodoshi : jogen_);
        }
        Keep(item.Kumiban, numbers, item.Haraimodoshi, item.Votes);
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
