// The SMS alert store in the main database: new alerts with their identifiers, status texts, and the
// status changes around an upload (waiting for confirmation, restored when the upload fails before the
// server answered, removed when the server did not take them), on any connection to the main
// database. Failures are reported through the notifier with the data module's captions and texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sql_value.h"

namespace qb {

class Clock;
class Database;
class Notifier;
struct LocaleFormat;

// An alert's status as it was before the upload.
struct SmsAlertStatus
{
    std::int64_t uniqueId = 0;
    Value statusCode;
    Value status;
};

class SmsAlertStore
{
public:
    SmsAlertStore(Database &db, Notifier &notifier)
        : db_(db)
        , notifier_(notifier)
    {}

    // Stores a new alert for the stock, identified by the time of day at `clock` (lowered while that
    // identifier is taken); the levels are texts read with the locale, 0 when they are no amount.
    bool add(const std::string &abbrevPfo,
             const std::string &phone,
             const std::string &startGain,
             const std::string &stopLoss,
             const Clock &clock,
             const LocaleFormat &locale);
    // Sets every alert to "Waiting Confirm", all or none; returns each one's status before, for
    // restoreWaitConfirm. nullopt after a reported failure.
    std::optional<std::vector<SmsAlertStatus>> setWaitConfirm();
    // Every alert still waiting gets back the status it had before.
    bool restoreWaitConfirm(const std::vector<SmsAlertStatus> &before);
    // The alert's status becomes "Delete Upload Reqd" (nothing when there is no such alert). Throws.
    void setDeleteUploadReqd(std::int64_t uniqueId);
    // Removes the alerts still waiting for confirmation.
    bool deleteWaitConfirm();

private:
    Database &db_;
    Notifier &notifier_;
};

} // namespace qb
