/*
 * Keeps the day's log in memory beside its file, with written_ counting the leading lines the file
 * already holds. Add stamps an entry, splits it into lines and appends them to Lines; while
 * SaveAtExit is set, Flush then writes the part after that count. Errors take the same path once
 * AddError has forced SaveAtExit on, and Save rewrites the whole day instead.
 */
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
    SaveAtExit = gConfig ? gConfig->LogOutput : true;
    ShowDialog = true;
    OpenDay(GetFileName());
    // What the settings met before the log existed.
    if (gConfig)
        for (const auto& r : gConfig->TakeStartupReports()) ErrorNoDialog(r.Code, r.Operation, r.Content, r.Detail);
}

TErrorLog::~TErrorLog() {
    if (SaveAtExit) Flush();
}

// Lines read back count as written, so a restart on the same day appends after them instead of
// repeating them.
void TErrorLog::OpenDay(const std::string& fileName) {
    FileName = fileName;
    Lines.clear();
    std::string bytes;
    if (ReadFileBytes(FileName, bytes)) Lines = SplitLines(bytes);
    written_ = Lines.size();
}

bool TErrorLog::Flush() {
    if (written_ > Lines.size()) written_ = Lines.size();  // a caller emptied Lines
    return written_ == Lines.size() || Write(false);
}

bool TErrorLog::Write(bool whole) {
    try {
        ForceDirectories(ExtractFilePath(FileName));
        if (whole) {
            WriteFileAtomic(FileName, JoinLinesCrLf(Lines));
        } else {
            // With 10 lines in memory and written_ at 8, the last two are appended.
            std::vector<std::string> fresh(Lines.begin() + static_cast<std::ptrdiff_t>(written_), Lines.end());
            AppendFileBytes(FileName, JoinLinesCrLf(fresh));
        }
        // Advanced after the file call has returned, so lines whose write threw are tried again by
        // the next Flush.
        written_ = Lines.size();
        writeFailed_ = false;
        return true;
    } catch (const std::exception& e) {
        ReportWriteFailure(e.what());
        return false;
    }
}

void TErrorLog::ReportWriteFailure(const std::string& reason) {
    // The entries stay in memory; tell once, the program goes on.
    if (!writeFailed_) {
        // The next successful write clears this flag, so a later failure is told again.
        writeFailed_ = true;
        std::fprintf(stderr, "QVVALMOR: the log file %s cannot be written: %s\n", Cp932ToUtf8(FileName).c_str(),
                     Cp932ToUtf8(reason).c_str());
    }
}

std::string TErrorLog::GetFileName() {
    std::string appDir = gConfig ? gConfig->AppDir : std::string(".");
    return appDir + "/Log/Log" + FormatDateTime("yyyymmdd", Now()) + ".txt";
}

void TErrorLog::Add(const std::string& text) {
    // A program running past midnight writes the next day's file.
    if (const std::string name = GetFileName(); name != FileName) {
        // OpenDay clears Lines, so pending lines must reach the old day's file first.
        if (SaveAtExit) Flush();
        OpenDay(name);
    }
    // A multi-line entry occupies one line of the file per text line.
    std::vector<std::string> parts = SplitLines(TimeStamp() + " " + text);
    if (parts.empty()) parts.push_back(TimeStamp() + " ");
    Lines.insert(Lines.end(), parts.begin(), parts.end());
    // Each entry reaches the file as it is added, so a kill loses nothing.
    if (SaveAtExit) Flush();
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
    // The box comes before Add, so the entry is stamped after the box returns.
    if (withBox) UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
    // Set before Add so that its Flush writes this entry, together with earlier lines held only in
    // memory.
    SaveAtExit = true;
    Add(text);
}

bool TErrorLog::Save() { return Write(true); }
