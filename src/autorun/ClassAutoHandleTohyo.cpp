/*
 * Sends a race's bet lines to IPAT, UMACA or Rakuten in batches, then logs, totals and reports
 * what was bought. The Exec methods all lead into Vote, which leaves one answer per batch in the
 * run's KekkaList; WriteLog turns the accepted lines into log records, and SumTohyoKekka adds the
 * list to the totals and makes the result text. Each Vote resets that list, so its results must be
 * summed before the next one. A pending note accompanies every batch from before its send until
 * the outcome is settled and logged. BeginRace has to precede a race's first vote, as the limit
 * stop lasts until then.
 */
#include "autorun/ClassAutoHandleTohyo.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitVotingServices.h"
#include "app/jString.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/ClassAutoHandleListing.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "import/UnitRakutenVote.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

constexpr int BatchLines = TTohyoKaime::BatchLines;

// The records of these sends are written: their entries go.
void ClearHeldNotes(std::vector<std::unique_ptr<TPendingVoteNote>>& notes) {
    // Clear must run before the pointers are dropped: a note destroyed without it leaves its entry
    // to be reported as unsettled.
    for (const std::unique_ptr<TPendingVoteNote>& note : notes) note->Clear();
    notes.clear();
}

void LogNoDialog(int code, const std::string& operation, const std::string& detail) {
    if (gErrorLog) gErrorLog->ErrorNoDialog(code, operation, "", detail);
}

// Drops the sign and pads with zeros to at least the given width: -899 with width 5 gives "00899".
// Longer values keep all their digits.
std::string Digits(int64_t value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*lld", width, std::llabs(static_cast<long long>(value)));
    return buf;
}

// Course codes 01 to 10 are the JRA courses, so "10" gives false and "30" true. Text that is no
// number also gives false and is treated as JRA.
bool IsNarCourse(const std::string& courseCode) {
    int64_t code = 0;
    return AutoHandleNum::TryInt(courseCode, code) && code > 10;
}

// A null result means the step is unknown; GetRakutenErrorText then shows its digits instead.
const char* RakutenStepText(int step) {
    switch (step) {
        case 1: return "処理：認証コードチェック";
        case 2: return "処理：投票パラメタ変換";
        case 3: return "処理：コンボ情報取得";
        case 11: return "処理：トップページへのアクセス";
        case 12: return "処理：ログイン";
        case 13: return "処理：ログアウト";
        case 14: return "処理：投票要領情報取得";
        case 15: return "処理：投票";
        case 16: return "処理：合計確認";
        case 17: return "処理：投票結果";
        case 22: return "処理：照会ページへのアクセス";
        case 31: return "処理：入金ページへのアクセス";
        case 32: return "処理：入金指示";
        case 33: return "処理：入金確認";
        case 34: return "処理：入金結果";
        default: return nullptr;
    }
}

