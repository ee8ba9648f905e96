/*
 * Gathers bet lines into merged lines and sends finished lines in batches to IPAT, UMACA or
 * Rakuten. Merging works on MatomeList, a fixed row of slots that InitMatomeList must size first,
 * and each added line either widens an earlier merged line or takes the first empty slot. Sending
 * goes through Send for all three services: it clears Kekka, cuts the non-empty lines into
 * batches, notes each batch on disk, votes, then writes the vote log and clears the note.
 * LineBought and LineUnknown read Kekka afterwards, so their answers belong to the latest send
 * only. The two halves share no state.
 */
#include "voting/ClassTohyoKaime.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitVotingServices.h"
#include "import/UnitRakutenVote.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "voting/UnitIpatUtility.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

// ---- Merge list ----

struct TMatomeKey {
    size_t TypePos;       // 0-based position of the bet type (none for WIN5)
    // Characters in one mask, one per horse number, with '1' for a chosen horse.
    size_t MaskWidth;
    size_t KeyFrom, KeyTo;   // the masks of the key, 0-based [from, to)
    size_t StakeFrom, StakeTo;
    size_t Collect;       // offset of the collecting mask
};

// The key of a merged line: masks before the collecting one (for two-leg
// types mask 1 only) and the stake.
TMatomeKey KeyOf(TKaimeLayout layout, int kakeshiki) {
    // The offsets must match the line formats exactly, since SameKey and AddMatome cut the text by
    // them without looking at its content.
    switch (layout) {
        case TKaimeLayout::Ipat: {
            const bool three = kakeshiki >= 7;
            // IPAT masks are 18 wide and start at 11, 29 and 47. Two-leg types also collect in the
            // mask at 47, so their key stops at 29 and the middle mask is not compared. Types 7
            // and 8 have three legs and compare both masks before it.
            return {10, UmabanMaskLength, 11, three ? 47u : 29u, 65, 70, 47};
        }
        case TKaimeLayout::Rakuten: {
            const bool three = kakeshiki >= 8;
            // Rakuten masks are 24 wide and start at 11, 35 and 59. Two-leg types collect in the
            // second mask here, unlike IPAT, and the three-leg types start at 8 instead of 7.
            return {9, UmabanMaskLengthNar, 11, three ? 59u : 35u, 83, 88, three ? 59u : 35u};
        }
        case TKaimeLayout::Win5:
            break;
    }
    // WIN5 has five masks of 18: the key covers the first four (11 to 82) and the fifth, at 83,
    // collects. With no bet type in the line, TypePos 0 just compares the first character.
    return {0, UmabanMaskLength, 11, 83, 101, 105, 83};
}

// The length test comes first because the offsets are then valid for both lines or for neither.
// The race positions before the bet type are not part of the comparison, so one list has to hold
// lines of a single race.
bool SameKey(const TMatomeKey& k, const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    return a[k.TypePos] == b[k.TypePos] && a.compare(k.KeyFrom, k.KeyTo - k.KeyFrom, b, k.KeyFrom, k.KeyTo - k.KeyFrom) == 0 &&
           a.compare(k.StakeFrom, k.StakeTo - k.StakeFrom, b, k.StakeFrom, k.StakeTo - k.StakeFrom) == 0;
}

// Bad or surplus lines go to the log without a dialog; the caller learns of them from the return
// code.
void ReportMatome(int32_t code, const std::string& content, const std::string& line) {
    if (gErrorLog) gErrorLog->ErrorNoDialog(code, "TTohyoKaime - 買い目まとめ", content, line);
}

// ---- Sends ----

// The application log's dialogs are off for the send and set back as they
// were on every way out.
class TDialogsOff {
public:
    // The old setting is read before it is switched off, so a send started with dialogs already
    // off leaves them off.
    TDialogsOff() : was_(gErrorLog && gErrorLog->ShowDialog) {
        if (gErrorLog) gErrorLog->SetShowDialog(false);
    }
    ~TDialogsOff() {
        if (gErrorLog) gErrorLog->SetShowDialog(was_);
    }
    // A copy would restore the setting a second time when it is destroyed, possibly in the middle
    // of a send.
    TDialogsOff(const TDialogsOff&) = delete;
    TDialogsOff& operator=(const TDialogsOff&) = delete;

private:
    bool was_;
};

// "mm/dd 東京 11R" of a bet line (positions 2-9), for the log-failure box.
std::string RaceText(const std::string& line) {
    // A line too short to hold date, course and race number is shown whole, because substr would
    // throw past its end. Otherwise "0512" at positions 1-4 gives "05/12", and atoi drops the
    // leading zero, so race "03" reads "3R".
    if (line.size() < 9) return line;
    return line.substr(1, 2) + "/" + line.substr(3, 2) + " " + KeibajoNameOrCode(line.substr(5, 2)) + " " +
           std::to_string(std::atoi(line.substr(7, 2).c_str())) + "R";
}

}  // namespace

