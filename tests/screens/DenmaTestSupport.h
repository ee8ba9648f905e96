/*
 * Stands in for the race card's window in tests: one object serves as both the view and the page
 * set that the presenter drives. Most setters keep just the last value they were given in a public
 * field, and several page calls are counted by name, so a test acts first and reads the fields
 * afterwards. State flows back to the presenter through the few getters, chiefly the combo text,
 * which comes from the combo stored last unless a test overrides it.
 */
#pragma once
// A recording view and page set for the race card's logic.
#include <array>
#include <map>
#include <string>

#include "index/ClassSisu.h"
#include "screens/ClassDenmaPresenter.h"

class TFakeDenmaView : public TDenmaView, public TDenmaPages {
public:
    bool WindowsEnabled = true;
    // Holds just the buttons that were set; reading an absent one with [] inserts it as false,
    // which looks like a disabled button.
    std::map<TDenmaButton, bool> Buttons;
    bool PriorVisible = true, NextVisible = true, ChokyoVisible = true, HeaderVisible = true;
    std::map<int, std::string> Status;
    std::string Caption, DisplayOddsCaption, ComboText, HeaderRank;  // ComboText overrides the combo's item
    std::array<TDenmaRateLabel, 7> Labels{};
    TSisuCombo Combo;
    int Page = 0;
    int TimerStops = 0;
    // Stays -1 until ClearRows runs, so a call with 0 rows can be told from no call.
    int Rows = -1;
    // Keyed by the short names used below, such as "basic" or "odds"; a page that was not shown
    // has no entry.
    std::map<std::string, int> Calls;

    void SetWindowsEnabled(bool enabled) override { WindowsEnabled = enabled; }
    void SetButtonEnabled(TDenmaButton button, bool enabled) override { Buttons[button] = enabled; }
    void SetPriorNextVisible(bool prior, bool next) override {
        PriorVisible = prior;
        NextVisible = next;
    }
    void SetChokyoTabVisible(bool visible) override { ChokyoVisible = visible; }
    void SetStatusText(int panel, const std::string& text) override { Status[panel] = text; }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void SetRaceHeaderVisible(bool visible) override { HeaderVisible = visible; }
    TRaceHeaderView* RaceHeader() override { return nullptr; }
    void SetRaceHeaderRank(const std::string& rank) override { HeaderRank = rank; }
    void SetRateLabels(const std::array<TDenmaRateLabel, 7>& labels) override { Labels = labels; }
    void SetSisuCombo(const TSisuCombo& combo) override { Combo = combo; }
    std::string SisuComboText() const override {
        if (!ComboText.empty()) return ComboText;
        const int i = Combo.ItemIndex;
        // An index of -1, or one past the last item, reads as no text instead of reaching outside
        // the list.
        return i >= 0 && i < static_cast<int>(Combo.Items.size()) ? Combo.Items[static_cast<size_t>(i)] : "";
    }
    uint8_t TanshoRitsuKeisan() const override { return 0; }
    int CurrentPage() const override { return Page; }
    void SetDisplayOddsCaption(const std::string& caption) override { DisplayOddsCaption = caption; }
    void StopAutoTimer() override { ++TimerStops; }

    void ClearRows(int32_t rowCount) override { Rows = rowCount; }
    void ShowBasicInfo() override { ++Calls["basic"]; }
    void ResetColumns() override {}
    void AddReferenceColumns() override {}
    void SetSelectedSisu(int32_t, const std::string&, const std::string&) override {}
    void ShowHoseiNyuryoku() override {}
    void ShowSisuRank() override { ++Calls["sisu"]; }
    void ShowTanshoRitsu() override {}
    void ShowRentaiRitsu() override {}
    void ShowSisuDataKubun() override {}
    void ShowOddsInfo() override { ++Calls["odds"]; }
    void ShowSeisekiCells() override { ++Calls["seiseki"]; }
    void ShowHojoPage() override { ++Calls["hojo"]; }
    void ShowCommentPage() override { ++Calls["comment"]; }
    void ShowKitaichiPage() override { ++Calls["kitaichi"]; }
    void ShowChokyoPage() override { ++Calls["chokyo"]; }
};
