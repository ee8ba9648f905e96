/*
 * Gives tests a folder of their own, a scripted user interface with a fixed clock, and helpers for
 * raw bytes. Constructors set up and destructors undo, so a test needs no cleanup calls.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Cp932.h"

TTempDir::TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TTempDir::~TTempDir() {
    // With an error code a failed removal is ignored, where a throw from a destructor would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TTempDir::Dir() const { return Utf8ToCp932(path_.string()) + "/"; }

TUiClockFixture::TUiClockFixture() : FixedClock(EncodeDateTime(2024, 6, 1, 10, 0, 0)) {
    SetUiServices(&Ui);
    SetClock(&FixedClock);
}

TUiClockFixture::~TUiClockFixture() {
    SetUiServices(nullptr);
    SetClock(nullptr);
}

std::string Bytes(const std::string& hex) {
    std::string out, digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    // Digits are taken in pairs and an odd last one is dropped: "82a" gives the single byte 0x82.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

std::string ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
