// The grids' cell texts.
#include "ui/view/grid_cells.h"

#include <array>

#include "analysis/stock_price_table.h"
#include "database/schema.h"
#include "platform/number_format.h"
#include "ui/text_codec.h"

namespace qb::ui {

namespace {

// Money keeps the decimals it has, two at least and four at most (prices are stored in ten-thousandths).
std::string moneyText(double value, char decimalPoint)
{
    // Formats with four decimals, then drops trailing zeros but keeps the point and two digits;
    // for example "12.3000" becomes "12.30", and "1.2345" stays as it is.
    std::string text = formatFixed(value, 15, 4, decimalPoint);
    const std::size_t point = text.find(decimalPoint);
    // A text with no decimal point is returned unchanged.
    if (point == std::string::npos)
        return text;
    std::size_t end = text.size();
    while (end > point + 3 && text[end - 1] == '0')
        --end;
    text.resize(end);
    return text;
}

} // namespace

FieldType gridFieldType(std::string_view field)
{
    // Built once and searched in this order, so a field name found in several tables takes its
    // type from the earliest of them.
    static const std::array<TableDef, 7> tables = {transTableDef(),
                                                   mainPfoTableDef(),
                                                   pfoTableDef(),
                                                   pfoListTableDef(),
                                                   livePfoTableDef(),
                                                   smsTableDef(),
                                                   stockPriceTableDef()};
    for (const TableDef &table : tables)
        if (const int i = table.fieldIndex(field); i >= 0)
            return table.fields[static_cast<std::size_t>(i)].type;
    // A name that no table has, such as a computed query column, is shown as a general number.
    return FieldType::Float;
}

QString gridCellText(const Value &value, FieldType type, const LocaleFormat &locale)
{
    // Null, text and blob are checked before the column type, so a text value shows as text even
    // in a numeric column, and a blob shows nothing.
    if (value.isNull())
        return {};
    if (const std::string *text = value.text())
        return fromSingleByte(*text);
    if (value.blob())
        return {};
    // Any other value is read as a number; Integer, AutoInc and Boolean use its integer reading
    // instead.
    const double number = value.toFloat();
    switch (type) {
    case FieldType::DateTime:
        return QString::fromStdString(formatDateTime(number, locale));
    case FieldType::Currency:
        return QString::fromStdString(moneyText(number, locale.decimalSeparator));
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QString::fromStdString(formatInteger(value.toInteger()));
    case FieldType::Boolean:
        // Any non-zero integer reads "True".
        return value.toInteger() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::String:
    case FieldType::Float:
        break;
    }
    // Float columns, and a String column holding a number, get the general format with the
    // locale's decimal separator.
    return QString::fromStdString(formatGeneral(number, 15, locale.decimalSeparator));
}

QVariant gridCellValue(const Value &value)
{
    // Checked as integer, then float, then text; a blob, like NULL, gives an invalid QVariant.
    if (const std::int64_t *integer = value.integer())
        return QVariant::fromValue(static_cast<qlonglong>(*integer));
    if (const double *number = value.floating())
        return *number;
    if (const std::string *text = value.text())
        return fromSingleByte(*text);
    return {};
}

Qt::Alignment gridCellAlignment(FieldType type)
{
    // Only String is left-aligned; dates, money, booleans and numbers are right-aligned.
    return type == FieldType::String ? Qt::AlignLeft | Qt::AlignVCenter
                                     : Qt::AlignRight | Qt::AlignVCenter;
}

} // namespace qb::ui
