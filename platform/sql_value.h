// One SQL value as the table layer moves it: NULL, integer, float, text or bytes. NULL stays distinct
// from 0 and from the empty text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qb {

using Blob = std::vector<std::uint8_t>;

class Value
{
public:
    enum class Kind { Null, Integer, Float, Text, Blob };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v)
        : v_(static_cast<std::int64_t>(v))
    {}
    Value(std::int64_t v)
        : v_(v)
    {}
    Value(bool v)
        : v_(static_cast<std::int64_t>(v ? 1 : 0))
    {}
    Value(double v)
        : v_(v)
    {}
    Value(float v)
        : v_(static_cast<double>(v))
    {}
    Value(std::string v)
        : v_(std::move(v))
    {}
    Value(const char *v)
        : v_(std::string(v))
    {}
    Value(Blob v)
        : v_(std::move(v))
    {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // Conversions as a field reads them: NULL gives 0, 0.0, "" or no bytes; text that is no number
    // throws ConvertError.
    std::int64_t toInteger() const;
    double toFloat() const;
    std::string toText() const;
    Blob toBlob() const;

    // Exact alternatives, for code that knows what it stored.
    const std::int64_t *integer() const { return std::get_if<std::int64_t>(&v_); }
    const double *floating() const { return std::get_if<double>(&v_); }
    const std::string *text() const { return std::get_if<std::string>(&v_); }
    const Blob *blob() const { return std::get_if<Blob>(&v_); }

    // Same kind and same content (an integer never equals a float here).
    bool operator==(const Value &other) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Blob> v_;
};

} // namespace qb
