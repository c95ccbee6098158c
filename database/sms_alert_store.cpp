// The SMS alert store: identifiers, new alerts and the status changes around an upload.
#include "database/sms_alert_store.h"

#include <cmath>

#include "database/schema.h"
#include "platform/clock.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/locale_format.h"
#include "platform/notifier.h"
#include "platform/table_def.h"

namespace qb {
namespace {

// The time since midnight at the start of the month's first day, in whole thousandths of a day. The
// moment is first taken to the nearest millisecond, so that a time on a boundary (06:00 is 250) is not
// lost to the rounding of the day number.
std::int64_t smsIdentifierAt(DayNumber now)
{
    // Worked number: 12:00 on the month's third day is 2.5 days past monthStart, which is
    // 216000000 ms, and 216000000 / 86400 gives 2500; a 31-day month stays below 31000.
    const CalendarDate date = dateFromDayNumber(now);
    const DayNumber monthStart = dayNumberFromDate(date.year, date.month, 1);
    const auto milliseconds = std::llround((now - monthStart) * 86400000.0);
    // One thousandth of a day is 86400 ms, and integer division drops the partial thousandth.
    return milliseconds / 86400;
}

// A level typed by the user; 0 when it is no number or no amount.
double levelFromText(const std::string &text, const LocaleFormat &locale)
{
    // Text the locale cannot read as a number gives 0, as does a number Currency cannot convert,
    // which it reports by throwing ConvertError.
    const std::optional<double> number = parseNumber(text, locale);
    if (!number)
        return 0;
    try {
        // The number is passed through Currency, so the stored level is the value a currency
        // amount holds.
        return Currency::fromDouble(*number).toDouble();
    } catch (const ConvertError &) {
        return 0;
    }
}

std::string statusText(SmsStatusCode code)
{
    return std::string(smsStatusText(static_cast<std::int32_t>(code)));
}

// The first column of the query's first row, or nullopt when it has none.
std::optional<Value> lookUp(Database &db, const std::string &sql, const Value &key)
{
    Statement &s = db.cached(sql);
    s.bind(1, key);
    std::optional<Value> value;
    if (s.step())
        value = s.column(0);
    // The cached statement is reset before returning, so the next call with the same SQL starts a
    // fresh query.
    s.reset();
    return value;
}

} // namespace

bool SmsAlertStore::add(const std::string &abbrevPfo,
                        const std::string &phone,
                        const std::string &startGain,
                        const std::string &stopLoss,
                        const Clock &clock,
                        const LocaleFormat &locale)
{
    const char *caption = "Error in Loading SMS Alert";
    Statement stock(db_, "SELECT PFOCODE, ABBREV FROM mainPFO WHERE ABBREVPFO = ?1");
    stock.bind(1, Value(abbrevPfo));
    // A stock key with no mainPFO row stops here, before any write, with a message naming the key.
    if (!stock.step()) {
        notifier_.error(caption, "Unable to locate PfoCode: " + abbrevPfo);
        return false;
    }
    const std::string listCode = stock.column(0).toText(), abbrev = stock.column(1).toText();
    stock.reset();
    // When several PFOList rows share the code, the first by the ORDER BY, with ties going to the
    // earliest rowid, supplies SERVICE.
    const std::optional<Value> service
        = lookUp(db_,
                 "SELECT SERVICE FROM PFOList WHERE CODE = ?1 ORDER BY CODE COLLATE NOCASE, rowid",
                 Value(listCode));
    if (!service) {
        notifier_.error(caption, "Unable to locate " + listCode);
        return false;
    }
    // An unreadable level is stored as 0 rather than failing the add.
    const double startGainLevel = levelFromText(startGain, locale);
    const double stopLossLevel = levelFromText(stopLoss, locale);
    try {
        // The identifier is checked and taken in one write: another program making an alert at the
        // same moment waits for it, then finds the identifier taken and takes the one below.
        Transaction transaction(db_);
        std::int64_t uniqueId = smsIdentifierAt(clock.now());
        // Identifiers are tried downward from the time-based one, so two alerts in the same
        // thousandth of a day get, for example, 2500 and 2499.
        while (lookUp(db_, "SELECT 1 FROM sms WHERE UNIQUEID = ?1", Value(uniqueId)))
            --uniqueId;
        // EXPIRE is today's day number plus 7; each new alert starts as UploadRequired, with
        // STATUS holding the matching text.
        appendRow(db_,
                  kSmsTable,
                  {{"ABBREVPFO", Value(abbrevPfo)},
                   {"UNIQUEID", Value(uniqueId)},
                   {"STARTGAIN", Value(startGainLevel)},
                   {"STOPLOSS", Value(stopLossLevel)},
                   {"EXPIRE", Value(clock.today() + 7)},
                   {"SERVICE", Value(service->toInteger())},
                   {"STATUS", Value(statusText(SmsStatusCode::UploadRequired))},
                   {"STATUSCODE", Value(static_cast<std::int32_t>(SmsStatusCode::UploadRequired))},
                   {"SMSPHONE", Value(phone)},
                   {"PFOCODE", Value(listCode)},
                   {"ABBREV", Value(abbrev)}});
        transaction.commit();
        return true;
    } catch (const std::exception &e) {
        notifier_.error("Error Creating New Sms Alert", exceptionText(e));
        return false;
    }
}

std::optional<std::vector<SmsAlertStatus>> SmsAlertStore::setWaitConfirm()
{
    std::vector<SmsAlertStatus> before;
    try {
        Transaction t(db_);
        // The statuses are read and overwritten inside one transaction, so the returned list
        // matches exactly the rows that were set to WaitingConfirm.
        Statement read(db_, "SELECT UNIQUEID, STATUSCODE, STATUS FROM sms ORDER BY rowid");
        while (read.step())
            before.push_back({read.columnInteger(0), read.column(1), read.column(2)});
        // There is no WHERE clause: every row, whatever its status, becomes WaitingConfirm.
        Statement wait(db_, "UPDATE sms SET STATUS = :sStatus, STATUSCODE = :iStatusCode");
        wait.bind(":sStatus", Value(statusText(SmsStatusCode::WaitingConfirm)))
            .bind(":iStatusCode", Value(static_cast<std::int32_t>(SmsStatusCode::WaitingConfirm)))
            .run();
        t.commit();
    } catch (const std::exception &e) {
        notifier_.error("Error in SetSmsWaitConfirm", exceptionText(e));
        return std::nullopt;
    }
    // nullopt reports a failure that has already been shown to the user; an empty vector means the
    // table had no rows.
    return before;
}

bool SmsAlertStore::restoreWaitConfirm(const std::vector<SmsAlertStatus> &before)
{
    try {
        Transaction t(db_);
        // Only rows still WaitingConfirm are restored, so a row whose status changed since
        // setWaitConfirm keeps its new status, and rows that no longer exist are skipped.
        Statement restore(db_,
                          "UPDATE sms SET STATUSCODE = :iStatusCode, STATUS = :sStatus "
                          "WHERE UNIQUEID = :iUniqueId AND STATUSCODE = :iWaiting");
        // The waiting code is the same for every row, so it is bound once before the loop; each
        // run rebinds the row's own code, text and identifier.
        restore.bind(":iWaiting", Value(static_cast<std::int32_t>(SmsStatusCode::WaitingConfirm)));
        for (const SmsAlertStatus &row : before)
            restore.bind(":iStatusCode", row.statusCode)
                .bind(":sStatus", row.status)
                .bind(":iUniqueId", Value(row.uniqueId))
                .run();
        t.commit();
        return true;
    } catch (const std::exception &e) {
        notifier_.error("Error in RestoreSmsWaitConfirm", exceptionText(e));
        return false;
    }
}

void SmsAlertStore::setDeleteUploadReqd(std::int64_t uniqueId)
{
    // Unlike the other status changes here, this opens no transaction and catches nothing, so any
    // exception it meets reaches the caller.
    Statement update(db_,
                     "UPDATE sms SET STATUS = :sStatus, STATUSCODE = :iStatusCode "
                     "WHERE UNIQUEID = :iUniqueId");
    update.bind(":sStatus", Value(statusText(SmsStatusCode::DeleteUploadReqd)))
        .bind(":iStatusCode", Value(static_cast<std::int32_t>(SmsStatusCode::DeleteUploadReqd)))
        .bind(":iUniqueId", Value(uniqueId))
        .run();
}

bool SmsAlertStore::deleteWaitConfirm()
{
    try {
        // Only rows still WaitingConfirm are deleted; an alert added after setWaitConfirm is
        // UploadRequired and survives.
        Statement remove(db_, "DELETE FROM sms WHERE STATUSCODE = :iStatusCode");
        remove.bind(":iStatusCode", Value(static_cast<std::int32_t>(SmsStatusCode::WaitingConfirm)))
            .run();
        return true;
    } catch (const std::exception &e) {
        notifier_.error("Error in DeleteSmsWaitConfirm", exceptionText(e));
        return false;
    }
}

} // namespace qb
