// The request parser.
#include "request.h"

#include <bit>
#include <cstring>

namespace qbserver {
namespace {

// The longest text the parser takes before its terminating 0.
constexpr std::size_t kLongestText = 255;

class Cursor
{
public:
    explicit Cursor(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {}

    // True only once every byte has been consumed.
    bool atEnd() const { return at_ == bytes_.size(); }

    template<class T>
    T number(const char *what)
    {
        static_assert(std::endian::native == std::endian::little);
        // need checks first so the memcpy never reads past the span; the little-endian assertion
        // makes the copy match the byte order of the request.
        need(sizeof(T), what);
        T value;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }

    std::string text(const char *what)
    {
        const std::size_t start = at_;
        // A text of exactly 255 characters passes; a 256th non-zero byte fails, with the offset of
        // that byte.
        while (at_ < bytes_.size() && bytes_[at_] != 0) {
            if (at_ - start == kLongestText)
                fail(std::string(what) + " longer than 255 characters");
            ++at_;
        }
        // Fails when the scan ran off the end without finding the terminator.
        need(1, what);
        std::string result(reinterpret_cast<const char *>(bytes_.data() + start), at_ - start);
        // Skips the terminator, which the returned string leaves out.
        ++at_;
        return result;
    }

    [[noreturn]] void fail(const std::string &what) const
    {
        // The offset is where the cursor stood when the problem was found.
        throw RequestError("request offset " + std::to_string(at_) + ": " + what);
    }

private:
    void need(std::size_t n, const char *what) const
    {
        // at_ never passes the size, so the subtraction cannot wrap.
        if (bytes_.size() - at_ < n)
            fail(std::string("request ends inside ") + what);
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

DownloadRequest parseDownload(Cursor &in, std::int32_t account)
{
    DownloadRequest request;
    request.account = account;
    for (;;) {
        // Service entries run until a 0 service number, each followed by a 4-byte float received
        // date.
        const auto number = in.number<std::int8_t>("service number");
        if (number == 0)
            break;
        request.services.push_back({number, in.number<float>("received date")});
    }
    // Lists of named stocks, each opened by a 0 byte; a 0 byte at the very end closes the request.
    if (in.number<std::uint8_t>("end of request") != 0)
        in.fail("a list of stocks must open with 0");
    // After the 0 above, each list is a service byte and abbreviation-DAY1 pairs ended by an empty
    // abbreviation; e.g. 05 'A' 'B' 0 f f f f 0 gives one list for service 5 naming AB. No further
    // bytes leaves no lists.
    while (!in.atEnd()) {
        DownloadRequest::List list;
        list.service = in.number<std::int8_t>("list service");
        for (;;) {
            std::string abbrev = in.text("stock abbreviation");
            if (abbrev.empty())
                break; // the 0 that opens the next list or closes the request
            list.stocks.push_back({std::move(abbrev), in.number<float>("day 1")});
        }
        request.lists.push_back(std::move(list));
    }
    return request;
}

SmsRequest parseSms(Cursor &in, std::int32_t account)
{
    SmsRequest request;
    request.account = account;
    // The alerts open with a 254 byte and end with an empty abbreviation, and nothing may follow.
    if (in.number<std::uint8_t>("alert mark") != 254)
        in.fail("the alerts must open with 254");
    for (;;) {
        SmsRequest::Alert alert;
        alert.abbrev = in.text("alert abbreviation");
        if (alert.abbrev.empty())
            break;
        alert.listCode = in.text("alert list code");
        alert.service = in.number<std::int8_t>("alert service");
        alert.uniqueId = in.number<std::int32_t>("alert identifier");
        alert.phone = in.text("alert phone");
        alert.expire = in.number<float>("alert expiry");
        alert.startGain = in.number<float>("alert start gain");
        alert.stopLoss = in.number<float>("alert stop loss");
        alert.statusCode = in.number<std::int32_t>("alert status");
        request.alerts.push_back(std::move(alert));
    }
    if (!in.atEnd())
        in.fail("bytes after the end of the alerts");
    return request;
}

} // namespace

Request parseRequest(std::span<const std::uint8_t> content)
{
    Cursor in(content);
    // Every request opens with the account, a one-byte mark and a text that is checked for length
    // and terminator, then dropped.
    const auto account = in.number<std::int32_t>("account");
    const auto mark = in.number<std::uint8_t>("request mark");
    in.text("request text");
    if (mark == '*')
        return parseDownload(in, account);
    if (mark == '+')
        return parseSms(in, account);
    // fail never returns, so the function needs no return after it.
    in.fail("unknown request mark " + std::to_string(mark));
}

} // namespace qbserver
