// The messages an operation of the graph met while it painted: kept in the order met, each distinct
// message once, and shown by the host after the paint instead of from inside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/notifier.h"

namespace qb {

struct GraphMessage
{
    MessageKind kind = MessageKind::Error;
    std::string caption;
    std::string text;
    friend bool operator==(const GraphMessage &, const GraphMessage &) = default;
};

class GraphMessages
{
public:
    // Keeps the message unless the same one was kept already.
    void add(MessageKind kind, std::string_view caption, std::string_view text);
    const std::vector<GraphMessage> &list() const { return messages_; }
    std::vector<GraphMessage> take() { return std::move(messages_); }

private:
    std::vector<GraphMessage> messages_;
};

// Shows each message with an OK button.
void reportGraphMessages(Notifier &notifier, const std::vector<GraphMessage> &messages);

} // namespace qb
