/*
 * Routes user-interface calls to the implementation installed last, or to a silent object while
 * there is none. The choice is made at each UiServices() call, so a replacement takes effect at
 * once. DefaultAnswer turns a button index into a result for both the silent and the scripted
 * implementation.
 */
#include "platform/UiServices.h"

namespace {

class TSilentUi : public TUiServices {
public:
    TMsgResult MessageBox(const std::string&, const std::string&, TMsgIcon, TMsgButtons buttons,
                          int defaultButton) override {
        return DefaultAnswer(buttons, defaultButton);
    }
    void ProcessMessages() override {}
    void SetBusyCursor(bool) override {}
    void Beep() override {}
    bool OpenUrl(const std::string&) override { return false; }
    void PlaySound(const std::string&) override {}
};

TSilentUi gSilent;
TUiServices* gUi = nullptr;

}  // namespace

TUiServices& UiServices() { return gUi ? *gUi : gSilent; }
// Only the pointer is kept: the object must live until another one or nullptr is installed.
void SetUiServices(TUiServices* ui) { gUi = ui; }

TMsgResult DefaultAnswer(TMsgButtons buttons, int defaultButton) {
    // Indexed by the value of TMsgButtons, so the rows must keep the enum's order; at() throws for
    // a value outside it.
    static const std::vector<std::vector<TMsgResult>> sets = {
        {TMsgResult::OK},
        {TMsgResult::OK, TMsgResult::Cancel},
        {TMsgResult::Yes, TMsgResult::No},
        {TMsgResult::Yes, TMsgResult::No, TMsgResult::Cancel},
        {TMsgResult::Retry, TMsgResult::Cancel},
        {TMsgResult::Abort, TMsgResult::Retry, TMsgResult::Ignore},
    };
    const auto& set = sets.at(static_cast<size_t>(buttons));
    // For YesNoCancel, index 2 gives Cancel, while 3 or -1 falls back to Yes.
    size_t i = defaultButton >= 0 && static_cast<size_t>(defaultButton) < set.size()
                   ? static_cast<size_t>(defaultButton)
                   : 0;
    return set[i];
}

void ShowMessage(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::None, TMsgButtons::OK);
}

bool OpenWebPage(const std::string& urlOrPath) {
    if (UiServices().OpenUrl(urlOrPath)) return true;
    UiServices().MessageBox("Webブラウザでページを開けませんでした。\r\n"
                            "Webブラウザがインストールされているかご確認ください。\r\n\r\nアドレス = " +
                                urlOrPath,
                            "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
    return false;
}

TMsgResult TScriptedUi::MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                                   TMsgButtons buttons, int defaultButton) {
    TMsgResult answer = DefaultAnswer(buttons, defaultButton);
    // A queued answer is taken as it is, even if the box has no such button.
    if (!Answers.empty()) {
        answer = Answers.front();
        Answers.pop_front();
    }
    Boxes.push_back({text, caption, icon, buttons, answer});
    return answer;
}
