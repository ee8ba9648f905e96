/*
 * Keeps the log lines in memory, tells an optional sink of each change, and brings the file up to
 * date on Save by appending or rewriting.
 */
#include "autorun/ClassAutoHandleScreenLog.h"

#include <exception>

#include "app/ClassErrorLog.h"
#include "platform/Clock.h"
#include "platform/Files.h"

std::string TAutoHandleScreenLog::Text() const { return JoinLinesCrLf(lines_); }

// Blank lines are stored and reported to the sink one by one, so its line count stays equal to
// lines_.
void TAutoHandleScreenLog::AddScreenLog(const std::string& text, uint8_t blankLines, bool timed, bool indented) {
    for (uint8_t i = 0; i < blankLines; ++i) {
        lines_.emplace_back();
        if (Sink) Sink->LineAdded(lines_.back());
    }
    std::string line;
    if (timed) line = FormatDateTime("hh:nn:ss", Now()) + " ";
    if (indented) line += std::string(9, ' ');
    line += text;
    lines_.push_back(std::move(line));
    if (Sink) Sink->LineAdded(lines_.back());
}

void TAutoHandleScreenLog::AppendLast(const std::string& text) {
    if (lines_.empty()) {
        lines_.push_back(" " + text);
        if (Sink) Sink->LineAdded(lines_.back());
        return;
    }
    lines_.back() += " " + text;
    // A line already in the file can only be changed by writing it again.
    if (lines_.size() <= savedLines_) rewrite_ = true;
    if (Sink) Sink->LastLineReplaced(lines_.back());
}

bool TAutoHandleScreenLog::Save(const std::string& fileName) {
    try {
        // Anything but pure growth of the same file needs a rewrite. If no line was added or
        // changed, neither branch writes.
        if (rewrite_ || fileName != savedFile_ || savedLines_ > lines_.size()) {
            // Until the whole text is in place, the file cannot be trusted.
            rewrite_ = true;
            WriteFileAtomic(fileName, Text());
            ++Rewrites;
        } else if (savedLines_ < lines_.size()) {
            std::string tail;
            for (size_t i = savedLines_; i < lines_.size(); ++i) tail += lines_[i] + "\r\n";
            rewrite_ = true;  // a failed append may leave part of the tail
            AppendFileBytes(fileName, tail);
            ++Appends;
        }
        // Recorded only after the write succeeded, so a failure leaves rewrite_ set and the next
        // save writes everything.
        savedFile_ = fileName;
        savedLines_ = lines_.size();
        rewrite_ = false;
        return true;
    } catch (const std::exception& e) {
        rewrite_ = true;
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "自動運転 - 画面ログファイル出力", e.what(), fileName);
        return false;
    }
}
