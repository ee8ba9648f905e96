/*
 * Builds the modal dialog for the automatic operation's settings, fills it from the configuration
 * and writes it back when the user confirms. The constructor creates the controls first and then
 * loads them. From there on, one snapshot struct carries the settings between the controls and the
 * option rules, which live outside the dialog. OK runs the check, the storing and the closing in
 * that order, and a failed check stops before anything is stored. Until then the edits exist only
 * in the controls. The test mail is composed from the boxes as they stand, without storing them,
 * and goes out through the owner window's mailer unless another sender is set.
 */
#include "autorun/FormAutoHandleOption.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <variant>

#include "app/ClassErrorLog.h"
#include "app/KeyFilterQt.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "autorun/FormAutoHandle.h"
#include "platform/TextQt.h"

namespace {

// The program's byte strings are CP932 and Qt's are Unicode: text goes to the controls through Q
// and comes back through S. Passing such a string straight to a QString would garble the Japanese.
QString Q(const char* s) { return Cp932ToQString(s); }
QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }

// Hands back the same pointer in its own type, so a control can be created, named and assigned to
// its typed member in one expression.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The limit counts characters, and the width follows it: 2 digits give 36 pixels, 5 digits give
// 66. The content stays a text and may be empty; no number is made of it here.
QLineEdit* Digits(QWidget* parent, const char* name, int maxLength) {
    auto* e = Named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    e->setFixedWidth(16 + 10 * maxLength);
    e->setAlignment(Qt::AlignRight);
    InstallKeyFilter(*e, TKeyFilter::PermitIntOnly);
    return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    return Named(new QCheckBox(Q(caption), parent), name);
}

// A row of words and boxes.
QHBoxLayout* Row(QWidget* parent, std::initializer_list<std::variant<const char*, QWidget*>> parts) {
    // The layout starts without a parent and belongs to nobody until the caller hands it to
    // addLayout, so the result of Row has to be added somewhere. Derived controls convert to
    // QWidget*, which is how the variant tells a box from a caption.
    auto* l = new QHBoxLayout;
    for (const auto& p : parts) {
        if (std::holds_alternative<QWidget*>(p))
            l->addWidget(std::get<QWidget*>(p));
        else
            l->addWidget(new QLabel(Q(std::get<const char*>(p)), parent));
    }
    // The stretch takes the spare width, so words and boxes stay together at the left and read as
    // one sentence.
    l->addStretch();
    return l;
}

// A button's id is its position in the list, starting at 0, and that id is what the snapshot
// carries as the setting. With the three rounding choices, the second caption is 1. Reordering or
// inserting captions would therefore change the meaning of values already stored; new ones belong
// at the end. The group and its box share one object name, so a lookup by name must also give the
// type.
QButtonGroup* Radios(QGroupBox* box, const char* name, std::initializer_list<const char*> items) {
    auto* group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    box->setObjectName(QLatin1String(name));
    auto* l = new QHBoxLayout(box);
    int id = 0;
    for (const char* item : items) {
        auto* b = new QRadioButton(Q(item), box);
        group->addButton(b, id++);
        l->addWidget(b);
    }
    l->addStretch();
    return group;
}

// An id without a button changes nothing. In a group where nothing is checked yet, a stored value
// such as 5 thus leaves all buttons off, and Selected then reports 0.
void Select(QButtonGroup* g, int id) {
    if (QAbstractButton* b = g->button(id)) b->setChecked(true);
}

// checkedId is -1 while no button is checked; the first choice stands in for that, so the snapshot
// does not get a negative number from here.
int Selected(const QButtonGroup* g) { return g->checkedId() < 0 ? 0 : g->checkedId(); }

}  // namespace

// Both references are kept, not copied, so the owner window and the configuration must outlive the
// dialog. BuildControls has to come first, because FormCreate writes through the control pointers
// it sets.
TfrmAutoHandleOption::TfrmAutoHandleOption(TfrmAutoHandle& owner, TAutoHandleConfig& config)
    : QDialog(&owner), owner_(owner), config_(config) {
    setObjectName(QStringLiteral("frmAutoHandleOption"));
    setWindowTitle(Q(Caption));
    setModal(true);
    BuildControls();
    FormCreate();
}

