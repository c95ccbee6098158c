// The course of an exchange over TCP.
#include "link/tcp_exchange.h"

#include <cerrno>
#include <memory>

#include "link/tcp_transport.h"
#include "platform/errors.h"

namespace qb {

std::vector<std::string> connectionFailureLines(const TransportError &error,
                                                std::string_view supportEmail)
{
    // Turns the error number carried by a failed connect into one or two log lines; any other
    // number, including 0 from an empty address or a failed name lookup, falls back to the
    // exception's own text.
    switch (error.code()) {
    case ECONNREFUSED:
        return {"Error - Connection Refused. Probably there are too many other users connected to "
                "Quillbarrow",
                "try again shortly..."};
    case EHOSTUNREACH:
    case ENETUNREACH:
        return {"Error - The Quillbarrow server is unreachable."};
    case EADDRNOTAVAIL:
        return {"Error - Address not available.",
                "Check that you are connected to the internet and try again"};
    case EHOSTDOWN:
        return {"The Quillbarrow server is down.", "Please email " + std::string(supportEmail)};
    default:
        return {exceptionText(error)};
    }
}

bool AskToConnect(Notifier &notifier)
{
    // Only an Ok answer counts; any other answer makes the caller skip the exchange.
    return notifier.show(MessageKind::Information,
                         "Internet Download",
                         "Please connect to the internet and click 'Ok' when the connection is "
                         "established",
                         kOkCancel)
           == Answer::Ok;
}

namespace {

// Sends the request and receives the reply over the connected stream.
bool exchangeOverStream(BlockLink &link,
                        Transport &stream,
                        const std::filesystem::path &requestPath,
                        const ReceivedFileOpener &openReceivedFile)
{
    if (!link.WaitForWriteReady(link.timeouts().wait)) {
        link.DisplayMessage("Not ready to write to the Quillbarrow server");
        return false;
    }
    // The slow mode byte needs both the flavour's flag and a positive UploadDelay; e.g. with
    // UploadDelay 0 the plain byte is sent whatever the flavour says.
    const bool slow = link.flavour().modeByteFollowsSlow && link.UploadDelay > 0;
    const std::uint8_t mode = slow ? kSlowModeByte : kPlainModeByte;
    stream.write({&mode, 1});
    if (!link.SendZipFile(requestPath) || !link.WaitForFirstReplyByte())
        return false;
    ReceivedFile *file = nullptr;
    // The opener is called only after the first reply byte has arrived, so a server that never
    // answers never causes a file to be opened.
    if (openReceivedFile) {
        file = openReceivedFile();
        if (!file)
            return false;
    }
    return link.ReceiveServerResponse(file);
}

} // namespace

bool ExchangeWithServer(BlockLink &link,
                        const ServerEndpoint &server,
                        const std::filesystem::path &requestPath,
                        const ReceivedFileOpener &openReceivedFile)
{
    link.StartSession();
    std::unique_ptr<TcpTransport> stream;
    try {
        stream = connectTcp(server.address,
                            server.port,
                            link.timeouts().wait,
                            link.deadline().clock(),
                            [&] { link.pump(); });
    } catch (const TransportError &e) {
        for (const std::string &line : connectionFailureLines(e, server.supportEmail))
            link.DisplayMessage(line);
        return false;
    }

    // attached is declared after stream, so it is destroyed first: the link is detached before the
    // transport closes, on every return and on any exception.
    struct Attached
    {
        BlockLink &link;
        ~Attached() { link.attach(nullptr); }
    } attached{link};
    link.attach(stream.get());
    try {
        return exchangeOverStream(link, *stream, requestPath, openReceivedFile);
    } catch (const std::exception &e) {
        // The transport's last recorded error number is logged beside the exception's message; it
        // stays 0 when no socket call has failed.
        const int code = stream->lastError();
        link.DisplayMessage(exceptionText(e));
        link.DisplayMessage(std::to_string(code) + " returned from errno");
        link.DisplayMessage(systemErrorText(code));
        return false;
    }
}

} // namespace qb
