/*
 * Keeps the ticks of a racecourse selection dialog and turns them into a string of two-digit
 * course codes and back. A load call comes first: it sets the mode, the area, the ticks and the
 * layout, and the later calls depend on these. Reading the result filters the ticks by area, so a
 * tick outside the area has no effect. The mode then decides which of two conditions receives the
 * string.
 */
#include "strategy/UnitFukusuJoSentaku.h"

#include "platform/UiServices.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/UnitAutoJokenTarget.h"

namespace {

// A row's position is also its index in Checked and Visible, so the three must stay in step. Group
// 0 is JRA, 1 the four Nankan courses and 2 the other NAR courses. The rows are not in code order:
// "30" comes after "45".
const std::array<TFukusuJoBox, FukusuJoCount> kBoxes = {{
    {"01", "札幌", 0}, {"02", "函館", 0}, {"03", "福島", 0}, {"04", "新潟", 0}, {"05", "東京", 0},
    {"06", "中山", 0}, {"07", "中京", 0}, {"08", "京都", 0}, {"09", "阪神", 0}, {"10", "小倉", 0},
    {"42", "浦和", 1}, {"43", "船橋", 1}, {"44", "大井", 1}, {"45", "川崎", 1},
    {"30", "門別", 2}, {"35", "盛岡", 2}, {"36", "水沢", 2}, {"46", "金沢", 2}, {"47", "笠松", 2},
    {"48", "名古屋", 2}, {"50", "園田", 2}, {"51", "姫路", 2}, {"54", "高知", 2}, {"55", "佐賀", 2},
    {"83", "帯広ば", 2},
}};

// The four Nankan courses and "30", the only ones the triple mode accepts.
bool TripleUmatanCode(const std::string& c) {
    return c == "30" || c == "42" || c == "43" || c == "44" || c == "45";
}

// All NAR courses in code order, as area 3 writes them.
int CodeValue(int box) { return std::stoi(kBoxes[static_cast<size_t>(box)].Code); }

}  // namespace

const std::array<TFukusuJoBox, FukusuJoCount>& FukusuJoBoxes() { return kBoxes; }

TFukusuJoSentaku::TFukusuJoSentaku() { Visible.fill(true); }

bool TFukusuJoSentaku::InArea(int box) const {
    const int g = kBoxes[static_cast<size_t>(box)].Group;
    switch (Area) {
        case 0: return g == 0;
        case 1: return g == 1;
        case 2: return g == 2;
        // Area 3 is both NAR groups together. An area outside 0 to 3 contains no course, so
        // CheckedJo gives an empty string and CheckInput refuses.
        case 3: return g == 1 || g == 2;
        default: return false;
    }
}

void TFukusuJoSentaku::UncheckAll() { Checked.fill(false); }

// Only adds ticks, as do the next two methods. This lets CheckArea combine them for area 3, and
// the load methods call UncheckAll beforehand.
void TFukusuJoSentaku::CheckAllJRA() {
    for (int i = 0; i < FukusuJoCount; ++i)
        if (kBoxes[static_cast<size_t>(i)].Group == 0) Checked[static_cast<size_t>(i)] = true;
}

void TFukusuJoSentaku::CheckAllNankan() {
    for (int i = 0; i < FukusuJoCount; ++i)
        if (kBoxes[static_cast<size_t>(i)].Group == 1) Checked[static_cast<size_t>(i)] = true;
}

void TFukusuJoSentaku::CheckAllNotNankan() {
    for (int i = 0; i < FukusuJoCount; ++i)
        if (kBoxes[static_cast<size_t>(i)].Group == 2) Checked[static_cast<size_t>(i)] = true;
}

// An unknown code changes nothing and returns false; CheckList ignores that result and goes on.
bool TFukusuJoSentaku::CheckCode(const std::string& code) {
    for (int i = 0; i < FukusuJoCount; ++i) {
        if (code == kBoxes[static_cast<size_t>(i)].Code) {
            Checked[static_cast<size_t>(i)] = true;
            return true;
        }
    }
    return false;
}