// As with the steps, null stands for an unknown reason, for which the caller puts in the digits.
const char* RakutenReasonText(int reason) {
    switch (reason) {
        case 0: return "結果コード：正常";
        case 1: return "理由：パラメタにデータがありません";
        case 2: return "理由：通信タイムオーバーとなりました";
        case 3: return "理由：アクセスに失敗しました";
        case 4: return "理由：パラメタが不正です";
        case 5: return "理由：ログインまたはログアウトに失敗";
        case 6: return "理由：対象競馬場なし";
        case 7: return "理由：開催情報ファイル取得に失敗";
        case 8: return "理由：投票画面遷移に失敗";
        case 601: return "理由：開催情報エラー";
        case 602: return "理由：式別エラー";
        case 603: return "理由：式別取消";
        case 604: return "理由：レース番号エラー";
        case 606: return "理由：馬／枠番エラー";
        case 607: return "理由：出走取消／除外";
        case 609: return "理由：投票内容エラー";
        case 610: return "理由：同枠取消";
        case 699: return "理由：フォーマットエラー";
        case 799: return "理由：該当レース締切済み";
        case 800: return "理由：楽天サイトシステムエラー";
        case 801: return "理由：楽天サイトがサービスを停止している";
        case 802: return "理由：楽天サーバとの通信に失敗";
        case 803: return "理由：購入限度額を超過しました。購入限度額をご確認下さい";
        case 804: return "理由：一部投票申込が受け付けられませんでした";
        case 805: return "理由：締切または取消により、投票は受け付けられませんでした";
        case 806: return "理由：発売開始前、または開催情報エラー";
        case 807: return "理由：暗証番号が違います";
        case 808: return "理由：暗証番号がロックされています";
        case 809: return "理由：１日の購入件数上限を超えるため、投票は受け付けられませんでした";
        case 810: return "理由：投票金額の入力ミスです";
        case 811: return "理由：MAX受付IDオーバー";
        case 812: return "理由：サービス終了済み";
        case 813: return "理由：コール数オーバー";
        case 814: return "理由：加入者仕掛中";
        case 815: return "理由：入力パラメータエラー";
        case 816: return "理由：楽天本会員でも準会員でもない";
        case 817: return "理由：楽天準会員";
        case 818: return "理由：規約に同意していない";
        case 819: return "理由：暗証番号認証トークン不正";
        case 820: return "理由：暗証番号認証トークン有効期限切れ";
        case 821: return "理由：暗証番号が未入力";
        case 897: return "理由：不正な操作が行われました";
        case 898: return "理由：応答がありません(取消馬指定ありまたはパラメタ不正)";
        case 899: return "理由：締切後または取消馬指定ありまたは購入限度額オーバー";
        case 900: return "理由：エラー全般（原因が特定できません）";
        case 901: return "理由：キャンセルされました";
        case 902: return "理由：楽天ウェブサービス内のエラー（api logic error）";
        case 903: return "理由：メンテナンス・リクエスト過多（service unavailable）";
        case 904: return "理由：メンテナンス・リクエスト過多（api system error）";
        case 999: return "理由：予期せぬエラーが発生しました";
        default: return nullptr;
    }
}

// A refusal that a further attempt cannot mend.
bool IsFinal(bool rakuten, int32_t code) {
    // For Rakuten, a code that leaves the session intact is taken as a refusal of the bet itself.
    // A code that costs the session is not final, because a new login may help.
    if (!rakuten) return IsIpatCodeFinal(code);
    // The service answers -17898 while it is busy: always worth another try.
    return code != -17898 && IsRakutenSessionKept(code);
}

}  // namespace

// Splits a code into step and reason: -12803 becomes step 12 (login) and reason 803 (purchase
// limit exceeded). Zero gives an empty text.
std::string GetRakutenErrorText(int32_t code) {
    if (code == 0) return {};
    const std::string s = Digits(code, 5);
    // At least five digits are present, so taking off the last three always leaves a step part,
    // which may have more than two digits for larger codes.
    const std::string stepDigits = s.substr(0, s.size() - 3), reasonDigits = s.substr(s.size() - 3);
    const int step = std::atoi(stepDigits.c_str()), reason = std::atoi(reasonDigits.c_str());
    std::string stepText;
    // A step of 0 adds no step text, so the result for -899 starts with the line break.
    if (step != 0) {
        const char* t = RakutenStepText(step);
        stepText = t ? t : "不明(" + stepDigits + ")";
    }
    const char* r = RakutenReasonText(reason);
    const std::string reasonText = r ? r : "理由：不明(" + reasonDigits + ")";
    return stepText + "\r\n" + reasonText;
}

TAutoHandleTohyo::TAutoHandleTohyo(TAutoHandle& run, TAutoHandleListing& listing) : run_(run), listing_(listing) {}

TAutoHandleTohyo::~TAutoHandleTohyo() {
    // Records still held get one more try before they would be lost; their
    // pending-send entries otherwise stay to be reported.
    try {
        // An exception leaving a destructor would end the program, so whatever FlushVoteLogs does
        // not handle itself is swallowed here.
        FlushVoteLogs();
    } catch (...) {
    }
}

// Ties log records and pending notes to one purchase of one run: start time 93015 and sequence 7
// give KOBELLOG001_093015_007.
std::string TAutoHandleTohyo::LogTag(bool rakuten, uint16_t kaimeSeq) const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "_%.6d_%.3d", run_.RunStartTime, static_cast<int>(kaimeSeq));
    return std::string(rakuten ? "XRAKULOG001" : "KOBELLOG001") + buf;
}

void TAutoHandleTohyo::Log(const std::string& text) { run_.AddScreenLog(text, 0, true, false); }

// The limit stop holds for all accounts of a race. Without this reset it would block every later
// race as well.
void TAutoHandleTohyo::BeginRace() { limitReached_ = false; }

