// Choosing and writing the server's replies.
#include "reply_content.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace qbserver {
namespace {

using qb::replies::DayRecord;
using qb::replies::ReplyBuilder;

// A request's account 0 takes the configured account; any other value is echoed.
std::int32_t replyAccount(std::int32_t requested, const ReplySettings &settings)
{
    return requested != 0 ? requested : settings.account;
}

// Used by both reply kinds when a message is configured, replacing all other content.
ReplyContent messageReply(const std::string &message)
{
    ReplyBuilder builder;
    builder.serverMessage(kReplyVersion, message);
    return {builder.bytes(), builder.boundaries()};
}

// The first service entry with that number, or null when the request does not list the service.
const DownloadRequest::Service *requestedService(const DownloadRequest &request, std::int8_t number)
{
    for (const DownloadRequest::Service &service : request.services)
        if (service.number == number)
            return &service;
    return nullptr;
}

// Searches every list for that service, so a stock named in two lists is found in the first; null
// when it is not named.
const DownloadRequest::Stock *namedStock(const DownloadRequest &request,
                                         std::int8_t service,
                                         const std::string &abbrev)
{
    for (const DownloadRequest::List &list : request.lists)
        if (list.service == service)
            for (const DownloadRequest::Stock &stock : list.stocks)
                if (stock.abbrev == abbrev)
                    return &stock;
    return nullptr;
}

// The days of the stock that the request asks for.
std::span<const DayRecord> wantedDays(const MarketStock &stock,
                                      const DownloadRequest::Stock *named,
                                      float received)
{
    // A named stock starts at its DAY1 inclusive; any other stock starts strictly after the
    // received date. Everything from the first such day to the end is taken, which relies on the
    // days being oldest first.
    const auto first = std::find_if(stock.days.begin(), stock.days.end(), [&](const DayRecord &d) {
        return named ? d.date >= named->day1 : d.date > received;
    });
    return {first, stock.days.end()};
}

// The SMS reply's fields, each a place where a block may end.
class SmsReplyWriter
{
public:
    // The version byte and account end no field, so the first boundary falls after the zero word:
    // 1 + 4 + 4 = 9 bytes.
    void header(std::int32_t account)
    {
        bytes_.push_back(kReplyVersion);
        number(account, false);
        number(std::uint32_t{0});
    }
    // Writes the characters and a 0 terminator; an empty value writes just the 0, which is how the
    // alert list is ended.
    void text(const std::string &value)
    {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        bytes_.push_back(0);
        boundaries_.push_back(bytes_.size());
    }
    template<class T>
    void number(T value, bool endsField = true)
    {
        // Copying the object's bytes writes them in little-endian order, which the assertion holds
        // to at compile time.
        static_assert(std::endian::native == std::endian::little);
        std::uint8_t raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes_.insert(bytes_.end(), raw, raw + sizeof value);
        if (endsField)
            boundaries_.push_back(bytes_.size());
    }
    // Moves the buffers out and leaves the writer empty, so it is called once, at the end.
    ReplyContent content() { return {std::move(bytes_), std::move(boundaries_)}; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> boundaries_;
};

// Alert status codes as they arrive in the upload and go back in the reply.
constexpr std::int32_t kConfirmed = 1;
constexpr std::int32_t kDeleteUploadRequired = 2;
constexpr std::int32_t kSmsSent = 3;

} // namespace

ReplyContent downloadReply(const DownloadRequest &request,
                           const std::vector<MarketService> &market,
                           const ReplySettings &settings)
{
    // A configured message wins over the request content, whatever is asked.
    if (settings.message)
        return messageReply(*settings.message);
    ReplyBuilder builder;
    builder.header(kReplyVersion, replyAccount(request.account, settings));
    // The catalogue always lists every service and every stock, in the market vector's order,
    // whatever the request asks for.
    for (const MarketService &service : market) {
        builder.service(service.code,
                        service.number,
                        service.description,
                        service.groupNames,
                        service.lastDay());
        for (const MarketStock &stock : service.stocks)
            builder.stock(stock.abbrev, stock.description, stock.groupWord);
        builder.endStockList();
    }
    builder.endCatalogue();
    for (const MarketService &service : market) {
        const DownloadRequest::Service *asked = requestedService(request, service.number);
        // A service the request does not list gets received 0, so its stocks send every day dated
        // after 0; -1 leaves the service's whole price section out.
        const float received = asked ? asked->received : 0.0f;
        if (received == -1.0f)
            continue;
        builder.priceSection(service.number);
        for (const MarketStock &stock : service.stocks) {
            const auto days = wantedDays(stock,
                                         namedStock(request, service.number, stock.abbrev),
                                         received);
            // A stock with nothing wanted is left out, but its service's section is still opened
            // and closed.
            if (!days.empty())
                builder.prices(stock.abbrev, days);
        }
        builder.endPriceSection();
    }
    builder.endPrices();
    return {builder.bytes(), builder.boundaries()};
}

ReplyContent smsReply(const SmsRequest &request, const ReplySettings &settings)
{
    if (settings.message)
        return messageReply(*settings.message);
    SmsReplyWriter writer;
    writer.header(replyAccount(request.account, settings));
    for (const SmsRequest::Alert &alert : request.alerts) {
        // Deletion-required alerts are dropped; confirmed and SMS-sent alerts keep their status;
        // any other status, such as 0, goes back as confirmed.
        if (alert.statusCode == kDeleteUploadRequired)
            continue;
        const bool kept = alert.statusCode == kConfirmed || alert.statusCode == kSmsSent;
        // The key sent back is the abbreviation followed directly by the list code, e.g. "ABC" and
        // "L1" give "ABCL1".
        writer.text(alert.abbrev + alert.listCode);
        writer.number(alert.uniqueId);
        writer.text(alert.phone);
        writer.number(alert.expire);
        writer.number(alert.startGain);
        writer.number(alert.stopLoss);
        writer.number(kept ? alert.statusCode : kConfirmed);
    }
    for (const HeldSmsAlert &held : settings.heldSmsAlerts) {
        writer.text(held.abbrevPfo);
        writer.number(held.uniqueId);
        writer.text(held.phone);
        writer.number(held.expire);
        writer.number(held.startGain);
        writer.number(held.stopLoss);
        writer.number(held.statusCode);
    }
    // The empty key ends the list after the held alerts.
    writer.text("");
    return writer.content();
}

ReplyContent replyFor(const Request &request,
                      const std::vector<MarketService> &market,
                      const ReplySettings &settings)
{
    // Request holds only these two alternatives, so std::get cannot fail once the first test
    // misses.
    if (const auto *download = std::get_if<DownloadRequest>(&request))
        return downloadReply(*download, market, settings);
    return smsReply(std::get<SmsRequest>(request), settings);
}

} // namespace qbserver
