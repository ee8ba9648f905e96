#pragma once
// A reusable buffer of scored records: prepare it for one kind, add records
// with a score, sort them and read their numbers back in the sorted order.
// Three independent lists (normal, WIN5, triple umatan) share one counter of
// added records.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

struct TSortRec {
    double Score = 0;
    int32_t Horse[3] = {0, 0, 0};   // horse or bracket numbers, 0 where unused
    double Extra[3] = {0, 0, 0};    // travel with the record; never read back
};

struct TSortRecWin5 {
    double Score = 0;
    int32_t Horse[5] = {0, 0, 0, 0, 0};  // horse number in legs 1-5
};

struct TSortRecTripleUmatan {
    double Score = 0;
    uint8_t Horse[6] = {0, 0, 0, 0, 0, 0};  // first and second of races 1, 2 and 3
};

class TSort {
public:
    // Every combination of five legs of 18 runners.
    static constexpr int32_t Win5Capacity = 1889568;
    // The 16 x 15 ordered first-second pairs of three races, cubed.
    static constexpr int32_t TripleUmatanCapacity = 13824000;

    TSort() = default;
    TSort(const TSort&) = delete;
    TSort& operator=(const TSort&) = delete;

    // Each prepare zeroes its list at full length and restarts the shared
    // counter. A failed prepare (memory) shows its error box and keeps the counter.
    void Prepare(int32_t n);
    void PrepareWin5();
    void PrepareTripleUmatan();

    // Counts the record; stores it only while it fits the list.
    void Add(double score, int32_t h1, int32_t h2, int32_t h3, double extra1 = 0, double extra2 = 0,
             double extra3 = 0);
    void AddWin5(int32_t h1, int32_t h2, int32_t h3, int32_t h4, int32_t h5, double score);
    void AddTripleUmatan(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5, uint8_t h6, double score);

    // Stable exchange sorts of the normal list, which first takes the length
    // AddedCount (zeroed records pad it when more were counted than stored).
    // 0, or -900 on any failure; count := AddedCount.
    int32_t SortDesc(int32_t& count);
    int32_t SortAsc(int32_t& count);

    // Highest score first over records start..end; not stable. ERangeError
    // when the bounds leave the list.
    void QuickSort(int32_t start, int32_t end);
    void QuickSortWin5(int32_t start, int32_t end);
    void QuickSortAll(int32_t& count);
    void QuickSortAllWin5(int32_t& count);

    // ERangeError outside the list or for k outside the record's numbers.
    int32_t HorseOf(int32_t i, uint8_t k) const;
    int32_t HorseOfWin5(int32_t i, uint8_t k) const;
    uint8_t HorseOfTripleUmatan(int32_t i, uint8_t k) const;
    int32_t Count() const { return AddedCount; }

    // Stored records of each list (the list's length).
    int32_t Length() const { return static_cast<int32_t>(Items.size()); }
    int32_t LengthWin5() const { return win5Length_; }
    int32_t LengthTripleUmatan() const { return tripleLength_; }
    const TSortRec& Item(int32_t i) const;
    const TSortRecWin5& ItemWin5(int32_t i) const;
    const TSortRecTripleUmatan& ItemTripleUmatan(int32_t i) const;

    std::vector<TSortRec> Items;
    int32_t AddedCount = 0;

private:
    struct TFree {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<TSortRecWin5[], TFree> win5_;
    int32_t win5Length_ = 0;
    std::unique_ptr<TSortRecTripleUmatan[], TFree> triple_;
    int32_t tripleLength_ = 0;

    int32_t ExchangeSort(int32_t& count, bool descending);
    int32_t NextIndex();
};
