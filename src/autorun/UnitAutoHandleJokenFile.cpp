/*
 * Brings whole conditions in from outside the editor and writes them out again. Condition files
 * are handled as raw lines that are parsed only to prove them readable, while a back-test record
 * is turned into the same input snapshot the editor uses. Its courses are not part of that
 * snapshot and are taken over by a separate function.
 */
#include "autorun/UnitAutoHandleJokenFile.h"

#include <exception>

#include "app/ClassConfig.h"
#include "app/UnitGeneralCodes.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "index/ClassSisu.h"
#include "platform/Files.h"

int ReadJokenFile(const std::string& path, std::vector<std::string>& lines, int& badLine, std::string& reason) {
    // Emptied before anything can fail, so the caller gets no lines on -999 or -900 either; a list
    // worth keeping should not be passed in directly.
    lines.clear();
    badLine = 0;
    std::string bytes;
    if (!FileExists(path) || !ReadFileBytes(path, bytes)) {
        reason = "ファイルを読み込めません";
        return -999;
    }
    std::vector<std::string> read;
    // Every line is parsed before the list changes: a bad line leaves it
    // whole. Lines are numbered as an editor shows the file.
    TAutoHandleJoken scratch;
    int number = 0;
    for (std::string& l : SplitLines(bytes)) {
        ++number;
        if (l.empty()) continue;
        try {
            scratch.SetJokenLine(l);
        } catch (const std::exception& e) {
            badLine = number;
            reason = e.what();
            return -900;
        }
        // Moved only after parsing, which still needs the text. The line is kept as read, not
        // rebuilt from the parsed condition.
        read.push_back(std::move(l));
    }
    lines = std::move(read);
    return 0;
}

// Nothing is parsed here, so a malformed line shows up only when the file is read back.
void WriteJokenFile(const std::string& path, const std::vector<std::string>& lines) {
    WriteFileAtomic(path, JoinLinesCrLf(lines));
}

// Slots count from 1 and combo positions from 0: slot 3 gives 2, while slots 0 and 1 both give 0.
int DefaultPatIndex(const TConfig* config, int area) {
    if (!config || area < 0 || area > 3) return 0;
    const int slot = area == 0 ? config->IpatSelectedSlot : config->RakutenSelectedSlot;
    return slot > 0 ? slot - 1 : 0;
}

TAutoHandleEditorValues EditorValuesOfSimulation(const TSimulationJoken::_SimulationJokenRec& r, TSisu* sisu,
                                                 const TConfig* config) {
    TAutoHandleEditorValues v;
    v.TohyoArea = std::max(0, TSisu::AreaKubunToComboIndex(r.TohyoAreaIndex));
    v.Jomei = r.JomeiIndex;
    v.Track = r.TrackIndex;
    v.Kyori = {r.Kyori1, r.Kyori2, r.KyoriRange};
    v.BabaJotai = {r.BabaJotai1, r.BabaJotai2, r.BabaJotai3, r.BabaJotai4};
    v.Shubetsu = r.ShubetsuIndex;
    // Unlike the neighbouring fields, this one is converted from a code to a position.
    v.Joken = JokenCodeToIndex(r.JokenIndex);
    v.Juryo = r.JuryoIndex;
    v.Tosu = {r.Tosu1, r.Tosu2, r.TosuRange};
    v.Ritsu = {TEditorRange{r.JusokuRitsu1, r.JusokuRitsu2, r.JusokuRitsuRange},
               TEditorRange{r.HatsuSyussoRitsu1, r.HatsuSyussoRitsu2, r.HatsuSyussoRitsuRange},
               TEditorRange{r.YasumiakeRitsu1, r.YasumiakeRitsu2, r.YasumiakeRitsuRange},
               TEditorRange{r.HatsuTrackRitsu1, r.HatsuTrackRitsu2, r.HatsuTrackRitsuRange},
               TEditorRange{r.HatsuKyoriRitsu1, r.HatsuKyoriRitsu2, r.HatsuKyoriRitsuRange},
               TEditorRange{r.HatsuCourseRitsu1, r.HatsuCourseRitsu2, r.HatsuCourseRitsuRange},
               TEditorRange{r.HatsuBabaJotaiRitsu1, r.HatsuBabaJotaiRitsu2, r.HatsuBabaJotaiRitsuRange}};
    v.RaceNo1 = r.RaceNo1;
    v.RaceNo2 = r.RaceNo2;
    // Already a combo position, so no 1 is subtracted as it is for the working record.
    v.Kakeshiki = r.KakeshikiIndex;
    // A temporary condition is built around the record so that its own conversion fills the frame.
    TSimulationJoken frame;
    frame.Rec = r;
    v.Frame = frame.ToChushutsuJoken();
    v.Haibun = r.KingakuHaibunIndex == 1 ? 1 : r.KingakuHaibunIndex == 2 ? 2 : 0;
    v.HaibunKingaku = r.HaibunKingaku;
    v.Sisu = sisu ? sisu->GetSisuComboIndex(r.SisuKubun) : 0;
    v.OddsKubun = r.OddsKubunIndex;
    v.ChoseiOption = r.TekichuRitsuChoseiOptionIndex;
    v.GensanKeisu = r.TekichuRitsuGensanKeisu.ToString();
    v.ChoseiKeisu = r.TekichuRitsuChoseiKeisu.ToString();
    v.TanshoRitsuKeisan = r.TanshoRitsuKeisanIndex;
    v.HoseiNyuryoku = r.HoseiNyuryoku;
    v.JogenKingaku.clear();
    v.JogenKingakuKubun = 0;
    // Uses the area set at the top of this function, so it must come after that step.
    v.PatNo = DefaultPatIndex(config, v.TohyoArea);
    v.Hoshiki = r.Hoshiki;
    return v;
}

// For jomei 0 only the list changes and tohyoArea keeps its value, although the list is the one
// for area.
void TakeSimulationJoList(int jomei, int area, const std::string& jomeiText, int32_t& tohyoArea, std::string& joList) {
    if (jomei == 0) {
        TAutoHandleJoken::GetDefaultJoList(area, "0", joList);
    } else if (jomei > 0) {
        tohyoArea = area;
        joList = KeibajoCode(jomeiText);
    }
}
