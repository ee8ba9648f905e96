/*
 * Parses CP932 INI text into leading lines and a list of sections that keep their lines as found,
 * and lays lookup tables of folded names over them. A read goes through the tables to one stored
 * line, splits it again and converts the value; the typed writers turn their value into text and
 * hand it to WriteString. The tables hold positions, so code that removes or moves lines or
 * sections must renew them before the next lookup. Changes stay in memory until UpdateFile joins
 * the lines and writes them out.
 */
#include "platform/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

// Neither byte can be the second byte of a CP932 character (those start at 0x40), so trimming from
// the end never cuts a character in half. The full-width blank is not counted.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's bytes and must not outlive them; an all-blank text gives
// an empty view.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The section name of a header line, or false when the line is none.
bool HeaderName(std::string_view line, std::string& name) {
    std::string_view t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    // The first real "]" ends the name and whatever follows it is ignored: "[A] x" gives "A", and
    // "[]" is a header with an empty name.
    for (size_t i = 1; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (IsCp932LeadByte(c)) {
            ++i;  // a trail byte may look like "]"
        } else if (c == ']') {
            name = std::string(Trim(t.substr(1, i - 1)));
            return true;
        }
    }
    // Without a closing "]" the line is no header, though "[a=1" still passes SplitKeyLine with
    // the key "[a".
    return false;
}

// Splits a "Key=Value" line; false for blank, comment and other lines.
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    // Only the first "=" splits, so "a=b=c" gives the key "a" and the value "b=c".
    size_t eq = t.find('=');  // "=" is never the second byte of a CP932 character
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // "Key=" is a key line with an empty value; "=5" is none. Both views point into the line
    // passed in.
    return !key.empty();
}

}  // namespace

// Stops at the first damage. Each line has its bytes tested before its form, so a line with both
// faults is reported for the byte. When nothing is found, line is 0 and reason is left as it was.
bool FindIniDamage(std::string_view bytes, size_t& line, std::string& reason) {
    line = 0;
    if (bytes.empty()) {
        reason = "ファイルが空です";
        return true;
    }
    std::string name;
    std::string_view key, value;
    size_t number = 0;
    for (const std::string& text : SplitLines(bytes)) {
        ++number;
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            bool bad = false;
            if (IsCp932LeadByte(c)) {
                // A lead byte at the end of a line gets 0 as its second byte, which the range test
                // below rejects like any other broken pair.
                const unsigned char t = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
                bad = t < 0x40 || t == 0x7F || t > 0xFC;
                ++i;
            } else {
                // Tab is the one control byte let through; half-width katakana (0xA1 to 0xDF) are
                // valid single bytes.
                bad = (c < 0x20 && c != '\t') || c == 0x7F || c == 0x80 || c == 0xA0 || c >= 0xFD;
            }
            if (bad) {
                line = number;
                // The reason depends on the first byte alone: a lead byte followed by a control
                // byte counts as a bad character, not as a control byte.
                reason = c < 0x20 || c == 0x7F ? "制御文字があります" : "CP932の文字ではありません";
                return true;
            }
        }
        std::string_view t = Trim(text);
        if (t.empty() || t[0] == ';' || HeaderName(t, name) || SplitKeyLine(t, key, value)) continue;
        line = number;
        reason = "設定の行ではありません";
        return true;
    }
    return false;
}

// Skipping second bytes matters because they may look like capitals: 0x83 0x41 is one katakana,
// and folding its 0x41 to 0x61 would make another character and so another name.
std::string FoldIniName(std::string_view name) {
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsCp932LeadByte(c))
            ++i;
        else if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

