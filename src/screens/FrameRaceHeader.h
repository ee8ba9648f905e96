#pragma once
// The race header frame of the race card and the results window: date,
// course, race number, name and condition, the caption cells with their
// values (distance, runners, weather, going, start), the prizes and the
// fill-rate labels. The race object fills it (TRace::ShowRaceHeader) by the
// labels' names; the window colours it with the race's mark rank.
#include <QFrame>
#include <map>
#include <string>

#include "race/RaceHeaderView.h"

class QLabel;

class TfraRaceHeader : public QFrame, public TRaceHeaderView {
    Q_OBJECT
public:
    explicit TfraRaceHeader(QWidget* parent = nullptr);

    // 48 pixels high, more where the font's two rows need it.
    static constexpr int kHeight = 48;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // label: an object name below (lblKaisaiYMD, txtRaceNo, StaticText2, ...);
    // an unknown name throws std::invalid_argument.
    void SetLabelText(const std::string& label, const std::string& text) override;
    void SetLabelVisible(const std::string& label, bool visible) override;
    std::string LabelText(const std::string& label) const;

    // The rank's colour (MarkRankColorA-E; black for anything else) on the
    // date, course, condition and race-name labels and as the race number's
    // box; then pumps messages.
    void SetRankColor(const std::string& rank);

    QLabel* lblKaisaiYMD;
    QLabel* lblJomei;
    QLabel* txtRaceNo;
    QLabel* lblRaceName;
    QLabel* lblJoken;
    QLabel* lblSyokin;
    QLabel* lblJusokuRitsu;
    QLabel* lblHatsuSyussoRitsu;
    QLabel* lblYasumiakeRitsu;
    QLabel* lblHatsuTrackRitsu;
    QLabel* lblHatsuKyoriRitsu;
    QLabel* lblHatsuCourseRitsu;
    QLabel* lblHatsuBabaJotaiRitsu;
    QLabel* StaticText4;  // 距離
    QLabel* StaticText6;  // 頭数
    QLabel* StaticText1;  // 天候
    QLabel* StaticText2;  // 馬場
    QLabel* StaticText3;  // 発走
    QLabel* txtKyoriString;
    QLabel* txtTosu;
    QLabel* txtWeather;
    QLabel* txtBabaJotai;
    QLabel* txtHassoTime;

private:
    QLabel* Label(const std::string& name) const;
    void ApplyColor(const QColor& color);
    std::map<std::string, QLabel*> labels_;
};
