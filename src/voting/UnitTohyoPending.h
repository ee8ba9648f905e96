#pragma once
// Sends whose result may be missing from the vote logs. Before bet lines go
// to a betting service, an entry (when, which service and account, the lines
// and their amount) is written to a journal beside the vote logs; it is
// removed once the vote log holds what the service answered. An entry that
// outlives its send (the program ended between the purchase and the log, or
// the service's answer never came) is reported at the next start and when the
// bet history opens, and kept until the user has closed that report.
//
// The journal is TohyoLog/PendingVotes.jnl: CP932, CR LF, one entry a line as
// comma text, replaced whole on every change (temporary file and rename) and
// removed when it holds no entry. The log division never reads it. No
// credential reaches it: an account is named by its slot and the name the
// user gave it.
//
// An automatic run's entry also names the tag its vote-log records carry. It
// goes as soon as a record of its lines stands under that tag (the answer
// came and was logged, also when the program stopped before removing the
// entry), and once reported it is kept, not reported again, for the rest of
// its day: an automatic run of that day never sends its race again.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "voting/UnitKaimeLine.h"

inline constexpr const char* PendingVoteFileName = "PendingVotes.jnl";
inline constexpr const char* PendingVoteReportHeading = "投票結果を確認できない送信があります";
// A send whose entry cannot be written is refused before anything goes out:
// what the user is told, and the code the send returns.
inline constexpr const char* PendingVoteRefusedText =
    "投票記録（PendingVotes.jnl）を書き込めないため投票を中止しました";
inline constexpr int32_t PendingVoteRefused = -900;

struct TPendingVote {
    int Id = 0;                // unique within the journal
    TDateTime Time;            // when the send began
    std::string Service;       // "IPAT", "UMACA", "楽天", "IPAT WIN5", "UMACA WIN5"
    std::string Account;       // "口座1（name）"; never a credential
    TKaimeLayout Layout = TKaimeLayout::Ipat;
    std::vector<std::string> Lines;
    int64_t Amount = 0;        // yen, the sum of the lines' prices
    std::string Origin = {};   // an automatic run's vote-log tag; "" for a window's send
    bool Reported = false;     // an automatic run's entry already reported
    bool operator==(const TPendingVote&) const = default;
};

// Price of one bet line in yen (combinations x units x 100); 0 for a line
// that does not read as its layout or covers no combination.
int32_t KaimeLinePrice(TKaimeLayout layout, const std::string& line);
// "06/02 東京 11R 馬連 流し 1-2,3 各100円"; the line itself when it does not read.
std::string PendingLineText(TKaimeLayout layout, const std::string& line);

// The names of the accounts in the settings: the IPAT slot holding the
// INET-ID, the UMACA card, the selected Rakuten slot ("" when unknown).
std::string IpatAccountLabel(const std::string& inetId);
std::string UmacaAccountLabel();
std::string RakutenAccountLabel();

// The journal of folder (TohyoLog); none when it is missing. A line that does
// not read as an entry is skipped (and stays in the file). EInOutError when
// something else than a readable file stands in its place.
std::vector<TPendingVote> ReadPendingVotes(const std::string& folder);

// EInOutError when the journal of folder could not be written now: the
// folder cannot be made or written to, or no readable file stands in the
// journal's place. Makes the folder.
void CheckPendingVotesWritable(const std::string& folder);

// The entry of a send could not be written: the send must not go.
class EPendingVoteNote : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// A window's send refused for its entry: the application log (operation,
// the reason as detail), then one box.
void ShowPendingVoteRefused(const std::string& operation, const std::string& reason);

// The entry of one send, held while the send runs.
class TPendingVoteNote {
public:
    // Writes the entry before anything is sent; EPendingVoteNote when it
    // cannot, and then nothing may be sent.
    // origin: the vote-log tag of an automatic run's records ("" for a window).
    TPendingVoteNote(std::string folder, std::string service, std::string account, TKaimeLayout layout,
                     std::vector<std::string> lines, std::string origin = {});
    // Without Clear the entry stays, reported from now on as left over.
    ~TPendingVoteNote();
    TPendingVoteNote(const TPendingVoteNote&) = delete;
    TPendingVoteNote& operator=(const TPendingVoteNote&) = delete;

    // The vote log holds the result: the entry goes.
    void Clear();

private:
    std::string folder_;
    int id_ = 0;  // 0: no entry was written
};

// The report of the entries left over by earlier sends, lines joined by CR LF.
std::string PendingVoteReportText(const std::vector<TPendingVote>& votes);
// Shows one box with every entry left over (entries of sends still running
// and automatic entries reported before are not) once the automatic entries
// whose records are logged are gone; once the user has closed it, a window's
// entries are removed and an automatic run's kept as reported. Automatic
// entries of an earlier day go. The number reported.
size_t ReportPendingVotes(const std::string& folder);

// Removes the automatic entries whose answer is logged: a record of one of
// their lines under their tag, written at or after the send began. The
// number removed. EInOutError when the journal or a log cannot be read.
size_t SettlePendingVotes(const std::string& folder);

// True for the tag of an automatic run's record: "KOBELLOG001" or
// "XRAKULOG001", "_", the run's start hhnnss, "_", the run's counter of
// bet-line sets in three or more digits.
bool IsAutoTohyoTag(const std::string& tag);

// One race of a day as the automatic runs' sends left it.
struct TAutoSentRace {
    std::string JoCode;
    int RaceNo = 0;
    int64_t Logged = 0;         // yen of its vote-log records
    bool Unknown = false;       // a send of it has no known outcome
    int64_t UnknownAmount = 0;  // yen of those sends
    std::vector<int32_t> Runs;  // run starts (hhnnss) of its records' tags
};
// The races of raceDate that automatic runs sent, from the vote logs, the day
// files and the journal (the logs are sorted and the logged entries settled
// first). Exceptions when something cannot be read.
std::vector<TAutoSentRace> ReadAutoSentRaces(const std::string& folder, TDateTime raceDate);

// Called before each change of the journal ("note": an entry is written,
// "clear": a send's entry goes); a test stops the program there by throwing.
using TPendingVoteStepHook = std::function<void(const char* step)>;
void SetPendingVoteStepHook(TPendingVoteStepHook hook);
