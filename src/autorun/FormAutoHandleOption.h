#pragma once
// The options dialog of the automatic mode "frmAutoHandleOption" (自動運転 設定):
// three tabs over gAutoHandleConfig. OK checks the inputs and copies them
// into the settings in memory; the automatic-operation window writes the
// file when it closes. Its test mail goes through the window's mailer.
#include <QDialog>
#include <array>
#include <functional>

#include "autorun/UnitAutoHandleOption.h"
#include "platform/UiServices.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TAutoHandleConfig;
class TfrmAutoHandle;

class TfrmAutoHandleOption : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "自動運転 設定";

    // config: the settings edited (gAutoHandleConfig of the window).
    TfrmAutoHandleOption(TfrmAutoHandle& owner, TAutoHandleConfig& config);

    TMsgResult ShowModal();

    // The controls as they stand, and back.
    TAutoHandleOptionValues Values() const;
    void SetValues(const TAutoHandleOptionValues& v);

    int CheckInput();
    bool StoreConfig();

    // Handlers.
    void btnOKClick();
    void btnMailTestClick();
    void chkMailEnabledClick();
    void chkMailSmtpClick();
    void chkMailTekichuHanteiClick();
    void chkMailPutSeisekiInfoClick();
    void chkMailAllSeisekiInfoClick();

    // Sends the test mail; the window's mailer unless a test answers.
    // 0 sent, else the failure with its reason in why.
    std::function<int(const TTestMail&, std::string& why)> SendTestMail;

    QTabWidget* pgcOption;
    QLineEdit *edtShoriTimeNNVMR, *edtShoriTimeSSVMR, *edtShoriTimeNN, *edtShoriTimeSS;
    QLineEdit *edtTekichuHanteiStart, *edtTekichuHanteiSpan;
    QCheckBox *chkDownloadSisu, *chkCourseHenkoCancel, *chkWaitGoseiShareZero;
    QLineEdit *edtTsushinRetryCount, *edtTohyoRetryCount, *edtRetryWaitTime;
    QCheckBox *chkNagashiMatome, *chkLogDetailOutput, *chkShutdown;
    QButtonGroup* radTimeAdjust;
    QCheckBox* chkKishuHenkoJogai;
    std::array<QCheckBox*, 7> chkDaiyo{};
    QCheckBox *chkDaiyo1_UmaTanOnly, *chkDaiyo4_UmaTanOnly;
    QButtonGroup* radHaibunTekichuRitsu;
    QLineEdit *edtMailServer, *edtMailFrom, *edtMailTo, *edtMailAccount, *edtMailPass;
    QCheckBox* chkMailEnabled;
    QPushButton* btnMailTest;
    QCheckBox* chkMailSmtp;
    QLabel* lblMailSmtpPort;
    QLineEdit* edtMailSmtpPort;
    QButtonGroup *radMailHoshiki, *radMailNaiyoKubun, *radMailKetaKubun;
    QCheckBox *chkMailTekichuHantei, *chkMailPutSeisekiInfo, *chkMailTohyoCancel, *chkMailRetry,
        *chkMailAllSeisekiInfo, *chkMailSeisekiInfoPay, *chkMailSeisekiInfoChakujun, *chkMailSeisekiInfoPayTogaiOnly;
    QPushButton *btnOK, *btnCancel;

private:
    void BuildControls();
    void FormCreate();
    void Focus(const TOptionFailure& f);
    QLineEdit* Field(TOptionField f) const;

    TfrmAutoHandle& owner_;
    TAutoHandleConfig& config_;
};