TIniFile::TIniFile(const std::string& fileName) : FileName_(fileName) {
    std::string bytes;
    if (FileExists(fileName) && !ReadFileBytes(fileName, bytes))
        throw EInOutError("Cannot read file " + fileName + ": " + std::strerror(errno));
    // Points into Sections_, whose growth may move the elements; it stays valid because it is set
    // again right after each push_back.
    TSection* current = nullptr;
    std::string name;
    for (auto& line : SplitLines(bytes)) {
        // The header test comes first, so "[x]=1" opens a section and is not taken as a key.
        if (HeaderName(line, name)) {
            Sections_.push_back(TSection{name, std::move(line), {}, {}});
            current = &Sections_.back();
        } else if (current) {
            current->Lines.push_back(std::move(line));
        } else {
            Preamble_.push_back(std::move(line));
        }
    }
    // Repeated sections stay separate entries, so that Text gives them back where they stood; only
    // the index decides which one is read.
    for (auto& s : Sections_) IndexSection(s);
    Reindex();
}

void TIniFile::IndexSection(TSection& s) {
    s.Keys.clear();
    std::string_view key, value;
    for (size_t i = 0; i < s.Lines.size(); ++i)
        if (SplitKeyLine(s.Lines[i], key, value)) s.Keys.emplace(FoldIniName(key), i);
}

void TIniFile::Clear() {
    Preamble_.clear();
    Sections_.clear();
    SectionIndex_.clear();
}

void TIniFile::Reindex() {
    SectionIndex_.clear();
    for (size_t i = 0; i < Sections_.size(); ++i) SectionIndex_.emplace(FoldIniName(Sections_[i].Name), i);
}

// The pointer is good only until a section is added or removed.
const TIniFile::TSection* TIniFile::Find(std::string_view section) const {
    auto it = SectionIndex_.find(FoldIniName(section));
    return it == SectionIndex_.end() ? nullptr : &Sections_[it->second];
}

const std::string* TIniFile::FindValueLine(std::string_view section, std::string_view key) const {
    const TSection* s = Find(section);
    if (!s) return nullptr;
    auto it = s->Keys.find(FoldIniName(key));
    return it == s->Keys.end() ? nullptr : &s->Lines[it->second];
}

bool TIniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValueLine(section, key) != nullptr;
}

// A key present with an empty value gives "", not def. The integer and float readers still fall
// back to their default then, because their conversions reject empty text.
std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const {
    const std::string* line = FindValueLine(section, key);
    std::string_view k, v;
    if (!line || !SplitKeyLine(*line, k, v)) return def;
    return std::string(v);
}

