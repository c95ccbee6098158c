// One exchange with the data server over TCP, as the Internet Download and the SMS alert upload run
// it: connect, the mode byte, the request file in blocks, the first reply byte, then the reply
// blocks. The connection is closed when the exchange ends, however it ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/settings_records.h"
#include "link/block_link.h"
#include "link/transport.h"

namespace qb {

inline constexpr std::uint8_t kSlowModeByte = 0x4B; // 'K': the server acknowledges every block
inline constexpr std::uint8_t kPlainModeByte = 0x6B;

struct ServerEndpoint
{
    std::string address; // a numeric address or a host name
    std::uint16_t port = kDefaultServerPort;
    std::string supportEmail; // named by the "server is down" line
};

// Opens the received file once the server has begun to answer; null after a failure it reported.
using ReceivedFileOpener = std::function<ReceivedFile *()>;

// Runs one exchange on the link (its session started here): true when the whole reply was received.
// Every failure has been logged. Without an opener the reply is decoded but not kept.
bool ExchangeWithServer(BlockLink &link,
                        const ServerEndpoint &server,
                        const std::filesystem::path &requestPath,
                        const ReceivedFileOpener &openReceivedFile = {});

// Asks the user to connect to the internet first; true when he answers OK.
bool AskToConnect(Notifier &notifier);

// The log lines of a connection that could not be made.
std::vector<std::string> connectionFailureLines(const TransportError &error,
                                                std::string_view supportEmail);

} // namespace qb
