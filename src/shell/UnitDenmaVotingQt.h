#pragma once
// The race card's betting road: its vote buttons open the navigation, the
// IPAT pad and the pack-vote window, which live above the race screens.
// The main window installs the calls at start-up and removes them at close.
void InstallDenmaVoting();
void RemoveDenmaVoting();