// ---- Merge list ----

void TTohyoKaime::InitMatomeList(int n) { MatomeList.assign(static_cast<size_t>(std::max(n, 0)), std::string()); }

int32_t TTohyoKaime::AddMatomeLineJRA(const std::string& line) { return AddMatome(TKaimeLayout::Ipat, line); }
int32_t TTohyoKaime::AddMatomeLineNAR(const std::string& line) { return AddMatome(TKaimeLayout::Rakuten, line); }
int32_t TTohyoKaime::AddMatomeLineWin5(const std::string& line) { return AddMatome(TKaimeLayout::Win5, line); }

int32_t TTohyoKaime::AddMatome(TKaimeLayout layout, const std::string& line) {
    // Stays -1 unless the line ends up in a slot. A line with an unknown bet type returns 0 as
    // well, so the slot is what tells a caller whether anything was stored.
    LastMatomeSlot = -1;
    // Slots fill from the front, so the first empty one also marks the end of the lines in use and
    // bounds the search below.
    auto freeSlot = std::find(MatomeList.begin(), MatomeList.end(), std::string());
    int kakeshiki = 0;
    if (layout != TKaimeLayout::Win5) {
        const size_t at = layout == TKaimeLayout::Ipat ? 10 : 9;
        if (line.size() > at && line[at] >= '0' && line[at] <= '9') kakeshiki = line[at] - '0';
        // Types 1 and 2 have no partner horse to collect, so the line is stored unchanged and
        // equal lines take a slot each.
        if (kakeshiki == 1 || kakeshiki == 2) {
            if (freeSlot == MatomeList.end()) return ListFull;
            *freeSlot = line;
            LastMatomeSlot = static_cast<int>(freeSlot - MatomeList.begin());
            return 0;
        }
        const int highest = layout == TKaimeLayout::Ipat ? 8 : 9;
        if (kakeshiki < 3 || kakeshiki > highest) return 0;  // not a bet type: not stored
    }
    std::string merged;
    try {
        // The line is brought into merged form before the search, so it is compared with stored
        // lines of the same form. If that throws, the list is still untouched.
        merged = MakeMergedKaimeLine(layout, line);
    } catch (const Exception& e) {
        ReportMatome(BadMatomeLine, e.what(), line);
        return BadMatomeLine;
    }
    const TMatomeKey key = KeyOf(layout, kakeshiki);
    const std::string partnerMask = merged.substr(key.Collect, key.MaskWidth);
    // Exactly one partner is required, because the search tests a single position. With two
    // partners, one might already be in a stored line and the other not.
    if (std::count(partnerMask.begin(), partnerMask.end(), '1') != 1) {
        ReportMatome(BadMatomeLine, "まとめる相手の馬番が1頭ではありません", line);
        return BadMatomeLine;
    }
    const size_t partner = key.Collect + partnerMask.find('1');
    for (auto it = MatomeList.begin(); it != freeSlot; ++it) {
        // A line already holding this partner is passed over, because a '1' cannot count twice.
        // With 1-2 stored, 1-3 at the same stake joins it as 1-2,3; a second 1-3 finds its
        // position taken and starts a new line, so both stakes survive.
        if (!SameKey(key, *it, merged) || (*it)[partner] == '1') continue;
        AddToMergedKaimeLine(layout, *it, line);
        LastMatomeSlot = static_cast<int>(it - MatomeList.begin());
        return 0;
    }
    if (freeSlot == MatomeList.end()) {
        ReportMatome(ListFull, "まとめ買い目の空きがありません", line);
        return ListFull;
    }
    *freeSlot = merged;
    LastMatomeSlot = static_cast<int>(freeSlot - MatomeList.begin());
    return 0;
}

// ---- Sends ----

void TTohyoKaime::InitKekka(int n) {
    Kekka.assign(static_cast<size_t>(std::max(n, 0)), _TohyoKekkaWork{});
    // No batch is on its way; LineUnknown treats any index from 0 up as a vote without an answer.
    inFlight_ = -1;
}

int32_t TTohyoKaime::ExecIpatBet(const std::vector<std::string>& lines, TDateTime raceDate) {
    return Send(TService::Ipat, lines, raceDate);
}
int32_t TTohyoKaime::ExecUmacaBet(const std::vector<std::string>& lines, TDateTime raceDate) {
    return Send(TService::Umaca, lines, raceDate);
}
int32_t TTohyoKaime::ExecRakutenBet(const std::vector<std::string>& lines, TDateTime raceDate) {
    return Send(TService::Rakuten, lines, raceDate);
}