// Replaces all entries with blank ones, so no answer of an earlier vote remains to be summed
// again.
void TAutoHandleTohyo::InitKekkaWork(int count) { run_.KekkaList.assign(static_cast<size_t>(count), _TohyoKekkaWork{}); }

void TAutoHandleTohyo::ExecIpatBetAuto(size_t raceIndex, int account, uint16_t kaimeSeq,
                                       const TTohyoMatomeSet& works) {
    Vote(TService::Ipat, raceIndex, account, kaimeSeq, works);
}

// The account still selects the bet lines and the slot for the amounts, while the card's own data
// come from a fixed entry in Vote.
void TAutoHandleTohyo::ExecUmacaBetAuto(size_t raceIndex, int account, uint16_t kaimeSeq,
                                        const TTohyoMatomeSet& works) {
    Vote(TService::Umaca, raceIndex, account, kaimeSeq, works);
}

void TAutoHandleTohyo::ExecRakutenBetAuto(size_t raceIndex, int slot, uint16_t kaimeSeq,
                                          const TTohyoMatomeSet& works) {
    Vote(TService::Rakuten, raceIndex, slot, kaimeSeq, works);
}

// Takes each batch through the same steps: limit check, note, send with retries, comparison of the
// account's purchases, log. It returns no result; callers read the outcome from KekkaList and the
// two stop flags, mostly by way of SumTohyoKekka.
void TAutoHandleTohyo::Vote(TService service, size_t raceIndex, int account, uint16_t kaimeSeq,
                            const TTohyoMatomeSet& works) {
    // An index outside either list throws here, before anything is sent.
    _RaceKanriWork& race = run_.RaceList.at(raceIndex);
    const _TohyoMatomeWork& work = works.at(static_cast<size_t>(account));
    const TAutoHandleConfig& cfg = run_.Config();
    const bool rakuten = service == TService::Rakuten;
    if (!gConfig) throw Exception("設定が読み込まれていません");

    if (rakuten)
        Log("使用投票口座 = 楽天銀行  買い目の数 = " + std::to_string(work.MatomeCount));
    else
        Log("使用投票口座 = " + gConfig->IpatCodes[account].Name + "  " + "買い目の数 = " +
            std::to_string(work.MatomeCount));
    const int batches = rakuten ? TTohyoKaime::RakutenBatches : TTohyoKaime::IpatBatches;
    // Done before the early return below, so that a vote stopped by the limit sums to zero and
    // does not repeat the previous account's purchases.
    InitKekkaWork(batches);
    // limitReached_ lasts for the race, limitStopped_ describes this vote. Copying it makes the
    // result text of an account that may no longer buy name the limit too.
    limitStopped_ = limitReached_;
    noteRefused_ = false;
    if (limitReached_) return;
    // Forces a login before the first batch of this vote; later batches reuse the session while it
    // is kept.
    if (rakuten) gConfig->RakutenInUse = false;

    // The account's day's purchases as its service reports them; false when
    // they cannot be read.
    const auto readKonyu = [&](int64_t& purchases) {
        // The purchases are filled in even with a failing code, so only the return value tells
        // whether they count. An exception is logged and treated as unreadable.
        try {
            TZandakaFigures z;
            const int32_t code = service == TService::Ipat    ? ReadIpatSlotZandaka(account, z)
                                 : service == TService::Umaca ? ReadUmacaZandaka(z)
                                                              : ReadRakutenSlotZandaka(account, z);
            purchases = z.Purchases;
            return code == 0;
        } catch (const std::exception& e) {
            LogNoDialog(-999, "自動運転 - 残高照会", e.what());
            return false;
        }
    };
    // The amount bought in this vote, and the figures of the batch that bought.
    int64_t amount = 0;
    const auto addKonyu = [&](int32_t bought) {
        // The slot receives the running total of this vote, not the single batch: 3,000 and then
        // 2,000 leave 5,000.
        amount = CheckedAdd<int64_t>(amount, bought);
        const size_t a = static_cast<size_t>(account);
        if (rakuten)
            race.RakutenKonyu.at(a) = amount;
        else
            race.IpatKonyu.at(a) = amount;
    };
    // Each purchase overwrites these figures, so the last batch that bought decides what the mail
    // shows.
    const auto setFigures = [&](int32_t limit, int32_t count) {
        const size_t a = static_cast<size_t>(account);
        if (rakuten) {
            race.RakutenZandaka.at(a) = limit;
            race.RakutenKonyuKanou.at(a) = count;
        } else {
            race.IpatZandaka.at(a) = limit;
            race.IpatKonyuKanou.at(a) = count;
        }
    };

    // UMACA lines have the same layout as IPAT lines.
    const TKaimeLayout layout = rakuten ? TKaimeLayout::Rakuten : TKaimeLayout::Ipat;
    const std::vector<std::string>& lines = work.MatomeLines;
    int64_t known = 0;
    // The level before the first send, against which a failed answer is judged. If it cannot be
    // read, no failed send of this vote can be proved to have bought nothing.
    bool knownOk = readKonyu(known);

    for (int i = 0; i < batches; ++i) {
        std::string text;
        std::vector<std::string> batchLines;
        int64_t stake = 0;
        // Batch 0 covers the first BatchLines lines, batch 1 the next, and so on; the last may be
        // shorter.
        for (size_t k = static_cast<size_t>(i) * BatchLines; k < lines.size() && k < static_cast<size_t>(i + 1) * BatchLines;
             ++k) {
            if (lines[k].empty()) continue;
            text += lines[k];
            batchLines.push_back(lines[k]);
            // The stake is worked out before sending, since both the limit check and the booking
            // of an unclear send need it.
            stake = CheckedAdd<int64_t>(stake, KaimeLinePrice(layout, lines[k]));
        }
        // The first batch without text ends the vote, and no later batch is looked at.
        if (text.empty()) break;
        // The limit is never passed: a batch that would pass it stays unsent,
        // and so does everything after it in this race.
        if (run_.KonyuJogen != 0 &&
            CheckedAdd(CheckedAdd(run_.TohyoTotal, amount), stake) > run_.KonyuJogen) {
            // The first flag stops the race's remaining accounts, the second changes this vote's
            // result text, and the third marks the stop on the run itself.
            limitReached_ = true;
            limitStopped_ = true;
            run_.KonyuJogenHeld = true;
            run_.NotifyTohyoChushi(2, 2, LimitText, race.TrackCode, 0, race.JoCode, race.RaceNo);
            run_.SaveScreenLog();
            return;
        }

        // No send without its note: a batch that cannot be noted stays
        // unsent, and so does everything after it in this account's vote.
        std::unique_ptr<TPendingVoteNote> note;
        // Written once per batch, outside the retry loop, so one note covers all attempts. It
        // carries the same tag as the log records written after a purchase. Exceptions of other
        // types are not caught here and leave Vote.
        try {
            note = std::make_unique<TPendingVoteNote>(
                TohyoLogDir(),
                rakuten                         ? "楽天"
                : service == TService::Umaca    ? "UMACA"
                                                : "IPAT",
                rakuten                      ? RakutenAccountLabel()
                : service == TService::Umaca ? UmacaAccountLabel()
                                             : IpatAccountLabel(gConfig->IpatCodes[account].InetID),
                layout, batchLines, LogTag(rakuten, kaimeSeq));
        } catch (const EPendingVoteNote& e) {
            // Lets the result text say why nothing was sent, as the codes in KekkaList may all be
            // 0.
            noteRefused_ = true;
            if (gErrorLog)
                gErrorLog->ErrorNoDialog(PendingVoteRefused, rakuten ? "自動運転 - 楽天投票" : "自動運転 - IPAT投票",
                                         PendingVoteRefusedText, e.what());
            run_.NotifyTohyoChushi(2, 1, PendingVoteRefusedText, race.TrackCode, 0, race.JoCode, race.RaceNo);
            run_.SaveScreenLog();
            return;
        }
        // The reference stays valid throughout the batch because the list is not resized inside
        // the loop.
        _TohyoKekkaWork& r = run_.KekkaList.at(static_cast<size_t>(i));
        bool accepted = false;
        // A retry count of 2 means three attempts, and 0 means one.
        const int attempts = cfg.TohyoRetryCount + 1;
        for (int a = 0; a < attempts; ++a) {
            // Cleared on every attempt, so an amount or flags from a failed answer cannot mix with
            // the next.
            r = {};
            if (service == TService::Ipat) {
                gConfig->CheckIpatSlotChange(account);
                const TIpatCode& c = gConfig->IpatCodes[account];
                r.Code = CallIPATBet(c.InetID, c.KanyushaNo, c.AnshoNo, c.ParsNo, text, 1, r.Konyu, r.Kensu, r.Third,
                                     r.Gendo, r.Flags);
            } else if (service == TService::Umaca) {
                gConfig->CheckUmacaAccountChange();
                // The UMACA card is always entry 6, whatever account number was passed in.
                const TIpatCode& c = gConfig->IpatCodes[6];
                r.Code = CallUMACABet(c.UmacaCardNo, c.UmacaBirthday, c.UmacaAnshoNo, text, 1, r.Konyu, r.Kensu,
                                      r.Gendo, r.Flags);
            } else {
                const TRakutenCode& c = gConfig->RakutenCodes[account];
                const TRakutenAccount slotAccount{c.RakutenID, c.RakutenPassword, c.RakutenAnshoNo};
                // A session belongs to one account, so a changed slot must be logged out before
                // the new login below.
                if (gConfig->IsRakutenSlotChanged(account)) {
                    gConfig->RakutenInUse = false;
                    RakutenLogout();
                }
                if (!gConfig->RakutenInUse) {
                    r.Code = RakutenLoginWith(c.RakutenID, c.RakutenPassword);
                    // A failed login has sent no bet, so the purchases need no comparison and the
                    // next attempt can follow after the wait. If every login fails, the code stays
                    // in KekkaList for the report.
                    if (r.Code != 0) {
                        Log("楽天ログイン時エラー");
                        Log("エラーコード：" + std::to_string(r.Code));
                        run_.SaveScreenLog();
                        LogNoDialog(r.Code, "自動運転 - 楽天ログイン", "");
                        WaitMs(cfg.RetryWaitTime * 1000);
                        continue;
                    }
                    gConfig->RakutenInUse = true;
                    gConfig->LastRakuten = slotAccount;
                }
                r.Code = RakutenBetAuto(c.RakutenAnshoNo, text, r.Konyu, r.Kensu, r.Gendo, r.Flags);
                // A code that costs the session leads to a logout, which makes the next attempt
                // log in again.
                if (r.Code != 0 && !IsRakutenSessionKept(r.Code)) {
                    gConfig->RakutenInUse = false;
                    RakutenLogout();
                } else {
                    gConfig->RakutenInUse = true;
                    gConfig->LastRakuten = slotAccount;
                }
            }

            // The amount decides, not the code: a batch that was partly accepted with an error
            // code counts as bought and is not sent again, as that would buy the accepted lines
            // twice.
            if (r.Konyu >= 1) {
                addKonyu(r.Konyu);
                setFigures(r.Gendo, r.Kensu);
                // Moves the comparison level along: 5,000 known and 2,000 bought make 7,000, which
                // the next failed batch must find unchanged.
                if (knownOk) known = CheckedAdd<int64_t>(known, r.Konyu);
                accepted = true;
                break;
            }
            Log(rakuten ? "楽天投票時エラー" : "IPAT投票時エラー");
            run_.SaveScreenLog();
            LogNoDialog(r.Code, rakuten ? "自動運転 - 楽天投票" : "自動運転 - IPAT投票", "");

            // Nothing bought by the answer; the account's purchases must say
            // the same before the batch may go again.
            int64_t now = 0;
            const bool nowOk = readKonyu(now);
            // Going on needs two successful readings that agree; anything else means the bet may
            // have been bought, and a second send could double it.
            if (!(knownOk && nowOk && now == known)) {
                // If purchases rose from 5,000 to 7,000, the 2,000 are booked. If a reading failed
                // or the figure fell, the whole stake is booked, so that the limit counts rather
                // too much than too little.
                const int64_t rise = knownOk && nowOk && now > known ? now - known : stake;
                // Stored in the batch's answer as well, so that SumTohyoKekka adds it to the
                // totals.
                r.Konyu = CheckedCast<int32_t>(rise);
                addKonyu(r.Konyu);
                run_.NotifyTohyoChushi(2, 2, UnknownText, race.TrackCode, 0, race.JoCode, race.RaceNo);
                run_.SaveScreenLog();
                return;  // the note stays: the send is reported as unsettled
            }
            // The purchases are proved unchanged at this point, so the note can go. The return
            // also drops the remaining batches of this account.
            if (IsFinal(rakuten, r.Code)) {
                note->Clear();
                return;
            }
            // The setting is in seconds, the call in milliseconds: 3 becomes 3000.
            WaitMs(cfg.RetryWaitTime * 1000);
        }
        // Reached after a purchase and also when all attempts ended without one. The flags of the
        // last answer decide which lines are logged.
        const int written = WriteLog(rakuten, i, account, true, kaimeSeq, works);
        // Without a purchase there is nothing for the note to report, even if the log write
        // failed.
        if (written == 0 || !accepted)
            note->Clear();
        else
            // Its records are held for the next write, which clears it.
            (rakuten ? heldNarNotes_ : heldIpatNotes_).push_back(std::move(note));
    }
}

