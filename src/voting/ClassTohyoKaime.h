#pragma once
// The ticket list. Two roles: a working list of chosen tickets with running
// totals (normal, WIN5 and triple-umatan tickets; the stake total, the sum
// of hit rates and the stake-weighted expected-value sum), filled by the
// navigation and back-test windows and the automatic mode; and the sending
// of bet lines: the merge list packs single-combination lines into 流し
// lines, the sends cut the lines into batches of 50, hand each to the IPAT
// library, the UMACA library or Rakuten, record each batch's result, write
// the accepted tickets to the vote logs and stop at the first batch that
// bought nothing. Each window creates its own instance.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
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

struct TTohyoKaimeItem {
    uint8_t Kakeshiki = 0;  // bet type 1-8
    uint8_t Umaban1 = 0, Umaban2 = 0, Umaban3 = 0;
    int32_t Units = 0;      // stake div 100
    int32_t Kingaku = 0;    // stake, yen
};
struct TTohyoKaimeWin5 {
    std::array<uint8_t, 5> Umaban{};
    int32_t Units = 0;  // stake div 100
    int32_t Kingaku = 0;
};
struct TTohyoKaimeTripleUmatan {
    std::array<uint8_t, 6> Umaban{};  // 1st and 2nd of each of the three races
    int32_t Units = 0;                // stake div 10
    int32_t Kingaku = 0;
};

class TTohyoKaime {
public:
    static constexpr int32_t MaxKaime = 5000;
    static constexpr int32_t MaxWin5 = 1889568;             // 18^5
    static constexpr int32_t MaxTripleUmatan = 13824000;    // 240^3
    static constexpr int BatchLines = 50;
    static constexpr int IpatBatches = 54;     // 2,700 lines per IPAT or UMACA send
    static constexpr int RakutenBatches = 60;  // 3,000 lines per Rakuten send
    static constexpr int32_t ListFull = -906;
    static constexpr int32_t BadMatomeLine = -900;

    std::vector<_TohyoKekkaWork> Kekka;
    std::array<TTohyoKaimeItem, MaxKaime + 1> Kaime{};  // only 0-4999 are used
    std::vector<TTohyoKaimeWin5> KaimeWin5;
    std::vector<TTohyoKaimeTripleUmatan> KaimeTripleUmatan;
    int32_t KaimeCount = 0;       // of the list filled last; shared by the three lists
    int64_t KingakuSum = 0;       // yen
    double TekichuRitsuSum = 0;   // percent
    double KitaichiSum = 0;       // sum of stake x expected value (percent)
    std::vector<std::string> MatomeList;  // "" is a free slot

    // ---- Ticket lists ----
    void Clear();
    void ClearWin5();
    void ClearTripleUmatan();
    // 0, or ListFull when the list holds its maximum already (nothing changes).
    // Stake total and count are checked additions (EIntOverflow).
    int32_t Add(uint8_t kakeshiki, uint8_t umaban1, uint8_t umaban2, uint8_t umaban3, int32_t kingaku,
                double tekichuRitsu);
    int32_t AddWin5(const std::array<uint8_t, 5>& umaban, int32_t kingaku, double tekichuRitsu);
    int32_t AddTripleUmatan(const std::array<uint8_t, 6>& umaban, int32_t kingaku, double tekichuRitsu);
    // Adds stake x ExpectedValue(odds, hit rate); nothing when the hit rate is 0.
    int32_t AddKitaichiSum(int32_t kingaku, double tekichuRitsu, double odds);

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
    // unknown (IsVoteResultUnknown), so the next start reports it.
    int32_t ExecIpatBet(const std::vector<std::string>& lines, TDateTime raceDate);
    int32_t ExecUmacaBet(const std::vector<std::string>& lines, TDateTime raceDate);
    int32_t ExecRakutenBet(const std::vector<std::string>& lines, TDateTime raceDate);

    // Whether line n of the last send (counting its non-empty lines from 0)
    // was bought: its batch bought something and its flag is "0". Lines of
    // batches that were not sent, or of no send yet, were not bought.
    bool LineBought(size_t n) const;

    // The vote logs of one batch: lines[50 x batch + k - 1] for every flag k "0".
    int WriteIpatLog(int batch, const std::vector<std::string>& lines, TDateTime raceDate);
    int WriteRakutenLog(int batch, const std::vector<std::string>& lines, TDateTime raceDate);

private:
    enum class TService { Ipat, Umaca, Rakuten };
    int32_t AddMatome(TKaimeLayout layout, const std::string& line);
    int32_t Send(TService service, const std::vector<std::string>& lines, TDateTime raceDate);
};