bool TTohyoKaime::LineBought(size_t n) const {
    const size_t batch = n / BatchLines, k = n % BatchLines;
    if (batch >= Kekka.size()) return false;
    const _TohyoKekkaWork& r = Kekka[batch];
    // As the vote log counts it.
    return r.Konyu != 0 && k < r.Flags.size() && r.Flags[k] == '0';
}

bool TTohyoKaime::LineUnknown(size_t n) const {
    const size_t batch = n / BatchLines;
    if (batch >= Kekka.size()) return false;
    // inFlight_ is set just before the vote call and reset just after it returns. If the call ends
    // in an exception the index remains, and the whole batch counts as unknown whatever its result
    // entry says.
    if (inFlight_ >= 0 && static_cast<size_t>(inFlight_) == batch) return true;
    const _TohyoKekkaWork& r = Kekka[batch];
    return IsVoteResultUnknown(r.Code, r.Konyu);
}

int TTohyoKaime::WriteIpatLog(int batch, const std::vector<std::string>& lines, TDateTime raceDate) {
    const TTohyoLogAccount account{gConfig ? gConfig->IpatSelectedSlot : 0,
                                   gConfig ? gConfig->SelectedIpat.InetID : std::string()};
    // The leading :: reaches the free function, which the member of the same name hides. lines
    // must be the same non-empty list the batches were cut from, or the flags fall on other bets;
    // a batch outside Kekka throws from at().
    return ::WriteIpatLog(TohyoLogDir(), batch, lines, Kekka.at(static_cast<size_t>(batch)).Flags, raceDate,
                          account);
}

int TTohyoKaime::WriteRakutenLog(int batch, const std::vector<std::string>& lines, TDateTime raceDate) {
    return ::WriteRakutenLog(TohyoLogDir(), batch, lines, Kekka.at(static_cast<size_t>(batch)).Flags, raceDate);
}

