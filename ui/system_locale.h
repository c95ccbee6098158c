// The LocaleFormat of the system's locale: its decimal separator, and the order and separators of its
// short date and time.
#pragma once

#include <QLocale>

#include "platform/locale_format.h"

namespace qb::ui {

LocaleFormat localeFormatOf(const QLocale &locale);
inline LocaleFormat systemLocaleFormat()
{
    return localeFormatOf(QLocale::system());
}
// The short date as a date entry shows it ("dd/MM/yyyy" in the format's order and separator).
QString shortDateFormat(const LocaleFormat &format);

} // namespace qb::ui
