#include "race/ClassSort.h"

#include <cmath>
#include <new>
#include <utility>

#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/RangeArray.h"

namespace {

void ShowPrepareError(const char* text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
}

// Zeroed storage of n records; the pages are fresh, so an unused tail costs nothing.
template <typename Rec, typename Ptr>
bool AllocateZeroed(Ptr& ptr, int32_t& length, int32_t n) {
    void* p = std::calloc(static_cast<size_t>(n), sizeof(Rec));
    if (p == nullptr) return false;
    ptr.reset(static_cast<Rec*>(p));
    length = n;
    return true;
}

// Highest score first. The partition is the classic one: the middle record
// is the pivot, records scoring above it are gathered behind the first
// place, and the pivot ends between the two parts; equal scores therefore end
// up where that partition puts them. The ranges are kept on an explicit stack,
// so a long block of equal scores cannot exhaust the call stack. Where every
// record of a range is known not to score above the pivot (the range lies
// right of an earlier pivot of at least that score), the partition would only
// exchange the first record with the middle one: it is done without the scan,
// which keeps a large block of equal scores linear.
template <typename Rec>
void QuickSortRange(Rec* a, int32_t start, int32_t end) {
    struct TRange {
        int32_t S, E;
        bool Bounded;  // no record of the range scores above Bound
        double Bound;
    };
    std::vector<TRange> stack;
    stack.push_back({start, end, false, 0.0});
    while (!stack.empty()) {
        TRange r = stack.back();
        stack.pop_back();
        while (r.S < r.E) {
            const int32_t mid = static_cast<int32_t>((static_cast<int64_t>(r.S) + r.E) / 2);
            const Rec pivot = a[mid];
            if (r.Bounded && pivot.Score >= r.Bound) {
                a[mid] = a[r.S];
                a[r.S] = pivot;
                ++r.S;
                continue;
            }
            a[mid] = a[r.S];
            int32_t k = r.S;
            for (int32_t j = r.S + 1; j <= r.E; ++j) {
                if (a[j].Score > pivot.Score) {
                    ++k;
                    std::swap(a[j], a[k]);
                }
            }
            a[r.S] = a[k];
            a[k] = pivot;
            TRange left{r.S, k - 1, r.Bounded, r.Bound};
            TRange right = std::isnan(pivot.Score) ? TRange{k + 1, r.E, r.Bounded, r.Bound}
                                                   : TRange{k + 1, r.E, true, pivot.Score};
            // The larger range waits on the stack; the smaller goes on at once.
            if (left.E - left.S > right.E - right.S) std::swap(left, right);
            stack.push_back(right);
            r = left;
        }
    }
}

void CheckSortBounds(int32_t start, int32_t end, int32_t length) {
    if (start < 0) ThrowIndexError(start, 0, static_cast<int64_t>(length) - 1);
    if (end >= length) ThrowIndexError(end, 0, static_cast<int64_t>(length) - 1);
}

void CheckRecord(int32_t i, int32_t length) {
    if (i < 0 || i >= length) ThrowIndexError(i, 0, static_cast<int64_t>(length) - 1);
}

}  // namespace

void TSort::Prepare(int32_t n) {
    try {
        if (n < 0) throw std::bad_alloc();
        std::vector<TSortRec> fresh(static_cast<size_t>(n));
        Items.swap(fresh);
    } catch (const std::exception&) {
        ShowPrepareError("SORT準備エラー");
        return;
    }
    AddedCount = 0;
}

void TSort::PrepareWin5() {
    win5_.reset();
    win5Length_ = 0;
    if (!AllocateZeroed<TSortRecWin5>(win5_, win5Length_, Win5Capacity)) {
        ShowPrepareError("Win5SORT準備エラー");
        return;
    }
    AddedCount = 0;
}

void TSort::PrepareTripleUmatan() {
    triple_.reset();
    tripleLength_ = 0;
    if (!AllocateZeroed<TSortRecTripleUmatan>(triple_, tripleLength_, TripleUmatanCapacity)) {
        ShowPrepareError("トリプル馬単SORT準備エラー");
        return;
    }
    AddedCount = 0;
}

int32_t TSort::NextIndex() {
    AddedCount = CheckedAdd<int32_t>(AddedCount, 1);
    return AddedCount - 1;
}

