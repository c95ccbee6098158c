// Named points between the write steps of operations that must leave consistent files when the
// process dies between two steps (a recalculation, an update). A test sets a hook that ends the
// process at one of them, as a crash or a kill would, or steps in at a point where the program starts
// to wait for another; without a hook a point does nothing.
#pragma once

#include <string_view>

namespace qb {

using FaultHook = void (*)(std::string_view point);

// Sets (or with nullptr removes) the hook that every fault point calls. For tests only.
void setFaultHook(FaultHook hook);

// Calls the hook with the point's name when one is set.
void faultPoint(std::string_view point);

} // namespace qb