// Serves the UMACA account too, which shares the IPAT record format and log file. Gives 0 or -999.
int TAutoHandleTohyo::WriteIpatLogAuto(int batch, int account, bool suffix, uint16_t kaimeSeq,
                                       const TTohyoMatomeSet& works) {
    return WriteLog(false, batch, account, suffix, kaimeSeq, works);
}

int TAutoHandleTohyo::WriteRakutenLogAuto(int batch, int account, bool suffix, uint16_t kaimeSeq,
                                          const TTohyoMatomeSet& works) {
    return WriteLog(true, batch, account, suffix, kaimeSeq, works);
}

int TAutoHandleTohyo::WriteLog(bool rakuten, int batch, int account, bool suffix, uint16_t kaimeSeq,
                               const TTohyoMatomeSet& works) {
    std::vector<std::string>& held = rakuten ? heldNar_ : heldIpat_;
    // Works on a copy of the records held from earlier failures and adds the new ones. With two
    // held and three new, five go out in one write; if it fails, all five are held.
    std::vector<std::string> records = held;
    try {
        const _TohyoKekkaWork& r = run_.KekkaList.at(static_cast<size_t>(batch));
        const std::vector<std::string>& lines = works.at(static_cast<size_t>(account)).MatomeLines;
        const std::string tag = suffix ? LogTag(rakuten, kaimeSeq) : rakuten ? "XRAKULOG001" : "KOBELLOG001";
        const TDateTime now = Now();
        TTohyoLogAccount who{account, {}};
        std::string cardHead;
        if (!rakuten && gConfig) {
            // Entry 6 is a card account, so its InetID stays empty and the head of the card number
            // is kept for the record instead.
            if (account == 6)
                cardHead = gConfig->IpatCodes[6].UmacaCardNo.substr(0, 3);
            else
                who.InetID = gConfig->IpatCodes[account].InetID;
        }
        for (size_t k = 0; k < r.Flags.size() && k < static_cast<size_t>(BatchLines); ++k) {
            // Only a line flagged '0' is recorded; any other flag, or a missing one, leaves it out
            // of the log.
            if (r.Flags[k] != '0') continue;
            const size_t at = static_cast<size_t>(batch) * BatchLines + k;
            if (at >= lines.size() || lines[at].empty()) continue;
            if (rakuten) {
                records.push_back(MakeRakutenLogRecord(tag, lines[at], now, run_.KaisaiDate));
            } else {
                std::string record = MakeIpatLogRecord(tag, lines[at], now, run_.KaisaiDate, who);
                if (account == 6) {
                    // The card's record names the card by its first three digits.
                    std::vector<std::string> f = SplitTohyoRecord(record);
                    // The account name is the last field but one. With fewer than two fields the
                    // index wraps round and at throws, which leads to the catch below.
                    f.at(f.size() - 2) = cardHead + "*****";
                    record = JoinTohyoRecord(f);
                }
                records.push_back(record);
            }
        }
        // Nothing was accepted and nothing is held, so the log file is not touched.
        if (records.empty()) return 0;
        AppendVoteLog(VoteLogFileName(TohyoLogDir(), rakuten ? "nar" : "ipat", now), records);
        // Reached only when the append did not throw. Clearing earlier would lose the records on a
        // failure.
        held.clear();
        ClearHeldNotes(rakuten ? heldNarNotes_ : heldIpatNotes_);
        return 0;
    } catch (const std::exception& e) {
        // Keeps the old records and those built so far for the next write or for FlushVoteLogs.
        held = records;
        LogNoDialog(-999, rakuten ? "自動運転 - 地方投票ログ出力" : "自動運転 - 中央投票ログ出力", e.what());
        Log(std::string(rakuten ? "地方投票ログ出力で例外エラーが発生（" : "中央投票ログ出力で例外エラーが発生（") +
            e.what() + "）");
        run_.SaveScreenLog();
        return -999;
    }
}

