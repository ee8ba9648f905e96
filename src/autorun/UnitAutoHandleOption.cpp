/*
 * Carries the automatic mode's options between the configuration and a set of editable values in
 * which numbers are texts. OptionValuesOf fills the values, CheckOptionInput trims and tests them,
 * and StoreOptionConfig writes them back and tells whether anything changed. The check has to come
 * before the store, because storing refuses nothing and replaces unusable numbers with defaults. A
 * refusal is described in a TOptionFailure, with the field, the tab and the message, and signalled
 * by -900. TestMailOf builds a test mail straight from the values, so they need not be stored
 * first.
 */
#include "autorun/UnitAutoHandleOption.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "app/jString.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "platform/Cp932.h"
#include "platform/MailMessage.h"
#include "platform/UiServices.h"

namespace {

// The bounds named in this text and the next are the ones tested in CheckOptionInput; change them
// together.
constexpr const char* ShoriTimeMessage = "処理時刻は0～59の範囲で設定してください。";
constexpr const char* TekichuHanteiMessage = "的中判定は1～59の範囲で設定してください。";
constexpr const char* ServerMessage = "メール送信指定時は、メールサーバーを指定する必要があります";
constexpr const char* FromMessage = "メール送信指定時は、送信元メールアドレスを指定する必要があります";
constexpr const char* ToMessage = "メール送信指定時は、送信先メールアドレスを指定する必要があります";
constexpr const char* SeisekiMessage = "成績情報を送信する場合は、その内容を指定する必要があります";
constexpr const char* PortMessage = "高度な設定を行う場合は、ポート番号を指定する必要があります";
constexpr const char* FromFormMessage =
    "送信元メールアドレスが正しくありません。\r\n"
    "空白・「<」・「>」を含まない254文字以内の半角のアドレスを一つ指定してください";
constexpr const char* ToFormMessage =
    "送信先メールアドレスが正しくありません。\r\n"
    "空白・「<」・「>」を含まない254文字以内の半角のアドレスを指定してください"
    "（複数のときは「,」で区切ります）";

// The text as an integer; def when it is not one.
int64_t IntDef(const std::string& text, int64_t def) {
    int64_t v = 0;
    return AutoHandleNum::TryInt(text, v) ? v : def;
}

// Into a setting of type T: a number its type cannot hold reads as 0.
template <typename T>
T Narrow(const std::string& text) {
    // The range is tested in 64 bits before the cast, since the cast alone would wrap: for an
    // 8-bit unsigned setting 300 would turn into 44, whereas here it becomes 0.
    const int64_t v = IntDef(text, 0);
    return v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max())
               ? T(0)
               : static_cast<T>(v);
}

// Compares after converting to the setting's type, so value and setting may differ in type. The
// flag is only ever raised, which lets a run of calls share one flag and report whether at least
// one of them changed something.
template <typename T, typename U>
void Take(T& setting, const U& value, bool& changed) {
    if (setting == static_cast<T>(value)) return;
    setting = static_cast<T>(value);
    changed = true;
}

// Compares numbers, not texts, so another spelling of the number already stored is no change.
template <typename T>
void TakeNumber(T& setting, const std::string& text, bool& changed) {
    Take(setting, Narrow<T>(text), changed);
}

// Fills the whole failure record and hands back the error code, so that a check can report and
// leave in one return statement.
int Fail(TOptionFailure& f, TOptionField field, TOptionTab tab, const char* message, bool showTab = true) {
    f.Field = field;
    f.ShowTab = showTab;
    f.Tab = tab;
    f.Message = message;
    return -900;
}

// The three addresses of a mail, in order.
int CheckAddresses(const TAutoHandleOptionValues& v, TOptionFailure& f, bool showTab) {
    // Looks only for empty texts, and the first one found is reported; the form of the addresses
    // is left to CheckAddressForms.
    if (v.MailServer.empty()) return Fail(f, TOptionField::MailServer, TOptionTab::Mail, ServerMessage, showTab);
    if (v.MailFrom.empty()) return Fail(f, TOptionField::MailFrom, TOptionTab::Mail, FromMessage, showTab);
    if (v.MailTo.empty()) return Fail(f, TOptionField::MailTo, TOptionTab::Mail, ToMessage, showTab);
    return 0;
}

// Every item of the list a plain address (the sender puts each as it is
// into the SMTP envelope); at most one item unless many.
bool PlainAddresses(const std::string& list, bool many) {
    try {
        const std::vector<std::string> items = SplitMailAddressList(list);
        // A list without a single item is refused as well, so true means that at least one address
        // was found and tested.
        if (items.empty() || (!many && items.size() > 1)) return false;
        for (const std::string& item : items)
            if (!IsPlainMailAddress(item)) return false;
        return true;
    } catch (const EMailHeaderError&) {
        return false;
    }
}

