// The SMS alert store: new alerts with their identifiers, status texts, and the status changes around
// an upload (waiting for confirmation, restored when the upload fails before the server answered,
// removed when the server did not take them).
#include <cmath>

#include "database/data_module.h"
#include "database/data_module_support.h"
#include "database/schema.h"
#include "platform/currency.h"
#include "platform/errors.h"

namespace qb {
namespace {

// The time since midnight at the start of the month's first day, in whole thousandths of a day. The
// moment is first taken to the nearest millisecond, so that a time on a boundary (06:00 is 250) is not
// lost to the rounding of the day number.
std::int64_t smsIdentifierAt(DayNumber now)
{
    // Returns thousandths of a day since the month began. Example: the 2nd at 06:00 is 1.25 days,
    // which is 108,000,000 ms, and 108,000,000 / 86,400 gives 1250. The integer division
    // truncates, so every moment within the same thousandth (86.4 s) gives the same identifier.
    const CalendarDate date = dateFromDayNumber(now);
    const DayNumber monthStart = dayNumberFromDate(date.year, date.month, 1);
    // Rounding to whole milliseconds first means a day fraction stored as slightly under 0.25
    // still gives 21,600,000 ms, not 21,599,999, and so gives 250, not 249.
    const auto milliseconds = std::llround((now - monthStart) * 86400000.0);
    return milliseconds / 86400;
}

// A level typed by the user; 0 when it is no number or no amount.
double levelFromText(const std::string &text, const LocaleFormat &locale)
{
    // Text that does not parse with the locale's format gives a level of 0, not an error.
    const std::optional<double> number = parseNumber(text, locale);
    if (!number)
        return 0;
    try {
        // The number is passed through Currency and back. A value Currency cannot convert
        // (ConvertError) also becomes 0.
        return Currency::fromDouble(*number).toDouble();
    } catch (const ConvertError &) {
        return 0;
    }
}

void setStatus(Table &sms, SmsStatusCode code)
{
    // The text and the code are always written together, so STATUS stays the text for STATUSCODE.
    sms.FieldByName("STATUS").setString(std::string(smsStatusText(static_cast<std::int32_t>(code))));
    sms.FieldByName("STATUSCODE").setInteger(static_cast<std::int32_t>(code));
}

} // namespace

bool TQuillbarrowDataModule::NewSmsAlert(const std::string &abbrevPfo,
                                         const std::string &phone,
                                         const std::string &startGain,
                                         const std::string &stopLoss)
{
    const char *caption = "Error in Loading SMS Alert";
    // Both lookups come before any write. When either stock or list is missing, the error is
    // reported and nothing is appended.
    if (!MainPFOTable.Locate("ABBREVPFO", {Value(abbrevPfo)})) {
        env_.notifier.error(caption, "Unable to locate PfoCode: " + abbrevPfo);
        return false;
    }
    const std::string listCode = MainPFOTable.FieldByName("PFOCODE").asString();
    const std::string abbrev = MainPFOTable.FieldByName("ABBREV").asString();
    if (!PFOListTable.Locate("CODE", {Value(listCode)})) {
        env_.notifier.error(caption, "Unable to locate " + listCode);
        return false;
    }
    const std::int64_t service = PFOListTable.FieldByName("SERVICE").asInteger();
    // If the identifier is taken, the next lower free one is used: when 1250 and 1249 exist, the
    // new alert gets 1248.
    std::int64_t uniqueId = smsIdentifierAt(env_.clock.now());
    while (SmsTable.Locate("UNIQUEID", {Value(uniqueId)}))
        --uniqueId;
    const double startGainLevel = levelFromText(startGain, env_.locale);
    const double stopLossLevel = levelFromText(stopLoss, env_.locale);
    try {
        SmsTable.Append();
        SmsTable.FieldByName("ABBREVPFO").setString(abbrevPfo);
        SmsTable.FieldByName("UNIQUEID").setInteger(uniqueId);
        SmsTable.FieldByName("STARTGAIN").setFloat(startGainLevel);
        SmsTable.FieldByName("STOPLOSS").setFloat(stopLossLevel);
        // The alert expires seven days after today.
        SmsTable.FieldByName("EXPIRE").setDateTime(env_.clock.today() + 7);
        SmsTable.FieldByName("SERVICE").setInteger(service);
        setStatus(SmsTable, SmsStatusCode::UploadRequired);
        SmsTable.FieldByName("SMSPHONE").setString(phone);
        SmsTable.FieldByName("PFOCODE").setString(listCode);
        SmsTable.FieldByName("ABBREV").setString(abbrev);
        SmsTable.Post();
        return true;
    } catch (const std::exception &e) {
        // The cursor is brought back in step after an Append or Post that failed, then the error
        // is reported.
        resyncCursors({&SmsTable});
        env_.notifier.error("Error Creating New Sms Alert", exceptionText(e));
        return false;
    }
}

// Returns a copy of the shared status text for the code.
std::string TQuillbarrowDataModule::GetSmsStatusText(int statusCode) const
{
    return std::string(smsStatusText(statusCode));
}

bool TQuillbarrowDataModule::SetSmsWaitConfirm()
{
    // The previous statuses are collected locally. They replace smsStatusBeforeUpload_ only after
    // the commit, so a failed run keeps the older snapshot.
    std::vector<SmsStatusBeforeUpload> before;
    try {
        Database &db = mainDatabase(*this);
        // A throw from any Edit or Post skips the commit, so either every alert is set to waiting
        // or none is.
        Transaction t(db);
        for (SmsTable.First(); !SmsTable.Eof(); SmsTable.Next()) {
            before.push_back({SmsTable.FieldByName("UNIQUEID").asInteger(),
                              SmsTable.FieldByName("STATUSCODE").value(),
                              SmsTable.FieldByName("STATUS").value()});
            SmsTable.Edit();
            setStatus(SmsTable, SmsStatusCode::WaitingConfirm);
            SmsTable.Post();
        }
        t.commit();
    } catch (const std::exception &e) {
        resyncCursors({&SmsTable});
        env_.notifier.error("Error in SetSmsWaitConfirm", exceptionText(e));
        return false;
    }
    smsStatusBeforeUpload_ = std::move(before);
    return true;
}

bool TQuillbarrowDataModule::RestoreSmsWaitConfirm()
{
    try {
        Database &db = mainDatabase(*this);
        Transaction t(db);
        // The STATUSCODE condition restores only rows still waiting. A row changed since then, for
        // example to Delete Upload Reqd, keeps its new status.
        Statement restore(db,
                          "UPDATE sms SET STATUSCODE = :iStatusCode, STATUS = :sStatus "
                          "WHERE UNIQUEID = :iUniqueId AND STATUSCODE = :iWaiting");
        // The waiting code is bound once. Each row's run rebinds only the other three parameters.
        restore.bind(":iWaiting", Value(static_cast<std::int32_t>(SmsStatusCode::WaitingConfirm)));
        for (const SmsStatusBeforeUpload &row : smsStatusBeforeUpload_)
            restore.bind(":iStatusCode", row.statusCode)
                .bind(":sStatus", row.status)
                .bind(":iUniqueId", Value(row.uniqueId))
                .run();
        t.commit();
    } catch (const std::exception &e) {
        resyncCursors({&SmsTable});
        env_.notifier.error("Error in RestoreSmsWaitConfirm", exceptionText(e));
        return false;
    }
    // The snapshot is cleared only on success. After a failure it is kept, so a later call can
    // restore from it again.
    smsStatusBeforeUpload_.clear();
    // The UPDATE changed rows behind SmsTable, so its cursor is resynced to show them.
    resyncCursors({&SmsTable});
    return true;
}

void TQuillbarrowDataModule::SetSmsDeleteUploadReqd(std::int64_t uniqueId)
{
    // An unknown identifier is not an error: the call returns with nothing changed.
    if (!SmsTable.Locate("UNIQUEID", {Value(uniqueId)}))
        return;
    try {
        SmsTable.Edit();
        setStatus(SmsTable, SmsStatusCode::DeleteUploadReqd);
        SmsTable.Post();
    } catch (...) {
        // Cancel drops the half-made edit, so SmsTable is not left in edit mode when the exception
        // reaches the caller.
        SmsTable.Cancel();
        throw;
    }
}

bool TQuillbarrowDataModule::DeleteSmsWaitConfirm()
{
    try {
        execSql(mainDatabase(*this),
                "DELETE FROM sms WHERE STATUSCODE = :iStatusCode",
                {{":iStatusCode", Value(static_cast<std::int32_t>(SmsStatusCode::WaitingConfirm))}});
    } catch (const std::exception &e) {
        env_.notifier.error("Error in DeleteSmsWaitConfirm", exceptionText(e));
        return false;
    }
    // Once the waiting rows are deleted, the snapshot has nothing left to restore, so it is
    // dropped.
    smsStatusBeforeUpload_.clear();
    resyncCursors({&SmsTable});
    return true;
}

} // namespace qb
