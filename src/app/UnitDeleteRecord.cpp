/*
 * Checks the typed date range of a deletion and runs the delete statements over it.
 * CheckDeleteInput turns the six boxes into a start and an end date, naming the control to focus
 * when a check fails, and asks the final question. TRecordDeleter prepares its statements on
 * construction; the caller sets StartDate and EndDate before ExecDelete, which binds them anew for
 * each statement. Canceled is set from outside and is looked at between statements, so a statement
 * that has begun runs to its end.
 */
#include "app/UnitDeleteRecord.h"

#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/UiServices.h"

namespace {

// A box's value: 0 when it is empty or "*" (not given).
struct TBoxValue {
    bool Given = false;
    bool Valid = true;
    int Value = 0;
};

// A typed 0 is invalid, not empty, so after the checks a Value of 0 can only mean "not given".
// Given stays true for invalid text.
TBoxValue ReadBox(const std::string& text) {
    TBoxValue v;
    if (text.empty() || text == "*") return v;
    v.Given = true;
    int32_t n = 0;
    v.Valid = TryStrToInt32(text, n) && n != 0;
    v.Value = v.Valid ? n : 0;
    return v;
}

int Refuse(const std::string& message, std::string& focus, const char* control) {
    UiServices().MessageBox(message, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
    focus = control;
    return -900;
}

// The six checks of one end of the range; 0 or -900.
int CheckEnd(const std::string& yy, const std::string& mm, const std::string& dd, const char* yyName,
             const char* mmName, const char* ddName, std::string& focus, TBoxValue& y, TBoxValue& m, TBoxValue& d) {
    // All three boxes are read first, because the checks on month and day also look at the boxes
    // above them.
    y = ReadBox(yy);
    m = ReadBox(mm);
    d = ReadBox(dd);
    if (!y.Valid) return Refuse("年を正しく指定して下さい", focus, yyName);
    if (!m.Valid) return Refuse("月を正しく指定して下さい", focus, mmName);
    if (m.Given && !y.Given) return Refuse("月を指定する場合は年の指定も必要です", focus, yyName);
    if (!d.Valid) return Refuse("日を正しく指定して下さい", focus, ddName);
    if (d.Given && !y.Given) return Refuse("日を指定する場合は年の指定も必要です", focus, yyName);
    if (d.Given && !m.Given) return Refuse("日を指定する場合は月の指定も必要です", focus, mmName);
    return 0;
}

// The parameters are the column name plus 1 and 2; ExecDelete must pass exactly these names.
// BETWEEN includes both end dates.
std::string DeleteSql(const char* table, const char* column) {
    return std::string("DELETE FROM \"") + table + "\" WHERE \"" + column + "\" BETWEEN :" + column + "1 AND :" +
           column + "2";
}

}  // namespace

// Without a month the day is ignored: 2020, 0, 15 gives 2020-01-01.
bool GetStartDate(int year, int month, TDateTime& out, int day) {
    if (year == 0) return TryEncodeDate(1, 1, 1, out);
    return TryEncodeDate(year, month == 0 ? 1 : month, month == 0 || day == 0 ? 1 : day, out);
}

int CheckDeleteInput(const TDeleteInput& in, std::string& focus, TDateTime& start, TDateTime& end) {
    focus.clear();
    if (!in.Race && !in.Hanro) return Refuse("削除対象を選択して下さい", focus, "chkRace");
    TBoxValue y1, m1, d1, y2, m2, d2;
    if (CheckEnd(in.YY1, in.MM1, in.DD1, "edtYY1", "edtMM1", "edtDD1", focus, y1, m1, d1) != 0) return -900;
    if (CheckEnd(in.YY2, in.MM2, in.DD2, "edtYY2", "edtMM2", "edtDD2", focus, y2, m2, d2) != 0) return -900;
    // Empty boxes at both ends give 0001-01-01 to 2099-12-31. An impossible day such as 31 April
    // passes CheckEnd and is caught here.
    if (!GetStartDate(y1.Value, m1.Value, start, d1.Value)) return Refuse("日付の値が不正です", focus, "edtYY1");
    if (!EndDateOf(y2.Value, m2.Value, d2.Value, end)) return Refuse("日付の値が不正です", focus, "edtYY2");
    // A reversed range would delete nothing and still report success.
    if (start > end) return Refuse("開始日付が終了日付より後になっています", focus, "edtYY1");
    if (UiServices().MessageBox("削除すると元に戻す事はできません。\r\n本当に削除してもよろしいですか?", "QVVALMOR",
                                TMsgIcon::Warning, TMsgButtons::YesNo) != TMsgResult::Yes)
        return -900;
    return 0;
}

TRecordDeleter::TRecordDeleter(TDatabase& conRace, TDatabase& conRacese, TDatabase& conTrain)
    : qryRace(conRace, DeleteSql("レース詳細", "開催年月日")),
      qryRacese(conRacese, DeleteSql("馬毎レース情報", "開催年月日")),
      qryHaraimodoshi(conRace, DeleteSql("払戻", "開催年月日")),
      qryHanro(conTrain, DeleteSql("坂路調教", "調教年月日")) {}

void TRecordDeleter::Bar(int pos) {
    position_ = pos;
    if (SetBarPos) SetBarPos(pos);
}

bool TRecordDeleter::ExecDelete(bool race, bool hanro) {
    // Clears a cancel left from an earlier run, which would otherwise stop this one at once.
    Canceled = false;
    if (SetBarMax) SetBarMax((race ? 8 : 0) + (hanro ? 1 : 0));
    Bar(0);
    if (race) {
        for (TStatement* st : {&qryRace, &qryRacese, &qryHaraimodoshi})
            if (!ExecDeleteQuery(*st, "開催年月日1", "開催年月日2")) return false;
    }
    if (hanro && !ExecDeleteQuery(qryHanro, "調教年月日1", "調教年月日2")) return false;
    UiServices().MessageBox("レコード削除を完了しました", "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
    Bar(0);
    UiServices().ProcessMessages();
    return true;
}

bool TRecordDeleter::ExecDeleteQuery(TStatement& statement, const std::string& name1, const std::string& name2) {
    // Lets a waiting click on Cancel be handled, so that Canceled is current when it is tested.
    UiServices().ProcessMessages();
    if (Canceled) {
        UiServices().MessageBox("キャンセルされました", "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
        Bar(0);
        UiServices().ProcessMessages();
        return false;
    }
    statement.ClearParams();
    statement.SetParam(name1, StartDate);
    statement.SetParam(name2, EndDate);
    statement.ExecSQL();
    Bar(position_ + 1);
    return true;
}