void TfrmAutoHandleOption::BuildControls() {
    auto* root = new QVBoxLayout(this);
    pgcOption = Named(new QTabWidget(this), "pgcOption");
    root->addWidget(pgcOption);

    // ---- 基本設定 ----
    auto* kihon = Named(new QWidget, "tabKihon");
    auto* kl = new QVBoxLayout(kihon);
    edtShoriTimeNNVMR = Digits(kihon, "edtShoriTimeNNVMR", 2);
    edtShoriTimeSSVMR = Digits(kihon, "edtShoriTimeSSVMR", 2);
    edtShoriTimeNN = Digits(kihon, "edtShoriTimeNN", 2);
    edtShoriTimeSS = Digits(kihon, "edtShoriTimeSS", 2);
    edtTekichuHanteiStart = Digits(kihon, "edtTekichuHanteiStart", 2);
    edtTekichuHanteiSpan = Digits(kihon, "edtTekichuHanteiSpan", 2);
    // By its wording the row adds a fixed 2 minutes to the minutes box: 3 and 30 read as 5 minutes
    // 30 seconds before the start. The box itself holds only the 3.
    kl->addLayout(Row(kihon, {"Corvane！指数の処理時刻：", "発走", edtShoriTimeNNVMR, "分＋　２分", edtShoriTimeSSVMR,
                              "秒前に買い目抽出・投票処理を開始する"}));
    kl->addLayout(Row(kihon, {"Corvane！指数以外の処理時刻：", "発走", edtShoriTimeNN, "分＋　２分", edtShoriTimeSS,
                              "秒前に買い目抽出・投票処理を開始する"}));
    kl->addLayout(Row(kihon, {"的中判定タイミング：", "発走", edtTekichuHanteiStart, "分後から", edtTekichuHanteiSpan,
                              "分毎に的中判定を行う"}));
    chkDownloadSisu = Check(kihon, "chkDownloadSisu", "投票前に指数を取得する（Corvane！指数・データマイニングのみ）");
    kl->addWidget(chkDownloadSisu);
    {
        auto* g = new QGroupBox(Q("レース／条件 オプション"), kihon);
        auto* l = new QVBoxLayout(g);
        chkCourseHenkoCancel = Check(g, "chkCourseHenkoCancel", "処理開始後、コース変更の発生したレースは投票をキャンセルする");
        chkWaitGoseiShareZero =
            Check(g, "chkWaitGoseiShareZero", "オッズが全て０だった場合は１分後に再度処理する（発走時刻３分前まで繰り返し）");
        l->addWidget(chkCourseHenkoCancel);
        l->addWidget(chkWaitGoseiShareZero);
        kl->addWidget(g);
    }
    {
        auto* g = new QGroupBox(Q("投票処理オプション"), kihon);
        auto* l = new QVBoxLayout(g);
        edtTsushinRetryCount = Digits(g, "edtTsushinRetryCount", 2);
        // One digit keeps the count at 9 or less. The caption beside it warns that the same bets
        // may be placed again as often as the number given.
        edtTohyoRetryCount = Digits(g, "edtTohyoRetryCount", 1);
        edtRetryWaitTime = Digits(g, "edtRetryWaitTime", 2);
        l->addLayout(Row(g, {"通信処理（速報・残高取得）エラー時のリトライ回数：", edtTsushinRetryCount, "回"}));
        l->addLayout(Row(g, {"投票エラー時のリトライ回数：", edtTohyoRetryCount,
                             "回　※指定した回数分、同じ買い目が投票されるリスクがあります"}));
        l->addLayout(Row(g, {"リトライをするときは", edtRetryWaitTime, "秒　間を空けてからリトライする（上記２つのどちらにも有効）"}));
        chkNagashiMatome = Check(g, "chkNagashiMatome", "投票は流しに変換して買う");
        l->addWidget(chkNagashiMatome);
        kl->addWidget(g);
    }
    {
        auto* g = new QGroupBox(Q("処理ログオプション"), kihon);
        auto* l = new QVBoxLayout(g);
        chkLogDetailOutput = Check(g, "chkLogDetailOutput", "ログに買い目抽出の詳細な情報を出力する");
        l->addWidget(chkLogDetailOutput);
        kl->addWidget(g);
    }
    {
        auto* g = new QGroupBox(Q("時刻合わせの方法"), kihon);
        radTimeAdjust = Radios(g, "radTimeAdjust", {"SNTP", "HTTP"});
        kl->addWidget(g);
    }
    {
        auto* g = new QGroupBox(Q("電源管理オプション"), kihon);
        auto* l = new QVBoxLayout(g);
        chkShutdown = Check(g, "chkShutdown", "自動運転終了後、シャットダウンする");
        l->addWidget(chkShutdown);
        kl->addWidget(g);
    }
    kl->addStretch();
    // addTab takes ownership of the page, which was created without a parent. The order of the
    // addTab calls fixes the tab indexes 0, 1 and 2, and Focus casts the failure's tab value
    // straight to such an index, so moving a tab means changing that enumeration too.
    pgcOption->addTab(kihon, Q("基本設定"));

    // ---- 買い目オプション ----
    auto* kaime = Named(new QWidget, "tabKaime");
    auto* ml = new QVBoxLayout(kaime);
    chkKishuHenkoJogai = Check(kaime, "chkKishuHenkoJogai", "処理開始後、騎手変更の発生した馬は買い目に含めない");
    ml->addWidget(chkKishuHenkoJogai);
    {
        auto* g = new QGroupBox(Q("代用馬券設定 （※均等払戻し指定時、予測オッズ使用時は無効）"), kaime);
        auto* l = new QVBoxLayout(g);
        // Captions, names and the Daiyo array of the snapshot run in parallel: index 0 is
        // chkDaiyo1, index 6 is chkDaiyo7. The captions at 0 and 3 end in an open bracket on
        // purpose, because their rows go on with a second box.
        const char* captions[7] = {"単勝の代用馬券（馬単総流し／３連単総流し）を適用する　（",
                                   "複勝の代用馬券（ワイド総流し）を適用する",
                                   "枠連の代用馬券（馬連全通り／馬単全通り）を適用する",
                                   "馬連の代用馬券（枠連／馬単表裏）を適用する　（",
                                   "ワイドの代用馬券（３連複総流し）を適用する",
                                   "馬単の代用馬券（３連単総流し）を適用する",
                                   "３連複の代用馬券（３連単全通り）を適用する"};
        const char* names[7] = {"chkDaiyo1", "chkDaiyo2", "chkDaiyo3", "chkDaiyo4",
                                "chkDaiyo5", "chkDaiyo6", "chkDaiyo7"};
        // These two must exist before the loop, which places them in the rows of index 0 and 3.
        chkDaiyo1_UmaTanOnly = Check(g, "chkDaiyo1_UmaTanOnly", "馬単のみ");
        chkDaiyo4_UmaTanOnly = Check(g, "chkDaiyo4_UmaTanOnly", "馬単のみ");
        for (size_t i = 0; i < 7; ++i) {
            chkDaiyo[i] = Check(g, names[i], captions[i]);
            // Index 3, for example, becomes the caption with its open bracket, then the box for
            // chkDaiyo4_UmaTanOnly, then the closing bracket. The other five captions are complete
            // and go in alone.
            if (i == 0 || i == 3)
                l->addLayout(Row(g, {chkDaiyo[i], i == 0 ? chkDaiyo1_UmaTanOnly : chkDaiyo4_UmaTanOnly, "）"}));
            else
                l->addWidget(chkDaiyo[i]);
        }
        ml->addWidget(g);
    }
    {
        auto* g = new QGroupBox(Q("的中率買いオプション"), kaime);
        radHaibunTekichuRitsu =
            Radios(g, "radHaibunTekichuRitsu", {"100円未満を切り上げ", "100円未満を切り捨て", "100円未満を四捨五入"});
        ml->addWidget(g);
    }
    ml->addStretch();
    pgcOption->addTab(kaime, Q("買い目オプション"));

    // ---- メール設定 ----
    auto* mail = Named(new QWidget, "tabMail");
    auto* al = new QVBoxLayout(mail);
    // Each call also appends its row to the mail page, so the order of the calls below is the
    // order on the screen.
    auto text = [&](const char* name, const char* caption) {
        auto* e = Named(new QLineEdit(mail), name);
        e->setMinimumWidth(260);
        al->addLayout(Row(mail, {caption, e}));
        return e;
    };
    edtMailServer = text("edtMailServer", "送信メール(SMTP)サーバー：");
    edtMailFrom = text("edtMailFrom", "送信元メールアドレス：");
    edtMailTo = text("edtMailTo", "送信先メールアドレス：");
    edtMailAccount = text("edtMailAccount", "アカウント名：");
    edtMailPass = text("edtMailPass", "パスワード：");
    // This masks only the display; text() still returns the real characters, so Values and the
    // test mail get the password as typed.
    edtMailPass->setEchoMode(QLineEdit::Password);
    chkMailEnabled = Check(mail, "chkMailEnabled", "メール送信を行う");
    btnMailTest = Named(new QPushButton(Q("テスト送信"), mail), "btnMailTest");
    al->addLayout(Row(mail, {chkMailEnabled, btnMailTest}));
    chkMailSmtp = Check(mail, "chkMailSmtp", "高度な設定を行う");
    lblMailSmtpPort = Named(new QLabel(Q("SMTPポート番号（初期値 25）："), mail), "lblMailSmtpPort");
    edtMailSmtpPort = Digits(mail, "edtMailSmtpPort", 5);
    al->addLayout(Row(mail, {chkMailSmtp, lblMailSmtpPort, edtMailSmtpPort}));
    {
        auto* l = new QHBoxLayout;
        auto* g1 = new QGroupBox(Q("メール送信方式"), mail);
        radMailHoshiki = Radios(g1, "radMailHoshiki", {"方式1", "方式2"});
        auto* g2 = new QGroupBox(Q("メール内容"), mail);
        radMailNaiyoKubun = Radios(g2, "radMailNaiyoKubun", {"詳細", "簡易"});
        auto* g3 = new QGroupBox(Q("1行文字数"), mail);
        radMailKetaKubun = Radios(g3, "radMailKetaKubun", {"20文字", "16文字"});
        for (QWidget* g : {g1, g2, g3}) l->addWidget(g);
        al->addLayout(l);
    }
    {
        auto* g = new QGroupBox(Q("メールオプション"), mail);
        auto* l = new QVBoxLayout(g);
        chkMailTekichuHantei = Check(g, "chkMailTekichuHantei", "的中判定結果をメールで通知する");
        chkMailPutSeisekiInfo = Check(g, "chkMailPutSeisekiInfo", "的中判定結果メールに成績情報を付記する");
        chkMailTohyoCancel = Check(g, "chkMailTohyoCancel", "投票が中止された場合、メールで通知する");
        chkMailRetry = Check(g, "chkMailRetry", "送信エラー時にリトライを試みる");
        chkMailAllSeisekiInfo = Check(g, "chkMailAllSeisekiInfo",
                                      "投票の有無に関係なく、処理開始後のすべてのレースの成績情報をメールで通知する");
        for (QWidget* w : std::initializer_list<QWidget*>{chkMailTekichuHantei, chkMailPutSeisekiInfo,
                                                          chkMailTohyoCancel, chkMailRetry, chkMailAllSeisekiInfo})
            l->addWidget(w);
        auto* s = new QGroupBox(Q("成績情報の内容"), g);
        auto* sl = new QVBoxLayout(s);
        chkMailSeisekiInfoPay = Check(s, "chkMailSeisekiInfoPay", "払戻情報");
        chkMailSeisekiInfoPayTogaiOnly = Check(s, "chkMailSeisekiInfoPayTogaiOnly", "的中判定結果メールは当該賭式のみ");
        chkMailSeisekiInfoChakujun = Check(s, "chkMailSeisekiInfoChakujun", "着順情報（1～5着）");
        sl->addLayout(Row(s, {chkMailSeisekiInfoPay, "（", chkMailSeisekiInfoPayTogaiOnly, "）"}));
        sl->addWidget(chkMailSeisekiInfoChakujun);
        l->addWidget(s);
        al->addWidget(g);
    }
    al->addStretch();
    pgcOption->addTab(mail, Q("メール設定"));

    // ---- buttons ----
    btnOK = Named(new QPushButton(Q("OK"), this), "btnOK");
    btnCancel = Named(new QPushButton(Q("キャンセル"), this), "btnCancel");
    // Return pressed in a text box triggers OK, and with it the check and the storing.
    btnOK->setDefault(true);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(btnOK);
    bar->addWidget(btnCancel);
    root->addLayout(bar);

    // The check boxes are connected through clicked, which a user's click emits but setChecked
    // does not. SetValues can therefore fill the controls in any order without setting off the
    // handlers, and the two handlers that clear each other's box do not call back and forth. The
    // price is that enabled states must be brought up to date by hand after loading. Switching to
    // toggled would break this.
    connect(btnOK, &QPushButton::clicked, this, &TfrmAutoHandleOption::btnOKClick);
    // Cancel needs no undo, since the configuration has not been touched at this point.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnMailTest, &QPushButton::clicked, this, &TfrmAutoHandleOption::btnMailTestClick);
    connect(chkMailEnabled, &QCheckBox::clicked, this, &TfrmAutoHandleOption::chkMailEnabledClick);
    connect(chkMailSmtp, &QCheckBox::clicked, this, &TfrmAutoHandleOption::chkMailSmtpClick);
    connect(chkMailTekichuHantei, &QCheckBox::clicked, this, &TfrmAutoHandleOption::chkMailTekichuHanteiClick);
    connect(chkMailPutSeisekiInfo, &QCheckBox::clicked, this, &TfrmAutoHandleOption::chkMailPutSeisekiInfoClick);
    connect(chkMailAllSeisekiInfo, &QCheckBox::clicked, this, &TfrmAutoHandleOption::chkMailAllSeisekiInfoClick);
}

