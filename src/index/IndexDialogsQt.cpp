/*
 * Gives the download engine its windows and can run a download dialog unseen. InstallIndexDialogs
 * fills two global sets of callbacks, each of which opens a modal window over the main form and
 * turns its outcome into a plain answer; RemoveIndexDialogs empties both sets again. RunHidden
 * narrows a prepared dialog to its own product, starts it and then restores the boxes.
 */
#include "index/IndexDialogsQt.h"

#include <QFileDialog>

#include "app/ClassConfig.h"
#include "app/FormKakuninDialog.h"
#include "app/FormModal.h"
#include "index/ClassDownload.h"
#include "index/ClassDownloadSisu.h"
#include "index/FormDownload.h"
#include "index/ClassGaibuSisu.h"
#include "index/FormEntryID.h"
#include "index/FormSelectDataProvider.h"
#include "platform/Files.h"
#include "platform/TextQt.h"

void InstallIndexDialogs() {
    TDownloadDialogs& d = DownloadDialogs();
    d.Confirm = [](const std::string& caption, const std::string& question) {
        TfrmKakuninDialog dlg(FindMainForm());
        dlg.SetMessage(caption, question);
        dlg.SetButtons("はい", "いいえ", 105, 105);
        return dlg.ShowModal();
    };
    d.EntryAccount = [](uint8_t kind) {
        TfrmEntryID dlg(FindMainForm());
        dlg.SetEntryKind(kind);
        return dlg.ShowModal() == TMsgResult::OK;
    };
    d.SelectProvider = [](const std::string& code) {
        TfrmSelectDataProvider dlg(FindMainForm());
        dlg.SetIndexCode(code);
        dlg.ShowModal();
        // The modal result is not used: OK may also come back when no provider was stored.
        return !dlg.WasCancelled();
    };
    GaibuSisuDialogs().SelectFolder = [](const std::string& caption, std::string& folder) {
        // The caption's line breaks would not show in a title bar.
        const QString title = Cp932ToQString(caption).replace(QLatin1String("\r\n"), QLatin1String(" "));
        const QString chosen = QFileDialog::getExistingDirectory(FindMainForm(), title);
        // An empty path means that the user cancelled; folder then keeps its old value.
        if (chosen.isEmpty()) return false;
        folder = PathToString(std::filesystem::path(chosen.toStdString()));
        return true;
    };
}

void RemoveIndexDialogs() {
    // Replaces the whole set, so every callback in it is cleared, whoever set it.
    DownloadDialogs() = TDownloadDialogs{};
    GaibuSisuDialogs() = TGaibuSisuDialogs{};
}

void RunHidden(TfrmDownload& dialog, bool bachu) {
    // The boxes' own handlers: a disabled horse-column box still follows.
    TDownloadSisu& logic = dialog.Logic();
    // The setters act like a click on the box, so they are called only where the value really
    // changes.
    if (logic.GetSisuAll) logic.SetGetSisuAll(false);
    if (bachu && logic.GetBachu) logic.SetGetBachu(false);
    dialog.btnStartClick();
    // The boxes are set back from the configuration, not from their state before the call; without
    // one they stay off.
    if (gConfig == nullptr) return;
    if (logic.GetSisuAll != gConfig->GetSisuAll) logic.SetGetSisuAll(gConfig->GetSisuAll);
    if (bachu && logic.GetBachu != gConfig->GetBachu) logic.SetGetBachu(gConfig->GetBachu);
}
