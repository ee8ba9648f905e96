/*
 * Checks how secrets are kept in a registry file, with the key in a second file beside it. Each
 * test fills a temporary folder through WriteAccounts, then reads values back or first damages the
 * store's text or the key. A failed read must give its own status and an empty string, and a
 * failed write must throw and leave the store unchanged. Values without the protection tag pass
 * through as they are, so they stay readable when the key is gone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/ProtectedValue.h"
#include "platform/Registry.h"

namespace {

const std::string Pass = "s3cr3t-パス";
const std::string Pin = "1234";
const std::string Account = "1,\"my name\",INET42,KANYU77,PIN-9876,PARS55";

class ProtectedValues : public ::testing::Test {
protected:
    // Must stay the first member: the three paths below are built from it, and members are
    // initialised in order of declaration.
    TTempDir Tmp;
    std::string Folder = Tmp.Dir() + "QVVALMOR";
    std::filesystem::path StoreFile = Tmp.Path() / "QVVALMOR/registry.txt";
    std::filesystem::path KeyFile = Tmp.Path() / "QVVALMOR/protect.key";

    // Writes the three secrets protected and one value plain, as an older
    // release would have left it.
    void WriteAccounts() {
        TRegistry reg(Folder);
        // ASSERT_TRUE needs a function that returns void, and it leaves only this helper, not the
        // test that called it.
        ASSERT_TRUE(reg.OpenKey(RegistryKeyQV, true));
        WriteProtectedString(reg, "CorvanePass", Pass);
        WriteProtectedString(reg, "IPATCODE1", Account);
        WriteProtectedString(reg, "CorvaneID", "");
        reg.WriteString("BrennPass", Pin);
    }

    TProtectStatus Read(const std::string& name, std::string& plain) {
        TRegistry reg(Folder);
        // EXPECT_TRUE rather than ASSERT_TRUE, because this function returns a value.
        EXPECT_TRUE(reg.OpenKeyReadOnly(RegistryKeyQV));
        return ReadProtectedString(reg, name, plain);
    }

    std::string StoredValue(const std::string& name) {
        TRegistry reg(Folder);
        EXPECT_TRUE(reg.OpenKeyReadOnly(RegistryKeyQV));
        return reg.ReadString(name);
    }
};

}  // namespace

TEST_F(ProtectedValues, ProtectedAndPlainValuesBothReadBack) {
    WriteAccounts();
    struct Case {
        const char* Name;
        std::string Plain;
    } cases[] = {{"CorvanePass", Pass}, {"IPATCODE1", Account}, {"BrennPass", Pin}, {"CorvaneID", ""}, {"Missing", ""}};
    for (const auto& c : cases) {
        // Starts as junk to prove that the call overwrites it, also for the empty and the missing
        // value. A missing name counts as Ok with empty text, not as an error.
        std::string plain = "junk";
        EXPECT_EQ(Read(c.Name, plain), TProtectStatus::Ok) << c.Name;
        EXPECT_EQ(plain, c.Plain) << c.Name;
    }
    EXPECT_TRUE(IsProtectedValue(StoredValue("CorvanePass")));
    EXPECT_FALSE(IsProtectedValue(StoredValue("BrennPass")));
    EXPECT_EQ(StoredValue("CorvaneID"), "");  // nothing to hide, no key needed to read it
}

TEST_F(ProtectedValues, NoCredentialInClearOnDiskAndTheKeyIsPrivate) {
    WriteAccounts();
    // Searches the raw file, not values read through TRegistry. Parts of the account line are
    // looked for as well, so a copy that is only partly readable fails too.
    std::string bytes = ReadFileBytes(StoreFile);
    for (const std::string& secret : {Pass, std::string("s3cr3t"), std::string("INET42"), std::string("KANYU77"),
                                      std::string("PIN-9876"), std::string("PARS55"), std::string("my name")})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    struct stat st {};
    ASSERT_EQ(::stat(KeyFile.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type; 0600 is read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // Only the store and the key: no temporary or other copy left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Tmp.Path() / "QVVALMOR"), {}), 2);

    // A fresh nonce each time: equal secrets do not look equal on disk.
    std::string a, b;
    // Both calls use the same folder and so the same key, which leaves the nonce as the reason for
    // the difference.
    ASSERT_EQ(ProtectValue(Pass, a, Folder), TProtectStatus::Ok);
    ASSERT_EQ(ProtectValue(Pass, b, Folder), TProtectStatus::Ok);
    EXPECT_NE(a, b);
}

TEST_F(ProtectedValues, DamagedValuesReadEmptyWithAnError) {
    WriteAccounts();
    const std::string good = StoredValue("CorvanePass");
    std::string flipped = good;
    // Changes one character well behind the tag. Choosing between A and B makes sure that it
    // really differs and is still a base64 character, so the damage cannot be noticed by the
    // alphabet alone.
    flipped[ProtectedTag.size() + 30] = flipped[ProtectedTag.size() + 30] == 'A' ? 'B' : 'A';
    std::string foreign;
    {
        // The value made here is intact, but its key lives in another folder. Reading it with this
        // folder's key gives ValueDamaged, the same status as for altered text.
        TTempDir other;
        ASSERT_EQ(ProtectValue(Pass, foreign, other.Dir()), TProtectStatus::Ok);  // another user's key
    }
    const std::string damaged[] = {
        flipped,
        good.substr(0, good.size() - 4),
        std::string(ProtectedTag),
        std::string(ProtectedTag) + "not base64!",
        good + "AAAA",
        foreign,
    };
    for (const auto& stored : damaged) {
        std::string plain = "junk";
        EXPECT_EQ(UnprotectValue(stored, plain, Folder), TProtectStatus::ValueDamaged) << stored;
        EXPECT_EQ(plain, "");
    }
    // The message for the user must not repeat the secret.
    EXPECT_EQ(ProtectStatusText(TProtectStatus::ValueDamaged).find(Pass), std::string::npos);
}

TEST_F(ProtectedValues, MissingOrBrokenKeyReadsEmptyAndIsNeverRecreatedByAReader) {
    WriteAccounts();
    // Kept so that the key can be put back at the end, which shows that the failed reads did not
    // harm the stored value.
    std::string keyBytes = ReadFileBytes(KeyFile);
    std::filesystem::remove(KeyFile);
    std::string plain = "junk";
    EXPECT_EQ(Read("CorvanePass", plain), TProtectStatus::KeyMissing);
    EXPECT_EQ(plain, "");
    EXPECT_FALSE(std::filesystem::exists(KeyFile));
    EXPECT_EQ(Read("BrennPass", plain), TProtectStatus::Ok);  // plain values need no key
    EXPECT_EQ(plain, Pin);

    // One byte short of the 32 a key has. A key of the wrong length is reported apart from a
    // missing one.
    WriteFileBytes(KeyFile, keyBytes.substr(0, 31));
    EXPECT_EQ(Read("CorvanePass", plain), TProtectStatus::KeyUnreadable);
    EXPECT_EQ(plain, "");

    WriteFileBytes(KeyFile, keyBytes);
    EXPECT_EQ(Read("CorvanePass", plain), TProtectStatus::Ok);
    EXPECT_EQ(plain, Pass);
}

TEST_F(ProtectedValues, AValueThatCannotBeProtectedIsNotWritten) {
    WriteAccounts();
    WriteFileBytes(KeyFile, "short");
    // Taken after the key is broken and before the write, so the comparison at the end covers the
    // write alone.
    const std::string before = ReadFileBytes(StoreFile);
    TRegistry reg(Folder);
    ASSERT_TRUE(reg.OpenKey(RegistryKeyQV, false));
    try {
        WriteProtectedString(reg, "DunmorePass", "fallback-in-clear");
        ADD_FAILURE() << "written without protection";
    } catch (const Exception& e) {
        // The error names the value that could not be written but must not carry its content.
        EXPECT_EQ(std::string(e.what()).find("fallback-in-clear"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("DunmorePass"), std::string::npos);
    }
    EXPECT_EQ(ReadFileBytes(StoreFile), before);
    EXPECT_EQ(ReadFileBytes(KeyFile), "short");  // a broken key is left for the user to look at
}