// The addresses typed, mail on or off: plain ones only, as the SMTP
// envelope takes them.
int CheckAddressForms(const TAutoHandleOptionValues& v, TOptionFailure& f, bool showTab) {
    // An empty address passes here, because it is only an error when a mail is really wanted, and
    // CheckAddresses covers that case.
    if (!v.MailFrom.empty() && !PlainAddresses(v.MailFrom, false))
        return Fail(f, TOptionField::MailFrom, TOptionTab::Mail, FromFormMessage, showTab);
    if (!v.MailTo.empty() && !PlainAddresses(v.MailTo, true))
        return Fail(f, TOptionField::MailTo, TOptionTab::Mail, ToFormMessage, showTab);
    return 0;
}

}  // namespace

TAutoHandleOptionValues OptionValuesOf(const TAutoHandleConfig& c) {
    TAutoHandleOptionValues v;
    // Widening to 64 bits first lets one helper print the numeric settings as digits, whatever
    // their own integer types are.
    auto n = [](int64_t x) { return std::to_string(x); };
    v.ShoriTimeNNVMR = n(c.ShoriTimeNNVMR);
    v.ShoriTimeSSVMR = n(c.ShoriTimeSSVMR);
    v.ShoriTimeNN = n(c.ShoriTimeNN);
    v.ShoriTimeSS = n(c.ShoriTimeSS);
    v.TekichuHanteiStart = n(c.TekichuHanteiStart);
    v.TekichuHanteiSpan = n(c.TekichuHanteiSpan);
    v.DownloadSisu = c.DownloadSisu;
    v.CourseHenkoCancel = c.CourseHenkoCancel;
    v.WaitGoseiShareZero = c.WaitGoseiShareZero;
    v.TsushinRetryCount = n(c.TsushinRetryCount);
    v.TohyoRetryCount = n(c.TohyoRetryCount);
    v.RetryWaitTime = n(c.RetryWaitTime);
    v.NagashiMatome = c.NagashiMatome;
    v.LogDetailOutput = c.LogDetailOutput;
    v.TimeAdjust = c.TimeAdjust;
    v.Shutdown = c.Shutdown;
    v.KishuHenkoJogai = c.KishuHenkoJogai;
    // Entry 0 holds DaiyoEnabled1 and entry 6 DaiyoEnabled7; StoreOptionConfig relies on the same
    // order when it writes them back.
    v.Daiyo = {c.DaiyoEnabled1, c.DaiyoEnabled2, c.DaiyoEnabled3, c.DaiyoEnabled4,
               c.DaiyoEnabled5, c.DaiyoEnabled6, c.DaiyoEnabled7};
    v.Daiyo1_UmaTanOnly = c.Daiyo1_UmaTanOnly;
    v.Daiyo4_UmaTanOnly = c.Daiyo4_UmaTanOnly;
    v.HaibunTekichuRitsuKubun = c.HaibunTekichuRitsuKubun;
    v.MailServer = c.MailServer;
    v.MailFrom = c.MailFrom;
    v.MailTo = c.MailTo;
    v.MailAccount = c.MailAccount;
    v.MailPass = c.MailPass;
    v.MailEnabled = c.MailEnabled;
    v.MailSmtp = c.MailSmtp;
    v.MailSmtpPort = n(c.MailSmtpPort);
    v.MailHoshiki = c.MailHoshiki;
    v.MailNaiyoKubun = c.MailNaiyoKubun;
    v.MailKetaKubun = c.MailKetaKubun;
    v.MailTekichuHantei = c.MailTekichuHantei;
    v.MailPutSeisekiInfo = c.MailPutSeisekiInfo;
    v.MailTohyoCancel = c.MailTohyoCancel;
    v.MailRetry = c.MailRetry;
    v.MailAllSeisekiInfo = c.MailAllSeisekiInfo;
    v.MailSeisekiInfoPay = c.MailSeisekiInfoPay;
    v.MailSeisekiInfoChakujun = c.MailSeisekiInfoChakujun;
    v.MailSeisekiInfoPayTogaiOnly = c.MailSeisekiInfoPayTogaiOnly;
    return v;
}

