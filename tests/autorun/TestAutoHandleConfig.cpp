// The automatic mode's settings file and its mail account in the per-user store.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/ProtectedValue.h"
#include "platform/Registry.h"

namespace {

// Drives TAutoHandleConfig through its real files: a test puts raw text into qvvalmorauto.ini or
// values into the user store, calls Load, checks fields, unread flags, message boxes and log, then
// calls Save and reads the result back with a fresh object. The settings file and the store lie in
// two separate temporary folders, so a test can tell which side was written. The store folder is
// set through a free function, so it must be set before a config object or TRegistry is used, and
// is reset when the fixture ends.
class AutoHandleConfig : public TAppFixture {
protected:
    AutoHandleConfig() {
        StoreFolder = Store.Dir() + "user";
        SetUserStoreFolder(StoreFolder);
        Dir = Folder.Dir();
    }
    // Runs before the members are destroyed, so the store setting stops naming the temporary
    // folder while that folder's object still exists.
    ~AutoHandleConfig() override { SetUserStoreFolder(""); }
    std::string IniText() const { return ReadFileBytes(Folder.Path() / "qvvalmorauto.ini"); }
    void WriteIni(const std::string& text) { WriteFileBytes(Folder.Path() / "qvvalmorauto.ini", text); }
    // The store file as raw bytes, not through TRegistry, so a test can look for clear text that
    // must not be on disk.
    std::string StoreBytes() const { return ReadFileBytes(ToPath(StoreFolder + "/registry.txt")); }
    // Writes past TAutoHandleConfig, so the value is stored without the protection SaveMailAccount
    // gives it. A failed ASSERT_TRUE leaves only this helper, not the calling test.
    void PutPlain(const std::string& name, const std::string& value) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(RegistryKeyQV, true));
        reg.WriteString(name, value);
    }
    // The text "(no key)" tells a key that was never created from a value that is there but empty.
    std::string Stored(const std::string& name) {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(RegistryKeyQV)) return "(no key)";
        return reg.ReadString(name);
    }
    bool LogContains(const std::string& text) const {
        for (const std::string& line : Log->Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    TTempDir Store, Folder;
    std::string StoreFolder, Dir;
};

// With no file, Load is silent and leaves the defaults; Save then has to write the complete file.
// The section order, the key counts (3 + 21 + 14 + 17 = 55) and the first and last keys pin the
// layout, so adding a key to the file means changing the counts here.
TEST_F(AutoHandleConfig, NoFileGivesDefaultsAndSaveWritesEveryKey) {
    TAutoHandleConfig c(Dir);
    c.Load();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(c.ShoriTimeNN, 1);
    EXPECT_EQ(c.SokuhoSpan, 10);
    EXPECT_EQ(c.TekichuHanteiSpan, 3);
    EXPECT_TRUE(c.DownloadSisu);
    EXPECT_EQ(c.RetryWaitTime, 3);
    EXPECT_EQ(c.TimeAdjust, 1);
    EXPECT_TRUE(c.LogDetailOutput);
    EXPECT_EQ(c.HaibunTekichuRitsuKubun, 2);
    EXPECT_EQ(c.MailNaiyoKubun, 1);
    EXPECT_TRUE(c.MailSeisekiInfoChakujun);
    EXPECT_EQ(c.MailSmtpPort, 25);
    EXPECT_EQ(c.LatestDate, EncodeDate(2006, 1, 1));
    EXPECT_EQ(c.MailAccount, "");
    // A first start has no limit to lose: none, as the boxes show.
    EXPECT_FALSE(c.AnyLimitUnread());
    EXPECT_EQ(c.KonyuKingakuJogen, 0);

    // The three limits arrive as the texts of their boxes, in the order Konyu, Plus, Minus. None
    // is unread here, so both the empty text and "abc" are stored as "0"; for an unread limit an
    // empty text is stored as empty instead.
    c.Save("5000", "", "abc");
    // Save has to leave the busy state it may have entered; the write failure test checks the same
    // for the path that ends early.
    EXPECT_EQ(Ui.BusyDepth, 0);
    EXPECT_TRUE(Ui.Boxes.empty());
    TIniFile ini(c.IniFileName());
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Kanri", "Kihon", "Option", "Mail"}));
    EXPECT_EQ(ini.ReadSection("Kanri").size(), 3u);
    EXPECT_EQ(ini.ReadSection("Kihon").size(), 21u);
    EXPECT_EQ(ini.ReadSection("Option").size(), 14u);
    EXPECT_EQ(ini.ReadSection("Mail").size(), 17u);
    EXPECT_EQ(ini.ReadSection("Kihon").front(), "ShoriTimeNNVMR");
    EXPECT_EQ(ini.ReadSection("Mail").back(), "MailSmtpPort");
    EXPECT_EQ(ini.ReadString("Kihon", "KonyuKingakuJogen", ""), "5000");
    EXPECT_EQ(ini.ReadString("Kihon", "ShushiPlus", ""), "0");
    EXPECT_EQ(ini.ReadString("Kihon", "ShushiMinus", ""), "0");
    EXPECT_EQ(ini.ReadString("Kanri", "LatestDate", ""), "2006/01/01");
    EXPECT_EQ(ini.ReadString("Option", "LogDetailOutput", ""), "1");
}

// A value out of range falls back to that key's default and is named in the box, while its
// neighbours are still read: 70000 gives ShoriTimeNN 1 and -1 gives RetryWaitTime 3, but
// ShoriTimeSS keeps its 30.
TEST_F(AutoHandleConfig, ANumberBeyondItsKeyCostsThatKeyAlone) {
    {
        // The account is put into the store beforehand by an object of its own, so the check at
        // the end shows that Load goes on to the mail account after reporting errors in the file.
        TAutoHandleConfig c(Dir);
        c.MailAccount = "user@example.jp";
        c.SaveMailAccount();
    }
    WriteIni("[Kihon]\r\nShoriTimeNN=70000\r\nShoriTimeSS=30\r\nTekichuHanteiSpan=0\r\nRetryWaitTime=-1\r\n"
             "KonyuKingakuJogen=20000\r\nSokuhoSpan=abc\r\n[Mail]\r\nMailServer=smtp.example.jp\r\n");
    TAutoHandleConfig c(Dir);
    c.Load();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(Ui.Boxes[0].Text.rfind("SYSTEM-ERROR\r\n自動運転設定ファイル読込エラー", 0), 0u);
    EXPECT_NE(Ui.Boxes[0].Text.find("ShoriTimeNN=70000"), std::string::npos);
    EXPECT_NE(Ui.Boxes[0].Text.find("RetryWaitTime=-1"), std::string::npos);
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(c.ShoriTimeNN, 1);
    EXPECT_EQ(c.RetryWaitTime, 3);
    EXPECT_EQ(c.ShoriTimeSS, 30);
    // 0 lies within this key's range, so it is taken as written and not replaced by the default 3.
    EXPECT_EQ(c.TekichuHanteiSpan, 0);
    EXPECT_EQ(c.SokuhoSpan, 10);
    EXPECT_EQ(c.KonyuKingakuJogen, 20000);
    EXPECT_EQ(c.MailServer, "smtp.example.jp");
    EXPECT_EQ(c.MailAccount, "user@example.jp");
}

TEST_F(AutoHandleConfig, UnreadKeysAndUnknownLinesAreWrittenBack) {
    // The three limits are given as 0 because a file without them would leave them unread and
    // bring up the box this test expects not to see.
    WriteIni("; kept\r\n[Kanri]\r\nLatestDate=2020/05/06 7:08:09\r\nSimYMD=20201010\r\n[Kihon]\r\nSokuhoSpan=7\r\n"
             "JokenGendogaku=-300\r\nJokenGendogakuKind=2\r\nExtra=1\r\nKonyuKingakuJogen=0\r\nShushiPlus=0\r\n"
             "ShushiMinus=0\r\n[Option]\r\nDaiyoEnabled8=1\r\n");
    TAutoHandleConfig c(Dir);
    c.Load();
    EXPECT_TRUE(Ui.Boxes.empty());
    // Only the limits are changed by the user here; all that is checked below must come through
    // Load and Save with its text unchanged, down to the one-digit hour in LatestDate.
    c.Save("1", "2", "3");
    TIniFile ini(c.IniFileName());
    EXPECT_EQ(ini.ReadString("Kanri", "LatestDate", ""), "2020/05/06 7:08:09");
    EXPECT_EQ(ini.ReadString("Kanri", "SimYMD", ""), "20201010");
    EXPECT_EQ(ini.ReadString("Kihon", "SokuhoSpan", ""), "7");
    EXPECT_EQ(ini.ReadString("Kihon", "JokenGendogaku", ""), "-300");
    EXPECT_EQ(ini.ReadString("Kihon", "JokenGendogakuKind", ""), "2");
    EXPECT_EQ(ini.ReadString("Kihon", "Extra", ""), "1");
    EXPECT_EQ(ini.ReadString("Option", "DaiyoEnabled8", ""), "1");
    EXPECT_EQ(IniText().rfind("; kept\r\n", 0), 0u);
}

// A damaged file never turns an end limit into 0 (= no limit) in silence:
// the box names the file and each key, the file is kept as .bad, and a limit
// not read stays unread through a save until the user types it.
TEST_F(AutoHandleConfig, ADamagedFileKeepsOrRefusesTheLimitsWithAMessage) {
    const std::string limits = "[Kihon]\r\nKonyuKingakuJogen=20000\r\nShushiPlus=5000\r\nShushiMinus=3000\r\n";
    // Two kinds of damage: a bad value costs only its own key and the file stays in place, while a
    // control character, a line that is no setting or an empty file discards everything and moves
    // the file away. 4294967296 is 2^32, one more than 32 bits can hold, so it is reported as out
    // of range and not as "not a number".
    const struct {
        const char* Name;
        // A std::string because the binary case contains a NUL, at which a C string would end; its
        // length 5 counts \0, \xff, \x01, \r and \n.
        std::string Text;
        bool Renamed;  // no settings text at all: moved to .bad, every key at its default
        std::vector<const char*> Named;  // in the box
        bool Konyu, Plus, Minus;         // unread
    } cases[] = {
        {"hex", "[Kihon]\r\nKonyuKingakuJogen=0x10\r\nShushiPlus=5000\r\nShushiMinus=3000\r\n", false,
         {"[Kihon] KonyuKingakuJogen=0x10 : 数値ではありません"}, true, false, false},
        {"garbage and 33 bits",
         "[Kihon]\r\nKonyuKingakuJogen=20000\r\nShushiPlus=garbage\r\nShushiMinus=4294967296\r\nShoriTimeNN=x\r\n",
         false,
         {"ShushiPlus=garbage : 数値ではありません", "ShushiMinus=4294967296 : 範囲外の値",
          "ShoriTimeNN=x : 数値ではありません"},
         false, true, true},
        {"saved unread", "[Kihon]\r\nKonyuKingakuJogen=\r\nShushiPlus=5000\r\nShushiMinus=3000\r\n", false,
         {"KonyuKingakuJogen= : 値がありません"}, true, false, false},
        {"binary", "[Kihon]\r\nKonyuKingakuJogen=20" + std::string("\0\xff\x01\r\n", 5), true,
         {"2行目 : 制御文字があります"}, true, true, true},
        {"edited line", limits + "ShushiMinus 3000\r\n", true, {"5行目 : 設定の行ではありません"}, true, true, true},
        {"empty", "", true, {"ファイルが空です"}, true, true, true},
    };
    for (const auto& c : cases) {
        // The boxes and the .bad file of the case before must go, or the checks below could be met
        // by what that case left behind.
        Ui.Boxes.clear();
        const std::string bad = Dir + "/qvvalmorauto.ini.bad";
        std::filesystem::remove(ToPath(bad));
        WriteIni(c.Text);
        TAutoHandleConfig cfg(Dir);
        cfg.Load();
        // ASSERT, not EXPECT, since the next line takes Boxes[0].
        ASSERT_EQ(Ui.Boxes.size(), 1u) << c.Name;
        const std::string& box = Ui.Boxes[0].Text;
        EXPECT_EQ(box.rfind("SYSTEM-ERROR\r\n自動運転設定ファイル読込エラー\r\n" + cfg.IniFileName() + "\r\n", 0), 0u)
            << c.Name << ": " << box;
        for (const char* named : c.Named) EXPECT_NE(box.find(named), std::string::npos) << c.Name << ": " << box;
        EXPECT_NE(box.find("qvvalmorauto.ini.badに保存"), std::string::npos) << c.Name;
        EXPECT_EQ(ReadFileBytes(ToPath(bad)), c.Text) << c.Name;
        // The .bad file exists in every case; what differs is whether the original was moved there
        // or only copied.
        EXPECT_EQ(FileExists(cfg.IniFileName()), !c.Renamed) << c.Name;
        // The flag carries the difference: an unread limit holds 0 in its field, the same number
        // that means "no limit" when the user chose it. Code that uses a limit has to ask the flag
        // first.
        EXPECT_EQ(cfg.KonyuKingakuJogenUnread, c.Konyu) << c.Name;
        EXPECT_EQ(cfg.ShushiPlusUnread, c.Plus) << c.Name;
        EXPECT_EQ(cfg.ShushiMinusUnread, c.Minus) << c.Name;
        EXPECT_EQ(box.find("終了条件（") != std::string::npos, cfg.AnyLimitUnread()) << c.Name;
        // What was read is kept; what was not is unread, never 0.
        EXPECT_EQ(cfg.KonyuKingakuJogen, c.Konyu ? 0 : 20000) << c.Name;
        EXPECT_EQ(cfg.ShushiPlus, c.Plus ? 0 : 5000) << c.Name;
        EXPECT_EQ(cfg.ShushiMinus, c.Minus ? 0 : 3000) << c.Name;
        EXPECT_TRUE(LogContains("自動運転設定ファイル読込エラー")) << c.Name;

        // Closing the window with the boxes as shown (an unread one empty):
        // the unread limits stay unread.
        auto shown = [](bool unread, int64_t v) { return unread ? std::string() : std::to_string(v); };
        cfg.Save(shown(c.Konyu, cfg.KonyuKingakuJogen), shown(c.Plus, cfg.ShushiPlus),
                 shown(c.Minus, cfg.ShushiMinus));
        TIniFile ini(cfg.IniFileName());
        // The default "?" tells a missing key from an empty one. In the "hex" case 0x10 is unread,
        // its box is empty, Save writes "KonyuKingakuJogen=", and the next Load finds no value
        // there and leaves it unread again.
        EXPECT_EQ(ini.ReadString("Kihon", "KonyuKingakuJogen", "?"), c.Konyu ? "" : "20000") << c.Name;
        EXPECT_EQ(ini.ReadString("Kihon", "ShushiMinus", "?"), c.Minus ? "" : "3000") << c.Name;
        Ui.Boxes.clear();
        TAutoHandleConfig again(Dir);
        again.Load();
        EXPECT_EQ(again.AnyLimitUnread(), cfg.AnyLimitUnread()) << c.Name;
        EXPECT_EQ(again.KonyuKingakuJogenUnread, c.Konyu) << c.Name;
        // Typed by the user (0 = no limit, chosen): read again as set.
        again.Save("0", "7000", "3000");
        TAutoHandleConfig typed(Dir);
        typed.Load();
        EXPECT_FALSE(typed.AnyLimitUnread()) << c.Name;
        EXPECT_EQ(typed.KonyuKingakuJogen, 0) << c.Name;
        EXPECT_EQ(typed.ShushiPlus, 7000) << c.Name;
    }
}

// A file that is there but does not hold an end limit once, or something
// other than a file in its place, never means "no limit" in silence: the
// limit is unread as for a damaged value, and the next save writes each
// limit on one line.
TEST_F(AutoHandleConfig, ALimitMissingOrRepeatedInTheFileIsUnread) {
    std::string whole;  // as a save writes it
    {
        TAutoHandleConfig c(Dir);
        // Differs from the default 1, so the checks on ShoriTimeNN show whether the rest of the
        // file was read.
        c.ShoriTimeNN = 2;
        c.Save("20000", "5000", "3000");
        whole = IniText();
    }
    // The saved file up to the key's line. Searching for the line break, key and "=" together
    // finds only a whole key name, and + 2 keeps that line break in the result. The key has to be
    // present in the saved text.
    auto before = [&](const char* key) { return whole.substr(0, whole.find(std::string("\r\n") + key + "=") + 2); };
    // Puts the text directly above the key's real line. It works on a copy, since the other cases
    // need the saved text unchanged.
    auto insert = [&](const char* key, const std::string& text) {
        std::string t = whole;
        return t.insert(t.find(std::string("\r\n") + key + "=") + 2, text);
    };
    // Names match whatever their case and the spaces round "=", so "shushiplus = 0" under [kihon]
    // repeats ShushiPlus and the box lists both values in file order, "5000 / 0". A limit that
    // stands only once, but in the second [Kihon], is not accepted either.
    const struct {
        const char* Name;
        std::string Text;  // empty: a folder in the file's place
        std::vector<const char*> Named;  // in the box
        bool Konyu, Plus, Minus;         // unread
    } cases[] = {
        {"no limit keys", "[Kanri]\r\nSimYMD=20201010\r\n[Kihon]\r\nShoriTimeNN=2\r\n[Mail]\r\nMailServer=smtp\r\n",
         {"[Kihon] KonyuKingakuJogen : キーがありません", "[Kihon] ShushiPlus : キーがありません",
          "[Kihon] ShushiMinus : キーがありません"},
         true, true, true},
        {"cut before them", before("KonyuKingakuJogen"), {"[Kihon] KonyuKingakuJogen : キーがありません"}, true, true, true},
        {"cut between them", before("ShushiMinus"), {"[Kihon] ShushiMinus : キーがありません"}, false, false, true},
        {"0 above the real line", insert("KonyuKingakuJogen", "KonyuKingakuJogen=0\r\n"),
         {"[Kihon] KonyuKingakuJogen=0 / 20000 : キーが重複しています"}, true, false, false},
        {"again in a repeated section", whole + "[kihon]\r\nshushiplus = 0\r\n",
         {"[Kihon] ShushiPlus=5000 / 0 : キーが重複しています"}, false, true, false},
        {"only in a repeated section", "[Kihon]\r\nShoriTimeNN=2\r\nKonyuKingakuJogen=20000\r\nShushiPlus=5000\r\n"
                                       "[Option]\r\n[Kihon]\r\nShushiMinus=3000\r\n",
         {"[Kihon] ShushiMinus=3000 : セクションが重複しています"}, false, false, true},
        {"a folder", "", {"通常のファイルではありません"}, true, true, true},
    };
    const std::string bad = Dir + "/qvvalmorauto.ini.bad";
    // Lines of the key in the file, in any section, of any case.
    auto lines = [&](const char* key) {
        size_t n = 0;
        for (const std::string& line : SplitLines(IniText())) {
            // "shushiplus = 0" is cut to "shushiplus ", loses its space and then folds to the same
            // name as ShushiPlus.
            std::string name = line.substr(0, line.find('='));
            std::erase(name, ' ');
            // The ?: applies to the whole && condition. A line without "=" would yield its full
            // text as the name, hence the test for "=" first.
            n += line.find('=') != std::string::npos && FoldIniName(name) == FoldIniName(key) ? 1 : 0;
        }
        return n;
    };
    for (const auto& c : cases) {
        Ui.Boxes.clear();
        // remove_all takes away a file or a folder, so neither a former case's text nor its folder
        // stands in the way of this one.
        std::filesystem::remove_all(ToPath(Dir + "/qvvalmorauto.ini"));
        std::filesystem::remove(ToPath(bad));
        // Here an empty text stands for a folder; in the test above it is a real file of 0 bytes.
        if (c.Text.empty())
            std::filesystem::create_directory(ToPath(Dir + "/qvvalmorauto.ini"));
        else
            WriteIni(c.Text);
        TAutoHandleConfig cfg(Dir);
        cfg.Load();
        ASSERT_EQ(Ui.Boxes.size(), 1u) << c.Name;
        const std::string& box = Ui.Boxes[0].Text;
        EXPECT_EQ(box.rfind("SYSTEM-ERROR\r\n自動運転設定ファイル読込エラー\r\n" + cfg.IniFileName() + "\r\n", 0), 0u)
            << c.Name << ": " << box;
        for (const char* named : c.Named) EXPECT_NE(box.find(named), std::string::npos) << c.Name << ": " << box;
        EXPECT_NE(box.find("終了条件（"), std::string::npos) << c.Name;
        EXPECT_EQ(cfg.KonyuKingakuJogenUnread, c.Konyu) << c.Name;
        EXPECT_EQ(cfg.ShushiPlusUnread, c.Plus) << c.Name;
        EXPECT_EQ(cfg.ShushiMinusUnread, c.Minus) << c.Name;
        EXPECT_EQ(cfg.KonyuKingakuJogen, c.Konyu ? 0 : 20000) << c.Name;
        EXPECT_EQ(cfg.ShushiPlus, c.Plus ? 0 : 5000) << c.Name;
        EXPECT_EQ(cfg.ShushiMinus, c.Minus ? 0 : 3000) << c.Name;
        // The limits are lost alone: ShoriTimeNN is still read as 2. Only the folder, which holds
        // no text at all, leaves the default 1.
        EXPECT_EQ(cfg.ShoriTimeNN, c.Text.empty() ? 1 : 2) << c.Name;
        EXPECT_TRUE(LogContains("自動運転設定ファイル読込エラー")) << c.Name;
        if (c.Text.empty()) {
            // Nothing is written over a folder.
            EXPECT_FALSE(FileExists(bad)) << c.Name;
            Ui.Boxes.clear();
            // Even valid typed limits cannot be saved here: Save reports the failure and leaves
            // the folder as it is.
            cfg.Save("0", "7000", "3000");
            ASSERT_EQ(Ui.Boxes.size(), 1u) << c.Name;
            EXPECT_EQ(Ui.Boxes[0].Text, "SYSTEM-ERROR\r\n自動運転設定ファイル書込エラー") << c.Name;
            EXPECT_TRUE(DirectoryExists(cfg.IniFileName())) << c.Name;
            // The remaining steps read a saved file back, which this case cannot have.
            continue;
        }
        EXPECT_EQ(ReadFileBytes(ToPath(bad)), c.Text) << c.Name;

        // Closed with the boxes as shown: each limit on one line, the unread ones still unread.
        auto shown = [](bool unread, int64_t v) { return unread ? std::string() : std::to_string(v); };
        cfg.Save(shown(c.Konyu, cfg.KonyuKingakuJogen), shown(c.Plus, cfg.ShushiPlus),
                 shown(c.Minus, cfg.ShushiMinus));
        for (const char* key : {"KonyuKingakuJogen", "ShushiPlus", "ShushiMinus"})
            EXPECT_EQ(lines(key), 1u) << c.Name << " " << key << ": " << IniText();
        TAutoHandleConfig again(Dir);
        again.Load();
        EXPECT_EQ(again.KonyuKingakuJogenUnread, c.Konyu) << c.Name;
        EXPECT_EQ(again.ShushiPlusUnread, c.Plus) << c.Name;
        EXPECT_EQ(again.ShushiMinusUnread, c.Minus) << c.Name;

        // Typed by the user: one line each, read back as set without a box.
        again.Save("0", "7000", "3000");
        for (const char* key : {"KonyuKingakuJogen", "ShushiPlus", "ShushiMinus"})
            EXPECT_EQ(lines(key), 1u) << c.Name << " " << key << ": " << IniText();
        // Emptied so that the check for no box covers only the Load of the typed values.
        Ui.Boxes.clear();
        TAutoHandleConfig typed(Dir);
        typed.Load();
        EXPECT_TRUE(Ui.Boxes.empty()) << c.Name;
        EXPECT_FALSE(typed.AnyLimitUnread()) << c.Name;
        EXPECT_EQ(typed.KonyuKingakuJogen, 0) << c.Name;
        EXPECT_EQ(typed.ShushiPlus, 7000) << c.Name;
        EXPECT_EQ(typed.ShushiMinus, 3000) << c.Name;
        // Not a limit, yet it must come through both saves with the value from the file.
        EXPECT_EQ(typed.ShoriTimeNN, 2) << c.Name;
    }
}

// The save fails as a whole: the box, a log entry, and no mail account
// written after the file could not be.
TEST_F(AutoHandleConfig, AWriteFailureShowsItsBoxAndWritesNothingFurther) {
    // Names a folder that was never created, so the settings file cannot be written.
    TAutoHandleConfig c(Dir + "missing");
    c.MailAccount = "user";
    c.MailPass = "secret";
    c.Save("", "", "");
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "SYSTEM-ERROR\r\n自動運転設定ファイル書込エラー");
    EXPECT_EQ(Ui.BusyDepth, 0);
    // Not even the key exists, which shows that Save writes the file first and gives up before it
    // touches the store.
    EXPECT_EQ(Stored("MAILACCOUNT"), "(no key)");
    EXPECT_EQ(Stored("MAILPASS"), "(no key)");
    EXPECT_TRUE(LogContains("自動運転設定ファイル書込エラー"));
}