// The values must be in place before the two handlers run, as these derive the enabled states from
// the checks just loaded.
void TfrmAutoHandleOption::FormCreate() {
    pgcOption->setCurrentIndex(0);
    SetValues(OptionValuesOf(config_));
    chkMailSmtpClick();
    chkMailEnabledClick();
}

// Blocks until the dialog ends. Only accept gives OK; Cancel, Escape and the window's close button
// all come out as Cancel.
TMsgResult TfrmAutoHandleOption::ShowModal() { return exec() == QDialog::Accepted ? TMsgResult::OK : TMsgResult::Cancel; }

// Takes the controls as they are: texts are neither trimmed nor turned into numbers, and disabled
// controls are read as well. A new option needs a line here and its counterpart in SetValues, or
// it is lost between loading and storing.
TAutoHandleOptionValues TfrmAutoHandleOption::Values() const {
    TAutoHandleOptionValues v;
    v.ShoriTimeNNVMR = S(edtShoriTimeNNVMR);
    v.ShoriTimeSSVMR = S(edtShoriTimeSSVMR);
    v.ShoriTimeNN = S(edtShoriTimeNN);
    v.ShoriTimeSS = S(edtShoriTimeSS);
    v.TekichuHanteiStart = S(edtTekichuHanteiStart);
    v.TekichuHanteiSpan = S(edtTekichuHanteiSpan);
    v.DownloadSisu = chkDownloadSisu->isChecked();
    v.CourseHenkoCancel = chkCourseHenkoCancel->isChecked();
    v.WaitGoseiShareZero = chkWaitGoseiShareZero->isChecked();
    v.TsushinRetryCount = S(edtTsushinRetryCount);
    v.TohyoRetryCount = S(edtTohyoRetryCount);
    v.RetryWaitTime = S(edtRetryWaitTime);
    v.NagashiMatome = chkNagashiMatome->isChecked();
    v.LogDetailOutput = chkLogDetailOutput->isChecked();
    v.TimeAdjust = Selected(radTimeAdjust);
    v.Shutdown = chkShutdown->isChecked();
    v.KishuHenkoJogai = chkKishuHenkoJogai->isChecked();
    for (size_t i = 0; i < 7; ++i) v.Daiyo[i] = chkDaiyo[i]->isChecked();
    v.Daiyo1_UmaTanOnly = chkDaiyo1_UmaTanOnly->isChecked();
    v.Daiyo4_UmaTanOnly = chkDaiyo4_UmaTanOnly->isChecked();
    v.HaibunTekichuRitsuKubun = Selected(radHaibunTekichuRitsu);
    v.MailServer = S(edtMailServer);
    v.MailFrom = S(edtMailFrom);
    v.MailTo = S(edtMailTo);
    v.MailAccount = S(edtMailAccount);
    v.MailPass = S(edtMailPass);
    v.MailEnabled = chkMailEnabled->isChecked();
    v.MailSmtp = chkMailSmtp->isChecked();
    v.MailSmtpPort = S(edtMailSmtpPort);
    v.MailHoshiki = Selected(radMailHoshiki);
    v.MailNaiyoKubun = Selected(radMailNaiyoKubun);
    v.MailKetaKubun = Selected(radMailKetaKubun);
    v.MailTekichuHantei = chkMailTekichuHantei->isChecked();
    v.MailPutSeisekiInfo = chkMailPutSeisekiInfo->isChecked();
    v.MailTohyoCancel = chkMailTohyoCancel->isChecked();
    v.MailRetry = chkMailRetry->isChecked();
    v.MailAllSeisekiInfo = chkMailAllSeisekiInfo->isChecked();
    v.MailSeisekiInfoPay = chkMailSeisekiInfoPay->isChecked();
    v.MailSeisekiInfoChakujun = chkMailSeisekiInfoChakujun->isChecked();
    v.MailSeisekiInfoPayTogaiOnly = chkMailSeisekiInfoPayTogaiOnly->isChecked();
    return v;
}

