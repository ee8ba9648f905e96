/*
 * Checks TRegistry from two sides: what a new object reads back, and which bytes, modes and files
 * lie on disk. Each store test works in its own temporary folder, and a key has to be opened
 * before values can be read or written. Where persistence matters, one object writes and another
 * reads, so the answer has to come through the file. ModeOf and TEnvVar serve the tests on
 * permissions and on the environment. The last test works on a process-wide folder setting and
 * therefore resets it at both ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Registry.h"

namespace {

// The mask drops the file type bits of st_mode, so the result compares directly with 0700 or 0600.
// After a failed stat the zeroed struct yields 0.
unsigned ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Sets an environment variable for the scope and puts the old value back.
class TEnvVar {
public:
    TEnvVar(const char* name, const char* value) : name_(name) {
        // Copied into a string at once, because the memory getenv points to may change with the
        // next setenv. A variable that was unset leaves old_ without a value.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TEnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(Registry, ValuesRoundTripByteForByteThroughANewObject) {
    TTempDir tmp;
    const std::string folder = tmp.Dir() + "QVVALMOR";
    struct Case {
        std::string Name, Value;
    } cases[] = {
        {"CorvaneID", "user@example.jp"},
        {"BrennPass", "ソ表\\%41=%"},                 // trail bytes 0x5C, a literal "%41"
        {"IPATCODE1", "1,\"my name\",A1,,9,x"},
        {"Lines", "a\r\nb\nc\td"},
        {"WithNul", std::string("a\0b", 3)},
        {"=odd;name", "[x]"},
        {"[bracket", "; not a comment"},
        {"Empty", ""},
    };
    {
        TRegistry reg(folder);
        ASSERT_TRUE(reg.OpenKey(RegistryKeyQV, true));
        for (const auto& c : cases) reg.WriteString(c.Name, c.Value);
    }
    TRegistry reg(folder);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\qvvalmor"));  // keys and names ignore ASCII case
    for (const auto& c : cases) {
        EXPECT_TRUE(reg.ValueExists(c.Name)) << c.Name;
        EXPECT_EQ(reg.ReadString(c.Name), c.Value) << c.Name;
    }
    EXPECT_EQ(reg.ReadString("corvaneid"), "user@example.jp");
    // Eight cases must give exactly eight names, which catches an entry split in two or two names
    // merged.
    EXPECT_EQ(reg.GetValueNames().size(), std::size(cases));
    EXPECT_FALSE(reg.ValueExists("DunmoreID"));
    EXPECT_EQ(reg.ReadString("DunmoreID"), "");
}

TEST(Registry, StoreIsReadableCp932TextWithCrLf) {
    TTempDir tmp;
    TRegistry reg(tmp.Dir() + "QVVALMOR");
    ASSERT_TRUE(reg.OpenKey(RegistryKeyQV, true));
    reg.WriteString("Name", "ソ表");
    reg.WriteString("a=b", "50%\r\n");
    // Replaces the first entry in place: the line stays first and keeps its spelling "Name". In
    // the entry after it, "=" in the name becomes %3D, and "%", CR and LF in the value become %25,
    // %0D and %0A.
    reg.WriteString("name", "表ソ");  // same value, other case
    EXPECT_EQ(ReadFileBytes(ToPath(reg.FileName())),
              "; QVVALMOR per-user registry\r\n"
              "[\\Software\\QVVALMOR]\r\n"
              "Name=表ソ\r\n"
              "a%3Db=50%25%0D%0A\r\n");
}

TEST(Registry, MissingStoreOrKeyOpensNothingAndCreatesNothing) {
    TTempDir tmp;
    const std::string folder = tmp.Dir() + "cfg/QVVALMOR";
    TRegistry reg(folder);
    EXPECT_FALSE(reg.OpenKeyReadOnly(RegistryKeyQV));
    EXPECT_FALSE(reg.OpenKey(RegistryKeyQV, false));
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "cfg"));
    EXPECT_THROW(reg.ReadString("x"), Exception);

    ASSERT_TRUE(reg.OpenKey("\\Software\\Other", true));
    reg.CloseKey();
    // The store exists by now but holds another key, so this is the missing key alone, not the
    // missing file.
    EXPECT_FALSE(reg.OpenKeyReadOnly(RegistryKeyQV));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Other"));
    EXPECT_THROW(reg.WriteString("x", "y"), Exception);
}

TEST(Registry, FolderIs0700AndStoreIs0600WhateverTheUmask) {
    TTempDir tmp;
    const std::string folder = tmp.Dir() + "cfg/QVVALMOR";
    // With a umask of 0 nothing is masked out, so the modes seen below are the ones the registry
    // code sets itself.
    mode_t old = ::umask(0);
    {
        TRegistry reg(folder);
        ASSERT_TRUE(reg.OpenKey(RegistryKeyQV, true));
        reg.WriteString("CorvanePass", "x");
    }
    ::umask(old);
    EXPECT_EQ(ModeOf(tmp.Path() / "cfg"), 0700u);
    EXPECT_EQ(ModeOf(tmp.Path() / "cfg/QVVALMOR"), 0700u);
    EXPECT_EQ(ModeOf(tmp.Path() / "cfg/QVVALMOR/registry.txt"), 0600u);

    // A store someone made readable is private again after the next write.
    ::chmod((tmp.Path() / "cfg/QVVALMOR/registry.txt").c_str(), 0644);
    TRegistry reg(folder);
    ASSERT_TRUE(reg.OpenKey(RegistryKeyQV, false));
    reg.WriteString("CorvanePass", "y");
    EXPECT_EQ(ModeOf(tmp.Path() / "cfg/QVVALMOR/registry.txt"), 0600u);
    // One entry means that no helper file of the write stays behind next to the store.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path() / "cfg/QVVALMOR"), {}), 1);
}

TEST(Registry, WritesKeepWhatAnotherObjectWroteMeanwhile) {
    TTempDir tmp;
    TRegistry a(tmp.Dir()), b(tmp.Dir());
    ASSERT_TRUE(a.OpenKey(RegistryKeyQV, true));
    ASSERT_TRUE(b.OpenKey(RegistryKeyQV, true));
    a.WriteString("IPATCODE1", "1");
    b.WriteString("UMACA", "2");
    // b opened its key before a wrote, so it can delete this value only if it takes in the current
    // file.
    EXPECT_TRUE(b.DeleteValue("ipatcode1"));
    EXPECT_FALSE(b.DeleteValue("IPATCODE1"));
    TRegistry c(tmp.Dir());
    ASSERT_TRUE(c.OpenKeyReadOnly(RegistryKeyQV));
    EXPECT_EQ(c.GetValueNames(), std::vector<std::string>{"UMACA"});
}

TEST(Registry, DamagedStoreIsAnErrorThatQuotesNoContent) {
    TTempDir tmp;
    const std::string bad[] = {
        "SecretPass=hunter2\r\n",                           // a value before any key
        "[\\Software\\QVVALMOR]\r\nhunter2\r\n",            // no "="
        "[\\Software\\QVVALMOR]\r\nA=hunter2%G1\r\n",       // bad escape
        "[\\Software\\QVVALMOR]\r\nA=hunter2%4\r\n",        // cut escape
        "[\\Software\\QVVALMOR hunter2\r\n",                // unclosed key
    };
    for (const auto& bytes : bad) {
        WriteFileBytes(tmp.Path() / "registry.txt", bytes);
        TRegistry reg(tmp.Dir());
        try {
            reg.OpenKeyReadOnly(RegistryKeyQV);
            ADD_FAILURE() << "accepted: " << bytes;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
        }
        // Permission to create must not turn a damaged store into a new, empty one.
        EXPECT_THROW(reg.OpenKey(RegistryKeyQV, true), EConvertError);
        EXPECT_EQ(ReadFileBytes(tmp.Path() / "registry.txt"), bytes);  // never rewritten
    }
}

TEST(Registry, FolderFollowsTheEnvironment) {
    SetUserStoreFolder("");
    {
        TEnvVar own("QVVALMOR_CONFIG_HOME", "/tmp/own/");
        EXPECT_EQ(UserStoreFolder(), "/tmp/own");
    }
    TEnvVar own("QVVALMOR_CONFIG_HOME", nullptr);
    {
        TEnvVar xdg("XDG_CONFIG_HOME", "/tmp/xdg");
        EXPECT_EQ(UserStoreFolder(), "/tmp/xdg/QVVALMOR");
        // Saves "/tmp/xdg" as its old value. Destructors run in reverse order, so the variable
        // goes back to that first and then to what it was before the scope.
        TEnvVar relative("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
        TEnvVar home("HOME", "/home/u");
        EXPECT_EQ(UserStoreFolder(), "/home/u/.config/QVVALMOR");
    }
    SetUserStoreFolder("/tmp/fixture/");
    EXPECT_EQ(UserStoreFolder(), "/tmp/fixture");
    EXPECT_EQ(TRegistry().Folder(), "/tmp/fixture");
    SetUserStoreFolder("");
}
