#pragma once
// The payout table's columns per bet type 1-8 (単勝 .. ３連単): how many slots
// the type has, the stems of its combination and payout columns (the slot
// number follows) and its refund flag column.
#include <string>

struct THaraimodoshiColumns {
    int Slots;
    const char* Kumiban;
    const char* Haraimodoshi;
    const char* HenkanFlag;
};

// Index 0 is unused.
inline const THaraimodoshiColumns HaraimodoshiColumns[9] = {
    {0, "", "", ""},
    {3, "単勝払戻馬番", "単勝払戻払戻金", "返還フラグ　単勝"},
    {5, "複勝払戻馬番", "複勝払戻払戻金", "返還フラグ　複勝"},
    {3, "枠連払戻組番", "枠連払戻払戻金", "返還フラグ　枠連"},
    {3, "馬連払戻組番", "馬連払戻払戻金", "返還フラグ　馬連"},
    {7, "ワイド払戻組番", "ワイド払戻払戻金", "返還フラグ　ワイド"},
    {6, "馬単払戻組番", "馬単払戻払戻金", "返還フラグ　馬単"},
    {3, "3連複払戻組番", "3連複払戻払戻金", "返還フラグ　3連複"},
    {6, "3連単払戻組番", "3連単払戻払戻金", "返還フラグ　3連単"},
};
