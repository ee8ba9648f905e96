#pragma once
// What the race card needs of the windows above it, installed at start-up:
// the extraction panel of its expected-value tab and the navigation window
// the tab's vote opens, with the navigation reading the card's race.
void InstallDenmaStrategyHooks();
void RemoveDenmaStrategyHooks();
