#pragma once
// Whole condition sets of the automatic mode: condition files (one condition
// line per line, as the working file), a back-test condition taken into the
// editor's inputs, and the default voting account of an area.
#include <string>
#include <vector>

#include "autorun/UnitAutoHandleEditor.h"
#include "strategy/ClassSimulationJoken.h"

class TConfig;
class TSisu;

// Reads a condition file and parses every line. 0 with its lines (none for an
// empty file); -900 when a line is not a condition line (badLine from 1,
// reason); -999 when the file cannot be read (reason).
int ReadJokenFile(const std::string& path, std::vector<std::string>& lines, int& badLine, std::string& reason);
// Writes the lines (replacing the file); throws when it cannot.
void WriteJokenFile(const std::string& path, const std::vector<std::string>& lines);

// Position in the account combo of the area's default account: 中央 the
// selected IPAT/UMACA account, the other areas the selected Rakuten account,
// less 1; 0 when none is selected or the area is outside 0-3.
int DefaultPatIndex(const TConfig* config, int area);

// The editor's inputs for a back-test condition. sisu gives the index
// combo's position; config the default account.
TAutoHandleEditorValues EditorValuesOfSimulation(const TSimulationJoken::_SimulationJokenRec& r, TSisu* sisu,
                                                 const TConfig* config);

// The courses of the working condition after a back-test condition came in:
// jomei 0 the area's default list, above 0 the one course of the course
// combo's text (area taken too); below 0 both stay.
void TakeSimulationJoList(int jomei, int area, const std::string& jomeiText, int32_t& tohyoArea, std::string& joList);
