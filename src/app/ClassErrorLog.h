#pragma once
// The application log: the day's lines, each entry appended to
// Log/Log<yyyymmdd>.txt under the application folder as it is added (while
// SaveAtExit is set: the LogOutput setting, or any error), and the one way
// every step reports a failure. The date of the file follows the clock.
#include <cstddef>
#include <string>
#include <vector>

class TErrorLog {
public:
    // Reads the settings for LogOutput and the application folder, and the
    // lines the day's file already holds.
    TErrorLog();
    ~TErrorLog();
    TErrorLog(const TErrorLog&) = delete;
    TErrorLog& operator=(const TErrorLog&) = delete;

    std::vector<std::string> Lines;
    std::string FileName;
    bool SaveAtExit = true;
    bool ShowDialog = true;

    void Add(const std::string& text);
    void AddTagged(const std::string& tag, const std::string& text);
    void AddAndSave(const std::string& text);
    void Error(int code, const std::string& operation, const std::string& content, const std::string& detail);
    void ErrorNoDialog(int code, const std::string& operation, const std::string& content,
                       const std::string& detail);
    static std::string GetFileName();
    void SetShowDialog(bool value) { ShowDialog = value; }

    // Writes Lines to the file now; false when it could not be written.
    bool Save();

private:
    void OpenDay(const std::string& fileName);
    // Appends the lines not yet in the file; false when it could not.
    bool Flush();
    // The whole day's lines, or those not yet in the file appended.
    bool Write(bool whole);
    void ReportWriteFailure(const std::string& reason);
    void AddError(int code, const std::string& operation, const std::string& content, const std::string& detail,
                  bool withBox);
    bool writeFailed_ = false;
    size_t written_ = 0;  // Lines already in the file
};

extern TErrorLog* gErrorLog;