int TAutoHandleTohyo::FlushVoteLogs() {
    int result = 0;
    // The two logs are handled independently, so a failure of one does not keep the other from
    // being written.
    for (bool rakuten : {false, true}) {
        std::vector<std::string>& held = rakuten ? heldNar_ : heldIpat_;
        if (held.empty()) continue;
        try {
            AppendVoteLog(VoteLogFileName(TohyoLogDir(), rakuten ? "nar" : "ipat", Now()), held);
            held.clear();
            ClearHeldNotes(rakuten ? heldNarNotes_ : heldIpatNotes_);
        } catch (const std::exception& e) {
            LogNoDialog(-999, rakuten ? "自動運転 - 地方投票ログ出力" : "自動運転 - 中央投票ログ出力", e.what());
            // The records and their notes stay held, so a later call can try again.
            result = -999;
        }
    }
    return result;
}

// Must run once for each Vote: it adds to both the race's and the run's totals, so a second call
// would count the same purchases twice.
void TAutoHandleTohyo::SumTohyoKekka(uint16_t kaimeSeq, int account, int64_t& raceTotal, std::string& report,
                                     TDateTime raceDate, const std::string& courseCode, uint8_t raceNo,
                                     const std::vector<std::string>& lines) {
    int32_t lastCode = 0;
    int64_t amount = 0;
    // Every batch that bought counts, also one sent after a batch that bought nothing.
    for (const _TohyoKekkaWork& r : run_.KekkaList) {
        // Keeps the last failing code, so a later batch that went through does not hide an earlier
        // error.
        if (r.Code != 0) lastCode = r.Code;
        if (r.Konyu == 0) continue;
        raceTotal = CheckedAdd<int64_t>(raceTotal, r.Konyu);
        run_.TohyoTotal = CheckedAdd<int64_t>(run_.TohyoTotal, r.Konyu);
        amount = CheckedAdd<int64_t>(amount, r.Konyu);
    }
    // Called even when mail is off, because it also writes the result to the screen log.
    const std::string text = MakeTohyoKekkaText(lastCode, amount, raceTotal, account, courseCode);
    if (run_.Config().MailEnabled)
        AddTohyoMailText(raceTotal, kaimeSeq, text, report, raceDate, courseCode, raceNo, lines);
}

