// The standard exception text.
#include "platform/errors.h"

#include <new>
#include <system_error>

namespace qb {

std::string exceptionText(std::string_view kind, std::string_view message)
{
    std::string text = "Exception type ";
    text += kind;
    text += " returned error message: ";
    text += message;
    return text;
}

std::string heldText(std::string_view what,
                     std::string_view holder,
                     std::chrono::milliseconds waited)
{
    // Whole seconds print in seconds and anything else in milliseconds: 10000 gives "10 s", 2500
    // gives "2500 ms", and 0 gives "0 s".
    const std::string duration = waited.count() % 1000 == 0
                                     ? std::to_string(waited.count() / 1000) + " s"
                                     : std::to_string(waited.count()) + " ms";
    std::string text = "The ";
    text += what;
    text += " is held by ";
    text += holder;
    return text + " (waited " + duration + ")";
}

std::string systemErrorText(int code)
{
    return std::system_category().message(code);
}

// The program's own kinds are tested first, so a subclass reports the kind it passed up to Error,
// such as "StockHeld". Standard exceptions outside these two fall back to "Exception".
std::string exceptionKind(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Error *>(&e))
        return own->kind();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return "OutOfMemory";
    if (dynamic_cast<const std::out_of_range *>(&e))
        return "RangeError";
    return "Exception";
}

std::string exceptionText(const std::exception &e)
{
    return exceptionText(exceptionKind(e), e.what());
}

} // namespace qb