void TFukusuJoSentaku::CheckArea() {
    switch (Area) {
        case 0: CheckAllJRA(); break;
        case 1: CheckAllNankan(); break;
        case 2: CheckAllNotNankan(); break;
        case 3:
            CheckAllNankan();
            CheckAllNotNankan();
            break;
        default: break;
    }
}

void TFukusuJoSentaku::CheckList(const std::string& list, bool tripleUmatanOnly) {
    // Reads two characters at a time, and a single one left at the end is dropped: "01053" ticks
    // "01" and "05".
    for (size_t p = 0; p + 2 <= list.size(); p += 2) {
        const std::string code = list.substr(p, 2);
        if (!tripleUmatanOnly || TripleUmatanCode(code)) CheckCode(code);
    }
}

void TFukusuJoSentaku::LoadAutoHandleJo(int32_t area, const std::string& list, int32_t storedArea) {
    Mode = 0;
    UncheckAll();
    Area = area;
    // A list too short to hold one code means that nothing was chosen yet, so the whole area
    // starts ticked.
    if (list.size() < 2)
        CheckArea();
    else
        CheckList(list, false);
    Visible.fill(true);
    Layout = TFukusuJoLayout{};
    Layout.JraVisible = area == 0;
    Layout.NankanVisible = area == 1 || area == 3;
    Layout.NotNankanVisible = area == 2 || area == 3;
    Layout.NankanTop = 6;
    // When both NAR groups show, the second is moved down to 54 to make room for the first; alone
    // it takes the top position.
    Layout.NotNankanTop = area == 3 ? 54 : 6;
    // A list kept for another area may hold no course of this one, so every course of the new area
    // is ticked as well. Ticks from the old area can remain but do not reach the result.
    if (area != storedArea) CheckArea();
}

// The area is fixed at 3 because the permitted courses come from both NAR groups. Without a stored
// list all five permitted courses start ticked.
void TFukusuJoSentaku::LoadTripleUmatanJo(const std::string& joNo) {
    Mode = 1;
    UncheckAll();
    Area = 3;
    if (joNo.size() < 2) {
        CheckAllNankan();
        CheckCode("30");
    } else {
        CheckList(joNo, true);
    }
    Layout = TFukusuJoLayout{};
    Layout.Height = 178;
    Layout.JraVisible = false;
    Layout.NotNankanHeight = 42;
    for (int i = 0; i < FukusuJoCount; ++i) {
        const auto& b = kBoxes[static_cast<size_t>(i)];
        const bool keep = b.Group != 2 || std::string(b.Code) == "30";
        Visible[static_cast<size_t>(i)] = keep;
        // CheckedJo filters by area and not by visibility, so a hidden course must not keep a
        // tick.
        if (!keep) Checked[static_cast<size_t>(i)] = false;
    }
}

std::string TFukusuJoSentaku::CheckedJo() const {
    // Area 3 interleaves the two NAR groups by code.
    std::string out;
    // Walking the codes upward makes the result independent of row order: ticks on "42" and "30"
    // in area 3 give "3042".
    for (int code = 0; code <= 99; ++code) {
        for (int i = 0; i < FukusuJoCount; ++i) {
            if (CodeValue(i) == code && InArea(i) && Checked[static_cast<size_t>(i)])
                out += kBoxes[static_cast<size_t>(i)].Code;
        }
    }
    return out;
}

// Returns 0 as soon as one ticked course lies in the area; otherwise it shows the warning and
// returns -900.
int TFukusuJoSentaku::CheckInput() const {
    for (int i = 0; i < FukusuJoCount; ++i)
        if (InArea(i) && Checked[static_cast<size_t>(i)]) return 0;
    UiServices().MessageBox("どれか１つはチェックをしてください。", "警告", TMsgIcon::Warning, TMsgButtons::OK);
    return -900;
}

// Stores an empty string when nothing is ticked, so CheckInput has to be called first where a
// choice is required. A null destination is skipped without notice.
void TFukusuJoSentaku::StoreCheckedJo(TSimulationJokenTripleUmatan* tripleUmatan, TAutoJokenTarget* target) const {
    const std::string list = CheckedJo();
    if (Mode == 1) {
        if (tripleUmatan) tripleUmatan->Rec.JoNo = list;
    } else if (target) {
        target->SetJoList(list);
    }
}