// The mirror of Values. A text longer than its box's maximum length is cut by the line edit, so
// the next snapshot would carry the shortened text.
void TfrmAutoHandleOption::SetValues(const TAutoHandleOptionValues& v) {
    edtShoriTimeNNVMR->setText(Q(v.ShoriTimeNNVMR));
    edtShoriTimeSSVMR->setText(Q(v.ShoriTimeSSVMR));
    edtShoriTimeNN->setText(Q(v.ShoriTimeNN));
    edtShoriTimeSS->setText(Q(v.ShoriTimeSS));
    edtTekichuHanteiStart->setText(Q(v.TekichuHanteiStart));
    edtTekichuHanteiSpan->setText(Q(v.TekichuHanteiSpan));
    chkDownloadSisu->setChecked(v.DownloadSisu);
    chkCourseHenkoCancel->setChecked(v.CourseHenkoCancel);
    chkWaitGoseiShareZero->setChecked(v.WaitGoseiShareZero);
    edtTsushinRetryCount->setText(Q(v.TsushinRetryCount));
    edtTohyoRetryCount->setText(Q(v.TohyoRetryCount));
    edtRetryWaitTime->setText(Q(v.RetryWaitTime));
    chkNagashiMatome->setChecked(v.NagashiMatome);
    chkLogDetailOutput->setChecked(v.LogDetailOutput);
    Select(radTimeAdjust, v.TimeAdjust);
    chkShutdown->setChecked(v.Shutdown);
    chkKishuHenkoJogai->setChecked(v.KishuHenkoJogai);
    for (size_t i = 0; i < 7; ++i) chkDaiyo[i]->setChecked(v.Daiyo[i]);
    chkDaiyo1_UmaTanOnly->setChecked(v.Daiyo1_UmaTanOnly);
    chkDaiyo4_UmaTanOnly->setChecked(v.Daiyo4_UmaTanOnly);
    Select(radHaibunTekichuRitsu, v.HaibunTekichuRitsuKubun);
    edtMailServer->setText(Q(v.MailServer));
    edtMailFrom->setText(Q(v.MailFrom));
    edtMailTo->setText(Q(v.MailTo));
    edtMailAccount->setText(Q(v.MailAccount));
    edtMailPass->setText(Q(v.MailPass));
    chkMailEnabled->setChecked(v.MailEnabled);
    chkMailSmtp->setChecked(v.MailSmtp);
    edtMailSmtpPort->setText(Q(v.MailSmtpPort));
    Select(radMailHoshiki, v.MailHoshiki);
    Select(radMailNaiyoKubun, v.MailNaiyoKubun);
    Select(radMailKetaKubun, v.MailKetaKubun);
    chkMailTekichuHantei->setChecked(v.MailTekichuHantei);
    chkMailPutSeisekiInfo->setChecked(v.MailPutSeisekiInfo);
    chkMailTohyoCancel->setChecked(v.MailTohyoCancel);
    chkMailRetry->setChecked(v.MailRetry);
    chkMailAllSeisekiInfo->setChecked(v.MailAllSeisekiInfo);
    chkMailSeisekiInfoPay->setChecked(v.MailSeisekiInfoPay);
    chkMailSeisekiInfoChakujun->setChecked(v.MailSeisekiInfoChakujun);
    chkMailSeisekiInfoPayTogaiOnly->setChecked(v.MailSeisekiInfoPayTogaiOnly);
}

