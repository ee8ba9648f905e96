#pragma once
// The votes of one race in an automatic run: each voting account's bet
// lines go out in batches of 50 through the IPAT library (slots 1-5), the
// web-voting library (the UMACA card, slot 6) or Rakuten (regional races),
// with retries, the race's per-account figures, the automatic vote logs, the
// result texts and the race's vote-report mail.
//
// Money comes first: a batch that would take the run past its purchase limit
// is not sent, and a batch whose answer said nothing was bought is sent again
// only when the account's day's purchases, read before and after, prove that
// nothing was bought; otherwise what may have been bought counts as bought
// and the account's vote ends.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"

class TAutoHandle;
class TAutoHandleListing;
class TPendingVoteNote;
struct _RaceKanriWork;

// Bet lines of one voting account for the race being processed: filled from
// index 0, an empty line marks the end.
struct _TohyoMatomeWork {
    std::vector<std::string> MatomeLines;
    int32_t MatomeCount = 0;
};
// Indexed by voting account 0-6; 1-5 IPAT slots (a regional race: the Rakuten
// slot 1), 6 the UMACA card.
using TTohyoMatomeSet = std::array<_TohyoMatomeWork, 7>;

// Step and reason of a Rakuten result code, CR LF between them; "" for 0.
std::string GetRakutenErrorText(int32_t code);

class TAutoHandleTohyo {
public:
    TAutoHandleTohyo(TAutoHandle& run, TAutoHandleListing& listing);
    ~TAutoHandleTohyo();
    TAutoHandleTohyo(const TAutoHandleTohyo&) = delete;
    TAutoHandleTohyo& operator=(const TAutoHandleTohyo&) = delete;

    static constexpr const char* LimitText = "購入金額の上限に達するため投票を中止しました";
    static constexpr const char* UnknownText = "投票結果を確認できないため再投票しません";
    // The result text of an account whose vote the purchase limit stopped.
    static constexpr const char* LimitKekkaText = "投票中止（購入金額が設定額に達しました）";
    static constexpr const char* LimitPartKekkaText = "一部投票中止（購入金額が設定額に達しました）";

    // The start of a race's votes: the purchase-limit stop is lifted.
    void BeginRace();
    // True once the purchase limit stopped this race's votes.
    bool LimitReached() const { return limitReached_; }

    void InitKekkaWork(int count);
    void ExecIpatBetAuto(size_t raceIndex, int account, uint16_t kaimeSeq, const TTohyoMatomeSet& works);
    void ExecUmacaBetAuto(size_t raceIndex, int account, uint16_t kaimeSeq, const TTohyoMatomeSet& works);
    void ExecRakutenBetAuto(size_t raceIndex, int slot, uint16_t kaimeSeq, const TTohyoMatomeSet& works);

    // The accepted lines of batch i appended to the vote log of now (with the
    // run's tag suffix when suffix is set). 0, or -999 after a failure
    // (reported); the records of a failed write are written with the next one.
    int WriteIpatLogAuto(int batch, int account, bool suffix, uint16_t kaimeSeq, const TTohyoMatomeSet& works);
    int WriteRakutenLogAuto(int batch, int account, bool suffix, uint16_t kaimeSeq, const TTohyoMatomeSet& works);
    // Writes the records still held from failed writes; 0 when none is left.
    // The pending-send entries of their batches go once they are written.
    int FlushVoteLogs();
    // "KOBELLOG001" (Rakuten "XRAKULOG001") + "_" + RunStartTime + "_" + kaimeSeq.
    std::string LogTag(bool rakuten, uint16_t kaimeSeq) const;

    // After the vote of one account: every accepted batch into the race
    // total, TohyoTotal and the report.
    void SumTohyoKekka(uint16_t kaimeSeq, int account, int64_t& raceTotal, std::string& report, TDateTime raceDate,
                       const std::string& courseCode, uint8_t raceNo, const std::vector<std::string>& lines);
    std::string MakeTohyoKekkaText(int32_t lastCode, int64_t amount, int64_t raceTotal, int account,
                                   const std::string& courseCode);
    void AddTohyoMailText(int64_t raceTotal, uint16_t kaimeSeq, const std::string& kekkaText, std::string& report,
                          TDateTime raceDate, const std::string& courseCode, uint8_t raceNo,
                          const std::vector<std::string>& lines);
    void SendTohyoMail(size_t raceIndex, uint8_t trackCode, const std::string& report, const std::string& courseCode,
                       uint8_t raceNo);
    std::string MakeZandakaText(size_t raceIndex);

private:
    enum class TService { Ipat, Umaca, Rakuten };
    void Vote(TService service, size_t raceIndex, int account, uint16_t kaimeSeq, const TTohyoMatomeSet& works);
    int WriteLog(bool rakuten, int batch, int account, bool suffix, uint16_t kaimeSeq, const TTohyoMatomeSet& works);
    void Log(const std::string& text);

    TAutoHandle& run_;
    TAutoHandleListing& listing_;
    bool limitReached_ = false;
    // The purchase limit stopped the vote of the account being summed.
    bool limitStopped_ = false;
    // A batch of that vote could not be noted as a pending send: not sent.
    bool noteRefused_ = false;
    // Records of vote-log writes that failed, by file kind, and the
    // pending-send entries of their batches, kept until they are written.
    std::vector<std::string> heldIpat_, heldNar_;
    std::vector<std::unique_ptr<TPendingVoteNote>> heldIpatNotes_, heldNarNotes_;
};
