#pragma once
// The race card's betting road: its vote buttons open the navigation, the
// IPAT pad and the pack-vote window, which live above the race screens.
// The main window installs the calls at start-up and removes them at close.
#include <cstdint>

void InstallDenmaVoting();
void RemoveDenmaVoting();
// The navigation found or opened on the race card's race, run and shown.
int32_t ExecNaviForRaceCard(uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos);
