// Conversion between the core's single-byte (Windows-1252) texts and Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qb::ui {

QString fromSingleByte(std::string_view text);
// Characters outside Windows-1252 become '?'.
std::string toSingleByte(const QString &text);

} // namespace qb::ui
