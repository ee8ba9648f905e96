// Race titles and the texts of the race header: read the race object only.
#include <cstdio>

#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/Cp932.h"
#include "platform/DateTime.h"
#include "race/ClassRace.h"
#include "race/RaceHeaderView.h"

namespace {

// Exactly width bytes: cut before a double-byte character that would not fit
// whole, then padded with blanks.
std::string FitBytes(const std::string& text, size_t width) {
    std::string s = text.substr(0, Cp932PrefixLength(text, width));
    s.resize(width, ' ');
    return s;
}

std::string PadBytes(const std::string& text, size_t width) {
    std::string s = text;
    if (s.size() < width) s.resize(width, ' ');
    return s;
}

// "hh:mm" from the stored start time (first two digits, then the last two).
std::string HassoTimeText(const std::string& hasso) {
    const std::string minutes = hasso.size() >= 2 ? hasso.substr(hasso.size() - 2) : hasso;
    return hasso.substr(0, 2) + ":" + minutes;
}

std::string Format3d(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", value);
    return buf;
}

int32_t IntOr0(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(text), v) ? v : 0;
}

}  // namespace

void TRace::GetKyoriCourseText(std::string& text) const {
    text = TrackTypeName(TrackCode) + std::to_string(Kyori) + "ｍ ";
    if (!CourseKubun.empty()) text += CourseKubun + "ｺｰｽ ";
}

void TRace::GetShokinText(const std::string& label, int32_t prize, std::string& text) {
    if (prize == 0) {
        text.clear();
        return;
    }
    if (prize >= 1000) {
        text = label + FormatThousands(prize / 100) + "万円";
    } else {
        text = label + FormatThousands(static_cast<int64_t>(prize) * 100) + "円";
    }
    if (label != "5着") text += "  ";
}

void TRace::GetRaceTitle(std::string& text) const {
    std::string kyori;
    if (Kyori != 0) GetKyoriCourseText(kyori);
    text = FormatDateTime("yy/mm/dd", KaisaiDate) + " " + KeibajoName + std::to_string(RaceNo) + "R " + JokenName +
           " " + kyori + " " + std::to_string(TorokuTosu) + "頭 " + TenkoText + " " + BabaText + " " +
           HassoTimeText(HassoJikoku);
}

void TRace::GetRaceTitleKoteicho(std::string& text) const {
    const std::string jomei = KeibajoName + std::to_string(RaceNo) + "R";
    text = FormatDateTime("yy/mm/dd", KaisaiDate) + " " + (jomei.size() <= 7 ? FitBytes(jomei, 7) : PadBytes(jomei, 9)) +
           " " + FitBytes(JokenText, 16) + " " + FitBytes(JuryoText, 6) + " " +
           FitBytes(TrackTypeName(TrackCode) + std::to_string(Kyori) + "m", 7) + " " +
           FitBytes(std::to_string(TorokuTosu) + "頭", 4) + " " + FitBytes(TenkoText, 6) + " " + FitBytes(BabaText, 4) +
           "  " + HassoTimeText(HassoJikoku);
}

void TRace::ShowRaceHeader(TRaceHeaderView& frame, uint8_t mode) const {
    frame.SetLabelText("lblKaisaiYMD", FormatDateTime("yy/mm/dd", KaisaiDate));
    frame.SetLabelText("lblJomei", KeibajoName);
    frame.SetLabelText("txtRaceNo", std::to_string(RaceNo));
    frame.SetLabelText("lblRaceName", RaceName);
    frame.SetLabelText("lblJoken", JokenName);
    std::string kyori;
    if (Kyori != 0) {
        // A race without distance keeps the caption the frame shows.
        frame.SetLabelText("StaticText2", Kyori == 200 ? "水分" : "馬場");
        GetKyoriCourseText(kyori);
    }
    frame.SetLabelText("txtKyoriString", kyori);
    frame.SetLabelText("txtTosu", std::to_string(TorokuTosu) + "頭");
    frame.SetLabelText("txtWeather", TenkoText);
    frame.SetLabelText("txtBabaJotai", BabaText);
    frame.SetLabelText("txtHassoTime", HassoTimeText(HassoJikoku));

    const bool hasRate = !JusokuRitsuText.empty();
    frame.SetLabelVisible("lblJusokuRitsu", hasRate);
    if (hasRate) frame.SetLabelText("lblJusokuRitsu", (mode == 1 ? "経験率" : "充足率") + Format3d(IntOr0(JusokuRitsuText)));
    static const char* const kRatioLabels[6] = {"lblHatsuSyussoRitsu", "lblYasumiakeRitsu",  "lblHatsuTrackRitsu",
                                                "lblHatsuKyoriRitsu",  "lblHatsuCourseRitsu", "lblHatsuBabaJotaiRitsu"};
    static const char* const kRatioCaptions[6] = {"初出走", "休明け", "初ﾄﾗｯｸ", "初距離", "初ｺｰｽ", "初状態"};
    const bool showRatios = hasRate && mode == 0;
    for (int i = 0; i < 6; ++i) {
        frame.SetLabelVisible(kRatioLabels[i], showRatios);
        if (showRatios) frame.SetLabelText(kRatioLabels[i], kRatioCaptions[i] + Format3d(ShosoRitsu[i + 1]));
    }

    std::string shokin = "賞金 ", one;
    static const char* const kPlaces[5] = {"1着", "2着", "3着", "4着", "5着"};
    for (int i = 0; i < 5; ++i) {
        GetShokinText(kPlaces[i], Honshokin[i + 1], one);
        shokin += one;
    }
    frame.SetLabelText("lblSyokin", shokin);
}