// ---- Enable rules ------------------------------------------------------------------

void TfrmAutoHandleOption::chkMailEnabledClick() {
    // Disabling leaves the checks as they are, so turning mail off and on again keeps the choices,
    // and Values still reports them. The server boxes and the test button are not in this list and
    // stay usable while mail is off.
    const bool on = chkMailEnabled->isChecked();
    for (QCheckBox* c : {chkMailTohyoCancel, chkMailTekichuHantei, chkMailPutSeisekiInfo, chkMailAllSeisekiInfo,
                         chkMailRetry})
        c->setEnabled(on);
}

void TfrmAutoHandleOption::chkMailSmtpClick() {
    // The port's text survives while the box is disabled and still travels in the snapshot, next
    // to the flag that says whether the detailed settings are on.
    const bool on = chkMailSmtp->isChecked();
    edtMailSmtpPort->setEnabled(on);
    lblMailSmtpPort->setEnabled(on);
}

void TfrmAutoHandleOption::chkMailTekichuHanteiClick() {
    // Only the enabled state follows; the check itself is kept for when the notification is turned
    // on again.
    chkMailPutSeisekiInfo->setEnabled(chkMailTekichuHantei->isChecked());
}

void TfrmAutoHandleOption::chkMailPutSeisekiInfoClick() {
    // The two result options exclude each other, and the one clicked last wins. Both may be off,
    // so they are check boxes with this rule and not radio buttons.
    if (chkMailPutSeisekiInfo->isChecked()) chkMailAllSeisekiInfo->setChecked(false);
}

