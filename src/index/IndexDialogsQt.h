#pragma once
// Puts the index windows behind the download engine's questions (account
// question, account dialog, provider choice); the main window installs them
// while it lives.
void InstallIndexDialogs();
void RemoveIndexDialogs();
