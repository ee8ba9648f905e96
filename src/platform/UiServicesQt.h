#pragma once
// The desktop implementation of the user-interface services.
#include "platform/UiServices.h"

class TUiServicesQt : public TUiServices {
public:
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, int defaultButton = 0) override;
    void ProcessMessages() override;
    void SetBusyCursor(bool busy) override;
    void Beep() override;
    bool OpenUrl(const std::string& urlOrPath) override;
    void PlaySound(const std::string& wavePath) override;
};
