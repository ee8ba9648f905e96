/*
 * Damages index and horse-column lines at random and passes them to the engine's converters and
 * file splitters. The converters must give a record of full length, though the QLL one may throw
 * instead; the splitters must end with 0 or -999. The fixture serves one fill-rate file from disk
 * through a file URL, and the second test also checks where the resulting files lie.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DownloadTestSupport.h"
#include "Mutator.h"
#include "index/SisuRecords.h"

namespace {

class DownloadMutation : public TDownloadFixture {
protected:
    DownloadMutation() {
        Log->SetShowDialog(false);
        // A local server: the fill-rate fetch of every split stays on the disk.
        WriteAppFile("server/jyuusoku/newdata/101.TXT", {"202406020501050100090080070060050"});
        gDataServerUrl = FileUrl(Config->AppDir + "/server/");
    }
    // Every file lies under the folders the engine writes, or the test's own.
    void ExpectFilesOnlyUnderData() {
        for (const auto& e : std::filesystem::recursive_directory_iterator(Home.Path())) {
            if (!e.is_regular_file()) continue;
            const std::string rel = std::filesystem::relative(e.path(), Home.Path()).string();
            // The folder prefixes end in a slash, so Data/x passes while a sibling such as
            // Database/x fails.
            EXPECT_TRUE(rel.starts_with("Data/") || rel.starts_with("Temp/") || rel.starts_with("server/") ||
                        rel.starts_with("Log/") || rel == "qvvalmor.ini")
                << rel;
        }
    }
};

}  // namespace

TEST_F(DownloadMutation, QllConversionSurvivesCorruptLines) {
    std::string good = "202406020501xxxx03" + std::string(28, ' ') + "0104800zz0200000zz0300700zz";
    Mutator mutate(20240602);
    for (int i = 0; i < 20000; ++i) {
        const std::string line = mutate(good);
        try {
            EXPECT_EQ(Engine->ConvertQllLine(line).size(), SisuRecord::Length);
        } catch (const std::exception&) {
            // A number that is not one, or too many entries: an error of the file.
        }
        // Stands outside the try block: unlike in the QLL conversion, an exception here fails the
        // test.
        EXPECT_EQ(Engine->AddQtpJusoku(line).size(), SisuRecord::Length);
    }
}

TEST_F(DownloadMutation, SplitsSurviveCorruptWorkFiles) {
    const std::vector<std::string> index = {
        SisuLine("202406020501", {"55.0"}), SisuLine("202406020502"), SisuLine("202406030501"),
        "202406020501xxxx02" + std::string(28, ' ') + "0104800zz0200000zz"};
    const std::vector<std::string> bachu = {"20240602050100123", std::string(212, 'r'), "20240603050100456",
                                            std::string(212, 's')};
    Mutator mutate(20240603);
    for (int i = 0; i < 150; ++i) {
        std::vector<std::string> lines;
        // A pick of 0 keeps the line whole, so sound and damaged lines can meet in one file.
        for (const std::string& l : index) lines.push_back(mutate.Pick(0, 1) ? mutate(l) : l);
        std::vector<std::string> blocks;
        for (const std::string& l : bachu) blocks.push_back(mutate.Pick(0, 1) ? mutate(l) : l);
        WriteWork("001.TXT", lines);
        WriteWork("002.TXT", blocks);
        for (const char* code : {"VMRJRA", "QTPJRA", "QLLJRA", "GS1JRA"}) {
            Engine->SisuCode = code;
            const int32_t r = Engine->SplitSisuFile();
            // A code such as -900, for an absent work file, fails here, since both files were just
            // written.
            EXPECT_TRUE(r == 0 || r == -999) << code << " " << r;
        }
        // SisuCode is still GS1JRA from the loop's last turn.
        const int32_t r = Engine->SplitBachuFile();
        EXPECT_TRUE(r == 0 || r == -999) << r;
    }
    ExpectFilesOnlyUnderData();
}
