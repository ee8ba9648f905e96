#pragma once
// A drop-down list as the race model fills it: the item texts and the
// selected item. Windows copy it into their combo boxes and give back the
// chosen index and text.
#include <string>
#include <vector>

struct TRaceList {
    std::vector<std::string> Items;
    int ItemIndex = -1;  // -1 when no item is selected

    void Clear() {
        Items.clear();
        ItemIndex = -1;
    }
    // Appends an item; its index.
    int Add(const std::string& item) {
        Items.push_back(item);
        return static_cast<int>(Items.size()) - 1;
    }
    // The selected item's text; empty when none is selected.
    std::string Text() const {
        return ItemIndex >= 0 && ItemIndex < static_cast<int>(Items.size()) ? Items[static_cast<size_t>(ItemIndex)]
                                                                            : std::string();
    }
};
