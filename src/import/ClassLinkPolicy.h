#pragma once
// What differs between the JRA import through JV-Link and the NAR import
// through NV-Link. Both run the one engine (TJVImport, ClassJVImport.h); the
// engine asks its policy for every text, slot and rule in which they differ.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/ClassJVImport.h"
#include "platform/LinkControl.h"

// A slot of the normal mode: the stored time stamp of Spec as fromtime, option 1.
struct TSabunSlot {
    size_t Slot;
    const char* Spec;
    bool Enabled;  // a slot that is prepared but does not run
};

// A kind of the individual mode: its check box and edits, its slot.
struct TKobetsuSlot {
    TKobetsuKind Kind;
    const char* Spec;
    size_t Slot;
    uint8_t FixedOption;  // 0: 3 with "セットアップ・モード", else 1
};

// A kind of the set-up mode: its check box and data spec.
struct TSetupSpec {
    bool TSetupInput::*Checked;
    const char* Spec;
};

// One realtime day fetch.
struct TSokuhoFetchDef {
    const char* Spec;
    const char* Operation;  // of the error entry
    const char* ErrorText;  // tag and run-log text of its failure in the day request ("" when not asked there)
};

struct TLinkImportPolicy {
    TLinkKind Kind;
    bool Nar;              // NV-Link: the NAR reflector and the NAR time stamps
    const char* Caption;   // the window's caption and the tag of its entries
    const char* FormName;  // objectName
    const char* StatusName;  // status panel 0 before the version text
    std::string (*SoftwareId)();
    std::string (*ErrorText)(int code);
    // The parent-window property is written from this version on (nullptr: never).
    const char* ParentWindowVersion;
    // Below this version the set-up mode is not offered (nullptr: always offered).
    const char* SetupVersion;
    // Creation reports its failures in Status; otherwise they reach the creator.
    bool CreationCatches;

    size_t SlotCount;
    const char* ImportStartLine;
    const char* ImportEndLine;
    std::vector<TSabunSlot> Sabun;
    std::vector<TKobetsuSlot> Kobetsu;
    bool OptionSetupOffered;  // "セットアップ・モード" of the individual mode
    std::vector<TSetupSpec> Setup;
    int SetupFirstYear;
    const char* SetupYearRefusal;
    const char* SetupDefaultYear;
    // A completed slot with an empty last file stamp stores its own fromtime.
    bool EmptyStampStoresFromTime;

    const char* OpenTag;              // + data spec + ")"
    const char* OpenExceptionTag;
    const char* OpenExceptionLine;    // "" when none
    const char* RTOpenExceptionTag;
    bool InitAgainAfterException;     // the stored and realtime opens
    const char* ChikusekiReadError;   // application-log entry before the error text
    const char* SokuhoReadError;
    const char* CloseOperation;
    const char* SabunOperation;
    const char* KobetsuOperation;
    const char* SetupOperation;
    const char* ImportDataOperation;

    // Realtime.
    bool SokuhoSkipsUnhandledFile;  // -903 skips the file instead of ending the loop
    bool BataijuKeepsOpenCode;      // a failed "0B11" open answers its own code, not -900
    const char* OddsOperation;
    const char* InfoOperation;
    TSokuhoFetchDef Fetches[5];     // by TJVImport::TSokuhoFetch
    std::vector<TJVImport::TSokuhoFetch> InfoFetches;  // the day request's fetches before the live files
    bool InfoLastFetchHiddenOnly;   // "0B51" of the day request only in the hidden mode
    int SweepFirstDay;              // relative to today
    int SweepDays;
    const char* SweepStartLine;
    const char* SweepEndLine;
};

const TLinkImportPolicy& JVLinkPolicy();
const TLinkImportPolicy& NVLinkPolicy();

// "<code> （<text>）" for an NV-Link result code: the JV-Link table with the
// rows NV-Link names otherwise.
std::string NVLinkErrorText(int code);
