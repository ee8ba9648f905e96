// The selection lists of the race model: areas, racecourses, tracks, race
// kinds, conditions, weight rules, bet types and win-rate formulas, with the
// code behind each item.
#include "race/UnitRaceLists.h"

#include <array>
#include <exception>

#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "platform/DatabaseTable.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "race/RangeArray.h"

namespace {

// Raises an exception when there is no data module, so that no caller reaches through a null
// pointer.
TDatabase& CodeConnection() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return dmdQV->conCode;
}

// The vector is never grown here: the caller sizes it beforehand for the whole list, and an index
// past its end raises ERangeError.
template <typename T>
void SetCode(std::vector<T>& codes, int index, const T& code) {
    if (index < 0 || static_cast<size_t>(index) >= codes.size())
        ThrowIndexError(index, 0, static_cast<int64_t>(codes.size()) - 1);
    codes[static_cast<size_t>(index)] = code;
}

void SetItems(TRaceList& combo, std::initializer_list<const char*> items) {
    combo.Clear();
    for (const char* item : items) combo.Add(item);
}

// Racecourse codes never offered for a choice.
bool IsSkippedJomei(const std::string& code) {
    static constexpr std::array<const char*, 20> kSkipped = {"31", "32", "33", "34", "37", "38", "39",
                                                             "40", "41", "49", "56", "57", "58", "59",
                                                             "60", "61", "80", "81", "82", "84"};
    for (const char* s : kSkipped)
        if (code == s) return true;
    return false;
}

// Codes are compared as text, which agrees with number order for two-digit codes. "42" belongs to
// both 地方 and 南関東, "46" to 地方 and 南関東以外の地方, "10" to 中央. An empty or unknown area lets every code
// through.
bool IsInArea(const std::string& area, const std::string& code) {
    const bool minamiKanto = code >= "42" && code <= "45";
    if (area == "中央") return code <= "10";
    if (area == "地方") return code > "10";
    if (area == "南関東") return minamiKanto;
    if (area == "南関東以外の地方") return code > "10" && !minamiKanto;
    return true;
}

// Blank item, then each row's name with its code at the item's index; an
// empty table shows the box instead.
template <typename T>
void SetCodeTableCombo(TRaceList& combo, std::vector<T>& codes, const char* table, const char* codeColumn,
                       const char* nameColumn, const char* emptyMessage) {
    combo.Clear();
    // The blank takes index 0, so the first row's code goes to codes[1]; codes[0] stays as the
    // caller had it.
    combo.Add("");
    TTable t(CodeConnection(), table, "PrimaryKey");
    t.SetReadOnly(true);
    t.Open();
    if (t.Eof()) {
        UiServices().MessageBox(emptyMessage, "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
        return;
    }
    for (; !t.Eof(); t.Next()) {
        const int i = combo.Add(t.GetString(nameColumn));
        SetCode(codes, i, CheckedCast<T>(t.GetInteger(codeColumn)));
    }
}

}  // namespace

void TRace::SetTohyoAreaCombo(TRaceList& combo) { SetItems(combo, {"中央", "南関東", "南関東以外の地方", "地方"}); }

// The same areas in another order, so an index of one list does not fit the other: index 1 is 地方
// here and 南関東 there. SetJomeiCombo goes by the item's text and works with either.
void TRace::SetTohyoAreaComboSim(TRaceList& combo) {
    SetItems(combo, {"中央", "地方", "南関東", "南関東以外の地方"});
}

