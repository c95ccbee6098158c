// The standard exception text.
#include "platform/errors.h"

#include <new>

namespace qb {

std::string exceptionText(std::string_view kind, std::string_view message) {
  std::string text = "Exception type ";
  text += kind;
  text += " returned error message: ";
  text += message;
  return text;
}

std::string exceptionText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return exceptionText(own->kind(), own->what());
  if (dynamic_cast<const std::bad_alloc*>(&e)) return exceptionText("OutOfMemory", e.what());
  if (dynamic_cast<const std::out_of_range*>(&e)) return exceptionText("RangeError", e.what());
  return exceptionText("Exception", e.what());
}

}  // namespace qb