int CheckOptionInput(TAutoHandleOptionValues& v, TOptionFailure& f) {
    // Trims in the caller's values, also when a later check fails. The test for an empty port
    // below and the text comparison of the port in StoreOptionConfig both need the blanks gone.
    for (std::string* s : {&v.ShoriTimeNNVMR, &v.ShoriTimeSSVMR, &v.ShoriTimeNN, &v.ShoriTimeSS,
                           &v.TekichuHanteiStart, &v.TekichuHanteiSpan, &v.MailSmtpPort})
        *s = JTrim(*s);
    const std::pair<const std::string*, TOptionField> times[] = {{&v.ShoriTimeNNVMR, TOptionField::ShoriTimeNNVMR},
                                                                {&v.ShoriTimeSSVMR, TOptionField::ShoriTimeSSVMR},
                                                                {&v.ShoriTimeNN, TOptionField::ShoriTimeNN},
                                                                {&v.ShoriTimeSS, TOptionField::ShoriTimeSS}};
    for (const auto& [text, field] : times) {
        // A text that is no integer counts as 0, which lies inside 0-59 and passes; Narrow later
        // stores the same 0.
        const int64_t x = IntDef(*text, 0);
        if (x < 0 || x > 59) return Fail(f, field, TOptionTab::Kihon, ShoriTimeMessage);
    }
    const std::pair<const std::string*, TOptionField> hantei[] = {
        {&v.TekichuHanteiStart, TOptionField::TekichuHanteiStart},
        {&v.TekichuHanteiSpan, TOptionField::TekichuHanteiSpan}};
    for (const auto& [text, field] : hantei) {
        // Here the fallback 0 lies below the lower bound of 1, so a text that is no integer is
        // refused, unlike the times above.
        const int64_t x = IntDef(*text, 0);
        if (x < 1 || x > 59) return Fail(f, field, TOptionTab::Kihon, TekichuHanteiMessage);
    }
    if (v.MailEnabled) {
        // CheckAddresses has already filled f, so only the code is passed on.
        if (CheckAddresses(v, f, true) != 0) return -900;
        // Asking for results mail needs at least one kind of content, payouts or finishing order;
        // the failure points to the first of the two boxes.
        if ((v.MailPutSeisekiInfo || v.MailAllSeisekiInfo) && !v.MailSeisekiInfoPay && !v.MailSeisekiInfoChakujun)
            return Fail(f, TOptionField::MailSeisekiInfoPay, TOptionTab::Mail, SeisekiMessage);
    }
    // Stands outside the mail block, so a malformed address is refused even while mail is switched
    // off, and cannot enter the settings that way.
    if (CheckAddressForms(v, f, true) != 0) return -900;
    // The port is required only with the advanced setting on; without it an empty text passes and
    // is stored as 25.
    if (v.MailSmtp && v.MailSmtpPort.empty())
        return Fail(f, TOptionField::MailSmtpPort, TOptionTab::Mail, PortMessage);
    return 0;
}

