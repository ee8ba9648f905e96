/*
 * Exercises how account credentials and betting balances pass between a key-value store, an INI
 * file and a TConfig object. The fixture points the program folder and the store at temporary
 * folders. A test then plants values with Put, builds a TConfig with Loaded, and checks the fields
 * or the raw bytes on disk. Two table-driven tests cover the comma text that packs one account
 * into one value. The remaining tests cover slot selection, damaged values, account-change checks
 * and the balance arithmetic. Global pointers to the settings and the log are set by the tests
 * that need them, and the fixture resets them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/ProtectedValue.h"
#include "platform/Registry.h"

namespace {

// A program folder and a per-user store of their own; the clock at 2024-06-01 10:00.
class Accounts : public TUiClockFixture {
protected:
    // Home and Store are members, so both are constructed before this body runs. The environment
    // variable and the store folder must be in place before a test calls Put or builds a TConfig.
    Accounts() {
        setenv("QVVALMOR_HOME", Home.Dir().c_str(), 1);
        StoreFolder = Store.Dir() + "user";
        SetUserStoreFolder(StoreFolder);
    }
    // A test's local TConfig and TErrorLog are destroyed before the fixture is, so by now the two
    // globals may point at dead objects and are cleared first. The store folder is reset while the
    // temporary folders still exist, because members are destroyed after this body.
    ~Accounts() override {
        gErrorLog = nullptr;
        gConfig = nullptr;
        SetUserStoreFolder("");
        unsetenv("QVVALMOR_HOME");
    }

    // A value as the account dialogs store it, or as an older installation left it.
    void Put(const std::string& name, const std::string& value, bool protect = true) {
        // ASSERT_TRUE in a helper returns from the helper alone. If the key can't be opened the
        // failure is recorded, but the calling test runs on without the value.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(RegistryKeyQV, true));
        // The plain branch also lets a test write text that merely looks protected, or a protected
        // value that has been altered.
        if (protect)
            WriteProtectedString(reg, name, value);
        else
            reg.WriteString(name, value);
    }
    // Reads the raw file and bypasses the registry class, so a test sees what really lies on disk.
    std::string StoreBytes() const { return ReadFileBytes(ToPath(StoreFolder + "/registry.txt")); }

    // Each call builds a new object, so what its fields hold after Load can't be left over from an
    // earlier TConfig. It leaves gConfig alone; tests that need the global set it themselves.
    std::unique_ptr<TConfig> Loaded() {
        auto c = std::make_unique<TConfig>();
        c->Load();
        return c;
    }

    TTempDir Home, Store;
    std::string StoreFolder;
};

// The list holds const char*, and its iterators can't convert to std::string, so the braces here
// pick the iterator-range constructor and make one string per item.
std::vector<std::string> V(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

}  // namespace

// Outside quotes a comma or blank ends an item; inside them both are kept, and a doubled quote
// stands for one. Empty or blank text gives no items, while a lone pair of quotes gives one empty
// item. A trailing comma adds one more empty item, so "a,," gives three.
TEST(CommaText, SplitsAsTheAccountValuesAreWritten) {
    struct {
        const char* Text;
        std::vector<std::string> Items;
    } cases[] = {
        {"1,name,ABCD1234,12345678,1234,5678", V({"1", "name", "ABCD1234", "12345678", "1234", "5678"})},
        {"0,\"my name\",a,b", V({"0", "my name", "a", "b"})},
        // Without quotes a blank ends the item and shifts the rest.
        {"0,my name,a,b", V({"0", "my", "name", "a", "b"})},
        {"\"say \"\"hi\"\"\",x", V({"say \"hi\"", "x"})},
        {"\"a,b\",c", V({"a,b", "c"})},
        {"a,,b", V({"a", "", "b"})},
        {",a", V({"", "a"})},
        {"a,", V({"a", ""})},
        {"a,,", V({"a", "", ""})},
        {"  a ,  b  ", V({"a", "b"})},
        {"\"ab\"cd,e", V({"ab", "cd", "e"})},
        {"\"unclosed, still", V({"unclosed, still"})},
        {"a\tb", V({"a", "b"})},
        {"\"\"", V({""})},
        {"", {}},
        {"   ", {}},
        {"1,\"馬 太郎\",ソ表", V({"1", "馬 太郎", "ソ表"})},  // trail bytes 0x5C and 0x95 are plain bytes
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.Text), c.Items) << c.Text;
}

// An empty item between commas needs no quotes, but a list of one empty item must be written as a
// quoted pair. As bare empty text it would read back as no items at all.
TEST(CommaText, JoinQuotesOnlyWhatNeedsItAndReadsBackWhole) {
    EXPECT_EQ(JoinCommaText(V({"1", "my name", "a\"b", "", "c,d", "x"})), "1,\"my name\",\"a\"\"b\",,\"c,d\",x");
    EXPECT_EQ(JoinCommaText(V({""})), "\"\"");
    EXPECT_EQ(JoinCommaText({}), "");
    // Rows that would break if quoting missed a case: leading and trailing blanks, a lone quote, a
    // lone comma, and a line break inside an item.
    const std::vector<std::string> rows[] = {
        V({"0", "", "", "", "", ""}),
        V({"1", " lead", "trail ", "\"", ",", "表示 名"}),
        V({"0", "a\r\nb", "ソ", "=;[", "x"}),
        V({""}),
    };
    for (const auto& items : rows) EXPECT_EQ(SplitCommaText(JoinCommaText(items)), items) << JoinCommaText(items);
}

// An IPATCODE value holds flag, name and four credentials, six items in all. The UMACA value has
// five and fills slot 6. Slots 2 and 4 are flagged here, so the result also shows which of two
// flags prevails.
TEST_F(Accounts, FlaggedSlotsChooseTheAccountInUse) {
    Put("IPATCODE1", "0,one,A1111111,K1111111,1111,P111");
    Put("IPATCODE2", "1,two,A2222222,K2222222,2222,P222");
    Put("IPATCODE4", "1,\"four th\",A4444444,K4444444,4444,P444");
    Put("UMACA", "0,card,123456789012,19800101,9999");
    auto c = Loaded();
    EXPECT_EQ(c->IpatSelectedSlot, 4);  // the highest flagged slot wins
    EXPECT_EQ(c->SelectedIpat, (TIpatAccount{"A4444444", "K4444444", "4444", "P444"}));
    EXPECT_EQ(c->IpatCodes[4].Name, "four th");
    EXPECT_EQ(c->IpatCodes[1].InetID, "A1111111");
    EXPECT_EQ(c->IpatCodes[3].InetID, "");
    // An unflagged card still gives its credentials.
    EXPECT_EQ(c->SelectedUmaca, (TUmacaAccount{"123456789012", "19800101", "9999"}));
    // The card's values land in the Umaca fields of slot 6, and its InetID stays empty.
    EXPECT_EQ(c->IpatCodes[6].Name, "card");
    EXPECT_EQ(c->IpatCodes[6].UmacaBirthday, "19800101");
    EXPECT_EQ(c->IpatCodes[6].InetID, "");

    // The store changes under a live object, and LoadIpatAccounts reads it again. With the card
    // flagged, the selected slot becomes 6, while the IPAT credentials still come from the highest
    // flagged slot below it.
    Put("UMACA", "1,card,123456789012,19800101,9999");
    c->LoadIpatAccounts();
    EXPECT_EQ(c->IpatSelectedSlot, 6);
    EXPECT_EQ(c->SelectedIpat.InetID, "A4444444");  // the flagged IPAT slot's credentials stay

    // Too few items: the slot keeps what it held; unquoted blanks shift the items.
    Put("IPATCODE4", "1,four,A4444444,K4444444,4444");
    // The unquoted blank splits this into seven items: 0, one, two, A1111111 and so on. Seven is
    // enough to be accepted, so the name becomes "one" and the InetID "two".
    Put("IPATCODE1", "0,one two,A1111111,K1111111,1111,P111");
    c->LoadIpatAccounts();
    EXPECT_EQ(c->IpatCodes[4].Name, "four th");
    EXPECT_EQ(c->IpatCodes[1].Name, "one");
    EXPECT_EQ(c->IpatCodes[1].InetID, "two");
    EXPECT_EQ(c->IpatSelectedSlot, 6);
    // Slot 4 has five items and is skipped, and slot 1 carries flag 0. That leaves slot 2 as the
    // highest flagged IPAT slot.
    EXPECT_EQ(c->SelectedIpat.InetID, "A2222222");  // slot 4 is no longer flagged
    // Slots are numbered from 1 to 6, so 0 and 7 are both out of range.
    EXPECT_THROW(c->IpatCodes[7], ERangeError);
    EXPECT_THROW(c->IpatCodes[0], ERangeError);
}

// Protected and plain values are mixed, even within one ID and password pair, because each value
// is recognised by itself. Reading a plain value must not raise a message box.
TEST_F(Accounts, ProtectedAndPlainValuesBothRead) {
    Put("CorvaneID", "me@example.jp");
    Put("CorvanePass", "secret1", false);
    Put("BrennID", "brenn", false);
    Put("BrennPass", "bpass");
    Put("DunmoreID", "dun");
    Put("DunmorePass", "dpass", false);
    Put("SharedServiceID", "shared");
    Put("SharedServicePass", "spass");
    Put("IPATCODE3", "1,plain,A3333333,K3333333,3333,P333", false);
    Put("RAKUTENCODE2", "1,r2,rid2,rpw2,rpin2");
    Put("RAKUTENCODE4", "0,r4,rid4,rpw4,rpin4", false);
    Put("RAKUTENCODE5", "1,r5,rid5,rpw5");  // too few items
    auto c = Loaded();
    EXPECT_EQ(c->CorvaneID, "me@example.jp");
    EXPECT_EQ(c->CorvanePass, "secret1");
    EXPECT_EQ(c->BrennID, "brenn");
    EXPECT_EQ(c->BrennPass, "bpass");
    EXPECT_EQ(c->DunmoreID, "dun");
    EXPECT_EQ(c->DunmorePass, "dpass");
    EXPECT_EQ(c->SharedServiceID, "shared");
    EXPECT_EQ(c->SharedServicePass, "spass");
    EXPECT_EQ(c->IpatSelectedSlot, 3);
    EXPECT_EQ(c->SelectedIpat.ParsNo, "P333");
    EXPECT_EQ(c->RakutenSelectedSlot, 2);
    EXPECT_EQ(c->SelectedRakuten, (TRakutenAccount{"rid2", "rpw2", "rpin2"}));
    EXPECT_EQ(c->RakutenCodes[4].RakutenPassword, "rpw4");
    // RAKUTENCODE5 has four items where five are needed. Its flag is ignored along with the rest,
    // so slot 2 stays selected although 5 is higher.
    EXPECT_EQ(c->RakutenCodes[5].Name, "");
    EXPECT_TRUE(Ui.Boxes.empty());
}

// Writes accounts through the save methods, searches the files for clear text, then reads them
// back with a second TConfig.
TEST_F(Accounts, SavedAccountsReadBackAndTheStoreHoldsNoCredentialInClear) {
    auto c = Loaded();
    // Every secret holds a "-", which the protected (base64) form never does.
    TSlots<TIpatCode, 6> rows;
    // The fields run name, four IPAT credentials, then three card credentials. Slots 2 and 5 fill
    // the first group and slot 6 the second; slots 1, 3 and 4 stay empty.
    rows[2] = {"二番 口座", "INET-022", "KANYU-22", "7-91", "8-64", "", "", ""};
    rows[5] = {"five", "INET-055", "KANYU-55", "5-13", "5-24", "", "", ""};
    rows[6] = {"card", "", "", "", "", "CARD-8765432", "1975-321", "4-82"};
    // The second argument is the slot to flag. Slot 2 comes back as selected below although 5 is
    // also filled.
    c->SaveIpatAccounts(rows, 2);
    c->SaveServiceAccounts("corvane-me@example.jp", "Corv-Pass9", "brenn-User", "Brenn-Pw7", "dun-User", "Dun-Pw55");
    c->SaveSharedServiceAccount("shared-User", "Shared-Pw3");
    // Index 1 replaces the Brenn pair written two lines earlier and must leave the other services
    // as they were. Index 4 is out of range.
    c->SaveServiceAccount(1, "brenn-User2", "Brenn-Pw8");
    EXPECT_THROW(c->SaveServiceAccount(4, "x", "y"), ERangeError);
    // Save writes the settings file, which is searched below for credentials that belong in the
    // store alone.
    c->Save();

    std::string bytes = StoreBytes();
    ASSERT_FALSE(bytes.empty());
    std::string values = bytes.substr(bytes.find("\r\n"));  // past the heading comment
    // The heading line is skipped because it is not a value. After it, a single "-" would mean
    // that some secret was written in clear.
    EXPECT_EQ(values.find('-'), std::string::npos);
    EXPECT_EQ(bytes.find("二番"), std::string::npos);
    // Value names stay readable; the account name inside the value does not.
    EXPECT_NE(bytes.find("IPATCODE2="), std::string::npos);
    std::string ini = ReadFileBytes(ToPath(c->IniFileName()));
    for (const char* secret : {"INET-022", "Corv-Pass9", "Shared-Pw3", "CARD-8765432"})
        EXPECT_EQ(ini.find(secret), std::string::npos) << secret;

    auto again = Loaded();
    EXPECT_EQ(again->IpatSelectedSlot, 2);
    EXPECT_EQ(again->IpatCodes[2].Name, "二番 口座");
    EXPECT_EQ(again->SelectedIpat, (TIpatAccount{"INET-022", "KANYU-22", "7-91", "8-64"}));
    EXPECT_EQ(again->IpatCodes[5].AnshoNo, "5-13");
    // The card credentials are filled in although slot 2 is the selected one.
    EXPECT_EQ(again->SelectedUmaca, (TUmacaAccount{"CARD-8765432", "1975-321", "4-82"}));
    EXPECT_EQ(again->CorvaneID, "corvane-me@example.jp");
    EXPECT_EQ(again->CorvanePass, "Corv-Pass9");
    EXPECT_EQ(again->BrennID, "brenn-User2");
    EXPECT_EQ(again->BrennPass, "Brenn-Pw8");
    EXPECT_EQ(again->DunmorePass, "Dun-Pw55");
    EXPECT_EQ(again->SharedServiceID, "shared-User");
    EXPECT_EQ(again->SharedServicePass, "Shared-Pw3");
}

// Three kinds of loss: a payload that was never sealed with this key, a value cut short, and
// finally the loss of the key file. A failed value must read as empty, and the message may give
// its name but not its content.
TEST_F(Accounts, UnreadableValuesReadAsEmptyWithOneReportWithoutTheValue) {
    Put("IPATCODE1", "1,one,INETID11,KANYU111,1357,2468");
    Put("IPATCODE2", "0,two,INETID22,KANYU222,1111,2222");
    Put("CorvanePass", "CorvPass9");
    Put("DunmoreID", "dunUser", false);
    // A value from another key and a value cut short.
    Put("BrennPass", std::string(ProtectedTag) + "AAAAbm90IGEgc2VhbGVkIHZhbHVl", false);
    {
        // Takes the protected text as stored and writes it back four characters shorter. Passing
        // false to Put matters, since otherwise the cut text would be protected again and would
        // read without error.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(RegistryKeyQV));
        std::string stored = reg.ReadString("IPATCODE2");
        Put("IPATCODE2", stored.substr(0, stored.size() - 4), false);
    }
    // The first load runs before the log exists, and its boxes are cleared below so that only the
    // reload is counted. The log is declared after c and is therefore destroyed before the
    // settings.
    auto c = Loaded();
    gConfig = c.get();
    TErrorLog log;
    gErrorLog = &log;
    Ui.Boxes.clear();

    // A reload may not leave the old credentials of a damaged slot behind.
    c->LoadIpatAccounts();
    // Slot 2 must be empty, not unchanged. This differs from a value with too few items, which
    // leaves the slot as it was. Slot 1 is intact and remains selected.
    EXPECT_EQ(c->IpatCodes[2].InetID, "");
    EXPECT_EQ(c->IpatSelectedSlot, 1);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("IPATCODE2"), std::string::npos);
    EXPECT_EQ(Ui.Boxes[0].Text.find("INETID22"), std::string::npos);

    // Losing the key file: every protected value fails, one report in all.
    ASSERT_TRUE(DeleteFile(ProtectKeyFile(StoreFolder)));
    Ui.Boxes.clear();
    // Marks where the new log lines start, so that only the report of the next Load is searched
    // for secrets.
    size_t linesBefore = log.Lines.size();
    c->Load();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // The store itself is still readable, so the report must not be the settings read error. One
    // box names the several values that failed.
    EXPECT_EQ(Ui.Boxes[0].Text.find("設定ファイル読込エラー"), std::string::npos);
    EXPECT_NE(Ui.Boxes[0].Text.find("-900"), std::string::npos);
    EXPECT_NE(Ui.Boxes[0].Text.find("CorvanePass"), std::string::npos);
    EXPECT_NE(Ui.Boxes[0].Text.find("IPATCODE1"), std::string::npos);
    std::string logged;
    for (size_t i = linesBefore; i < log.Lines.size(); ++i) logged += log.Lines[i];
    for (const char* secret : {"CorvPass9", "INETID11", "1357", "KANYU111"})
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    EXPECT_EQ(c->CorvanePass, "");
    EXPECT_EQ(c->IpatCodes[1].InetID, "");
    // With no readable flagged slot the selection falls back to 0, which means none.
    EXPECT_EQ(c->IpatSelectedSlot, 0);
    EXPECT_EQ(c->DunmoreID, "dunUser");  // plain values still read
}

// One bad line makes the whole store unreadable. The CorvanePass line before it is intact, yet it
// reads as empty.
TEST_F(Accounts, ADamagedStoreGivesNoAccountsAndOneMessage) {
    Put("CorvanePass", "CorvPass9");
    WriteFileBytes(ToPath(StoreFolder + "/registry.txt"), StoreBytes() + "not a line of the store\r\n");
    // At start-up the log does not exist yet: the settings read error tells
    // the user which store is damaged, and the log takes the report once it exists.
    auto c = Loaded();
    EXPECT_EQ(c->CorvanePass, "");
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // rfind with position 0 matches only at the start of the text, so this checks the beginning of
    // the message, including the path of the damaged file.
    EXPECT_EQ(Ui.Boxes[0].Text.rfind("SYSTEM-ERROR\r\n設定ファイル読込エラー\r\n" + StoreFolder + "/registry.txt", 0), 0u)
        << Ui.Boxes[0].Text;
    EXPECT_NE(Ui.Boxes[0].Text.find("damaged at line"), std::string::npos);

    gConfig = c.get();
    TErrorLog log;
    log.SaveAtExit = false;
    gErrorLog = &log;
    // No Load has run since the log was created, so the line found here is the report kept from
    // start-up.
    EXPECT_TRUE(std::any_of(log.Lines.begin(), log.Lines.end(),
                            [](const std::string& l) { return l.find("ClassConfig - Load") != std::string::npos; }));
    EXPECT_EQ(Ui.Boxes.size(), 1u);  // logged without a second box
    Ui.Boxes.clear();
    // With the log now in place, the same damage is reported through it, and the box names the
    // failing method.
    c->Load();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("ClassConfig - Load"), std::string::npos);
}

// Each check compares an account with the last one used. On a difference it deletes the matching
// library setting file, remembers the account and returns true.
TEST_F(Accounts, TheFirstCheckOfARunDeletesTheLibrarySettingFileUnlessTheAccountIsEmpty) {
    auto c = Loaded();
    auto touch = [](const std::string& path) { WriteFileAtomic(path, "[x]\r\n"); };
    touch(c->KobelSettingFile);
    touch(c->TolletSettingFile);
    // Nothing stored: the empty account equals the empty last one.
    EXPECT_FALSE(c->CheckIpatAccountChange());
    EXPECT_FALSE(c->CheckUmacaAccountChange());
    EXPECT_FALSE(c->CheckIpatSlotChange(6));
    EXPECT_TRUE(FileExists(c->KobelSettingFile));
    EXPECT_TRUE(FileExists(c->TolletSettingFile));

    Put("IPATCODE1", "1,one,INETID11,KANYU111,1357,2468");
    Put("IPATCODE2", "0,two,INETID22,KANYU222,1111,2222");
    Put("UMACA", "0,card,CARD98765432,19750321,4682");
    // The new object has empty last accounts, so the stored account counts as a change at the
    // first check.
    c = Loaded();
    EXPECT_TRUE(c->CheckIpatAccountChange());
    EXPECT_FALSE(FileExists(c->KobelSettingFile));
    EXPECT_EQ(c->LastIpat, c->SelectedIpat);
    // The file is put back so the second check can be seen to leave it alone.
    touch(c->KobelSettingFile);
    EXPECT_FALSE(c->CheckIpatAccountChange());
    EXPECT_TRUE(FileExists(c->KobelSettingFile));
    // The automatic mode's slot 2, then back to slot 1; a missing file is no failure.
    EXPECT_TRUE(c->CheckIpatSlotChange(2));
    EXPECT_EQ(c->LastIpat.InetID, "INETID22");
    EXPECT_FALSE(FileExists(c->KobelSettingFile));
    EXPECT_FALSE(c->CheckIpatSlotChange(2));
    EXPECT_TRUE(c->CheckIpatAccountChange());
    EXPECT_THROW(c->CheckIpatSlotChange(7), ERangeError);

    // The card is not flagged, but its credentials are still compared.
    EXPECT_TRUE(c->CheckUmacaAccountChange());
    EXPECT_FALSE(FileExists(c->TolletSettingFile));
    EXPECT_FALSE(c->CheckUmacaAccountChange());

    // A new run starts with no last accounts.
    c->ClearLastAccounts();
    EXPECT_TRUE(c->CheckIpatAccountChange());
}

// Without RakutenInUse both checks return false whatever the accounts are. Unlike the IPAT checks
// they record nothing, so the test sets LastRakuten itself.
TEST_F(Accounts, RakutenChangesCountOnlyWhileLoggedIn) {
    Put("RAKUTENCODE1", "1,r1,rid1,rpw1,rpin1");
    Put("RAKUTENCODE3", "0,r3,rid3,rpw3,rpin3");
    auto c = Loaded();
    EXPECT_FALSE(c->RakutenInUse);
    EXPECT_FALSE(c->IsRakutenAccountChanged());
    EXPECT_FALSE(c->IsRakutenSlotChanged(3));
    c->RakutenInUse = true;
    c->LastRakuten = c->SelectedRakuten;
    EXPECT_FALSE(c->IsRakutenAccountChanged());
    EXPECT_FALSE(c->IsRakutenSlotChanged(1));
    EXPECT_TRUE(c->IsRakutenSlotChanged(3));
    // One differing field is enough to count as a change.
    c->LastRakuten.RakutenAnshoNo = "other";
    EXPECT_TRUE(c->IsRakutenAccountChanged());
    EXPECT_EQ(c->LastRakuten.RakutenAnshoNo, "other");  // the checks change nothing
    // There are five Rakuten slots, so 6 is already out of range here, though it is valid for
    // IPAT.
    EXPECT_THROW(c->IsRakutenSlotChanged(6), ERangeError);
}

// Start, paid back, bought and limit are tied by one equation. Setting the balance solves it for
// the start amount; adding a purchase keeps the start and solves for the amount paid back.
TEST_F(Accounts, BookkeepingKeepsStartPlusPaidBackEqualToBoughtPlusLimit) {
    auto c = Loaded();
    // The sums are widened to 64 bits so that the check itself can't overflow.
    auto identity = [](int32_t start, int32_t paid, int32_t bought, int32_t limit) {
        return int64_t{start} + paid == int64_t{bought} + limit;
    };
    // Bought 3000, paid back 1200, limit 50000: the start is 3000 + 50000 - 1200 = 51800.
    c->SetIpatZandaka(3000, 1200, 50000, 97);
    EXPECT_EQ(c->IpatLatestKaishiKingaku, 51800);
    EXPECT_EQ(c->IpatLatestKonyuKanouKensu, 97);
    EXPECT_EQ(c->IpatLatestUpdateTime, "06/01 10:00");
    EXPECT_EQ(c->IpatLatestKanriDate, EncodeDate(2024, 6, 1));

    FixedClock.Current = EncodeDateTime(2024, 6, 1, 11, 5, 0);
    // Bought becomes 3000 + 500 = 3500, and paid back is 3500 + 49500 - 51800 = 1200, unchanged
    // because the limit fell by exactly the stake.
    c->AddIpatKonyu(500, 49500, 96);
    EXPECT_EQ(c->IpatLatestKonyuKingaku, 3500);
    EXPECT_EQ(c->IpatLatestHaraimodoshiKingaku, 1200);
    EXPECT_EQ(c->IpatLatestGendogaku, 49500);
    EXPECT_EQ(c->IpatLatestKonyuKanouKensu, 96);
    EXPECT_EQ(c->IpatLatestUpdateTime, "06/01 11:05");
    EXPECT_TRUE(identity(c->IpatLatestKaishiKingaku, c->IpatLatestHaraimodoshiKingaku, c->IpatLatestKonyuKingaku,
                         c->IpatLatestGendogaku));
    // A payout raised the limit before the next purchase.
    c->AddIpatKonyu(1000, 60000, 95);
    EXPECT_EQ(c->IpatLatestKonyuKingaku, 4500);
    EXPECT_EQ(c->IpatLatestHaraimodoshiKingaku, 12700);
    EXPECT_TRUE(identity(c->IpatLatestKaishiKingaku, c->IpatLatestHaraimodoshiKingaku, c->IpatLatestKonyuKingaku,
                         c->IpatLatestGendogaku));

    // The file holds the figures (each operation saves).
    TIniFile ini(c->IniFileName());
    EXPECT_EQ(ini.ReadInteger("Ipat", "IpatLatestKaishiKingaku", 0), 51800);
    EXPECT_EQ(ini.ReadInteger("Ipat", "IpatLatestKonyuKingaku", 0), 4500);
    EXPECT_EQ(ini.ReadString("Ipat", "IpatLatestUpdateTime", ""), "06/01 11:05");

    // From 18:00 the IPAT figures belong to the next race day, so a purchase
    // then starts the day's total afresh; NAR keeps the calendar date.
    FixedClock.Current = EncodeDateTime(2024, 6, 1, 18, 30, 0);
    // The date kept with the figures is 1 June while the race day is now 2 June, so the total
    // restarts at 700 and does not grow to 5200.
    c->AddIpatKonyu(700, 59300, 94);
    EXPECT_EQ(c->IpatLatestKonyuKingaku, 700);
    EXPECT_EQ(c->IpatLatestKanriDate, EncodeDate(2024, 6, 2));
    EXPECT_TRUE(identity(c->IpatLatestKaishiKingaku, c->IpatLatestHaraimodoshiKingaku, c->IpatLatestKonyuKingaku,
                         c->IpatLatestGendogaku));
    c->SetIpatZandaka(0, 0, 59300, 100);
    EXPECT_EQ(c->IpatLatestKanriDate, EncodeDate(2024, 6, 2));
    // The same clock time gives NAR the date of 1 June, so the purchase that follows adds to the
    // total: 3000 + 500 = 3500.
    c->SetNarZandaka(3000, 1200, 50000, 97);
    EXPECT_EQ(c->NARLatestKaishiKingaku, 51800);
    EXPECT_EQ(c->NARLatestKanriDate, EncodeDate(2024, 6, 1));
    EXPECT_EQ(c->NARLatestUpdateTime, "06/01 18:30");
    c->AddNarKonyu(500, 49500, 96);
    EXPECT_EQ(c->NARLatestKonyuKingaku, 3500);
    EXPECT_EQ(c->NARLatestHaraimodoshiKingaku, 1200);
    // Next calendar day: the NAR total starts again.
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
    c->AddNarKonyu(200, 49300, 95);
    EXPECT_EQ(c->NARLatestKonyuKingaku, 200);
    EXPECT_EQ(c->NARLatestKanriDate, EncodeDate(2024, 6, 2));
    EXPECT_TRUE(identity(c->NARLatestKaishiKingaku, c->NARLatestHaraimodoshiKingaku, c->NARLatestKonyuKingaku,
                         c->NARLatestGendogaku));

    // An overflow fails the step and leaves the figures as they were.
    EXPECT_THROW(c->SetIpatZandaka(INT32_MAX, 0, 1, 1), EIntOverflow);
    EXPECT_EQ(c->IpatLatestKonyuKingaku, 0);
    EXPECT_EQ(c->IpatLatestGendogaku, 59300);
    c->IpatLatestKonyuKingaku = INT32_MAX;
    // The date must match the current race day. Otherwise the purchase would start a new total of
    // 1 and nothing would overflow.
    c->IpatLatestKanriDate = EncodeDate(2024, 6, 2);
    EXPECT_THROW(c->AddIpatKonyu(1, 0, 0), EIntOverflow);
    EXPECT_EQ(c->IpatLatestKonyuKingaku, INT32_MAX);
}