// Lists the racecourses of the area selected in areaCombo, with codes[i] holding the code of item
// i. All codes are emptied first, so that none of an earlier, longer list remains behind the new
// items.
void TRace::SetJomeiCombo(const TRaceList& areaCombo, TRaceList& courseCombo, std::vector<std::string>& codes) {
    courseCombo.Clear();
    courseCombo.Add("");
    for (std::string& c : codes) c.clear();
    try {
        TTable t(CodeConnection(), "コンボ用競馬場コード", "PrimaryKey");
        t.SetReadOnly(true);
        t.Open();
        if (t.Eof()) {
            UiServices().MessageBox("競馬場マスタがありません", "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
            return;
        }
        const std::string area = areaCombo.Text();
        for (; !t.Eof(); t.Next()) {
            const std::string code = t.GetString("競馬場コード");
            // Ending the walk here relies on rows arriving in ascending code order, for which the
            // table is opened on its primary key.
            if (code > "84") break;
            if (IsSkippedJomei(code) || !IsInArea(area, code)) continue;
            // The code is stored first, so that every item listed has its code.
            SetCode(codes, static_cast<int>(courseCombo.Items.size()), code);
            courseCombo.Add(t.GetString("場略名(3文字)"));
        }
    } catch (const std::exception& e) {
        // A failure is logged and not passed on; the items added before it stay, and the blank one
        // is selected below.
        if (gErrorLog != nullptr) gErrorLog->Error(RaceException, "レース検索 - 競馬場コンボ構成", e.what(), "");
    }
    courseCombo.ItemIndex = 0;
}

// A kind outside 1 to 3 gives the placeholder, so the name is set in every case.
void TRace::GetTrackName(uint8_t trackKind, std::string& name) {
    switch (trackKind) {
        case 1:
            name = "芝";
            break;
        case 2:
            name = "ダート";
            break;
        case 3:
            name = "障害";
            break;
        default:
            name = "＊";
    }
}

void TRace::SetTrackCombo(TRaceList& combo) {
    combo.Clear();
    combo.Add("");
    std::string name;
    // With the blank at index 0, kinds 1 to 3 land on the items of the same index, so the selected
    // index is the track kind itself and no code vector is needed.
    for (uint8_t k = 1; k <= 3; ++k) {
        GetTrackName(k, name);
        combo.Add(name);
    }
}

// Nothing is caught here, unlike in SetJomeiCombo: a failed open or a code vector that is too
// short reaches the caller as an exception.
void TRace::SetShubetsuCombo(TRaceList& combo, std::vector<uint8_t>& codes) {
    SetCodeTableCombo(combo, codes, "競走種別コード", "競走種別コード", "略名(8文字)", "競走種別マスタがありません");
}

void TRace::SetJuryoCombo(TRaceList& combo, std::vector<uint8_t>& codes) {
    SetCodeTableCombo(combo, codes, "重量種別コード", "重量種別コード", "名称", "重量種別マスタがありません");
}

// The codes are fixed in the program, not read from a table. The vector needs at least seven
// entries; ２勝クラス, for example, is item 2 and puts 10 into codes[2].
void TRace::SetJokenCombo(TRaceList& combo, std::vector<int32_t>& codes) {
    static constexpr std::array<std::pair<const char*, int32_t>, 7> kJoken = {{{"", 0},
                                                                               {"１勝クラス", 5},
                                                                               {"２勝クラス", 10},
                                                                               {"３勝クラス", 16},
                                                                               {"新馬", 701},
                                                                               {"未勝利", 703},
                                                                               {"オープン", 999}}};
    combo.Clear();
    for (const auto& [name, code] : kJoken) SetCode(codes, combo.Add(name), code);
}

// The order is that of the bet type numbers 1 to 8, so the type is the index plus one: ワイド at
// index 4 is type 5.
void TRace::SetKakeshikiCombo(TRaceList& combo) {
    SetItems(combo, {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"});
}

// Formula (n) stands at index n, and index 0 is the choice by racecourse and track; inserting an
// item would shift these numbers.
void TRace::SetTanshoRitsuKeisanCombo(TRaceList& combo) {
    SetItems(combo, {"競馬場・トラック別", "単勝率計算式(1)", "単勝率計算式(2)", "単勝率計算式(3)",
                     "単勝率計算式(4)", "単勝率計算式(5)"});
}
