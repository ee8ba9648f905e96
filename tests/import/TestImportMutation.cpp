/*
 * Feeds randomly damaged records to the odds and data mining writers and checks what must hold
 * whatever comes in. Return codes stay within a known set, files appear only in the folders the
 * writers own, and the files consist of whole lines or whole 360-byte records. Each test builds
 * good records, passes mutated copies through the writers, closes them and then walks the folder
 * tree. The mutators have fixed seeds, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "ImportTestSupport.h"
#include "Mutator.h"
#include "import/ClassDataMining.h"
#include "import/ClassFilesJV.h"
#include "import/ClassOddsFiles.h"
#include "platform/Files.h"

namespace {

class ImportMutation : public TImportFixture {
protected:
    // Refused records are expected in large numbers here and must not each raise a dialog.
    ImportMutation() { Log->SetShowDialog(false); }
    // Every file written lies in one of the folders the writers own, under the program folder.
    void ExpectFilesOnlyUnder(const std::vector<std::string>& folders) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(Home.Path())) {
            if (!e.is_regular_file()) continue;
            std::string rel = std::filesystem::relative(e.path(), Home.Path()).string();
            // The log and the settings file are written by the surroundings and are allowed in
            // every test. The rest is compared by prefix, so an entry may name a folder or a
            // single file.
            bool ok = rel.starts_with("Log/") || rel == "qvvalmor.ini";
            for (const std::string& f : folders) ok = ok || rel.starts_with(f);
            EXPECT_TRUE(ok) << rel;
        }
    }
};

TEST_F(ImportMutation, OddsAndWinFilesSurviveCorruptRecords) {
    std::string o1 = MakeRecord("O1", 962);
    PutHead(o1, "1", "20240601", "20240601", "05", "11");
    Put(o1, 28, "06011000");
    std::string wf = MakeRecord("WF", 7215);
    PutHead(wf, "2", "20240601", "20240602", "  ", "  ");
    TOddsFiles jra(TOddsSource::JRA), nar(TOddsSource::NAR);
    Mutator mutate(20240601);
    ASSERT_EQ(jra.OpenTables("O1"), 0);
    ASSERT_EQ(nar.OpenTables("WF"), 0);
    for (int i = 0; i < 400; ++i) {
        std::string r = mutate(o1);
        // The date is taken from the damaged record itself, so it may be nonsense too.
        int rc = jra.ReflectO1Text(r, TOddsFiles::RecordCreatedDate(r));
        EXPECT_TRUE(rc == 0 || rc == -907 || rc == -900) << rc;
        std::string w = mutate(wf);
        rc = nar.ReflectWFText(w, TOddsFiles::RecordCreatedDate(w));
        EXPECT_TRUE(rc == 0 || rc == -907) << rc;
    }
    EXPECT_EQ(jra.CloseTables("O1", 0), 0);
    EXPECT_EQ(nar.CloseTables("WF", 0), 0);
    ExpectFilesOnlyUnder({"db/JRA/O1/", "db/NAR/TU.DAT"});
    // Whatever came in, the files hold whole lines in key order.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Home.Path() / "db")) {
        if (!e.is_regular_file()) continue;
        std::vector<std::string> lines = SplitLines(ReadFileBytes(e.path()));
        // Both are the record length less the line end: 7215 - 2 and 962 - 2.
        size_t length = e.path().filename() == "TU.DAT" ? 7213 : 960;
        for (size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k].size(), length) << e.path();
            if (k > 0 && length == 960) {
                // The key joins eight bytes at 11, two at 19 and two at 25; for the undamaged
                // record that is 20240601, 05 and 11. The comparison is strict, so a duplicate key
                // fails as well as a wrong order.
                EXPECT_LT(lines[k - 1].substr(11, 8) + lines[k - 1].substr(19, 2) + lines[k - 1].substr(25, 2),
                          lines[k].substr(11, 8) + lines[k].substr(19, 2) + lines[k].substr(25, 2));
            }
        }
    }
}

TEST_F(ImportMutation, DataMiningFilesSurviveCorruptRecords) {
    std::string dm = MakeRecord("DM", 303);
    PutHead(dm, "2", "20240531", "20240601", "05", "11");
    std::string tm = MakeRecord("TM", 141);
    PutHead(tm, "2", "20240531", "20240601", "05", "11");
    for (int h = 0; h < 12; ++h) {
        // Two digits with a leading zero: h = 0 gives 01 and h = 9 gives 10.
        char num[3] = {static_cast<char>('0' + (h + 1) / 10), static_cast<char>('0' + (h + 1) % 10), 0};
        Put(dm, 32 + 15 * h, num);
        Put(dm, 34 + 15 * h, std::to_string(13400 + 37 * h));
        Put(tm, 32 + 6 * h, num);
        // Padded to four digits: h = 0 gives 1000, h = 1 gives 0939 and h = 11 gives 0329.
        Put(tm, 34 + 6 * h, std::to_string(1000 - 61 * h).insert(0, 4 - std::to_string(1000 - 61 * h).size(), '0'));
    }
    TFilesJV files;
    Mutator mutate(611);
    for (int i = 0; i < 300; ++i) {
        for (const std::string& good : {dm, tm}) {
            std::string r = mutate(good);
            int rc = files.OpenFiles(r);
            EXPECT_TRUE(rc == 0 || rc == -903 || rc == -900) << rc;
            // Called even when OpenFiles refused the record, so the path without an open file is
            // covered too.
            rc = files.ReflectRecord(r);
            EXPECT_TRUE(rc == 0 || rc == -903 || rc == -900) << rc;
            EXPECT_TRUE(files.SortOpenFiles() == 0);
            EXPECT_EQ(files.CloseFiles(), 0);
            // The scorer is also called directly, past the checks of the file writer, and with no
            // state from earlier records.
            TDataMining scorer;
            std::string work(360, ' ');
            try {
                rc = r.starts_with("TM") ? scorer.CalcTM(work, r) : scorer.CalcDM(work, r);
                EXPECT_TRUE(rc == 0 || rc == -900);
            } catch (const Exception&) {
                // a horse number that is not a number reaches the caller
            }
            // Holds after an exception too: the scorer may change bytes of the work record but not
            // its length.
            EXPECT_EQ(work.size(), 360u);
        }
    }
    ExpectFilesOnlyUnder({"Data/MINTIM/", "Data/MINOPP/"});
    // The iterator throws if Data does not exist, so at least one damaged record must have got as
    // far as creating it.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Home.Path() / "Data")) {
        if (e.is_regular_file()) {
            EXPECT_EQ(std::filesystem::file_size(e.path()) % 360, 0u) << e.path();
        }
    }
}

}  // namespace
