#pragma once
// Puts the index windows behind the download engine's questions (account
// question, account dialog, provider choice); the main window installs them
// while it lives.
void InstallIndexDialogs();
void RemoveIndexDialogs();

class TfrmDownload;

// Runs a prepared download dialog without showing it, for the one product it
// was set up for: "all indexes" (and, with bachu, the horse-column files) off
// for the run, then back as the settings say (GetSisuAll, GetBachu).
void RunHidden(TfrmDownload& dialog, bool bachu = false);
