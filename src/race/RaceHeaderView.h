#pragma once
// What the race object writes into the race header of the race windows. The
// header frame implements it; labels are named by their object names
// (lblKaisaiYMD, txtRaceNo, StaticText2, lblSyokin, ...). Texts are CP932.
#include <string>

class TRaceHeaderView {
public:
    virtual ~TRaceHeaderView() = default;
    virtual void SetLabelText(const std::string& label, const std::string& text) = 0;
    virtual void SetLabelVisible(const std::string& label, bool visible) = 0;
};
