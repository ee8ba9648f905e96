/*
 * Judges one race at a time against the day's vote log and adds what it paid to the run's total,
 * and on request mails a race's results. Judging fetches the live data, loads the log into
 * DayLines (outside test mode), looks up the payouts, matches records to this race and run, prices
 * each ticket, and last builds the optional mail. The race is marked judged only after all of
 * that. Result mails take the same fetch and payout lookup but need no vote log. Failures come
 * back as negative codes or a log entry, not as exceptions, so the caller's pass can continue.
 */
#include "autorun/ClassAutoHandleHantei.h"

#include <algorithm>
#include <exception>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/ClassAutoHandleListing.h"
#include "autorun/ClassAutoHandleMail.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "autorun/UnitAutoHandleKaimeText.h"
#include "import/LinkRequestHooks.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "race/ClassHaito.h"
#include "voting/UnitTohyoLog.h"

namespace {

constexpr int Invalid = -900;
constexpr int NoData = -902;
constexpr int Failed = -999;

// Saves the screen log after each added line, so the steps before a later failure are already
// saved when it happens.
void Line(TAutoHandle& run, const std::string& text) {
    run.AddScreenLog(text, 0, true, false);
    run.SaveScreenLog();
}

// Zero means success. A link without a request hook gives Invalid instead of calling an empty
// function, and both callers stop on any nonzero result.
int FetchSokuhoInfo(const _RaceKanriWork& race, TDateTime date) {
    const TSokuhoOddsRequest& link = race.IsJRA() ? JVSokuhoOddsRequest() : NVSokuhoOddsRequest();
    return link.RequestSokuhoInfo ? link.RequestSokuhoInfo(date) : Invalid;
}

std::string RaceName(const _RaceKanriWork& race) { return KeibajoName(race.JoCode) + std::to_string(race.RaceNo); }

bool ToInt(const std::string& text, int64_t& out) { return AutoHandleNum::TryInt(text, out); }

// Position 1-18 of the first selected horse of a mask, 0 when none.
uint8_t First(const std::string& mask) {
    // The mask is read left to right with position 1 first: "00010..." finds index 3 and gives 4.
    // The result 0 can therefore stand for no horse.
    const size_t at = mask.find('1');
    return at == std::string::npos ? 0 : static_cast<uint8_t>(at + 1);
}

// The fields of one of this run's records of the race, read before anything is added.
struct TRecord {
    uint8_t Kakeshiki = 0;
    bool Nagashi = false;
    std::string Masks[3];
    int64_t Units = 0;
};

// None is another race's or run's record and is skipped silently; Damaged is also skipped but
// counted, so that it can be reported once per race.
enum class TMatch { None, Match, Damaged };

// The order of the checks decides what counts as damage. Date, course and run are compared before
// the numbers are parsed, so a bad number in another run's record gives None, not Damaged. rec may
// be partly filled on Damaged; use it only on Match.
TMatch ReadRecord(const std::string& line, const std::string& ymd, int32_t runStart, const _RaceKanriWork& race,
                  TRecord& rec) {
    const std::vector<std::string> f = SplitTohyoRecord(line);
    // Field 12 is the highest one read below, so 13 fields are the minimum for the indexing.
    if (f.size() < 13) return TMatch::Damaged;
    if (f[5] != ymd || f[0].size() < 19 || f[6] != race.JoCode) return TMatch::None;
    int64_t tagRun = 0;
    // A run tag that is no number counts as 0, so it matches only where 0 is itself a run to look
    // for.
    if (!ToInt(f[0].substr(12, 6), tagRun)) tagRun = 0;
    // Records of the run, or of the run of the day that sent the race before a restart.
    if (tagRun != runStart && std::find(race.SentRuns.begin(), race.SentRuns.end(), tagRun) == race.SentRuns.end())
        return TMatch::None;
    int64_t raceNo = 0;
    if (!ToInt(f[7], raceNo)) return TMatch::Damaged;
    if (raceNo != race.RaceNo) return TMatch::None;
    int64_t b = 0;
    // The range keeps the later cast to uint8_t lossless, and 54 characters are the three masks of
    // 18 that are cut out below.
    if (!ToInt(f[8], b) || b < 0 || b > 255 || f[9].empty() || f[10].size() < 54) return TMatch::Damaged;
    if (!ToInt(f[12], rec.Units) || rec.Units < 0) return TMatch::Damaged;
    rec.Kakeshiki = static_cast<uint8_t>(b);
    rec.Nagashi = f[9] != "0";
    // Mask m starts at m * 18: the second covers characters 18 to 35, the third 36 to 53.
    for (size_t m = 0; m < 3; ++m) rec.Masks[m] = f[10].substr(m * 18, 18);
    return TMatch::Match;
}

// yen per 100 yen; a row that cannot be read is no "not paid".
int64_t Payout(THaito& haito, uint8_t b, uint8_t h1, uint8_t h2, uint8_t h3) {
    const int32_t p = haito.GetHaraimodoshi(b, h1, h2, h3);
    // Zero is a valid answer, a losing ticket. Throwing on a negative value makes Judge return
    // Failed with the race still unjudged, rather than book a loss.
    if (p < 0) throw EDatabaseError("払戻データを読めません");
    return p;
}

}  // namespace

