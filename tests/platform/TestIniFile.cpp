/*
 * Exercises TIniFile with literal file texts: finding names, converting values in both directions,
 * editing, dropping repeats and saving. Most tests write bytes to a temporary folder with
 * MakeFile, let the constructor read them, and then compare getters or the whole of Text() with
 * exact expectations. Edits change the text held in memory, and UpdateFile carries it to disk, so
 * a test that cares about the file has to call it first. Names and values are CP932 bytes, which
 * is why Japanese names are spelled in hex through Bytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

// Writes the lines joined with CR LF and opens the file.
std::string MakeFile(const TTempDir& tmp, const std::string& text, const std::string& name = "a.ini") {
    // The text is stored exactly as given, so each caller spells out its own line ends. The
    // returned name is a plain concatenation and relies on Dir() ending with a path separator.
    WriteFileBytes(tmp.Path() / name, text);
    return tmp.Dir() + name;
}

}  // namespace

TEST(IniFile, NamesMatchWithoutCaseButDoubleByteCharactersStayWhole) {
    TTempDir tmp;
    // ア (83 41) and ヂ (83 61) differ only in a byte that looks like "A"/"a";
    // ゾ (83 5D) ends in a byte that looks like "]".
    std::string text = "[System]\r\nLogOutput = 1 \r\n" + Bytes("8341") + "=x\r\n" + Bytes("8361") + "=y\r\n[" +
                       Bytes("835d") + "]\r\nk=z\r\n";
    TIniFile ini(MakeFile(tmp, text));
    struct {
        const char* Section;
        std::string Key;
        const char* Expected;
    } cases[] = {
        {"system", "LOGOUTPUT", "1"},
        {"SYSTEM", "logoutput", "1"},
        {"System", Bytes("8341"), "x"},
        {"System", Bytes("8361"), "y"},
        {"System", "missing", "def"},
        {"Other", "LogOutput", "def"},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.ReadString(c.Section, c.Key, "def"), c.Expected) << c.Key;
    // The second byte of this section name is 5D, the code of "]". A header parser that stopped at
    // the first such byte would cut the name in half and k would not be found.
    EXPECT_EQ(ini.ReadString(Bytes("835d"), "K", ""), "z");
    EXPECT_TRUE(ini.SectionExists("SyStEm"));
    EXPECT_TRUE(ini.ValueExists("system", "logOUTPUT"));
    // "Log" is a prefix of LogOutput, so a hit here would mean that names are compared only in
    // part.
    EXPECT_FALSE(ini.ValueExists("system", "Log"));
    // Folding lowers A to Z but must step over both bytes of a double-byte character. Lowering the
    // 41 in 83 41 would give 83 61, which is a different letter.
    EXPECT_EQ(FoldIniName("AbC" + Bytes("8341") + "Z"), "abc" + Bytes("8341") + "z");
}

TEST(IniFile, ValueFormsOnReading) {
    TTempDir tmp;
    // Int counts only where IntOk is true; the other rows must give the default -7. Hex digits are
    // taken as a 32-bit pattern, so 0xFFFFFFFF reads as -1 while 0x100000000 needs a 33rd bit and
    // is refused. Decimal 2147483648 is one above the range and is refused too.
    struct {
        const char* Text;
        int32_t Int;  // default -7
        bool IntOk;
    } ints[] = {
        {"12", 12, true},           {"-3", -3, true},        {"+4", 4, true},
        {"0xFF", 255, true},        {"0XfF", 255, true},     {"0xFFFFFFFF", -1, true},
        {"0x100000000", 0, false},  {"0x", 0, false},        {"2147483647", 2147483647, true},
        {"2147483648", 0, false},   {"-2147483648", INT32_MIN, true},
        {"1.5", 0, false},          {"abc", 0, false},       {"", 0, false},
        {"$FF", 0, false},          {"1e3", 0, false},       {"- 1", 0, false},
    };
    std::string text = "[V]\r\n";
    // The row index becomes the key name, i0, i1 and so on, and the reading loop below rebuilds
    // the same names.
    for (size_t i = 0; i < std::size(ints); ++i) text += "i" + std::to_string(i) + "=" + ints[i].Text + "\r\n";
    text += "c1=0.12346\r\nc2=12.9\r\nc3=-0.5\r\nc4=1e2\r\nc5=.5\r\n";
    text += "f1=1.25\r\nf2=1e2\r\nf3=inf\r\nf4=-0.5\r\nf5=nan\r\n";
    text += "b1=2\r\nb2=0\r\nb3=yes\r\n";
    text += "d1=2024/05/31\r\nd2=2024/5/31 9:05:07\r\nd3=31.05.2024\r\n";
    TIniFile ini(MakeFile(tmp, text));
    for (size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(ini.ReadInteger("V", "i" + std::to_string(i), -7), ints[i].IntOk ? ints[i].Int : -7)
            << ints[i].Text;

    // Raw counts ten-thousandths: 0.12346 is 1234.6 of them and rounds to 1235. The default of 77
    // matches none of the texts, so getting 77 back shows that the exponent form was refused.
    Currency def = Currency::FromRaw(77);
    EXPECT_EQ(ini.ReadCurrency("V", "c1", def).Raw, 1235);
    EXPECT_EQ(ini.ReadCurrency("V", "c2", def).Raw, 129000);
    EXPECT_EQ(ini.ReadCurrency("V", "c3", def).Raw, -5000);
    EXPECT_EQ(ini.ReadCurrency("V", "c4", def).Raw, 77);
    EXPECT_EQ(ini.ReadCurrency("V", "c5", def).Raw, 5000);

    // The default 9 marks refusal. Exponents, inf and nan fall back to it, although the C
    // library's own number parser would accept them.
    EXPECT_EQ(ini.ReadFloat("V", "f1", 9), 1.25);
    EXPECT_EQ(ini.ReadFloat("V", "f2", 9), 9);
    EXPECT_EQ(ini.ReadFloat("V", "f3", 9), 9);
    EXPECT_EQ(ini.ReadFloat("V", "f4", 9), -0.5);
    EXPECT_EQ(ini.ReadFloat("V", "f5", 9), 9);

    EXPECT_TRUE(ini.ReadBool("V", "b1", false));
    EXPECT_FALSE(ini.ReadBool("V", "b2", true));
    // "yes" is not a number, so the result follows the default. Asking with both defaults tells
    // this apart from a fixed answer.
    EXPECT_TRUE(ini.ReadBool("V", "b3", true));
    EXPECT_FALSE(ini.ReadBool("V", "b3", false));

    TDateTime none(1.0);
    EXPECT_EQ(ini.ReadDateTime("V", "d1", none), EncodeDate(2024, 5, 31));
    EXPECT_EQ(ini.ReadDateTime("V", "d2", none), EncodeDateTime(2024, 5, 31, 9, 5, 7));
    EXPECT_EQ(ini.ReadDateTime("V", "d3", none), none);
}

TEST(IniFile, ValueFormsOnWriting) {
    TIniFile ini("");
    ini.WriteCurrency("V", "c1", Currency::FromRaw(1000));
    ini.WriteCurrency("V", "c2", Currency::FromRaw(129000));
    ini.WriteCurrency("V", "c3", Currency::FromRaw(10000));
    ini.WriteFloat("V", "f1", 0.8);
    ini.WriteFloat("V", "f2", 1.0);
    // Written without an exponent because ReadFloat refuses that form; "1e-07" would not read
    // back.
    ini.WriteFloat("V", "f3", 1e-7);
    ini.WriteBool("V", "b1", true);
    ini.WriteBool("V", "b2", false);
    ini.WriteInteger("V", "i1", -12);
    // A time of midnight is left out altogether. Month and day are padded to two digits but the
    // hour is not, as 9:05:07 shows.
    ini.WriteDateTime("V", "d1", EncodeDate(2024, 5, 31));
    ini.WriteDateTime("V", "d2", EncodeDateTime(2024, 5, 31, 9, 5, 7));
    EXPECT_EQ(ini.Text(),
              "[V]\r\nc1=0.1\r\nc2=12.9\r\nc3=1\r\nf1=0.8\r\nf2=1\r\nf3=0.0000001\r\nb1=1\r\nb2=0\r\n"
              "i1=-12\r\nd1=2024/05/31\r\nd2=2024/05/31 9:05:07\r\n");
}

TEST(IniFile, UpdateInPlaceKeepsEveryOtherLine) {
    TTempDir tmp;
    // Comments, unknown lines, blank lines, a key before any section, LF-only
    // line ends and a duplicate key all stay as they are.
    std::string before =
        "; settings\r\n"
        "stray=1\r\n"
        "[System]\r\n"
        "LogOutput=1\r\n"
        "  Unknown Key = keep me \r\n"
        "not a key line\n"
        "logoutput=second\r\n"
        "\r\n"
        "[Extra]\r\n"
        ";comment=1\r\n"
        "Z=9\r\n";
    TIniFile ini(MakeFile(tmp, before));
    ini.WriteInteger("SYSTEM", "LOGOUTPUT", 0);   // existing key: its line changes, its spelling stays
    ini.WriteString("system", "NewKey", "n");    // new key: after the section's last line, before the blank
    ini.WriteString("Extra", "Z", "9");           // same value
    ini.WriteString("Added", "A", "1");           // new section at the end, after a blank line
    ini.WriteString("Added", "B", "2");
    // Text() ends every line with CR LF, so the line that came in with a bare LF changes its
    // ending but not its words. Of the two LogOutput lines only the first is updated, as that is
    // the one look-ups read.
    EXPECT_EQ(ini.Text(),
              "; settings\r\n"
              "stray=1\r\n"
              "[System]\r\n"
              "LogOutput=0\r\n"
              "  Unknown Key = keep me \r\n"
              "not a key line\r\n"
              "logoutput=second\r\n"
              "NewKey=n\r\n"
              "\r\n"
              "[Extra]\r\n"
              ";comment=1\r\n"
              "Z=9\r\n"
              "\r\n"
              "[Added]\r\n"
              "A=1\r\n"
              "B=2\r\n");
    // Blanks around the key and the value are ignored on reading, though the stored line keeps
    // them.
    EXPECT_EQ(ini.ReadString("System", "Unknown Key", ""), "keep me");
    // A leading semicolon makes the whole line a comment, even when it contains "=".
    EXPECT_EQ(ini.ReadString("Extra", ";comment", "none"), "none");
    EXPECT_EQ(ini.ReadString("", "stray", "none"), "none");
    // Inserting into the middle of a section must keep later look-ups right.
    ini.WriteString("System", "Another", "a");
    EXPECT_EQ(ini.ReadString("System", "NewKey", ""), "n");
    EXPECT_EQ(ini.ReadString("System", "Another", ""), "a");

    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.ini"), ini.Text());
    EXPECT_EQ(TIniFile(tmp.Dir() + "a.ini").Text(), ini.Text());
}

TEST(IniFile, SectionListsAndRemoval) {
    TTempDir tmp;
    TIniFile ini(MakeFile(tmp,
                          "[A]\r\nk1=1\r\nK1=dup\r\nk2 = two\r\n[B]\r\nx=1\r\n[a]\r\nk3=3\r\n[C]\r\ny=2\r\n"));
    // [A] and [a] are one name, listed once in its first spelling. Reading a section stops at the
    // first block of that name, so k3 from the later [a] stays unseen.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string>{"k1=1", "k2=two"}));
    EXPECT_EQ(ini.ReadString("A", "K1", ""), "1");  // the first of duplicates counts
    EXPECT_EQ(ini.ReadString("A", "k3", "none"), "none");
    EXPECT_TRUE(ini.ReadSection("none").empty());

    ini.DeleteKey("a", "K1");  // every line of the key
    EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"k2"}));
    ini.EraseSection("a");  // both sections of that name
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadString("C", "y", ""), "2");
    EXPECT_EQ(ini.Text(), "[B]\r\nx=1\r\n[C]\r\ny=2\r\n");
    // Removing names that do not exist changes nothing and raises nothing.
    ini.DeleteKey("none", "x");
    ini.EraseSection("none");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "C"}));
}

// A key written twice, or again in a repeated section, is seen whole; the
// repeats can be dropped so that the line that is read stays alone.
TEST(IniFile, RepeatedKeysAreSeenAndCanBeDropped) {
    TTempDir tmp;
    const std::string text = "[S]\r\nk=0\r\nx=1\r\nK = 5000\r\n[T]\r\nk=t\r\n[s]\r\nk=7\r\ny=2\r\n[U]\r\nz=1\r\n[u]\r\nz=2\r\n";
    struct {
        const char* Section;
        const char* Key;
        std::vector<std::string> Values;
        std::string After;  // the file once the repeats are dropped
    } cases[] = {
        {"s", "K", {"0", "5000", "7"}, "[S]\r\nk=0\r\nx=1\r\n[T]\r\nk=t\r\n[s]\r\ny=2\r\n[U]\r\nz=1\r\n[u]\r\nz=2\r\n"},
        {"T", "k", {"t"}, text},
        {"S", "y", {"2"}, "[S]\r\nk=0\r\nx=1\r\nK = 5000\r\n[T]\r\nk=t\r\n[s]\r\nk=7\r\n[U]\r\nz=1\r\n[u]\r\nz=2\r\n"},
        {"u", "Z", {"1", "2"}, "[S]\r\nk=0\r\nx=1\r\nK = 5000\r\n[T]\r\nk=t\r\n[s]\r\nk=7\r\ny=2\r\n[U]\r\nz=1\r\n[u]\r\n"},
        {"S", "none", {}, text},
        {"none", "k", {}, text},
    };
    // Every case starts from a freshly written file, because dropping repeats and writing both
    // alter the text.
    for (const auto& c : cases) {
        TIniFile ini(MakeFile(tmp, text));
        // ReadValues gathers from all blocks of the name in file order, while ReadString looks in
        // the first block only. For S and y that gives {"2"} against the default "?", so
        // DeleteRepeats removes y=2 as a line that is not the one being read.
        EXPECT_EQ(ini.ReadValues(c.Section, c.Key), c.Values) << c.Section << " " << c.Key;
        const std::string read = ini.ReadString(c.Section, c.Key, "?");
        ini.DeleteRepeats(c.Section, c.Key);
        EXPECT_EQ(ini.Text(), c.After) << c.Section << " " << c.Key;
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "?"), read) << c.Section << " " << c.Key;
        EXPECT_LE(ini.ReadValues(c.Section, c.Key).size(), 1u) << c.Section << " " << c.Key;
        // A write then updates the one line left, or adds it to the first section.
        ini.WriteString(c.Section, c.Key, "w");
        EXPECT_EQ(ini.ReadValues(c.Section, c.Key), std::vector<std::string>{"w"}) << c.Section << " " << c.Key;
    }
}

TEST(IniFile, UpdateFileIsAtomicAndRefusesReadOnlyFiles) {
    TTempDir tmp;
    std::string name = MakeFile(tmp, "[S]\r\nk=old\r\n");
    TIniFile ini(name);
    ini.WriteString("S", "k", "new");
    ::chmod(ToPath(name).c_str(), 0444);
    // On POSIX a rename over a file needs write access to the folder, not to the file, so a
    // read-only target has to be refused deliberately.
    EXPECT_THROW(ini.UpdateFile(), EInOutError);
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.ini"), "[S]\r\nk=old\r\n");
    ::chmod(ToPath(name).c_str(), 0644);
    // The failed attempt left the edit in memory, so a second call saves it without writing the
    // value again.
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.ini"), "[S]\r\nk=new\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);  // no temporary left

    TIniFile lost(tmp.Dir() + "missing/b.ini");  // a missing file reads as empty
    EXPECT_FALSE(lost.SectionExists("S"));
    lost.WriteString("S", "k", "v");
    // The folder "missing" does not exist, and saving raises instead of creating it.
    EXPECT_THROW(lost.UpdateFile(), EInOutError);
}