bool TIniFile::TryStrToInt(std::string_view text, int32_t& out) {
    std::string_view t = Trim(text);
    // A bare "0x" is too short for this branch and fails as decimal at the "x", as does a signed
    // form such as "-0x10".
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        uint64_t v = 0;
        for (size_t i = 2; i < t.size(); ++i) {
            char c = t[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<uint64_t>(d);
            // Tested after each digit, so v cannot overflow however long the text is. "0xFFFFFFFF"
            // passes and becomes -1 below.
            if (v > 0xFFFFFFFFull) return false;
        }
        out = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    if (i >= t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // The bound is one above the largest int32_t so that "-2147483648" gets through; the test
        // after the sign is applied turns down "2147483648".
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool TIniFile::TryStrToFloat(std::string_view text, double& out) {
    std::string_view t = Trim(text);
    // from_chars does not accept a leading "+".
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    // Plain decimal text only: from_chars alone would also take "inf", "nan" and exponents.
    size_t i = !t.empty() && t[0] == '-' ? 1 : 0, digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    // "5." and ".5" have a digit and pass; "." and "-" do not.
    if (digits == 0) return false;
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    // A number too large for a double fails here, and out keeps its old value.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = v;
    return true;
}

std::string TIniFile::FloatToStr(double value) {
    // Large enough for any double in fixed form: the largest has 309 digits before the point, and
    // the tiniest need fewer than 330 characters, so r.ec needs no test.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    int32_t v;
    return TryStrToInt(ReadString(section, key, ""), v) ? v : def;
}

// Text such as "true" is not an integer and therefore gives def.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    double v;
    return TryStrToFloat(ReadString(section, key, ""), v) ? v : def;
}

Currency TIniFile::ReadCurrency(std::string_view section, std::string_view key, Currency def) const {
    Currency v;
    return Currency::TryParse(ReadString(section, key, ""), v) ? v : def;
}

TDateTime TIniFile::ReadDateTime(std::string_view section, std::string_view key, TDateTime def) const {
    TDateTime v;
    return TryStrToDateTime(ReadString(section, key, ""), v) ? v : def;
}

// The reference is good only until Sections_ changes. Adding a section here needs no full Reindex,
// as it goes last and no position shifts.
TIniFile::TSection& TIniFile::FindOrAdd(std::string_view section) {
    auto it = SectionIndex_.find(FoldIniName(section));
    if (it != SectionIndex_.end()) return Sections_[it->second];
    // A blank line between sections, as a person would lay the file out.
    bool fileEmpty = Sections_.empty() && Preamble_.empty();
    std::vector<std::string>& before = Sections_.empty() ? Preamble_ : Sections_.back().Lines;
    // The blank line goes at the end of the preceding lines, so the key positions of that section
    // stay right. None is added when the last line is already blank.
    if (!fileEmpty && (before.empty() || !Trim(before.back()).empty())) before.emplace_back();
    Sections_.push_back(TSection{std::string(section), "[" + std::string(section) + "]", {}, {}});
    SectionIndex_.emplace(FoldIniName(section), Sections_.size() - 1);
    return Sections_.back();
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    TSection& s = FindOrAdd(section);
    std::string folded = FoldIniName(key);
    auto it = s.Keys.find(folded);
    if (it != s.Keys.end()) {
        std::string& line = s.Lines[it->second];
        std::string_view k, v;
        SplitKeyLine(line, k, v);
        std::string updated;
        updated.reserve(k.size() + 1 + value.size());
        // k points into the line being replaced, so the new text is built apart and moved in
        // afterwards. Blanks around the name and "=" are dropped: "Key = 1" becomes "Key=2".
        updated.append(k).append("=").append(value);  // the key keeps its spelling in the file
        line = std::move(updated);
        return;
    }
    // Steps back over trailing blank lines to keep the gap before the next header: "a=1", ""
    // becomes "a=1", "b=2", "".
    size_t pos = s.Lines.size();
    while (pos > 0 && Trim(s.Lines[pos - 1]).empty()) --pos;
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);
    s.Lines.insert(s.Lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(line));
    if (pos + 1 < s.Lines.size())
        for (auto& [name, index] : s.Keys)
            if (index >= pos) ++index;
    s.Keys.emplace(std::move(folded), pos);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FloatToStr(value));
}

void TIniFile::WriteCurrency(std::string_view section, std::string_view key, Currency value) {
    WriteString(section, key, value.ToString());
}

void TIniFile::WriteDateTime(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, DateTimeToStr(value));
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < Sections_.size(); ++i) {
        auto it = SectionIndex_.find(FoldIniName(Sections_[i].Name));
        // The index holds the first position of each name, so a later duplicate finds a different
        // number and is left out.
        if (it != SectionIndex_.end() && it->second == i) out.push_back(Sections_[i].Name);
    }
    return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    const TSection* s = Find(section);
    if (!s) return out;
    std::string_view k, v;
    for (size_t i = 0; i < s->Lines.size(); ++i)
        if (SplitKeyLine(s->Lines[i], k, v) && s->Keys.at(FoldIniName(k)) == i) out.emplace_back(k);
    return out;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> out;
    const TSection* s = Find(section);
    if (!s) return out;
    std::string_view k, v;
    for (size_t i = 0; i < s->Lines.size(); ++i)
        if (SplitKeyLine(s->Lines[i], k, v) && s->Keys.at(FoldIniName(k)) == i)
            out.push_back(std::string(k) + "=" + std::string(v));
    return out;
}

