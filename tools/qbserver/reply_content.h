// What the test data server answers: the reply stream for a download request (catalogue and prices
// chosen by the request), for an SMS alert upload (the alerts the server now holds), a server message,
// or raw bytes; with the offsets at which a block may end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "market.h"
#include "request.h"

namespace qbserver {

inline constexpr std::uint8_t kReplyVersion = 5;

struct ReplyContent
{
    std::vector<std::uint8_t> bytes;
    // Ascending offsets at which a block may end, the last the size; empty: anywhere.
    std::vector<std::size_t> boundaries;
};

// An alert the server holds beside those uploaded, returned as it stands.
struct HeldSmsAlert
{
    std::string abbrevPfo;
    std::int32_t uniqueId = 0;
    std::string phone;
    float expire = 0, startGain = 0, stopLoss = 0;
    std::int32_t statusCode = 0;
};

struct ReplySettings
{
    std::int32_t account = 1;           // given to a request that carries account 0
    std::optional<std::string> message; // answers every request with this message (account 0)
    std::vector<HeldSmsAlert> heldSmsAlerts = {}; // returned after the uploaded alerts
};

// Version 5, the account, every service with its stocks; then prices: from DAY1 on for the stocks the
// request names, after the service's received date for the others, none for a service sent as -1.
ReplyContent downloadReply(const DownloadRequest &request,
                           const std::vector<MarketService> &market,
                           const ReplySettings &settings);

// Every alert back with its new status (a new one confirmed, a kept status kept), but those whose
// deletion was asked for, then the alerts the server holds, then the empty key that ends the list.
ReplyContent smsReply(const SmsRequest &request, const ReplySettings &settings);

ReplyContent replyFor(const Request &request,
                      const std::vector<MarketService> &market,
                      const ReplySettings &settings);

} // namespace qbserver
