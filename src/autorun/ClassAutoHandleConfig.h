#pragma once
// Settings of the automatic mode, apart from the program's settings: the
// ini file qvvalmorauto.ini beside the program, and the SMTP account in the
// per-user store. One instance, gAutoHandleConfig, lives while the
// automatic-operation window is open.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

class TAutoHandleConfig {
public:
    // appDir empty: the program folder of gConfig.
    explicit TAutoHandleConfig(std::string appDir = "");

    std::string AppDir;
    std::string IniFileName() const;  // AppDir + "/qvvalmorauto.ini"

    // Kanri
    std::string SimYMD;
    TDateTime LatestDate;
    TDateTime MailLatestDate;
    // Kihon
    uint16_t ShoriTimeNNVMR = 0, ShoriTimeSSVMR = 0, ShoriTimeNN = 0, ShoriTimeSS = 0;
    uint16_t SokuhoSpan = 0, TekichuHanteiStart = 0, TekichuHanteiSpan = 0;
    bool DownloadSisu = false, CourseHenkoCancel = false, WaitGoseiShareZero = false;
    bool JokenGendogakuTekiyo = false;
    int32_t JokenGendogaku = 0;
    uint8_t JokenGendogakuKind = 0;
    uint8_t TsushinRetryCount = 0, TohyoRetryCount = 0, RetryWaitTime = 0;
    bool NagashiMatome = false;
    int64_t KonyuKingakuJogen = 0, ShushiPlus = 0, ShushiMinus = 0;  // stored as 32-bit
    uint8_t TimeAdjust = 0;
    // Option
    bool KishuHenkoJogai = false;
    bool DaiyoEnabled1 = false, DaiyoEnabled2 = false, DaiyoEnabled3 = false, DaiyoEnabled4 = false;
    bool DaiyoEnabled5 = false, DaiyoEnabled6 = false, DaiyoEnabled7 = false, DaiyoEnabled8 = false;
    bool Daiyo1_UmaTanOnly = false, Daiyo4_UmaTanOnly = false;
    bool LogDetailOutput = false, Shutdown = false;
    uint8_t HaibunTekichuRitsuKubun = 0;
    // Mail
    uint8_t MailHoshiki = 0;
    bool MailEnabled = false;
    std::string MailServer, MailFrom, MailTo;
    uint8_t MailNaiyoKubun = 0, MailKetaKubun = 0;
    bool MailTohyoCancel = false, MailTekichuHantei = false, MailPutSeisekiInfo = false;
    bool MailAllSeisekiInfo = false, MailRetry = false, MailSeisekiInfoPay = false;
    bool MailSeisekiInfoPayTogaiOnly = false, MailSeisekiInfoChakujun = false, MailSmtp = false;
    int32_t MailSmtpPort = 0;

    // Per-user store, protected; never logged or shown.
    std::string MailAccount, MailPass;

    // End limits whose stored value could not be read (a damaged file or
    // something else in its place, a key missing from the file or written
    // in it more than once, a value that is no number or beyond 32 bits).
    // Such a limit is never taken as 0 (= no limit): the window leaves its
    // box empty, a run does not start until the user has typed it, and a
    // save keeps it unread.
    bool KonyuKingakuJogenUnread = false, ShushiPlusUnread = false, ShushiMinusUnread = false;
    bool AnyLimitUnread() const { return KonyuKingakuJogenUnread || ShushiPlusUnread || ShushiMinusUnread; }

    // Reads the file and then the mail account. No file at all, as on the
    // first start, gives every key its default (the end limits 0, none);
    // a missing key gives its default too, except an end limit. A file that
    // is not a settings text is renamed to qvvalmorauto.ini.bad and every
    // key takes its default; a number beyond its key's width, a value that
    // is no number, or an end limit missing, repeated or empty takes that
    // key's default and the file is copied to qvvalmorauto.ini.bad. Either
    // way one read-error box names the file and the keys, and the end limits
    // not read are marked unread.
    void Load();
    // The three end limits come as the window's texts: 0 when not a number,
    // except a limit still unread, which is written empty (read back as
    // unread). Writes every key in table order, each end limit on one line
    // whatever the file held, then the mail account; when the file cannot be
    // written the write-error box is shown and nothing else is written.
    void Save(const std::string& konyuKingakuJogen, const std::string& shushiPlus, const std::string& shushiMinus);
    void LoadMailAccount();
    void SaveMailAccount();
};

extern TAutoHandleConfig* gAutoHandleConfig;