// Depends on the stop flags of the latest Vote. A stop by the limit or by a refused note puts its
// own text first, with the error text below it only when a code failed.
std::string TAutoHandleTohyo::MakeTohyoKekkaText(int32_t lastCode, int64_t amount, int64_t raceTotal, int account,
                                                 const std::string& courseCode) {
    std::string text;
    if (lastCode == 0) {
        text = "投票結果正常";
    } else {
        // The race's total decides between a partial and a full error, so purchases by an earlier
        // account already make it partial.
        text = std::string(raceTotal > 0 ? "一部投票エラー（コード=" : "投票エラー（コード=") +
               std::to_string(lastCode) + "）";
        // The explanation comes from the service that gave the code: Rakuten for local courses,
        // the UMACA library for account 6, otherwise the IPAT library.
        std::string explanation;
        if (IsNarCourse(courseCode))
            explanation = GetRakutenErrorText(lastCode);
        else if (account == 6)
            UmacaLibrary().UmacaGetErrorInfo(explanation, lastCode);
        else
            IpatLibrary().IPATDLLGetErrorCaption(explanation, lastCode);
        text += "\r\n" + explanation;
    }
    // Lines left unsent by the purchase limit or for their note are no normal end.
    if (limitStopped_)
        text = std::string(amount > 0 ? LimitPartKekkaText : LimitKekkaText) + (lastCode == 0 ? "" : "\r\n" + text);
    else if (noteRefused_)
        text = std::string(PendingVoteRefusedText) + (lastCode == 0 ? "" : "\r\n" + text);
    Log("投票結果 …… " + text);
    Log("投票金額 = " + std::to_string(amount) + "円");
    return text;
}

