#pragma once
// The betting services held for the whole process, like the UI services.
// The program installs them at start (simulators while the setting
// VotingSimulator is on); tests install their own. Whoever calls a service
// goes through the accessors below, which add two things to every call:
//
// - one busy guard for all services: a vote, balance, deposit, login or
//   logout started while another such call runs (from an event pumped inside
//   it) is refused with -900 and the log line "投票処理中のため実行できません";
// - an absent service (none installed) answers -11005 and logs
//   "投票サービスがありません".
#include <cstdint>
#include <string>

#include "platform/VotingServices.h"

// Result of a service that is not there (top page, site unreachable).
inline constexpr int32_t VotingServiceMissing = -11005;
// Result of a call refused because another one runs.
inline constexpr int32_t VotingServiceBusy = -900;
inline constexpr const char* VotingServiceMissingText = "投票サービスがありません";
inline constexpr const char* VotingServiceBusyText = "投票処理中のため実行できません";
// Every vote window's refusal when no line is ticked (or left) to send.
inline constexpr const char* NothingToVoteText = "投票する買い目がありません";
// How the vote windows mark a line that a send bought (grey) and one whose
// send has an unknown outcome (light orange); colour values blue-green-red.
inline constexpr int32_t TohyoBoughtColor = 0x00E0E0E0;
inline constexpr int32_t TohyoUnknownColor = 0x00C0E0FF;

// Installs an implementation (not owned); nullptr makes the service absent.
void SetIpatLibrary(TIpatLibrary* library);
void SetUmacaLibrary(TUmacaLibrary* library);
void SetRakutenService(TRakutenService* service);

// The guarded services; always usable.
TIpatLibrary& IpatLibrary();
TUmacaLibrary& UmacaLibrary();
TRakutenService& RakutenService();

// True while a guarded call runs.
bool VotingCallRunning();

// The main window, handed to every service call; null until it is set.
THostWindow VotingHostWindow();
void SetVotingHostWindow(THostWindow host);

// True while the settings say that purchases are simulated.
bool VotingSimulated();
// The caption of a voting window or result box: the text as it stands, with
// "（模擬投票）" behind it while purchases are simulated.
std::string VotingCaption(const std::string& caption);
