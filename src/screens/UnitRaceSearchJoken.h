#pragma once
// The condition page of the race search (条件検索): its lists filled from the
// code tables, the venue scope, the two forms of the track list, the going
// list's enabling, clearing, and the settings that keep the page between
// runs. The window copies its controls into Input and the lists' positions,
// and shows what the page holds; the query is UnitRaceSearchQuery's.
#include <string>
#include <vector>

#include "race/UnitRaceLists.h"
#include "screens/UnitRaceSearchQuery.h"

class TConfig;

// A list with the code of each entry; entry 0 is the empty one.
struct TJokenList {
    TRaceList List;
    std::vector<std::string> Codes;

    void Clear() {
        List.Clear();
        Codes.clear();
    }
    // Only the empty entry.
    void Reset() {
        Clear();
        Add("", "");
    }
    void Add(const std::string& item, const std::string& code) {
        List.Add(item);
        Codes.push_back(code);
    }
    int Count() const { return static_cast<int>(List.Items.size()); }
    // The chosen entry's code; empty for the empty entry or none.
    std::string Code() const {
        const int i = List.ItemIndex;
        return i > 0 && i < static_cast<int>(Codes.size()) ? Codes[static_cast<size_t>(i)] : std::string();
    }
    // A position as a list takes it: one past the entries chooses none.
    void Select(int index) { List.ItemIndex = index >= 0 && index < Count() ? index : -1; }
};

class TRaceSearchJokenPage {
public:
    // Texts, boxes and (through ToJoken()) the chosen codes.
    TRaceSearchJoken Input;
    TJokenList Jomei, Grade, Juryo, Shubetsu, Joken, Kigo, Track, Baba, Weather;
    bool BabaEnabled = false;

    // The lists of the opening: grade, weight type, race kind, class, race
    // symbol, track (its form by Input.TrackDetail), going and weather. An
    // empty code table shows its box and leaves the later lists empty.
    void FillLists();
    // The venues of the scope boxes, set to the empty entry.
    void SetJomeiList();
    // The track list in the form Input.TrackDetail gives; false when its
    // code table was empty or failed.
    bool SetTrackList();

    // Handlers: the two scope boxes exclude each other and refill the venues;
    // the track detail box refills the track list; a track choice enables or
    // disables the going list.
    void ChuoOnlyClick();
    void ChihoOnlyClick();
    void TrackDetailClick();
    void TrackChange();

    // Asks "設定済みの全条件をクリアしますか？"; Yes empties the fields and lists
    // and unticks 完全一致 and the scope boxes. True when cleared.
    bool AllClear();

    // The settings of the page, restored in the order the page needs (scope
    // and venues, track form and list, positions, texts, range boxes, going).
    void Restore(const TConfig& config);
    void Store(TConfig& config) const;

    // The input with the chosen entries' codes, for the query.
    TRaceSearchJoken ToJoken() const;
};