void TfrmAutoHandleOption::chkMailAllSeisekiInfoClick() {
    if (chkMailAllSeisekiInfo->isChecked()) chkMailPutSeisekiInfo->setChecked(false);
}

// ---- OK ------------------------------------------------------------------------------

QLineEdit* TfrmAutoHandleOption::Field(TOptionField f) const {
    // Covers the failures that point to a text box. The pay check box is no QLineEdit, so Focus
    // deals with it; for other values the null result means that the focus stays where it is.
    switch (f) {
        case TOptionField::ShoriTimeNNVMR: return edtShoriTimeNNVMR;
        case TOptionField::ShoriTimeSSVMR: return edtShoriTimeSSVMR;
        case TOptionField::ShoriTimeNN: return edtShoriTimeNN;
        case TOptionField::ShoriTimeSS: return edtShoriTimeSS;
        case TOptionField::TekichuHanteiStart: return edtTekichuHanteiStart;
        case TOptionField::TekichuHanteiSpan: return edtTekichuHanteiSpan;
        case TOptionField::MailServer: return edtMailServer;
        case TOptionField::MailFrom: return edtMailFrom;
        case TOptionField::MailTo: return edtMailTo;
        case TOptionField::MailSmtpPort: return edtMailSmtpPort;
        default: return nullptr;
    }
}

