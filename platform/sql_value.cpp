// Conversions of a SQL value.
#include "platform/sql_value.h"

#include <charconv>
#include <cmath>

#include "platform/errors.h"
#include "platform/number_format.h"

namespace qb {

namespace {
template<class T>
bool parseWhole(const std::string &s, T &out)
{
    const char *end = s.data() + s.size();
    // from_chars must consume the whole string: "12x" stops before the end and " 12" fails at
    // once, since no whitespace is skipped; a number out of the type's range sets ec.
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}
} // namespace

std::int64_t Value::toInteger() const
{
    switch (kind()) {
    case Kind::Null:
        return 0;
    case Kind::Integer:
        return *integer();
    case Kind::Float:
        // nearbyint rounds in the current rounding mode, by default to nearest with ties to even,
        // so 2.5 gives 2 and 3.5 gives 4.
        return static_cast<std::int64_t>(std::nearbyint(*floating()));
    case Kind::Text: {
        std::int64_t v = 0;
        if (parseWhole(*text(), v))
            return v;
        throw ConvertError("'" + *text() + "' is not a valid integer value");
    }
    case Kind::Blob:
        break;
    }
    throw ConvertError("A binary value is not a valid integer value");
}

double Value::toFloat() const
{
    switch (kind()) {
    case Kind::Null:
        return 0.0;
    case Kind::Integer:
        return static_cast<double>(*integer());
    case Kind::Float:
        return *floating();
    case Kind::Text: {
        double v = 0;
        if (parseWhole(*text(), v))
            return v;
        throw ConvertError("'" + *text() + "' is not a valid floating point value");
    }
    case Kind::Blob:
        break;
    }
    throw ConvertError("A binary value is not a valid floating point value");
}

std::string Value::toText() const
{
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return formatInteger(*integer());
    case Kind::Float:
        return formatGeneral(*floating(), 15);
    case Kind::Text:
        return *text();
    case Kind::Blob:
        // The bytes are copied into the text as they are, with no encoding or check.
        return std::string(blob()->begin(), blob()->end());
    }
    return {};
}

Blob Value::toBlob() const
{
    if (const Blob *b = blob())
        return *b;
    // Every kind but bytes goes through its text form, so the integer 12 becomes the two bytes '1'
    // '2' and NULL gives no bytes.
    std::string s = toText();
    return Blob(s.begin(), s.end());
}

} // namespace qb
