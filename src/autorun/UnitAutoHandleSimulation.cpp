/*
 * Replays the ticked conditions on one chosen day by driving the run's own steps: the race list is
 * built inside the date dialog's accept callback, then matched with the conditions, and each
 * matching race goes through TohyoTask under RunMode 2. The helpers decide which dates are
 * allowed, which one is offered first and where the hit information goes. Run and listing are
 * shared with the caller, so a scope guard restores the window and the error log on every exit
 * once they have been changed.
 */
#include "autorun/UnitAutoHandleSimulation.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"

namespace {

void Box(const char* text, TMsgIcon icon) { UiServices().MessageBox(text, "QVVALMOR", icon, TMsgButtons::OK); }

}  // namespace

std::string SimulationDateRefusal(TDateTime day) {
    const int lastYear = YearOf(Now()) + 1;
    // The upper bound compares years only: if the clock says 2030, any day up to 31 December 2031
    // passes.
    if (day.Value >= EncodeDate(1986, 1, 1).Value && YearOf(day) <= lastYear) return {};
    return "シミュレーションの日付は1986年1月1日から" + std::to_string(lastYear) + "年12月31日までの間で入力して下さい";
}

std::string SimulationDatePreset(const std::string& simYmd) {
    // A date that could never be simulated is not offered again.
    TDateTime day;
    // Length and digits are tested first because substr and stoi would throw on other text, and
    // this stands outside the try block. "20230230" passes both tests and is stopped by
    // TryEncodeDate.
    if (simYmd.size() == 8 && AllDigits(simYmd) &&
        TryEncodeDate(std::stoi(simYmd.substr(0, 4)), std::stoi(simYmd.substr(4, 2)), std::stoi(simYmd.substr(6, 2)),
                      day) &&
        SimulationDateRefusal(day).empty())
        return simYmd;
    const TDateTime today = DateOf(Now());
    try {
        if (dmdQV) {
            // The latest race day up to today, else the first one after it.
            const char* const queries[] = {
                "SELECT 開催年月日 FROM レース詳細 WHERE 競馬場コード <= '84' AND 開催年月日 <= :TODAY "
                "ORDER BY 開催年月日 DESC LIMIT 1",
                "SELECT 開催年月日 FROM レース詳細 WHERE 競馬場コード <= '84' AND 開催年月日 > :TODAY "
                "ORDER BY 開催年月日 LIMIT 1"};
            for (const char* sql : queries) {
                TStatement q(dmdQV->conRace, sql);
                q.SetParam("TODAY", today);
                if (q.Step()) return FormatDateTime("yyyymmdd", DateOf(q.GetDateTime(0)));
            }
        }
    } catch (const std::exception& e) {
        // A failing query costs only the suggestion: it is logged without a dialog and today is
        // offered instead.
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "自動運転 - シミュレーション日付", e.what(), "");
    }
    return FormatDateTime("yyyymmdd", today);
}

std::string TekichuInfoFile(const std::string& appDir, TDateTime day, const std::string& sisuComboText) {
    // The index caption comes from the catalogue: it must not lead the file
    // out of Data, so separators and control bytes become "_" (the second
    // byte of a double-byte character is left alone).
    std::string caption = sisuComboText;
    for (size_t i = 0; i < caption.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(caption[i]);
        // In CP932 the second byte of a character can be 0x5C, the code of the backslash.
        // Replacing it would break the character, so the pair is stepped over as a whole.
        if (IsCp932LeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) caption[i] = '_';
    }
    return appDir + "/Data/Tekichu" + FormatDateTime("yyyymmdd", day) + caption + ".txt";
}