// Returns 0 with DayLines filled, NoData when the day's file is absent or empty, and Failed for a
// bad course code or an unreadable file. DayLines is replaced only after the bytes have been read.
int TAutoHandleHantei::LoadTohyoRirekiDayFile(const std::string& courseCode, TDateTime date) {
    try {
        const std::string folder = TohyoLogDir();
        DivideLog(folder);
        int64_t code = 0;
        if (!ToInt(courseCode, code)) throw EConvertError("競馬場コードが不正です（" + courseCode + "）");
        // The course code picks the log family: 5 reads a "skjra" file, 42 a "sknar" one.
        const std::string prefix = code >= 1 && code <= 10 ? "skjra" : "sknar";
        const std::string file = TohyoRirekiDayFile(folder, prefix, FormatDateTime("yyyymmdd", date));
        if (!FileExists(file)) return NoData;
        std::string bytes;
        if (!ReadFileBytes(file, bytes)) throw EInOutError("投票ログを読めません : " + file);
        DayLines = SplitLines(bytes);
        return DayLines.empty() ? NoData : 0;
    } catch (const std::exception&) {
        return Failed;
    }
}

// Catches what Judge throws outside its own try block, such as an index beyond RaceList, so
// callers see only a return code.
int TAutoHandleHantei::TekichuHantei(TAutoHandle& run, size_t index) {
    try {
        return Judge(run, index);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->ErrorNoDialog(Failed, "自動運転 - 的中判定", e.what(), "");
        return Failed;
    }
}