void TAutoHandleTohyo::AddTohyoMailText(int64_t raceTotal, uint16_t /*kaimeSeq*/, const std::string& kekkaText,
                                        std::string& report, TDateTime /*raceDate*/, const std::string& courseCode,
                                        uint8_t /*raceNo*/, const std::vector<std::string>& lines) {
    const TAutoHandleKaimeText kaime = KaimeTextOf(run_);
    // Every item on a line of its own: the result, the bets, the
    // substitutes, the amount.
    const auto ended = [](std::string text) {
        // Adds a line end only where one is missing. The size test comes first because size() - 2
        // would wrap on a shorter text.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
        return text;
    };
    // Appends, so the report gathers one section per account before the mail is sent.
    report += "\r\n(" + FormatDateTime("hh:nn", Now()) + ")" + "\r\n" + ended(kekkaText);
    // The bet list is included only for content setting 0.
    if (run_.Config().MailNaiyoKubun == 0)
        report += ended(IsNarCourse(courseCode) ? kaime.MakeKaimeListTextNAR(lines) : kaime.MakeKaimeListTextJRA(lines));
    report += listing_.GetDaiyoText();
    // Shows the race's total so far, including earlier accounts, and is left out while nothing has
    // been bought.
    if (raceTotal > 0) report += kaime.MakeKaimeText("投票計", 0, 0, 0, 0, raceTotal, courseCode) + "\r\n";
}