// The password must not appear in clear in the store, the settings file or the log, yet a second
// object has to read back the same text. The account name is held to the same rule in the store.
TEST_F(AutoHandleConfig, MailAccountIsProtectedAndReadsBackEqual) {
    const std::string pass = "s3cret-Pass";
    const std::string account = "mailuser01";
    {
        TAutoHandleConfig c(Dir);
        c.MailAccount = account;
        c.MailPass = pass;
        c.Save("", "", "");
    }
    EXPECT_EQ(StoreBytes().find(pass), std::string::npos);
    EXPECT_EQ(StoreBytes().find(account), std::string::npos);
    EXPECT_TRUE(IsProtectedValue(Stored("MAILPASS")));
    EXPECT_TRUE(IsProtectedValue(Stored("MAILACCOUNT")));
    EXPECT_EQ(IniText().find(pass), std::string::npos);
    TAutoHandleConfig c(Dir);
    c.Load();
    EXPECT_EQ(c.MailPass, pass);
    EXPECT_EQ(c.MailAccount, account);
    for (const std::string& line : Log->Lines) EXPECT_EQ(line.find(pass), std::string::npos);
}

// Values stored without protection are accepted as they are; the next Save overwrites them with
// protected ones, so the old password is gone from the store file itself.
TEST_F(AutoHandleConfig, LegacyPlainValuesReadAndAreReplacedOnSave) {
    PutPlain("MAILACCOUNT", "olduser");
    PutPlain("MAILPASS", "oldpass");
    TAutoHandleConfig c(Dir);
    c.Load();
    EXPECT_EQ(c.MailAccount, "olduser");
    EXPECT_EQ(c.MailPass, "oldpass");
    c.Save("", "", "");
    EXPECT_EQ(StoreBytes().find("oldpass"), std::string::npos);
    EXPECT_TRUE(IsProtectedValue(Stored("MAILPASS")));
    TAutoHandleConfig again(Dir);
    again.LoadMailAccount();
    EXPECT_EQ(again.MailPass, "oldpass");
}