void TfrmAutoHandleOption::Focus(const TOptionFailure& f) {
    // The tab has to change before setFocus, since a control on a hidden page cannot take the
    // focus at once. Without ShowTab the current page stays.
    if (f.ShowTab) pgcOption->setCurrentIndex(static_cast<int>(f.Tab));
    // The cast gives both branches a common type; QCheckBox* and QLineEdit* do not convert to each
    // other.
    QWidget* w = f.Field == TOptionField::MailSeisekiInfoPay ? static_cast<QWidget*>(chkMailSeisekiInfoPay) : Field(f.Field);
    // A disabled control, such as the port box without the detailed settings, cannot take the
    // focus and is passed over. The warning below appears in either case.
    if (w && w->isEnabled()) w->setFocus();
    ShowOptionWarning(f.Message);
}

int TfrmAutoHandleOption::CheckInput() {
    // A modifiable copy, because CheckOptionInput trims the texts inside it. StoreConfig later
    // reads the controls afresh and never sees this copy, so writing the texts back to the boxes
    // is what carries the trimming into the configuration. It happens for a failed check too.
    TAutoHandleOptionValues v = Values();
    TOptionFailure failure;
    const int rc = CheckOptionInput(v, failure);
    // The trimmed texts go back into their boxes.
    for (auto [box, text] : {std::pair{edtShoriTimeNNVMR, &v.ShoriTimeNNVMR}, {edtShoriTimeSSVMR, &v.ShoriTimeSSVMR},
                             {edtShoriTimeNN, &v.ShoriTimeNN}, {edtShoriTimeSS, &v.ShoriTimeSS},
                             {edtTekichuHanteiStart, &v.TekichuHanteiStart},
                             {edtTekichuHanteiSpan, &v.TekichuHanteiSpan}, {edtMailSmtpPort, &v.MailSmtpPort}})
        box->setText(Q(*text));
    // Zero means the input passed; the failure record is used only for other codes.
    if (rc != 0) Focus(failure);
    return rc;
}

