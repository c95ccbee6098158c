// The requests the test data server understands, parsed from a request's content (the records' data
// without their terminators): a download request ('*') and an SMS alert upload ('+'). Every field is
// bounded by the bytes present; anything else is refused with a RequestError naming the offset.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qbserver {

class RequestError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct DownloadRequest
{
    struct Service
    {
        std::int8_t number = 0;
        float received = 0; // -1.0: nothing wanted from this service
    };
    struct Stock
    {
        std::string abbrev;
        float day1 = 0;
    };
    struct List
    {
        std::int8_t service = 0;
        std::vector<Stock> stocks;
    };
    std::int32_t account = 0;
    std::vector<Service> services;
    std::vector<List> lists;
};

struct SmsRequest
{
    struct Alert
    {
        std::string abbrev, listCode;
        std::int8_t service = 0;
        std::int32_t uniqueId = 0;
        std::string phone;
        float expire = 0, startGain = 0, stopLoss = 0;
        std::int32_t statusCode = 0;
    };
    std::int32_t account = 0;
    std::vector<Alert> alerts;
};

using Request = std::variant<DownloadRequest, SmsRequest>;

Request parseRequest(std::span<const std::uint8_t> content);

} // namespace qbserver