bool StoreOptionConfig(const TAutoHandleOptionValues& v, TAutoHandleConfig& c) {
    bool changed = false;
    TakeNumber(c.ShoriTimeNNVMR, v.ShoriTimeNNVMR, changed);
    TakeNumber(c.ShoriTimeSSVMR, v.ShoriTimeSSVMR, changed);
    TakeNumber(c.ShoriTimeNN, v.ShoriTimeNN, changed);
    TakeNumber(c.ShoriTimeSS, v.ShoriTimeSS, changed);
    TakeNumber(c.TekichuHanteiStart, v.TekichuHanteiStart, changed);
    TakeNumber(c.TekichuHanteiSpan, v.TekichuHanteiSpan, changed);
    Take(c.DownloadSisu, v.DownloadSisu, changed);
    Take(c.CourseHenkoCancel, v.CourseHenkoCancel, changed);
    Take(c.WaitGoseiShareZero, v.WaitGoseiShareZero, changed);
    TakeNumber(c.TsushinRetryCount, v.TsushinRetryCount, changed);
    TakeNumber(c.TohyoRetryCount, v.TohyoRetryCount, changed);
    TakeNumber(c.RetryWaitTime, v.RetryWaitTime, changed);
    Take(c.NagashiMatome, v.NagashiMatome, changed);
    Take(c.LogDetailOutput, v.LogDetailOutput, changed);
    Take(c.TimeAdjust, v.TimeAdjust, changed);
    Take(c.Shutdown, v.Shutdown, changed);
    Take(c.KishuHenkoJogai, v.KishuHenkoJogai, changed);
    // Pointers to the seven separate flags let the loop pair them with the array entries, in the
    // order OptionValuesOf used.
    bool* daiyo[7] = {&c.DaiyoEnabled1, &c.DaiyoEnabled2, &c.DaiyoEnabled3, &c.DaiyoEnabled4,
                      &c.DaiyoEnabled5, &c.DaiyoEnabled6, &c.DaiyoEnabled7};
    for (size_t i = 0; i < 7; ++i) Take(*daiyo[i], v.Daiyo[i], changed);
    Take(c.Daiyo1_UmaTanOnly, v.Daiyo1_UmaTanOnly, changed);
    Take(c.Daiyo4_UmaTanOnly, v.Daiyo4_UmaTanOnly, changed);
    Take(c.HaibunTekichuRitsuKubun, v.HaibunTekichuRitsuKubun, changed);
    Take(c.MailServer, v.MailServer, changed);
    Take(c.MailFrom, v.MailFrom, changed);
    Take(c.MailTo, v.MailTo, changed);
    Take(c.MailAccount, v.MailAccount, changed);
    Take(c.MailPass, v.MailPass, changed);
    Take(c.MailEnabled, v.MailEnabled, changed);
    Take(c.MailSmtp, v.MailSmtp, changed);
    // The port does not go through TakeNumber, because its fallback is 25, the standard SMTP port,
    // and not 0. While the text still equals the stored number nothing is touched; otherwise a
    // text that is no integer, a negative number or one beyond 32 bits becomes 25.
    if (v.MailSmtpPort != std::to_string(c.MailSmtpPort)) {
        const int64_t port = IntDef(v.MailSmtpPort, 25);
        Take(c.MailSmtpPort, port >= 0 && port <= std::numeric_limits<int32_t>::max() ? port : 25, changed);
    }
    Take(c.MailHoshiki, v.MailHoshiki, changed);
    Take(c.MailNaiyoKubun, v.MailNaiyoKubun, changed);
    Take(c.MailKetaKubun, v.MailKetaKubun, changed);
    Take(c.MailTekichuHantei, v.MailTekichuHantei, changed);
    Take(c.MailPutSeisekiInfo, v.MailPutSeisekiInfo, changed);
    Take(c.MailTohyoCancel, v.MailTohyoCancel, changed);
    Take(c.MailRetry, v.MailRetry, changed);
    Take(c.MailAllSeisekiInfo, v.MailAllSeisekiInfo, changed);
    Take(c.MailSeisekiInfoPay, v.MailSeisekiInfoPay, changed);
    Take(c.MailSeisekiInfoChakujun, v.MailSeisekiInfoChakujun, changed);
    Take(c.MailSeisekiInfoPayTogaiOnly, v.MailSeisekiInfoPayTogaiOnly, changed);
    return changed;
}

int TestMailOf(TAutoHandleOptionValues& v, TTestMail& mail, TOptionFailure& f) {
    v.MailSmtpPort = JTrim(v.MailSmtpPort);
    // Runs whether or not mail is enabled, since a test mail needs server, sender and recipient in
    // any case. The second check is skipped when the first fails, so f describes the first
    // problem. ShowTab is false for these failures, unlike in CheckOptionInput.
    if (CheckAddresses(v, f, false) != 0 || CheckAddressForms(v, f, false) != 0) return -900;
    // Stays 25 unless the advanced setting is on; a port typed while it is off is ignored.
    int64_t port = 25;
    if (v.MailSmtp) {
        if (v.MailSmtpPort.empty()) return Fail(f, TOptionField::MailSmtpPort, TOptionTab::Mail, PortMessage);
        port = IntDef(v.MailSmtpPort, 25);
        // Keeps the number within 32 bits, so the cast to int further down does not change it.
        if (port < 0 || port > std::numeric_limits<int32_t>::max()) port = 25;
    }
    // The mail is filled only after every check has passed; on a failure the caller's object is
    // left untouched.
    mail.Host = v.MailServer;
    mail.From = v.MailFrom;
    mail.Account = v.MailAccount;
    mail.Password = v.MailPass;
    mail.To = v.MailTo;
    mail.Subject = "Corvaneメール送信テスト";
    // Only the body is converted to ISO-2022-JP here; the subject is handed over as it stands.
    mail.Body = Cp932ToIso2022Jp("これはQV☆Valmorからのテスト送信です。\r\n正しく送信されているかをご確認下さい。\r\n");
    mail.Port = static_cast<int>(port);
    return 0;
}

void ShowOptionWarning(const std::string& message) {
    UiServices().MessageBox(message, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}

void ShowTestMailResult(int result, const std::string& why) {
    // Only 0 counts as sent, and why is then ignored. For other results it follows the fixed text
    // after a blank line, or is left out together with that line when empty.
    if (result == 0) {
        UiServices().MessageBox(TestMailSentText, "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
        return;
    }
    UiServices().MessageBox(std::string(TestMailFailedText) + (why.empty() ? "" : "\r\n\r\n" + why), "QVVALMOR",
                            TMsgIcon::Error, TMsgButtons::OK);
}
