#include "app/ClassErrorLog.h"

#include <cstdio>

#include "app/ClassConfig.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Files.h"
#include "platform/UiServices.h"

TErrorLog* gErrorLog = nullptr;

namespace {

std::string TimeStamp() { return FormatDateTime("yyyy/mm/dd h:nn:ss", Now()); }

}  // namespace

TErrorLog::TErrorLog() {
    FileName = GetFileName();
    SaveAtExit = gConfig ? gConfig->LogOutput : true;
    ShowDialog = true;
    std::string bytes;
    if (ReadFileBytes(FileName, bytes)) Lines = SplitLines(bytes);
}

TErrorLog::~TErrorLog() {
    if (SaveAtExit) Save();
}

std::string TErrorLog::GetFileName() {
    std::string appDir = gConfig ? gConfig->AppDir : std::string(".");
    return appDir + "/Log/Log" + FormatDateTime("yyyymmdd", Now()) + ".txt";
}

void TErrorLog::Add(const std::string& text) {
    // A multi-line entry occupies one line of the file per text line.
    std::vector<std::string> parts = SplitLines(TimeStamp() + " " + text);
    if (parts.empty()) parts.push_back(TimeStamp() + " ");
    Lines.insert(Lines.end(), parts.begin(), parts.end());
}

void TErrorLog::AddTagged(const std::string& tag, const std::string& text) { Add("[" + tag + "] " + text); }

void TErrorLog::AddAndSave(const std::string& text) {
    Add(text);
    Save();
}

void TErrorLog::Error(int code, const std::string& operation, const std::string& content,
                      const std::string& detail) {
    AddError(code, operation, content, detail, ShowDialog);
}

void TErrorLog::ErrorNoDialog(int code, const std::string& operation, const std::string& content,
                              const std::string& detail) {
    AddError(code, operation, content, detail, false);
}

void TErrorLog::AddError(int code, const std::string& operation, const std::string& content,
                         const std::string& detail, bool withBox) {
    std::string text = "エラー : " + std::to_string(code) + "\r\n" + "処理 : " + operation + "\r\n" +
                       "内容 : " + content + "\r\n" + "詳細 : " + detail;
    if (withBox) UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
    Add(text);
    SaveAtExit = true;
}

bool TErrorLog::Save() {
    try {
        ForceDirectories(ExtractFilePath(FileName));
        WriteFileAtomic(FileName, JoinLinesCrLf(Lines));
        writeFailed_ = false;
        return true;
    } catch (const std::exception& e) {
        // The entries stay in memory; tell once, the program goes on.
        if (!writeFailed_) {
            writeFailed_ = true;
            std::fprintf(stderr, "QVVALMOR: the log file cannot be written: %s\n", Cp932ToUtf8(e.what()).c_str());
        }
        return false;
    }
}
