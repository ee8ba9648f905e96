#pragma once
// The data module: every shared database connection and the table
// components the windows and the import use, the lookup and calculated
// fields of the reference tables, and the start-up connection of the files.
//
// Created by the program block before the main window, with every
// connection closed; nothing here needs the settings object until
// SetupDatabase. A data set of our layer carries no field objects, so the
// lookup and calculated fields are functions of the current row of a data
// set holding the columns they read (the reference component, or a query
// over the same table).
#include <map>
#include <string>

#include "platform/Database.h"
#include "platform/DatabaseTable.h"

class TdmdQV {
public:
    TdmdQV();
    ~TdmdQV();
    TdmdQV(const TdmdQV&) = delete;
    TdmdQV& operator=(const TdmdQV&) = delete;

    // Connections, one per database file; conSokuhoRace and conSokuhoRacese
    // are second connections on race.mdb and racese.mdb for the live-data
    // tables; conBaoZ is set, opened and closed by the external-index reader.
    TDatabase conHorse, conRace, conSokuhoRace, conMaster, conCode, conRacese, conSokuhoRacese, conCustom, conTrain,
        conLCustomyosocomment, conBaoZ;

    // Import tables.
    TTable tblRA, tblSE, tblHR, tblCH, tblBR, tblBN, tblUM, tblKS, tblHC;
    // Live-data tables, on the second connections.
    TTable tblSokuhoRA, tblSokuhoSE, tblSokuhoHR;
    // Read-only reference tables.
    TTable tblRefRace, tblRefSeiseki, tblRefDenma, tblRefDenmaSim, tblRefHaraimodoshi, tblRefKyosoba, tblRefHanro;
    // Code tables (read-only data; the components themselves are not locked).
    TTable tblKeibajo, tblKeibajoCombo, tblShubetsu, tblJoken, tblJuryo, tblKigo, tblGrade, tblUmaKigo, tblKeiro,
        tblBaba, tblWeather, tblTrack, tblTyakusa;
    // The user's tables.
    TTable tblMarkHorse, tblMarkRace, tblUmaComment, tblRaceComment, tblKanri, tblTanshoRitsuPatern;
    // The race list's query: its callers set the SQL text and parameters.
    TQuery dstRace;

    // Points the ten file connections at the files in dbDir (with trailing
    // "/") and opens them, in file order. A missing file shows the box
    // "指定されたデータベースファイルが存在しません ： " + its label and leaves its
    // connections closed; a file that fails to open is reported through the
    // application log and the next files are still opened. Then reads the
    // code tables into memory for the lookups. Result 0 when every file is
    // open, -900 when a file is missing, -999 when a file failed to open.
    int SetupDatabase(const std::string& dbDir);

    // Closes / reopens conRace and conRacese, so that later reads see what
    // the live-data connections wrote. ConnectRace throws EDatabaseError when
    // a file cannot be opened.
    void DisconnectRace();
    void ConnectRace();

    // Lookup fields: the code table's text for the row's code, "" when the
    // code is null or unknown, cut to the field's size in bytes (never inside
    // a double-byte character).
    std::string RefJomei(const TDataSet& race) const;             // 場略名(3文字) of 競馬場コード
    std::string RefShubetsu(const TDataSet& race) const;          // 略名(6文字) of 競走種別コード
    std::string RefJoken(const TDataSet& race) const;             // 名称 of 競走条件コード最若年条件
    std::string RefKigo(const TDataSet& race) const;              // 名称 of 競走記号コード
    std::string RefJuryo(const TDataSet& race) const;             // 名称 of 重量種別コード
    std::string RefJomeiRyakusho1(const TDataSet& runner) const;  // 場略名(1文字) of 競馬場コード
    std::string RefUmaKigo(const TDataSet& runner) const;         // 名称 of 馬記号コード
    std::string RefKeiro(const TDataSet& runner) const;           // 名称 of 毛色コード

    // Calculated fields of a race row (レース詳細).
    std::string CalcHassoTime(const TDataSet& race) const;  // "hh:nn" from 発走時刻
    std::string CalcGrade(const TDataSet& race) const;      // grade name of グレードコード
    std::string CalcRaceName(const TDataSet& race) const;   // "第n回 " + short name + "（grade）"
    std::string CalcJoken(const TDataSet& race) const;      // type, symbol, class and weight text
    // Calculated field of a horse row (競走馬マスタ): the trainer's affiliation.
    std::string CalcChokyoshiShozoku(const TDataSet& horse) const;

private:
    using TCodeMap = std::map<std::string, std::string>;
    struct TCodeCache {
        TCodeMap Jomei3, Jomei1, Shubetsu, Joken, Kigo, Juryo, UmaKigo, Keiro;
    };

    void OpenFile(const std::string& path, TDatabase& first, TDatabase* second);
    void LoadCodeTables();
    static std::string Lookup(const TCodeMap& map, const TDataSet& ds, const std::string& keyColumn, int size);

    TCodeCache codes_;
};

extern TdmdQV* dmdQV;
