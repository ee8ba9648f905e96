#include "index/IndexDialogsQt.h"

#include "app/FormKakuninDialog.h"
#include "app/FormModal.h"
#include "index/ClassDownload.h"
#include "index/FormEntryID.h"
#include "index/FormSelectDataProvider.h"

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
        return !dlg.WasCancelled();
    };
}

void RemoveIndexDialogs() { DownloadDialogs() = TDownloadDialogs{}; }
