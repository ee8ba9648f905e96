// Test entry: a Qt application on the offscreen platform, so window tests
// run without a display, then every test of the executable.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The per-user store and configuration of the test run are its own, never the user's.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvtest-user-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 2;
    setenv("QVVALMOR_CONFIG_HOME", (tmpl + "/QVVALMOR").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmpl + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (tmpl + "/data").c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return rc;
}
