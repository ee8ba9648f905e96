#include "race/ClassHaitoWin5.h"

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

// A horse number can only equal a leg number of 0..255.
bool Packable(int32_t leg) { return leg >= 0 && leg <= 255; }

}  // namespace

void TWin5HaitoTable::Load(const std::string& record) {
    for (auto& p : prefixes_) p.clear();
    paid_.clear();
    items_.clear();
    jogen_ = THaito::GetWin5HaraimodoshiJogen(record);
    for (size_t k = 0; k < THaito::ItemCount; ++k) {
        const size_t at = THaito::ItemStart + k * THaito::ItemLength;
        if (at + THaito::ItemLength > record.size()) break;
        TItem item;
        item.Kumiban = record.substr(at, 10);
        // The first blank combination ends the list.
        if (JTrim(item.Kumiban).empty()) break;
        for (size_t i = 0; i < 5; ++i) item.Legs[i] = IntOrZero(item.Kumiban.substr(i * 2, 2));
        item.Haraimodoshi = IntOrZero(record.substr(at + 10, 9));
        item.Votes = Int64OrZero(record.substr(at + 19, 10));
        uint64_t key = 0;
        for (size_t i = 0; i < 5 && Packable(item.Legs[i]); ++i) {
            key = key << 8 | static_cast<uint64_t>(item.Legs[i]);
            prefixes_[i].push_back(key);
            if (i == 4) paid_.emplace_back(key, item.Votes != 0 ? item.Haraimodoshi : jogen_);
        }
        items_.push_back(std::move(item));
    }
    for (auto& p : prefixes_) {
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
    }
    // The first item of a combination pays; a stable sort keeps it in front.
    std::stable_sort(paid_.begin(), paid_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

int32_t TWin5HaitoTable::Haraimodoshi(const std::array<uint8_t, 5>& h, uint8_t& tekichu) const {
    // Leading legs shared with some paid combination: a prefix of length n
    // is held only when the shorter ones are, so a ticket raises the counter
    // only when it holds the prefix one longer than the counter already is.
    const int from = std::min<int>(tekichu, 4);
    uint64_t key = 0;
    for (int i = 0; i < from; ++i) key = key << 8 | h[static_cast<size_t>(i)];
    int hit = from;
    for (int i = from; i < 5; ++i) {
        key = key << 8 | h[static_cast<size_t>(i)];
        const auto& p = prefixes_[static_cast<size_t>(i)];
        if (!std::binary_search(p.begin(), p.end(), key)) break;
        hit = i + 1;
    }
    if (hit > tekichu) tekichu = static_cast<uint8_t>(hit);
    if (hit < 5) return 0;
    const auto it = std::lower_bound(paid_.begin(), paid_.end(), key,
                                     [](const auto& e, uint64_t k) { return e.first < k; });
    return it != paid_.end() && it->first == key ? it->second : 0;
}