int32_t TTohyoKaime::Send(TService service, const std::vector<std::string>& lines, TDateTime raceDate) {
    const bool rakuten = service == TService::Rakuten;
    const int batches = rakuten ? RakutenBatches : IpatBatches;
    const char* operation = service == TService::Ipat    ? "voreゲーション - IPAT投票"
                            : service == TService::Umaca ? "voreゲーション - UMACA投票"
                                                         : "voreゲーション - 楽天投票";
    // Done before the checks below, so a send refused by them does not leave the previous send's
    // results to be read as its own.
    InitKekka(batches);
    // The batches are cut from the non-empty lines, so a gap in the array
    // never shifts the flags against the lines they stand for.
    std::vector<std::string> sent;
    for (const std::string& line : lines)
        if (!line.empty()) sent.push_back(line);
    const size_t most = static_cast<size_t>(batches) * BatchLines;
    if (sent.size() > most) {
        // Sending only the first lines would leave the user believing the
        // rest bought.
        if (gErrorLog)
            gErrorLog->Error(ListFull, operation, "投票数が多過ぎます",
                             "上限 " + std::to_string(most) + "件 / " + std::to_string(sent.size()) + "件");
        return ListFull;
    }
    if (!gConfig) return -900;

    // Keeps the first error: later batches and refusals set it only while it is 0.
    int32_t result = 0;
    std::vector<int> unlogged;  // batches whose vote log could not be written
    int32_t loginFailed = 0;    // a Rakuten login that ended the send
    int loginBatch = 0;         // the batch it was for
    std::string refused;        // why the entry of the batch that ended the send could not be written
    {
        TDialogsOff dialogsOff;
        for (int i = 0; i < batches; ++i) {
            const size_t from = static_cast<size_t>(i) * BatchLines;
            const size_t to = std::min(sent.size(), from + BatchLines);
            std::string text;
            for (size_t k = from; k < to; ++k) text += sent[k];
            // Only later batches end the loop when empty. The first goes on even without lines, so
            // an empty send still gets its code from the steps below.
            if (i > 0 && text.empty()) break;
            _TohyoKekkaWork& r = Kekka[static_cast<size_t>(i)];
            // Noted before it goes; the note stays until the vote log holds the result.
            // A batch that cannot be noted is not sent, and the send ends there.
            std::unique_ptr<TPendingVoteNote> note;
            // Returns false when the note cannot be written, and each service branch must then
            // leave the loop before its vote call. The reason is kept in refused, because its
            // message waits until the loop is over.
            auto noteBatch = [&](const char* name, std::string account) {
                try {
                    note = std::make_unique<TPendingVoteNote>(
                        TohyoLogDir(), name, std::move(account), rakuten ? TKaimeLayout::Rakuten : TKaimeLayout::Ipat,
                        std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                                                 sent.begin() + static_cast<std::ptrdiff_t>(to)));
                    return true;
                } catch (const EPendingVoteNote& e) {
                    refused = e.what();
                    if (result == 0) result = PendingVoteRefused;
                    return false;
                }
            };
            if (service == TService::Ipat) {
                // The check runs before the account is read, so the batch is noted and sent with
                // the account it leaves selected.
                gConfig->CheckIpatAccountChange();
                const TIpatAccount& a = gConfig->SelectedIpat;
                if (!noteBatch("IPAT", IpatAccountLabel(a.InetID))) break;
                inFlight_ = i;
                r.Code = CallIPATBet(a.InetID, a.KanyushaNo, a.AnshoNo, a.ParsNo, text, 0, r.Konyu, r.Kensu, r.Third,
                                     r.Gendo, r.Flags);
            } else if (service == TService::Umaca) {
                gConfig->CheckUmacaAccountChange();
                const TUmacaAccount& u = gConfig->SelectedUmaca;
                if (!noteBatch("UMACA", UmacaAccountLabel())) break;
                inFlight_ = i;
                r.Code = CallUMACABet(u.UmacaCardNo, u.UmacaBirthday, u.UmacaAnshoNo, text, 0, r.Konyu, r.Kensu,
                                      r.Gendo, r.Flags);
            } else {
                if (gConfig->IsRakutenAccountChanged()) {
                    gConfig->RakutenInUse = false;
                    RakutenLogout();
                }
                // Login comes before the note, so a failed login leaves no note behind for a batch
                // that was never sent.
                const int32_t login = RakutenLogin();
                if (login != 0) {
                    if (gErrorLog) gErrorLog->ErrorNoDialog(login, "voreゲーション - 楽天ログイン", "", "");
                    if (result == 0) result = login;
                    loginFailed = login;
                    loginBatch = i;
                    break;
                }
                if (!noteBatch("楽天", RakutenAccountLabel())) {
                    // Left as a failed vote leaves it.
                    gConfig->RakutenInUse = false;
                    RakutenLogout();
                    break;
                }
                inFlight_ = i;
                r.Code = RakutenBet(text, r.Konyu, r.Kensu, r.Gendo, r.Flags);
                // A vote can fail and still leave the session usable. Only then, or on success, is
                // the session marked in use and its account remembered; any other code logs out,
                // so the next batch starts with a fresh login.
                if (r.Code == 0 || IsRakutenSessionKept(r.Code)) {
                    gConfig->RakutenInUse = true;
                    gConfig->LastRakuten = gConfig->SelectedRakuten;
                } else {
                    gConfig->RakutenInUse = false;
                    RakutenLogout();
                }
            }
            inFlight_ = -1;
            // An error code alone does not stop the send: if the batch still bought something, it
            // is logged and the next one follows.
            if (r.Code != 0 && result == 0) result = r.Code;
            // Nothing bought ends the send, even with code 0, and the remaining batches are not
            // tried.
            if (r.Konyu == 0) {
                // A batch the service may have taken all the same is never
                // sent again; its note stays to be reported.
                const bool unknown = IsVoteResultUnknown(r.Code, r.Konyu);
                if (gErrorLog) gErrorLog->ErrorNoDialog(r.Code, operation, unknown ? VoteResultUnknownText : "", "");
                // The outcome is certain and there is no purchase to log, so the note has done its
                // work.
                if (!unknown) note->Clear();
                break;
            }
            // UMACA batches share the IPAT log. A failed write keeps the note and is only
            // remembered here, since the money is spent and the remaining batches should still go.
            const int written = rakuten ? WriteRakutenLog(i, sent, raceDate) : WriteIpatLog(i, sent, raceDate);
            if (written != 0)
                unlogged.push_back(i);
            else
                note->Clear();
        }
    }
    // Shown once all batches are done, so no box holds up the send. The race is taken from the
    // first line of the batch, and batches are counted from 1 for the user.
    for (int i : unlogged)
        UiServices().MessageBox("投票は受け付けられましたが、投票ログを書き込めませんでした\r\n" +
                                    RaceText(sent[static_cast<size_t>(i) * BatchLines]) + " 第" +
                                    std::to_string(i + 1) + "回送信",
                                VotingCaption("QVVALMOR"), TMsgIcon::Error, TMsgButtons::OK);
    if (!refused.empty()) ShowPendingVoteRefused(operation, refused);
    // Otherwise only the log would know why nothing (or not all) was bought.
    if (loginFailed != 0)
        UiServices().MessageBox("楽天競馬にログインできませんでした。楽天のIDとパスワードをご確認下さい。\r\n" +
                                    (loginBatch == 0 ? std::string("投票は行われていません。")
                                                     : "第" + std::to_string(loginBatch + 1) +
                                                           "回送信以降の買い目は投票されていません。") +
                                    "\r\nエラーコード：" + std::to_string(loginFailed),
                                VotingCaption("QVVALMOR"), TMsgIcon::Error, TMsgButtons::OK);
    return result;
}
