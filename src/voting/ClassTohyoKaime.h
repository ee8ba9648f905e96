#pragma once
// The ticket list: the working list of chosen tickets (TTohyoKaimeList) and
// the sending of bet lines: the merge list packs single-combination lines
// into 流し lines, the sends cut the lines into batches of 50, hand each to
// the IPAT library, the UMACA library or Rakuten, record each batch's result,
// write the accepted tickets to the vote logs and stop at the first batch
// that bought nothing. Each window creates its own instance.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/ClassTohyoKaimeList.h"
#include "voting/UnitKaimeLine.h"

// The result of one library call for one batch.
struct _TohyoKekkaWork {
    int32_t Code = 0;      // 0 success, else the service's code
    int32_t Konyu = 0;     // bought by the call, yen
    int32_t Kensu = 0;     // tickets that may still be bought
    int32_t Third = 0;     // the IPAT library's third figure (0 for UMACA and Rakuten)
    int32_t Gendo = 0;     // remaining purchase limit, yen
    std::string Flags;     // one character per line of the batch, "0" accepted
    bool operator==(const _TohyoKekkaWork&) const = default;
};

class TTohyoKaime : public TTohyoKaimeList {
public:
    static constexpr int BatchLines = 50;
    static constexpr int IpatBatches = 54;     // 2,700 lines per IPAT or UMACA send
    static constexpr int RakutenBatches = 60;  // 3,000 lines per Rakuten send
    static constexpr int32_t BadMatomeLine = -900;

    std::vector<_TohyoKekkaWork> Kekka;
    std::vector<std::string> MatomeList;  // "" is a free slot
    // The slot the last AddMatomeLine* stored or merged its line into; -1
    // when it stored nothing. Slots fill from the first without gaps, so the
    // slot is also the line's place among the non-empty lines sent.
    int LastMatomeSlot = -1;

    // ---- Merge list ----
    void InitMatomeList(int n);
    // One single-combination line into the merge list: 単勝 and 複勝 as they
    // are, the others folded into a stored 流し line of equal key whose
    // collecting mask lacks the line's partner, else into the first free
    // slot. 0; BadMatomeLine (logged) for a line that does not read or whose
    // partner mask holds no or several horses; ListFull when neither a
    // partner line nor a free slot is left. Other bet types are not stored.
    int32_t AddMatomeLineJRA(const std::string& line);
    int32_t AddMatomeLineNAR(const std::string& line);
    int32_t AddMatomeLineWin5(const std::string& line);

    // ---- Sends ----
    void InitKekka(int n);
    // The lines (empty entries are skipped) go out in batches of 50 with the
    // selected account; raceDate goes into the vote logs. 0, or the first
    // failing code. More lines than one send may hold send nothing: ListFull
    // with an error box. A vote-log write that fails is shown once the send
    // has ended. Each batch is noted in the journal of pending sends before it
    // goes (UnitTohyoPending); the note goes once the vote log holds the
    // result, and stays when the log could not be written or the result is
    // unknown (IsVoteResultUnknown), so the next start reports it. A batch
    // that cannot be noted is not sent: the send ends before it with
    // PendingVoteRefused (unless a batch failed before) and its box. A
    // Rakuten login that fails ends the send with an error box once the
    // send has ended.
    int32_t ExecIpatBet(const std::vector<std::string>& lines, TDateTime raceDate);
    int32_t ExecUmacaBet(const std::vector<std::string>& lines, TDateTime raceDate);
    int32_t ExecRakutenBet(const std::vector<std::string>& lines, TDateTime raceDate);

    // Whether line n of the last send (counting its non-empty lines from 0)
    // was bought: its batch bought something and its flag is "0". Lines of
    // batches that were not sent, or of no send yet, were not bought.
    bool LineBought(size_t n) const;
    // Whether line n went out in a batch whose outcome is unknown: the
    // service answered nothing bought with a code that may come after it
    // took the batch (IsVoteResultUnknown), or the call never came back
    // (an exception left the send). Such a line may have been bought.
    bool LineUnknown(size_t n) const;

    // The vote logs of one batch: lines[50 x batch + k - 1] for every flag k "0".
    int WriteIpatLog(int batch, const std::vector<std::string>& lines, TDateTime raceDate);
    int WriteRakutenLog(int batch, const std::vector<std::string>& lines, TDateTime raceDate);

private:
    enum class TService { Ipat, Umaca, Rakuten };
    int inFlight_ = -1;  // the batch whose call has not come back
    int32_t AddMatome(TKaimeLayout layout, const std::string& line);
    int32_t Send(TService service, const std::vector<std::string>& lines, TDateTime raceDate);
};
