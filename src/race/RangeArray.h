#pragma once
// Fixed arrays indexed Lo..Hi, and dynamic arrays indexed 0..n-1 (such as
// the per-kind arrays of the race object, sized once when it is created).
// Every index is checked: a horse, bracket or kind number that comes from
// data and lies outside the array fails the step with ERangeError instead of
// touching other memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Exceptions.h"

[[noreturn]] void ThrowIndexError(int64_t index, int64_t low, int64_t high);

template <typename T, int Lo, int Hi>
struct TRangeArray {
    static_assert(Lo <= Hi);
    static constexpr int Low = Lo;
    static constexpr int High = Hi;
    static constexpr int Size = Hi - Lo + 1;

    T& operator[](int i) { return Items[Index(i)]; }
    const T& operator[](int i) const { return Items[Index(i)]; }
    static bool InRange(int i) { return i >= Lo && i <= Hi; }
    void Fill(const T& v) { std::fill(std::begin(Items), std::end(Items), v); }
    T* begin() { return Items; }
    T* end() { return Items + Size; }
    const T* begin() const { return Items; }
    const T* end() const { return Items + Size; }

    // Visits items lo..hi in order as a loop of checked indexes would, failing
    // where it would (at lo, or after the last item), with no check per item.
    template <typename F>
    void ForRange(int lo, int hi, F&& visit) {
        if (lo > hi) return;
        Index(lo);
        const int top = hi < Hi ? hi : Hi;
        for (T *p = Items + (lo - Lo), *last = Items + (top - Lo); p <= last; ++p) visit(*p);
        if (hi > Hi) ThrowIndexError(Hi + 1, Lo, Hi);
    }

    static size_t Index(int i) {
        if (i < Lo || i > Hi) [[unlikely]]
            ThrowIndexError(i, Lo, Hi);
        return static_cast<size_t>(i - Lo);
    }

    T Items[Size]{};
};

// Indexed 0..Count()-1; sized once by Resize (contents value-initialised).
template <typename T>
class TDynArray {
public:
    TDynArray() = default;
    TDynArray(const TDynArray&) = delete;
    TDynArray& operator=(const TDynArray&) = delete;

    void Resize(int32_t n) {
        if (n < 0) ThrowIndexError(n, 0, INT32_MAX);
        items_ = std::make_unique<T[]>(static_cast<size_t>(n));
        count_ = n;
    }
    int32_t Count() const { return count_; }
    T& operator[](int32_t k) { return items_[Index(k)]; }
    const T& operator[](int32_t k) const { return items_[Index(k)]; }
    void Fill(const T& v) { std::fill(items_.get(), items_.get() + count_, v); }

private:
    size_t Index(int32_t k) const {
        if (k < 0 || k >= count_) [[unlikely]]
            ThrowIndexError(k, 0, static_cast<int64_t>(count_) - 1);
        return static_cast<size_t>(k);
    }
    std::unique_ptr<T[]> items_;
    int32_t count_ = 0;
};
