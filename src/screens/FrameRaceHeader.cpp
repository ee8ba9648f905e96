/*
 * Builds the race header's labels, lays them out in two rows and gives access to them by name. The
 * constructor creates each label through one helper that sets the member pointer, the Qt object
 * name and the entry in labels_, and the named setters and the getter find their label in that
 * map. Text is converted between CP932 strings and QString on the way in and out. Rank colours go
 * through ApplyColor, which the constructor also calls once to start in black.
 */
#include "screens/FrameRaceHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/ClassConfig.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

namespace {

void SetTextColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

}  // namespace

TfraRaceHeader::TfraRaceHeader(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("fraRaceHeader"));
    // The key in labels_ is the same string as the object name; a label created without this
    // helper would make Label throw for its name.
    auto make = [this](QLabel*& field, const char* name, const char* text = "") {
        field = new QLabel(Cp932ToQString(text), this);
        field->setObjectName(QString::fromLatin1(name));
        labels_[name] = field;
        return field;
    };
    QFont bold(MapFontFace("ＭＳ Ｐゴシック"));
    bold.setBold(true);
    make(lblKaisaiYMD, "lblKaisaiYMD");
    make(lblJomei, "lblJomei")->setFont(bold);
    make(txtRaceNo, "txtRaceNo");
    QFont verdana(MapFontFace("Verdana"));
    verdana.setBold(true);
    txtRaceNo->setFont(verdana);
    txtRaceNo->setAlignment(Qt::AlignCenter);
    txtRaceNo->setMinimumWidth(28);
    // A QLabel does not paint its Window colour by default, so without this the rank colour set in
    // ApplyColor would not show behind the number.
    txtRaceNo->setAutoFillBackground(true);
    {
        QPalette pal = txtRaceNo->palette();
        // White survives later rank changes, because ApplyColor replaces the Window role of this
        // palette and leaves the text role alone.
        pal.setColor(QPalette::WindowText, Qt::white);
        txtRaceNo->setPalette(pal);
    }
    make(lblRaceName, "lblRaceName")->setFont(bold);
    make(lblJoken, "lblJoken");
    make(lblSyokin, "lblSyokin", "賞金");
    make(lblJusokuRitsu, "lblJusokuRitsu", "充足率");
    make(lblHatsuSyussoRitsu, "lblHatsuSyussoRitsu", "初出走");
    make(lblYasumiakeRitsu, "lblYasumiakeRitsu", "休明け");
    make(lblHatsuTrackRitsu, "lblHatsuTrackRitsu", "初ﾄﾗｯｸ");
    make(lblHatsuKyoriRitsu, "lblHatsuKyoriRitsu", "初距離");
    make(lblHatsuCourseRitsu, "lblHatsuCourseRitsu", "初ｺｰｽ");
    make(lblHatsuBabaJotaiRitsu, "lblHatsuBabaJotaiRitsu", "初状態");
    // Hidden labels take no room in the layout, so the top row closes up until SetLabelVisible
    // shows one.
    for (QLabel* l : {lblJusokuRitsu, lblHatsuSyussoRitsu, lblYasumiakeRitsu, lblHatsuTrackRitsu, lblHatsuKyoriRitsu,
                      lblHatsuCourseRitsu, lblHatsuBabaJotaiRitsu})
        l->hide();

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(lblKaisaiYMD);
    top->addWidget(lblJomei);
    top->addWidget(txtRaceNo);
    top->addWidget(lblRaceName);
    top->addStretch(1);
    for (QLabel* l : {lblJusokuRitsu, lblHatsuSyussoRitsu, lblYasumiakeRitsu, lblHatsuTrackRitsu, lblHatsuKyoriRitsu,
                      lblHatsuCourseRitsu, lblHatsuBabaJotaiRitsu})
        top->addWidget(l);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblJoken);
    // Caption cells and their value cells.
    const struct {
        QLabel** Caption;
        const char* CaptionName;
        const char* Text;
        QLabel** Value;
        const char* ValueName;
    } cells[] = {{&StaticText4, "StaticText4", "距離", &txtKyoriString, "txtKyoriString"},
                 {&StaticText6, "StaticText6", "頭数", &txtTosu, "txtTosu"},
                 {&StaticText1, "StaticText1", "天候", &txtWeather, "txtWeather"},
                 {&StaticText2, "StaticText2", "馬場", &txtBabaJotai, "txtBabaJotai"},
                 {&StaticText3, "StaticText3", "発走", &txtHassoTime, "txtHassoTime"}};
    for (const auto& c : cells) {
        QLabel* caption = make(*c.Caption, c.CaptionName, c.Text);
        caption->setFrameShape(QFrame::Panel);
        caption->setFrameShadow(QFrame::Raised);
        QLabel* value = make(*c.Value, c.ValueName);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        bottom->addWidget(caption);
        bottom->addWidget(value);
    }
    bottom->addWidget(lblSyokin);
    bottom->addStretch(1);
    rows->addLayout(top);
    rows->addLayout(bottom);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Must follow the creation of the labels, since ApplyColor dereferences five of them.
    ApplyColor(Qt::black);
}

QSize TfraRaceHeader::sizeHint() const {
    QSize s = QFrame::sizeHint();
    // The layout's own height counts once it exceeds kHeight: 40 becomes 48, 56 stays 56. With the
    // Fixed vertical policy the layout around the frame keeps to this height.
    s.setHeight(std::max(s.height(), kHeight));
    return s;
}

QSize TfraRaceHeader::minimumSizeHint() const {
    QSize s = QFrame::minimumSizeHint();
    s.setHeight(std::max(s.height(), kHeight));
    return s;
}

QLabel* TfraRaceHeader::Label(const std::string& name) const {
    // find is used because operator[] would add a null label under an unknown name.
    auto it = labels_.find(name);
    if (it == labels_.end()) throw std::invalid_argument("race header has no label " + name);
    return it->second;
}

void TfraRaceHeader::SetLabelText(const std::string& label, const std::string& text) {
    Label(label)->setText(Cp932ToQString(text));
}

void TfraRaceHeader::SetLabelVisible(const std::string& label, bool visible) { Label(label)->setVisible(visible); }

std::string TfraRaceHeader::LabelText(const std::string& label) const { return QStringToCp932(Label(label)->text()); }

void TfraRaceHeader::SetRankColor(const std::string& rank) {
    // With no gConfig the value is 0, which is black in BGR order.
    ApplyColor(BgrToQColor(gConfig ? gConfig->GetMarkRankColor(rank) : 0));
    UiServices().ProcessMessages();
}

void TfraRaceHeader::ApplyColor(const QColor& color) {
    for (QLabel* l : {lblKaisaiYMD, lblJomei, lblJoken, lblRaceName}) SetTextColor(l, color);
    QPalette pal = txtRaceNo->palette();
    pal.setColor(QPalette::Window, color);
    txtRaceNo->setPalette(pal);
}
