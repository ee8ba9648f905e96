#pragma once
// The checks the condition editor runs before it accepts a condition, and
// the texts the condition list shows for one, a function per column.
#include <string>

#include "autorun/ClassAutoHandleJoken.h"

// Each check shows its message in a warning box when the condition fails
// and returns 0 (valid) or -900. A number beyond the width the check reads
// it in raises ERangeError.
int CheckTohyoArea(const _AutoHandleJokenRec& r);
int CheckKyori(const _AutoHandleJokenRec& r);
int CheckBabaJotai(const _AutoHandleJokenRec& r);
int CheckTosu(const _AutoHandleJokenRec& r);
int CheckJusokuRitsu(const _AutoHandleJokenRec& r);
int CheckHatsuSyussoRitsu(const _AutoHandleJokenRec& r);
int CheckYasumiakeRitsu(const _AutoHandleJokenRec& r);
int CheckHatsuTrackRitsu(const _AutoHandleJokenRec& r);
int CheckHatsuKyoriRitsu(const _AutoHandleJokenRec& r);
int CheckHatsuCourseRitsu(const _AutoHandleJokenRec& r);
int CheckHatsuBabaJotaiRitsu(const _AutoHandleJokenRec& r);
int CheckRaceNo(const _AutoHandleJokenRec& r);
int CheckKakeshiki(const _AutoHandleJokenRec& r);
int CheckTekichuRitsu(const _AutoHandleJokenRec& r);
int CheckKitaichi(const _AutoHandleJokenRec& r);
int CheckHyoukachi(const _AutoHandleJokenRec& r);
int CheckOdds(const _AutoHandleJokenRec& r);
int CheckHeikinTekichuRitsu(const _AutoHandleJokenRec& r);
int CheckTekichuRitsuGokei(const _AutoHandleJokenRec& r);
int CheckTekichuRitsuGokeiTHTR(const _AutoHandleJokenRec& r);
int CheckKitaichiGokei(const _AutoHandleJokenRec& r);
int CheckHaibunKingaku(const _AutoHandleJokenRec& r);
int CheckJogenKingaku(const _AutoHandleJokenRec& r);
// Reads the accounts of gConfig.
int CheckPatNo(const _AutoHandleJokenRec& r);

// The 24 checks in the editor's order; stops at the first failure.
int CheckAutoHandleJoken(const _AutoHandleJokenRec& r);

// List texts. A value outside the listed codes gives an empty text.
std::string GetTohyoAreaText(const _AutoHandleJokenRec& r);
// An empty or "0" course list is first replaced in the record by the area's default list.
std::string GetJoListText(_AutoHandleJokenRec& r);
std::string GetRaceNoText(const _AutoHandleJokenRec& r);
std::string GetTrackText(const _AutoHandleJokenRec& r);
std::string GetKyoriText(const _AutoHandleJokenRec& r);
std::string GetBabaJotaiText(const _AutoHandleJokenRec& r);
std::string GetShubetsuText(const _AutoHandleJokenRec& r);
std::string GetJokenText(const _AutoHandleJokenRec& r);
std::string GetJuryoText(const _AutoHandleJokenRec& r);
std::string GetTosuText(const _AutoHandleJokenRec& r);
std::string GetJusokuRitsuText(const _AutoHandleJokenRec& r);
std::string GetHatsuSyussoRitsuText(const _AutoHandleJokenRec& r);
std::string GetYasumiakeRitsuText(const _AutoHandleJokenRec& r);
std::string GetHatsuTrackRitsuText(const _AutoHandleJokenRec& r);
std::string GetHatsuKyoriRitsuText(const _AutoHandleJokenRec& r);
std::string GetHatsuCourseRitsuText(const _AutoHandleJokenRec& r);
std::string GetHatsuBabaJotaiRitsuText(const _AutoHandleJokenRec& r);
std::string GetKakeshikiText(const _AutoHandleJokenRec& r);
std::string GetTekichuRitsuText(const _AutoHandleJokenRec& r);
std::string GetKitaichiText(const _AutoHandleJokenRec& r);
std::string GetHyoukachiText(const _AutoHandleJokenRec& r);
std::string GetOddsText(const _AutoHandleJokenRec& r);
std::string GetHeikinTekichuRitsuText(const _AutoHandleJokenRec& r);
std::string GetTekichuRitsuGokeiText(const _AutoHandleJokenRec& r);
std::string GetTekichuRitsuGokeiTHTRText(const _AutoHandleJokenRec& r);
std::string GetKitaichiGokeiText(const _AutoHandleJokenRec& r);
std::string GetHaibunText(const _AutoHandleJokenRec& r);
std::string GetHaibunKingakuText(const _AutoHandleJokenRec& r);
std::string GetSisuText(const _AutoHandleJokenRec& r);  // through gSisu
std::string GetOddsKubunText(const _AutoHandleJokenRec& r);
std::string GetTekichuRitsuChoseiText(const _AutoHandleJokenRec& r);
std::string GetTanshoRitsuKeisanText(const _AutoHandleJokenRec& r);
std::string GetHoseiNyuryokuText(const _AutoHandleJokenRec& r);
std::string GetJogenKingakuText(const _AutoHandleJokenRec& r);
std::string GetPatNoText(const _AutoHandleJokenRec& r);  // through gConfig
std::string GetHoshikiText(const _AutoHandleJokenRec& r);