int TAutoHandleHantei::Judge(TAutoHandle& run, size_t index) {
    _RaceKanriWork& race = run.RaceList.at(index);
    // Without conditions there is nothing to judge: this returns success before any fetch and
    // leaves HanteiZumi as it was.
    if (race.JokenCount == 0) return 0;
    const TAutoHandleConfig& config = run.Config();
    const std::string name = RaceName(race);

    Line(run, name + "R 的中判定");
    Line(run, "速報データの取得");
    if (FetchSokuhoInfo(race, run.KaisaiDate) != 0) {
        Line(run, "的中判定時の速報データ取得エラー");
        return Invalid;
    }
    // In test mode no log file is read, and the loop below works on the lines DayLines already
    // holds.
    if (!run.View().TestMode()) {
        Line(run, "投票ログ読込開始");
        if (const int r = LoadTohyoRirekiDayFile(race.JoCode, run.KaisaiDate); r != 0) {
            Line(run, "投票ログ読込失敗");
            return r;
        }
        Line(run, "投票ログ読込終了");
    }

    try {
        THaito haito;
        Line(run, "配当データ読込開始");
        if (haito.FindRace(race.JoCode, race.RaceNo, run.KaisaiDate) != 0) {
            Line(run, "配当データ無し");
            return NoData;
        }
        Line(run, "配当データ読込終了");

        int64_t sum = 0;
        TekichuLines.clear();
        // Stays -1 until a record matches. Kinds start at 0, so a negative value after the loop
        // means no record of this race was found.
        int lastKakeshiki = -1;
        // Indexed directly by the ticket kind, which is why the fill below is limited to kinds up
        // to 8.
        std::array<std::string, 9> payTexts;
        const TAutoHandleKaimeText kt = KaimeTextOf(run);
        const std::string ymd = FormatDateTime("yyyymmdd", run.KaisaiDate);
        int damaged = 0;
        for (const std::string& line : DayLines) {
            if (line.empty()) continue;
            TRecord rec;
            const TMatch m = ReadRecord(line, ymd, run.RunStartTime, race, rec);
            if (m == TMatch::Damaged) ++damaged;
            if (m != TMatch::Match) continue;
            const uint8_t b = rec.Kakeshiki;
            uint8_t h1 = First(rec.Masks[0]), h2 = First(rec.Masks[1]), h3 = 0;
            if (!rec.Nagashi) {
                h3 = First(rec.Masks[2]);
                const int64_t p = Payout(haito, b, h1, h2, h3);
                // Payouts are per 100 yen and Units counts such stakes: 5 units at 340 yen give
                // 1700. A losing ticket adds 0 and gets no hit line. The checked arithmetic
                // reports overflow as an error instead of wrapping.
                const int64_t amount = CheckedMul(rec.Units, p);
                if (p >= 1) TekichuLines.push_back(kt.MakeKaimeText("", b, h1, h2, h3, amount, ""));
                sum = CheckedAdd(sum, amount);
            } else {
                const std::string aite = FlagsToList(rec.Masks[2]);
                // A Nagashi record covers several combinations, so each horse marked in the third
                // mask is priced separately and can add its own hit line.
                for (uint8_t k = 1; k <= 18; ++k) {
                    if (rec.Masks[2][k - 1] != '1') continue;
                    h3 = k;
                    // For kinds 3 to 6 the partner horse is also the second horse. With first
                    // horse 3 and partners 5 and 7, kind 4 looks up (3, 5, 5) and (3, 7, 7). Other
                    // kinds keep the second mask's horse.
                    if (b >= 3 && b <= 6) h2 = k;
                    const int64_t p = Payout(haito, b, h1, h2, h3);
                    if (p < 1) continue;
                    const int64_t amount = CheckedMul(rec.Units, p);
                    TekichuLines.push_back(
                        kt.MakeNagashiKaimeText("", std::to_string(h1), b, amount, std::to_string(h2), aite));
                    sum = CheckedAdd(sum, amount);
                }
            }
            if (config.MailSeisekiInfoPayTogaiOnly && b <= 8) haito.GetHaraimodoshiText(b, payTexts[b]);
            lastKakeshiki = b;
        }
        // One unreadable line must not keep the race from ever being judged.
        if (damaged > 0) {
            const std::string text = "投票ログの読めない行をスキップ（" + std::to_string(damaged) + "行）";
            Line(run, text);
            if (gErrorLog)
                gErrorLog->ErrorNoDialog(Failed, "自動運転 - 的中判定", text,
                                         ReportMailRaceLabel(race.JoCode, race.RaceNo));
        }
        // Damaged lines alone do not count as a match. The race then returns NoData without
        // touching the total or HanteiZumi.
        if (lastKakeshiki < 0) {
            Line(run, "投票ログに一致するレコードが見つからないため、このレースをスキップ");
            return NoData;
        }
        // Must come before the mail is built, because the footer's cumulative payout is taken from
        // this total and has to include the current race.
        run.HaraimodoshiTotal = CheckedAdd(run.HaraimodoshiTotal, sum);

        if (config.MailEnabled && config.MailTekichuHantei) {
            Line(run, "的中判定メール送信準備");
            std::string hitText;
            // The single hit lines go into the mail only for value 0; otherwise the body states
            // just hit or no hit, with the totals.
            if (config.MailNaiyoKubun == 0) {
                hitText = "\r\n";
                for (const std::string& l : TekichuLines) hitText += l + "\r\n";
            }
            Line(run, "本文構成（ヘッダ）");
            std::string body = MakeRaceHeaderText(race.JoCode, race.RaceNo, race.TrackCode, race.Kyori);
            if (config.MailPutSeisekiInfo) {
                Line(run, "本文構成（成績情報）");
                if (config.MailSeisekiInfoPay) {
                    Line(run, "本文構成（払戻情報）");
                    if (config.MailSeisekiInfoPayTogaiOnly) {
                        Line(run, "当該賭式のみ");
                        body += "\r\n\r\n[払戻金]";
                        // Kinds without a matching record have an empty text here and add nothing
                        // to the body.
                        for (size_t t = 1; t <= 8; ++t) body += payTexts[t];
                    } else {
                        Line(run, "全賭式");
                        std::string all;
                        haito.GetHaraimodoshiText(99, all);
                        body += "\r\n\r\n" + all;
                    }
                }
                if (config.MailSeisekiInfoChakujun) {
                    Line(run, "本文構成（着順情報）");
                    body += "\r\n\r\n" + listing_.MakeChakujunText(race.JoCode, race.RaceNo, haito.GetShussoTosu(),
                                                                     run.KaisaiDate);
                }
            }
            Line(run, "本文構成（的中情報）");
            // The sum decides the wording, so one paying ticket is enough for a hit even if all
            // others lost.
            body += sum > 0 ? "\r\n\r\n○ 的中あり" + hitText : std::string("\r\n\r\n× 的中なし");
            Line(run, "本文構成（フッタ）");
            body += "\r\n\r\n" + kt.MakeKaimeText("払戻計", 0, 0, 0, 0, sum, "") + "\r\n" +
                    kt.MakeKaimeText("投票累計", 0, 0, 0, 0, run.KonyuTotal, "") + "\r\n" +
                    kt.MakeKaimeText("払戻累計", 0, 0, 0, 0, run.HaraimodoshiTotal, "");
            Line(run, "メール送信実行");
            run.SendReportMail(ReportMailSeiseki, ReportMailRaceLabel(race.JoCode, race.RaceNo), body);
        }

        // The early returns and exceptions above skip this line, so a race that was not fully
        // processed stays unmarked.
        race.HanteiZumi = true;
        Line(run, name + "R 的中判定完了");
        return 0;
    } catch (const std::exception& e) {
        Line(run, "的中判定処理中にエラー発生");
        if (gErrorLog) gErrorLog->ErrorNoDialog(Failed, "自動運転 - 的中判定", e.what(), "");
        return Failed;
    }
}

