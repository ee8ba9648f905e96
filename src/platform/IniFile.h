#pragma once
// Settings files in the classic INI form: CP932 text with CR LF line ends,
// "[Section]" headers and "Key=Value" lines.
//
// The whole file is held in memory; reads and writes work on that copy and
// UpdateFile writes it back at once (atomically: a temporary file renamed into
// place). Writing updates the file in place: every line the caller does not
// write stays as it was, in its order, with comments, unknown keys and unknown
// sections; a new key goes after the last line of its section, a new section
// after the last section.
//
// Section and key names match without regard to the case of ASCII letters
// (the second byte of a double-byte character is never folded). Blanks
// around names and values are ignored. When a name occurs twice, the first
// occurrence counts. Lines beginning with ";" are comments.
//
// Value forms (reading gives the default for an absent, empty or
// unconvertible value):
//   integer   optional sign and decimal digits, or "0x"/"0X" and hex digits
//             (up to 32 bits, read as the bit pattern); written in decimal
//   bool      read as an integer, non-zero is true; written "1" or "0"
//   float     optional sign, digits, optional "." and digits; written in the
//             shortest decimal form that reads back the same double
//   currency  the same text, rounded to four decimals; written without
//             trailing zeros ("0.1", "12.9", "1")
//   date-time "yyyy/mm/dd" optionally followed by a blank and "h:nn[:ss]";
//             written "yyyy/mm/dd", plus " h:nn:ss" when the time is not zero
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Numeric.h"

class TIniFile {
public:
    // Reads the file; a missing file gives an empty one. Throws EInOutError
    // when the file exists but cannot be read.
    explicit TIniFile(const std::string& fileName);

    const std::string& FileName() const { return FileName_; }

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    Currency ReadCurrency(std::string_view section, std::string_view key, Currency def) const;
    TDateTime ReadDateTime(std::string_view section, std::string_view key, TDateTime def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void WriteCurrency(std::string_view section, std::string_view key, Currency value);
    void WriteDateTime(std::string_view section, std::string_view key, TDateTime value);

    // Names of the sections in file order (the first of duplicates only).
    std::vector<std::string> ReadSections() const;
    // Key names of a section, in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // "Key=Value" per key of a section, in file order.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    // Removes the section with its header and every line in it.
    void EraseSection(std::string_view section);
    // Removes every line of the key in the section.
    void DeleteKey(std::string_view section, std::string_view key);

    // Every value the key has in the file, in file order, over every section
    // of that name: more than one when the key or its section is repeated,
    // though only the first is read.
    std::vector<std::string> ReadValues(std::string_view section, std::string_view key) const;
    // Removes every line of the key but the one that is read (in the first
    // section of that name), so that a write leaves the key once in the file.
    void DeleteRepeats(std::string_view section, std::string_view key);

    // Drops every line: UpdateFile then writes only what is written after.
    void Clear();

    // The file's bytes as UpdateFile writes them.
    std::string Text() const;
    // Writes the file back. Throws EInOutError when it cannot (a read-only
    // file, a missing folder, a full disk); the file is then unchanged.
    void UpdateFile() const;

    // Value conversions of the forms above, for callers that hold the text.
    static bool TryStrToInt(std::string_view text, int32_t& out);
    static bool TryStrToFloat(std::string_view text, double& out);
    static std::string FloatToStr(double value);

private:
    struct TSection {
        std::string Name;    // as written in the header
        std::string Header;  // the header line as found
        std::vector<std::string> Lines;
        std::unordered_map<std::string, size_t> Keys;  // folded name -> line (first occurrence)
    };

    const TSection* Find(std::string_view section) const;
    const std::string* FindValueLine(std::string_view section, std::string_view key) const;
    TSection& FindOrAdd(std::string_view section);
    void Reindex();
    static void IndexSection(TSection& s);

    std::string FileName_;
    std::vector<std::string> Preamble_;  // lines before the first section
    std::vector<TSection> Sections_;
    std::unordered_map<std::string, size_t> SectionIndex_;  // folded name -> first section
};

// Finds what makes a settings text unreadable: an empty file, a control
// byte, a byte that is no CP932 character, or a line that is neither blank,
// a comment, a section header nor "Key=Value". line is 1-based (0 for the
// whole file); reason says what was found.
bool FindIniDamage(std::string_view bytes, size_t& line, std::string& reason);

// Folds ASCII capitals to small letters, leaving double-byte CP932 characters whole.
std::string FoldIniName(std::string_view name);
