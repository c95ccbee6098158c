// Messages met while painting.
#include "graph/graph_messages.h"

#include <algorithm>

namespace qb {

void GraphMessages::add(MessageKind kind, std::string_view caption, std::string_view text)
{
    GraphMessage message{kind, std::string(caption), std::string(text)};
    // A message counts as a repeat only when kind, caption and text all match under the defaulted
    // equality. The linear search keeps the first copy in its place.
    if (std::find(messages_.begin(), messages_.end(), message) == messages_.end())
        messages_.push_back(std::move(message));
}

void reportGraphMessages(Notifier &notifier, const std::vector<GraphMessage> &messages)
{
    // Messages are shown in the order they were first added.
    for (const GraphMessage &m : messages)
        notifier.show(m.kind, m.caption, m.text, Answer::Ok);
}

} // namespace qb