void TAutoHandleHantei::SendSeisekiMail(TAutoHandle& run, size_t index) {
    try {
        _RaceKanriWork& race = run.RaceList.at(index);
        const TAutoHandleConfig& config = run.Config();
        const std::string name = RaceName(race);
        Line(run, name + "R 成績メールの送信");
        Line(run, "速報データの取得");
        if (FetchSokuhoInfo(race, run.KaisaiDate) != 0) {
            Line(run, "成績メール送信時の速報データ取得エラー");
            return;
        }
        THaito haito;
        // Without payout data nothing is sent and SeisekiMail stays set, as after a failed fetch.
        if (haito.FindRace(race.JoCode, race.RaceNo, run.KaisaiDate) != 0) return;
        std::string pay, order;
        if (config.MailSeisekiInfoPay) haito.GetHaraimodoshiText(99, pay);
        if (config.MailSeisekiInfoChakujun)
            order = listing_.MakeChakujunText(race.JoCode, race.RaceNo, haito.GetShussoTosu(), run.KaisaiDate);
        // A part switched off in the settings is an empty string here; its blank separator lines
        // remain in the body.
        const std::string body = MakeRaceHeaderText(race.JoCode, race.RaceNo, race.TrackCode, race.Kyori) +
                                 "\r\n\r\n" + pay + "\r\n\r\n" + order;
        run.SendReportMail(ReportMailSeisekiInfo, "", body);
        // Cleared only after SendReportMail has returned. Moving it earlier would drop the mail's
        // request when building or sending throws.
        race.SeisekiMail = false;
        Line(run, name + "R 成績メール送信完了");
    } catch (const std::exception& e) {
        // The pass goes on; the mail is tried again at the next one.
        if (gErrorLog) gErrorLog->ErrorNoDialog(Failed, "自動運転 - 成績メール送信", e.what(), "");
    }
}
