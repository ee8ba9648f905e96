// The program block: the application, the data module, the main window and
// the event loop.
#include <QApplication>
#include <memory>

#include "app/ClassConfig.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneralFormsQt.h"
#include "app/UnitVotingServices.h"
#include "shell/ClassStartup.h"
#include "shell/FormMain.h"
#include "shell/UnitPowerOffQt.h"
#include "shell/UnitTranslationQt.h"
#include "platform/Clock.h"
#include "platform/TextQt.h"
#include "platform/UiServicesQt.h"
#include "votesim/UnitVotingInstall.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"

namespace {

// What a handler lets escape is reported and the program goes on.
class TQvApplication : public QApplication {
public:
    TQvApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override {
        return RunGuarded([&] { return QApplication::notify(receiver, event); });
    }
};

}  // namespace

int main(int argc, char** argv) {
    TQvApplication app(argc, argv);
    app.setApplicationName(Cp932ToQString(ApplicationTitle));
    app.setFont(ProgramFont(app.font()));
    // Qt's own dialogs and buttons in Japanese, as every other text.
    const std::unique_ptr<QTranslator> qtTexts = LoadQtTranslations();
    if (qtTexts) app.installTranslator(qtTexts.get());
    TUiServicesQt ui;
    SetUiServices(&ui);
    std::unique_ptr<TShiftedClock> shifted;
    if (TDateTime today; ClockDayFromEnvironment(today)) {
        shifted = std::make_unique<TShiftedClock>(today);
        SetClock(shifted.get());
    }
    InstallIpatAccessWindow();
    InstallBrowseWindow();
    // Only the program itself may switch the machine off.
    TLogindPowerOff powerOff;
    SetPowerOffLayer(&powerOff);

    auto dataModule = std::make_unique<TdmdQV>();
    dmdQV = dataModule.get();

    const QStringList args = QCoreApplication::arguments();
    const std::string startMode = args.size() > 1 ? QStringToCp932(args.at(1)) : std::string();
    int rc = 0;
    {
        // The betting services outlive the main window: its close still logs out.
        std::unique_ptr<TVotingServiceSet> votingServices;
        auto mainWindow = std::make_unique<TfrmMain>(startMode);
        if (!mainWindow->Terminated() && gConfig) {
            votingServices = std::make_unique<TVotingServiceSet>(gConfig->VotingSimulator, gConfig->AppDir);
            SetVotingHostWindow(mainWindow.get());
        }
        if (!mainWindow->Terminated()) {
            mainWindow->show();
            if (!mainWindow->Terminated()) rc = app.exec();
        }
        mainWindow.reset();
        SetVotingHostWindow(nullptr);
    }
    dmdQV = nullptr;
    dataModule.reset();
    SetPowerOffLayer(nullptr);
    SetUiServices(nullptr);
    SetClock(nullptr);
    return rc;
}
