// A step of an operation run under a caption: an exception it throws is shown in an error box with the
// standard exception text, and the operation goes on.
#pragma once

#include <exception>
#include <string_view>

#include "platform/errors.h"
#include "platform/notifier.h"

namespace qb {

// Runs step; false after an exception, which is shown under caption.
template<class Step>
bool guarded(Notifier &notifier, std::string_view caption, Step step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        notifier.error(caption, exceptionText(e));
        return false;
    }
}

} // namespace qb
