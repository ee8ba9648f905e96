#pragma once
// Everything the logic needs from the user interface. The program installs
// the Qt implementation; tests install TScriptedUi, which records every box
// and answers from a queue. Texts are CP932.
#include <deque>
#include <string>
#include <vector>

enum class TMsgIcon { None, Information, Warning, Error, Question };
enum class TMsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
// Values as the platform's dialog results number them.
enum class TMsgResult { None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

class TUiServices {
public:
    virtual ~TUiServices() = default;
    // defaultButton: 0-based index of the focused button.
    virtual TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                                  TMsgButtons buttons, int defaultButton = 0) = 0;
    // Processes pending window events; long loops call it on every pass.
    virtual void ProcessMessages() = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void Beep() = 0;
    // Opens a web address or a document with the desktop's handler.
    virtual bool OpenUrl(const std::string& urlOrPath) = 0;
    virtual void PlaySound(const std::string& wavePath) = 0;
};

TUiServices& UiServices();
// Installs an implementation (not owned); nullptr restores the silent default,
// which answers every box with its default button.
void SetUiServices(TUiServices* ui);

// The first button of a set, as the default answer.
TMsgResult DefaultAnswer(TMsgButtons buttons, int defaultButton = 0);

// Information box with an OK button, captioned with the program name.
void ShowMessage(const std::string& text);

// Opens a web page (or a document) with the desktop's handler. When none
// opens it (no web browser found), a box says so with the address, so the
// user can open it by hand. True when it was opened.
bool OpenWebPage(const std::string& urlOrPath);

// Busy cursor for the lifetime of the object.
class TBusyCursor {
public:
    TBusyCursor() { UiServices().SetBusyCursor(true); }
    ~TBusyCursor() { UiServices().SetBusyCursor(false); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

class TScriptedUi : public TUiServices {
public:
    struct TBox {
        std::string Text, Caption;
        TMsgIcon Icon;
        TMsgButtons Buttons;
        TMsgResult Answer;
    };
    std::vector<TBox> Boxes;
    std::deque<TMsgResult> Answers;  // taken in order; when empty, the default button
    std::vector<std::string> Opened;
    bool OpenResult = true;  // what OpenUrl answers
    std::vector<std::string> Sounds;
    int Pumps = 0;
    int Beeps = 0;
    int BusyDepth = 0;

    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, int defaultButton = 0) override;
    void ProcessMessages() override { ++Pumps; }
    void SetBusyCursor(bool busy) override { BusyDepth += busy ? 1 : -1; }
    void Beep() override { ++Beeps; }
    bool OpenUrl(const std::string& urlOrPath) override {
        Opened.push_back(urlOrPath);
        return OpenResult;
    }
    void PlaySound(const std::string& wavePath) override { Sounds.push_back(wavePath); }
};