TEST_F(AutoHandleConfig, ADamagedValueReadsEmptyAndIsLoggedOnce) {
    {
        TAutoHandleConfig c(Dir);
        c.MailAccount = "someone";
        c.MailPass = "topsecret";
        c.SaveMailAccount();
    }
    std::string damaged = Stored("MAILPASS");
    // Changes one character and keeps the length. Choosing 'B' when it is already 'A' makes sure
    // the value really differs.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    PutPlain("MAILPASS", damaged);
    // Marks the end of the log so far, so only lines written by the Load under test are counted.
    const size_t before = Log->Lines.size();
    TAutoHandleConfig c(Dir);
    c.LoadMailAccount();
    // Each value is read on its own: the damaged password becomes empty while the intact account
    // is still returned.
    EXPECT_EQ(c.MailPass, "");
    EXPECT_EQ(c.MailAccount, "someone");
    std::string logged;
    int reports = 0;
    for (size_t i = before; i < Log->Lines.size(); ++i) {
        // The new lines are joined, so the checks below hold whichever line names MAILPASS, and
        // the clear password is looked for in all of them.
        logged += Log->Lines[i];
        if (Log->Lines[i].find("自動運転オプション レジストリ読込") != std::string::npos) ++reports;
    }
    EXPECT_EQ(reports, 1);
    EXPECT_NE(logged.find("MAILPASS"), std::string::npos);
    EXPECT_EQ(logged.find("topsecret"), std::string::npos);
}

}  // namespace