void TIniFile::EraseSection(std::string_view section) {
    std::string folded = FoldIniName(section);
    // Sections repeating the name go too; otherwise the next one would become the one that is
    // read.
    std::erase_if(Sections_, [&](const TSection& s) { return FoldIniName(s.Name) == folded; });
    Reindex();
}

// Works on the first section of that name only. Commented-out keys stay, since SplitKeyLine
// refuses them, and the removed lines shift positions, hence the new index.
void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    auto it = SectionIndex_.find(FoldIniName(section));
    if (it == SectionIndex_.end()) return;
    TSection& s = Sections_[it->second];
    std::string folded = FoldIniName(key);
    std::string_view k, v;
    std::erase_if(s.Lines, [&](const std::string& line) {
        return SplitKeyLine(line, k, v) && FoldIniName(k) == folded;
    });
    IndexSection(s);
}

std::vector<std::string> TIniFile::ReadValues(std::string_view section, std::string_view key) const {
    std::vector<std::string> out;
    const std::string folded = FoldIniName(section), foldedKey = FoldIniName(key);
    std::string_view k, v;
    // Walks the sections themselves because the tables know first occurrences only: [S] with a=1,
    // a=2 and a later [s] with A=3 give 1, 2, 3.
    for (const TSection& s : Sections_) {
        if (FoldIniName(s.Name) != folded) continue;
        for (const std::string& line : s.Lines)
            if (SplitKeyLine(line, k, v) && FoldIniName(k) == foldedKey) out.emplace_back(v);
    }
    return out;
}

void TIniFile::DeleteRepeats(std::string_view section, std::string_view key) {
    auto first = SectionIndex_.find(FoldIniName(section));
    if (first == SectionIndex_.end()) return;
    const std::string foldedKey = FoldIniName(key);
    std::string_view k, v;
    for (size_t i = first->second; i < Sections_.size(); ++i) {
        TSection& s = Sections_[i];
        if (FoldIniName(s.Name) != first->first) continue;
        auto read = s.Keys.find(foldedKey);
        // Lines.size() matches no line, so nothing of the key is kept in later sections, nor in
        // the first when it lacks the key. [S] a=1, b=5, a=2 and [s] a=3 end as [S] a=1, b=5 and
        // an empty [s].
        const size_t keep = i == first->second && read != s.Keys.end() ? read->second : s.Lines.size();
        std::vector<std::string> lines;
        lines.reserve(s.Lines.size());
        for (size_t n = 0; n < s.Lines.size(); ++n)
            if (n == keep || !SplitKeyLine(s.Lines[n], k, v) || FoldIniName(k) != foldedKey)
                lines.push_back(std::move(s.Lines[n]));
        s.Lines = std::move(lines);
        IndexSection(s);
    }
}

std::string TIniFile::Text() const {
    size_t total = 0;
    // The 2 is for the CR LF that follows every line, the last one included.
    for (const auto& l : Preamble_) total += l.size() + 2;
    for (const auto& s : Sections_) {
        total += s.Header.size() + 2;
        for (const auto& l : s.Lines) total += l.size() + 2;
    }
    std::string out;
    out.reserve(total);
    auto add = [&out](const std::string& l) {
        out += l;
        out += "\r\n";
    };
    for (const auto& l : Preamble_) add(l);
    for (const auto& s : Sections_) {
        add(s.Header);
        for (const auto& l : s.Lines) add(l);
    }
    return out;
}

void TIniFile::UpdateFile() const {
    // A rename would replace a write-protected file all the same, so honour
    // the protection here (for every user, root included).
    struct stat st {};
    std::string native = ToPath(FileName_).string();
    // A missing file fails stat and passes on to be created. The mode bits are tested as well as
    // access, because access grants root a write even on mode 0444.
    if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || ::access(native.c_str(), W_OK) != 0))
        throw EInOutError("Cannot write file " + FileName_ + ": read-only");
    WriteFileAtomic(FileName_, Text());
}
