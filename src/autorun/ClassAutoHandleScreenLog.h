#pragma once
// The run log of the automatic mode: the memo's lines and their file. The
// window's memo follows the lines through the sink. The file always holds
// the memo's text; a save appends what was added since the last one and
// rewrites the whole file only for a new name, after a saved line was
// replaced, or after a failed save.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TScreenLogSink {
public:
    virtual ~TScreenLogSink() = default;
    virtual void LineAdded(const std::string& line) = 0;
    virtual void LastLineReplaced(const std::string& line) = 0;
};

class TAutoHandleScreenLog {
public:
    TScreenLogSink* Sink = nullptr;

    const std::vector<std::string>& Lines() const { return lines_; }
    // The memo's text: every line followed by CR LF.
    std::string Text() const;

    // blankLines empty lines, then "hh:nn:ss " (timed), nine blanks
    // (indented) and the text. Does not save.
    void AddScreenLog(const std::string& text, uint8_t blankLines, bool timed, bool indented);
    // The last line becomes that line, a blank and the text (a first line
    // when the memo is empty). Does not save; the engine's AppendScreenLog does.
    void AppendLast(const std::string& text);
    // Writes the memo to fileName. A failure is reported without a dialog
    // (-999, "自動運転 - 画面ログファイル出力"); the lines stay and the next save
    // writes them all. False on failure.
    bool Save(const std::string& fileName);

    // How many saves appended and how many wrote the whole file.
    uint64_t Appends = 0;
    uint64_t Rewrites = 0;

private:
    std::vector<std::string> lines_;
    std::string savedFile_;   // the file the saved lines are in
    size_t savedLines_ = 0;   // lines of the memo already in that file
    bool rewrite_ = true;     // the file no longer matches the saved lines
};