// Does no checking of its own, so CheckInput has to have passed first.
bool TfrmAutoHandleOption::StoreConfig() { return StoreOptionConfig(Values(), config_); }

void TfrmAutoHandleOption::btnOKClick() {
    // CheckInput has already shown the warning and placed the focus; returning keeps the dialog
    // open with the entries intact.
    if (CheckInput() != 0) return;
    StoreConfig();
    accept();
}

// ---- Test mail -----------------------------------------------------------------------

void TfrmAutoHandleOption::btnMailTestClick() {
    // The test works on the current entries, so a server or password can be tried before OK.
    // Nothing is written to the configuration, and Cancel afterwards still drops the entries.
    TAutoHandleOptionValues v = Values();
    TTestMail mail;
    TOptionFailure failure;
    const int rc = TestMailOf(v, mail, failure);
    // The port goes back as TestMailOf left it, before the result is looked at, so the box shows
    // the text that was judged.
    edtMailSmtpPort->setText(Q(v.MailSmtpPort));
    if (rc != 0) {
        Focus(failure);
        return;
    }
    if (UiServices().MessageBox(TestMailQuestion, "QVVALMOR", TMsgIcon::Information, TMsgButtons::OKCancel) !=
        TMsgResult::OK)
        return;
    // Stays at -999 unless a send call returns. An exception therefore reaches the final message
    // as -999 together with the exception's text.
    int result = -999;
    std::string why;
    {
        // The button is disabled in its own right besides the dialog. Enabling a parent does not
        // revive a child that was disabled explicitly, so the guard below has to restore both.
        btnMailTest->setEnabled(false);
        setEnabled(false);
        // The destructor enables the controls on every way out of this block, including an
        // exception that the handler below does not catch. The block ends before the outcome is
        // shown, so the dialog is usable again by then.
        struct TEnable {
            TfrmAutoHandleOption& Form;
            ~TEnable() {
                Form.btnMailTest->setEnabled(true);
                Form.setEnabled(true);
            }
        } enable{*this};
        try {
            // A sender set in SendTestMail takes the place of the real mailer, which lets the
            // whole path run without a mail server. Both ways fill the same reason text.
            if (SendTestMail)
                result = SendTestMail(mail, why);
            else
                result = owner_.Mailer().SendMail(owner_.Run(), mail.Host, mail.From, mail.Account, mail.Password,
                                                  mail.To, mail.Subject, mail.Body, mail.Port, &why);
        } catch (const std::exception& e) {
            // The text is kept for the user's message and also logged, without a second dialog.
            // The log object may be absent, hence the test.
            why = e.what();
            if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "自動運転 - メール送信テスト", e.what(), "");
        }
    }
    // The user asked for the test: the outcome is told, not only logged.
    ShowTestMailResult(result, why);
}
