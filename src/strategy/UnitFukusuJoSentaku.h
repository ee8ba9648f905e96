#pragma once
// The racecourse choice of the multi-racecourse dialog: one box per course,
// the areas they belong to, and the course list (two-digit codes one after
// another) it reads from and writes to a condition.
#include <array>
#include <cstdint>
#include <string>

class TSimulationJokenTripleUmatan;
class TAutoJokenTarget;

struct TFukusuJoBox {
    const char* Code;
    const char* Caption;
    int Group;  // 0 中央, 1 南関東, 2 南関東以外の地方
};
constexpr int FukusuJoCount = 25;
// Group by group, in the order of the area table.
const std::array<TFukusuJoBox, FukusuJoCount>& FukusuJoBoxes();

// Where the groups stand and how tall the dialog is.
struct TFukusuJoLayout {
    int Height = 224;
    bool JraVisible = true, NankanVisible = true, NotNankanVisible = true;
    int NankanTop = 6, NotNankanTop = 54, NotNankanHeight = 90;
};

class TFukusuJoSentaku {
public:
    // 0 the automatic condition, 1 the triple-umatan back-test condition.
    uint8_t Mode = 0;
    // 0 JRA, 1 南関東, 2 other NAR, 3 all NAR.
    int32_t Area = 0;
    std::array<bool, FukusuJoCount> Checked{};
    std::array<bool, FukusuJoCount> Visible;
    TFukusuJoLayout Layout;

    TFukusuJoSentaku();

    // list and storedArea are the automatic condition's; a list shorter than
    // one code ticks the whole area, and so does an area other than the stored one.
    void LoadAutoHandleJo(int32_t area, const std::string& list, int32_t storedArea);
    // 門別 and the 南関東 courses only.
    void LoadTripleUmatanJo(const std::string& joNo);

    // The ticked codes of the current area in the area table's order.
    std::string CheckedJo() const;
    // 0, or the warning and -900 when no box of the area is ticked.
    int CheckInput() const;
    // Writes CheckedJo into the current mode's condition; a null one is skipped.
    void StoreCheckedJo(TSimulationJokenTripleUmatan* tripleUmatan, TAutoJokenTarget* target) const;

    void UncheckAll();
    void CheckAllJRA();
    void CheckAllNankan();
    void CheckAllNotNankan();
    // Ticks the box of a code; false when no box has it.
    bool CheckCode(const std::string& code);
    bool InArea(int box) const;

private:
    void CheckArea();
    void CheckList(const std::string& list, bool tripleUmatanOnly);
};
