#pragma once
// The record reflector of JRA stored data (JV-Link records): race details,
// runners, payouts, horse and jockey masters and slope training into the
// database; odds and WIN5 records into their files; live notices into
// SokuhoLines.
//
// A caller works in batches, one record id at a time:
//   OpenTables(id)         before the first record of a file: 0; -903 the id is
//                          not taken here (skip the file); -900 failure
//   ReflectRecord(record)  each record: 0 applied or left out by the rules;
//                          -907 the stored row is newer (nothing changed, not an
//                          error); -903 id not taken; -900 failure (logged; roll
//                          the batch back); -999 failure of the slope-training
//                          update (logged)
//   CloseTables(id, 1|0)   commit (1) or roll back (anything else) and close; 0;
//                          -900 failure or an id it does not know
#include "import/ClassTablesBase.h"

class TJVTables : public TTablesBase {
public:
    explicit TJVTables(const TTablesConnections& connections = {});

    int OpenTables(const std::string& id) override;
    int ReflectRecord(const std::string& record) override;
    int CloseTables(const std::string& id, uint8_t commit) override;

protected:
    int ReflectUM();
    int ReflectHC();
    int UpdateUM(TTable& t);
    int UpdateHC(TTable& t);

    static const TFieldColumns& UmColumns();
    static const TFieldColumns& HcColumns();
};