void RunAutoHandleSimulation(TAutoHandle& run, TAutoHandleListing& listing, TAutoHandleSimulationView& view) {
    if (gErrorLog) gErrorLog->AddTagged("自動運転", "「シミュレーション」ボタン");
    // Counted before anything is locked or changed, so this return has nothing to restore.
    if (view.CountTaishoJokenNow() == 0) {
        Box("対象となる抽出条件が一つもありません", TMsgIcon::Warning);
        return;
    }

    run.CancelFlag = false;
    view.SetSimulationControlsEnabled(false);
    if (gErrorLog) gErrorLog->SetShowDialog(false);
    bool busy = false;
    bool ownsTekichu = false;
    bool dated = false;
    // Whatever ends the walk, the window comes back as it was.
    struct TRestore {
        // Declared outside the try block, so the catch handler runs first, with the controls still
        // locked and error dialogs still off. Do must not throw, because an exception leaving a
        // destructor ends the program.
        std::function<void()> Do;
        ~TRestore() { Do(); }
    } restore{[&] {
        // The three flags are captured by reference and undo only the steps that were reached. A
        // cancelled date dialog leaves dated false, so no run log is saved.
        if (dated) run.SaveScreenLog();
        view.SetSimulationControlsEnabled(true);
        if (gErrorLog) gErrorLog->SetShowDialog(true);
        if (busy) UiServices().SetBusyCursor(false);
        if (ownsTekichu) listing.TekichuList.reset();
    }};
    try {
        // The dialog keeps a date without a race list open (the list has
        // said why), so that a refused date leaves no trace: no run-log
        // lines, no folder, and the date offered next time unchanged.
        const TDateTime formerDate = run.KaisaiDate;
        const uint8_t formerMode = run.RunMode;
        // The dialog may call this several times. The refusal is tested before any field is
        // touched, and a race list that cannot be built rolls both fields back, so each try starts
        // from the former state.
        const auto accept = [&](TDateTime entered) {
            const std::string refusal = SimulationDateRefusal(DateOf(entered));
            if (!refusal.empty()) {
                Box(refusal.c_str(), TMsgIcon::Warning);
                return false;
            }
            run.KaisaiDate = DateOf(entered);
            run.RunMode = 2;
            if (run.MakeRaceList() == 0) return true;
            run.KaisaiDate = formerDate;
            run.RunMode = formerMode;
            return false;
        };
        TDateTime date;
        const bool ok = view.AskDate(SimulationDatePreset(run.Config().SimYMD), accept, date);
        UiServices().ProcessMessages();
        if (!ok) {
            // Restored here too, in case accept took a date but the dialog still reported false.
            run.KaisaiDate = formerDate;
            run.RunMode = formerMode;
            return;
        }
        // Only a simulation that got its date is one the run log tells of.
        const std::string stars(32, '*');
        run.AddScreenLog(stars, 0, false, false);
        run.AddScreenLog(" シミュレーション開始", 0, true, false);
        run.AddScreenLog(stars, 0, false, false);
        run.AutoFolder = run.AutoFolderOf(run.KaisaiDate);
        ForceDirectories(run.AutoFolder);
        // The next simulation offers this date first, through SimulationDatePreset.
        run.Config().SimYMD = FormatDateTime("yyyymmdd", run.KaisaiDate);
        dated = true;

        if (run.MatchJokenRace() != 0) return;
        if (run.TaishoRaceCount == 0) {
            Box("条件に合致するレースが一つもありません", TMsgIcon::Warning);
            return;
        }

        // Read once and kept, so that the preparation here and the file output after the loop
        // agree even though messages are processed in between.
        const bool tekichu = view.OutputTekichu();
        listing.TekichuJohoShutsuryoku = tekichu;
        if (tekichu) {
            const TKonyuJokenState state = view.KonyuJokenState();
            listing.ClearTekichuStat();
            listing.TekichuList = std::make_unique<std::vector<std::string>>();
            ownsTekichu = true;
            listing.TekichuList->push_back(FormatDateTime("yyyy年mm月dd日", run.KaisaiDate) + " 的中情報");
            listing.AddKonyuJokenHtml(state);
            listing.TekichuList->push_back("<br />");
            listing.AddHeaderHtml(state);
        }

        UiServices().SetBusyCursor(true);
        busy = true;
        // Starts from zero so that the total logged after the loop belongs to this simulation
        // alone.
        run.KeikakuTotal = 0;
        for (size_t i = 0; i < run.RaceList.size(); ++i) {
            // Messages are handled before each race so that a cancel can arrive. The race in
            // progress is finished first, and a cancelled walk returns before the hit-information
            // file is written.
            UiServices().ProcessMessages();
            if (run.CancelFlag) {
                run.AddScreenLog("キャンセルされました", 1, true, false);
                Box("シミュレーションがキャンセルされました", TMsgIcon::Information);
                return;
            }
            const _RaceKanriWork& race = run.RaceList[i];
            // An empty JoCode ends the used part of the list; nothing behind it is looked at.
            if (race.JoCode.empty()) break;
            if (race.JokenCount > 0 && !race.ShoriZumi) run.TohyoTask(i);
        }

        run.AddScreenLog("投票金額合計 = " + std::to_string(run.KeikakuTotal) + "円", 0, true, false);
        if (tekichu && listing.TekichuList && !listing.TekichuList->empty()) {
            listing.AddClosingHtml();
            const std::string file = TekichuInfoFile(run.Config().AppDir, run.KaisaiDate, view.KonyuJokenState().SisuText);
            ForceDirectories(ExtractFilePath(file));
            WriteFileAtomic(file, JoinLinesCrLf(*listing.TekichuList));
        }
        Box("シミュレーションが終了しました", TMsgIcon::Information);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "自動運転 - シミュレーション", e.what(), "");
    }
}