void TSort::Add(double score, int32_t h1, int32_t h2, int32_t h3, double extra1, double extra2, double extra3) {
    const int32_t i = NextIndex();
    if (i >= Length()) return;
    TSortRec& r = Items[static_cast<size_t>(i)];
    r.Score = score;
    r.Horse[0] = h1;
    r.Horse[1] = h2;
    r.Horse[2] = h3;
    r.Extra[0] = extra1;
    r.Extra[1] = extra2;
    r.Extra[2] = extra3;
}

void TSort::AddWin5(int32_t h1, int32_t h2, int32_t h3, int32_t h4, int32_t h5, double score) {
    const int32_t i = NextIndex();
    if (i >= win5Length_) return;
    TSortRecWin5& r = win5_[static_cast<size_t>(i)];
    r.Score = score;
    r.Horse[0] = h1;
    r.Horse[1] = h2;
    r.Horse[2] = h3;
    r.Horse[3] = h4;
    r.Horse[4] = h5;
}

void TSort::AddTripleUmatan(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5, uint8_t h6,
                            double score) {
    const int32_t i = NextIndex();
    if (i >= tripleLength_) return;
    TSortRecTripleUmatan& r = triple_[static_cast<size_t>(i)];
    r.Score = score;
    r.Horse[0] = h1;
    r.Horse[1] = h2;
    r.Horse[2] = h3;
    r.Horse[3] = h4;
    r.Horse[4] = h5;
    r.Horse[5] = h6;
}

int32_t TSort::ExchangeSort(int32_t& count, bool descending) {
    try {
        Items.resize(static_cast<size_t>(AddedCount));
        const int32_t last = AddedCount - 1;
        for (int32_t i = 1; i <= last; ++i) {
            for (int32_t j = last; j >= i; --j) {
                const double a = Items[static_cast<size_t>(j)].Score;
                const double b = Items[static_cast<size_t>(j - 1)].Score;
                if (descending ? a > b : a < b) std::swap(Items[static_cast<size_t>(j)], Items[static_cast<size_t>(j - 1)]);
            }
        }
    } catch (const std::exception&) {
        return -900;
    }
    count = AddedCount;
    return 0;
}

int32_t TSort::SortDesc(int32_t& count) { return ExchangeSort(count, true); }
int32_t TSort::SortAsc(int32_t& count) { return ExchangeSort(count, false); }

void TSort::QuickSort(int32_t start, int32_t end) {
    if (start >= end) return;
    CheckSortBounds(start, end, Length());
    QuickSortRange(Items.data(), start, end);
}

void TSort::QuickSortWin5(int32_t start, int32_t end) {
    if (start >= end) return;
    CheckSortBounds(start, end, win5Length_);
    QuickSortRange(win5_.get(), start, end);
}

void TSort::QuickSortAll(int32_t& count) {
    QuickSort(0, AddedCount - 1);
    count = AddedCount;
}

void TSort::QuickSortAllWin5(int32_t& count) {
    QuickSortWin5(0, AddedCount - 1);
    count = AddedCount;
}

const TSortRec& TSort::Item(int32_t i) const {
    CheckRecord(i, Length());
    return Items[static_cast<size_t>(i)];
}

const TSortRecWin5& TSort::ItemWin5(int32_t i) const {
    CheckRecord(i, win5Length_);
    return win5_[static_cast<size_t>(i)];
}

const TSortRecTripleUmatan& TSort::ItemTripleUmatan(int32_t i) const {
    CheckRecord(i, tripleLength_);
    return triple_[static_cast<size_t>(i)];
}

int32_t TSort::HorseOf(int32_t i, uint8_t k) const {
    if (k > 2) ThrowIndexError(k, 0, 2);
    return Item(i).Horse[k];
}

int32_t TSort::HorseOfWin5(int32_t i, uint8_t k) const {
    if (k > 4) ThrowIndexError(k, 0, 4);
    return ItemWin5(i).Horse[k];
}

uint8_t TSort::HorseOfTripleUmatan(int32_t i, uint8_t k) const {
    if (k > 5) ThrowIndexError(k, 0, 5);
    return ItemTripleUmatan(i).Horse[k];
}
