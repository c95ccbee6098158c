// How the stock view's grids show a stored value: dates in the user's order, money with at least two
// decimals, whole numbers, text converted from the single-byte form; NULL shows nothing. A query's
// column takes the type its field has in the program's tables.
#pragma once

#include <QVariant>
#include <string_view>

#include "platform/locale_format.h"
#include "platform/sql_value.h"
#include "platform/table_def.h"

namespace qb::ui {

// The type of the field of that name (any letter case) in the program's tables; Float for a name no
// table has.
FieldType gridFieldType(std::string_view field);

// The text a grid shows for the value.
QString gridCellText(const Value &value, FieldType type, const LocaleFormat &locale);

// The value as a QVariant of its own kind (NULL an invalid QVariant): what a caller reading a cell's
// stored value gets.
QVariant gridCellValue(const Value &value);

// Numbers are right-aligned, text left.
Qt::Alignment gridCellAlignment(FieldType type);

} // namespace qb::ui
