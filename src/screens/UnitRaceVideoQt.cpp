/*
 * Binds the three video functions to the global JV-Link window, which each call looks up afresh:
 * while that window is missing, they answer not available, no video and -1 instead of
 * dereferencing null.
 */
#include "screens/UnitRaceVideoQt.h"

#include "app/ClassConfig.h"
#include "import/FormJVLink.h"

TRaceVideoLink DefaultRaceVideoLink() {
    TRaceVideoLink link;
    link.Available = [] { return gConfig && gConfig->JVLinkEnabled && frmJVLink != nullptr; };
    link.CheckRacingViewer = [](const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate) {
        return frmJVLink != nullptr && frmJVLink->CheckRacingViewer(keibajoCode, raceNo, raceDate);
    };
    link.PlayRacingViewer = [](const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate, uint8_t high) {
        return frmJVLink ? frmJVLink->PlayRacingViewer(keibajoCode, raceNo, raceDate, high) : -1;
    };
    return link;
}
