#pragma once
// Shared pieces of the test suites.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "platform/UiServices.h"

// A temporary folder removed with its contents at the end of the test.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // The path as the system's CP932 string, with a trailing "/".
    std::string Dir() const;

private:
    std::filesystem::path path_;
};

// Installs a scripted user interface and a fixed clock for the test's length.
class TUiClockFixture : public ::testing::Test {
protected:
    TUiClockFixture();
    ~TUiClockFixture() override;
    TScriptedUi Ui;
    TFixedClock FixedClock;
};

// Raw bytes from a string of hex digit pairs ("82a0 8140"); blanks are ignored.
std::string Bytes(const std::string& hex);
// Whole file contents, or "" when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);
