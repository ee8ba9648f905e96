#pragma once
// The options dialog of the automatic mode without its widgets: its inputs as
// one snapshot, the checks of OK (each failure naming the tab and the control
// to focus), the copy into the settings and the test mail's parameters.
#include <array>
#include <string>

class TAutoHandleConfig;

struct TAutoHandleOptionValues {
    // 基本設定: boxes as typed.
    std::string ShoriTimeNNVMR, ShoriTimeSSVMR, ShoriTimeNN, ShoriTimeSS;
    std::string TekichuHanteiStart, TekichuHanteiSpan;
    bool DownloadSisu = false, CourseHenkoCancel = false, WaitGoseiShareZero = false;
    std::string TsushinRetryCount, TohyoRetryCount, RetryWaitTime;
    bool NagashiMatome = false, LogDetailOutput = false, Shutdown = false;
    int TimeAdjust = 0;
    // 買い目オプション: DaiyoEnabled1 to 7.
    bool KishuHenkoJogai = false;
    std::array<bool, 7> Daiyo{};
    bool Daiyo1_UmaTanOnly = false, Daiyo4_UmaTanOnly = false;
    int HaibunTekichuRitsuKubun = 0;
    // メール設定
    std::string MailServer, MailFrom, MailTo, MailAccount, MailPass;
    bool MailEnabled = false, MailSmtp = false;
    std::string MailSmtpPort;
    int MailHoshiki = 0, MailNaiyoKubun = 0, MailKetaKubun = 0;
    bool MailTekichuHantei = false, MailPutSeisekiInfo = false, MailTohyoCancel = false, MailRetry = false;
    bool MailAllSeisekiInfo = false, MailSeisekiInfoPay = false, MailSeisekiInfoChakujun = false;
    bool MailSeisekiInfoPayTogaiOnly = false;
    bool operator==(const TAutoHandleOptionValues&) const = default;
};

enum class TOptionTab { Kihon = 0, Kaime = 1, Mail = 2 };

enum class TOptionField {
    None, ShoriTimeNNVMR, ShoriTimeSSVMR, ShoriTimeNN, ShoriTimeSS, TekichuHanteiStart, TekichuHanteiSpan,
    MailServer, MailFrom, MailTo, MailSeisekiInfoPay, MailSmtpPort
};

struct TOptionFailure {
    TOptionField Field = TOptionField::None;
    bool ShowTab = false;  // the test mail's address checks leave the tab as it is
    TOptionTab Tab = TOptionTab::Kihon;
    std::string Message;
};

// The dialog's controls as the settings fill them (numbers as decimal text).
TAutoHandleOptionValues OptionValuesOf(const TAutoHandleConfig& c);

// The checks of OK. The time and port boxes are trimmed in place first.
// 0, or -900 with the failure (the window shows its tab, focuses its
// control and gives the warning). An address typed must be plain (no
// blank, control byte, "<" or ">", at most 254 bytes), mail on or off.
int CheckOptionInput(TAutoHandleOptionValues& v, TOptionFailure& failure);

// Copies every setting whose control differs; true when anything changed.
bool StoreOptionConfig(const TAutoHandleOptionValues& v, TAutoHandleConfig& c);

struct TTestMail {
    std::string Host, From, Account, Password, To, Subject;
    std::string Body;  // ISO-2022-JP
    int Port = 25;
};
inline constexpr const char* TestMailQuestion = "メール送信テストを行います\r\n\r\n（上記のアドレスにテストメールが送信されます）";

// The test mail from the dialog's own inputs (the port box trimmed in place):
// 0, or -900 with the failure.
int TestMailOf(TAutoHandleOptionValues& v, TTestMail& mail, TOptionFailure& failure);

// The warning box of a failed check.
void ShowOptionWarning(const std::string& message);

inline constexpr const char* TestMailSentText = "テストメールを送信しました。\r\n届いているかをご確認下さい。";
inline constexpr const char* TestMailFailedText = "テストメールを送信できませんでした。";
// The outcome of the test mail in a box: sent, or why not (the sender's
// reason, in Japanese).
void ShowTestMailResult(int result, const std::string& why);
