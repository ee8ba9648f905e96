#pragma once
// The desktop implementation of the user-interface services.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/UiServices.h"

class QProcess;

// Plays one wave file at a time through a player program (ALSA's aplay), so
// nothing waits for the sound; a new play stops the one still sounding, and a
// file that does not exist plays nothing.
class TWavePlayer {
public:
    explicit TWavePlayer(QString program = QStringLiteral("aplay"), QStringList args = {QStringLiteral("-q")});
    ~TWavePlayer();
    TWavePlayer(const TWavePlayer&) = delete;
    TWavePlayer& operator=(const TWavePlayer&) = delete;

    void Play(const std::string& wavePath);
    void Stop();
    // The player of the sound now sounding, or nullptr.
    QProcess* Current() const { return process_.get(); }

private:
    QString program_;
    QStringList args_;
    std::unique_ptr<QProcess> process_;
};

class TUiServicesQt : public TUiServices {
public:
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, int defaultButton = 0) override;
    void ProcessMessages() override;
    void SetBusyCursor(bool busy) override;
    void Beep() override;
    bool OpenUrl(const std::string& urlOrPath) override;
    void PlaySound(const std::string& wavePath) override;

private:
    TWavePlayer player_;
};
