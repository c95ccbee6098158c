// The fault-point hook.
#include "platform/fault_point.h"

#include <atomic>

namespace qb {

namespace {
std::atomic<FaultHook> hook{nullptr};
} // namespace

void setFaultHook(FaultHook h)
{
    hook.store(h);
}

void faultPoint(std::string_view point)
{
    // A relaxed load is enough here: only the function pointer is read, and nothing else is
    // published with it.
    if (const FaultHook h = hook.load(std::memory_order_relaxed))
        h(point);
}

} // namespace qb