void TAutoHandleTohyo::SendTohyoMail(size_t raceIndex, uint8_t trackCode, const std::string& report,
                                     const std::string& courseCode, uint8_t raceNo) {
    // Mail goes out only in run mode 1, with mail enabled, outside test mode and with a report
    // that is not blank.
    if (run_.RunMode != 1 || !run_.Config().MailEnabled || run_.View().TestMode() || JTrim(report).empty()) return;
    try {
        Log("メール本文設定");
        run_.SaveScreenLog();
        std::string closing;
        // The run's total and the balances are added only once the run has bought something.
        if (run_.TohyoTotal > 0)
            closing = "\r\n" + KaimeTextOf(run_).MakeKaimeText("投票累計", 0, 0, 0, 0, run_.TohyoTotal, courseCode) +
                      MakeZandakaText(raceIndex);
        char no[8];
        std::snprintf(no, sizeof no, "%.2d", static_cast<int>(raceNo));
        // The subject is the course name with a two-digit race number, such as 07R for race 7, and
        // it also opens the body.
        const std::string subject = KeibajoName(courseCode) + no + "R";
        const std::string body = subject + TrackTypeName(trackCode) +
                                 std::to_string(run_.RaceList.at(raceIndex).Kyori) + "m" + report + closing;
        run_.SendReportMail(2, subject, body);
    } catch (const std::exception& e) {
        // A mail that cannot be made or sent is logged and goes no further, so the caller carries
        // on.
        LogNoDialog(-999, "自動運転 - メール本文設定～メール送信処理呼び出し", e.what());
    }
}

// Lists only accounts with an amount booked in this race, using the figures Vote stored, and asks
// no service again.
std::string TAutoHandleTohyo::MakeZandakaText(size_t raceIndex) {
    const _RaceKanriWork& race = run_.RaceList.at(raceIndex);
    const TAutoHandleKaimeText kaime = KaimeTextOf(run_);
    std::string text = "\r\n";
    if (!race.IsJRA()) {
        // Slots count from 1, so entry 0 of the arrays is not used.
        for (size_t slot = 1; slot <= 5; ++slot) {
            if (race.RakutenKonyu.at(slot) <= 0) continue;
            text += "投票口座 " + std::string("楽天銀行") + "\r\n" +
                    kaime.MakeKaimeText("残高", 0, 0, 0, 0, race.RakutenZandaka.at(slot), race.JoCode) + "\r\n" +
                    "購入可能件数" + std::to_string(race.RakutenKonyuKanou.at(slot)) + "\r\n";
        }
    } else {
        // Covers entries 1 to 6, the last being the UMACA card.
        for (int account = 1; account <= 6; ++account) {
            const size_t a = static_cast<size_t>(account);
            if (race.IpatKonyu.at(a) <= 0) continue;
            text += "\r\n" + std::string("投票口座 ") + (gConfig ? gConfig->IpatCodes[account].Name : std::string()) +
                    "\r\n" + kaime.MakeKaimeText("残高", 0, 0, 0, 0, race.IpatZandaka.at(a), race.JoCode) + "\r\n" +
                    "購入可能件数" + std::to_string(race.IpatKonyuKanou.at(a)) + "\r\n";
        }
    }
    return text;
}
