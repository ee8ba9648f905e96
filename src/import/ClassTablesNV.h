#pragma once
// The record reflector of NAR stored data (NV-Link records): the twin of
// TJVTables (ClassTablesJV.h, same batches and result codes) with the NAR
// horse master (NU) in place of UM, no slope training, the NAR odds record
// OA, the triple-umatan file in place of the WIN5 file, and the NAR rules for
// race and runner rows first written from JRA data.
#include "import/ClassTablesBase.h"

class TNVTables : public TTablesBase {
public:
    explicit TNVTables(const TTablesConnections& connections = {});

    int OpenTables(const std::string& id) override;
    int ReflectRecord(const std::string& record) override;
    int CloseTables(const std::string& id, uint8_t commit) override;

protected:
    int ReflectUM();
    int UpdateNU(TTable& t);

    static const TFieldColumns& NuColumns();
};
