// Writing and reading "Trans.xml".
#include "database/trans_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "database/schema.h"
#include "platform/currency.h"
#include "platform/errors.h"
#include "platform/locale_format.h"
#include "platform/number_format.h"

namespace qb {

namespace {

constexpr DayNumber kFirstDay = -693593; // 0001-01-01
constexpr DayNumber kLastDay = 2958465;  // 9999-12-31

std::string isoDate(DayNumber day)
{
    // DayNumber is checked with isfinite because a comparison with NaN is always false and would
    // let NaN through. Only values from kLastDay + 1 upward are refused, so a fraction within the
    // last day passes.
    if (!std::isfinite(day) || day < kFirstDay || day >= kLastDay + 1)
        throw FormatError("The date " + formatGeneral(day, 15)
                          + " is not a date of years 1 to 9999");
    const CalendarDate d = dateFromDayNumber(day);
    // Four digits, two dashes, two two-digit parts and the terminator need 11 bytes, and the
    // buffer has 16.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

void appendEscaped(std::string &out, std::string_view text)
{
    // Quotes and apostrophes are left as they stand, which is allowed in element text.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

void appendElement(std::string &out, const char *name, std::string_view text)
{
    out += '<';
    out += name;
    out += '>';
    appendEscaped(out, text);
    out += "</";
    out += name;
    out += '>';
}

void appendNumber(std::string &out, const char *name, const std::optional<double> &value)
{
    // An empty amount is written as "0", so it reads back as 0 rather than empty.
    appendElement(out, name, formatGeneral(value.value_or(0.0), 15));
}

// ---- reading ----

struct Position
{
    std::size_t line = 1, column = 1;
};

Position positionOf(std::string_view text, std::size_t offset)
{
    Position p;
    // The clamp keeps the scan inside the text whatever offset the parser reports.
    offset = std::min(offset, text.size());
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

bool blank(std::string_view text)
{
    // An empty text is blank too, since all_of over nothing is true.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    });
}

// A transaction's element refused: "Transaction n, element NAME: why".
[[noreturn]] void refuse(std::size_t transaction, const char *element, const std::string &why)
{
    throw FormatError("Transaction " + std::to_string(transaction) + ", element " + element + ": "
                      + why);
}

// The element's text: its character data, which holds no element.
std::string textOf(const pugi::xml_node &node, std::size_t transaction)
{
    std::string text;
    // Comments and processing instructions are passed over and the pieces of text are joined, so
    // "1<!--x-->2" gives "12".
    for (const pugi::xml_node &child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else if (child.type() == pugi::node_element)
            refuse(transaction, node.name(), "holds the element " + std::string(child.name()));
    }
    return text;
}

std::optional<DayNumber> parseIsoDate(std::string_view t)
{
    // The length must be exactly 10, so a month or day written without its leading zero is
    // refused.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < lengths[i]; ++k) {
            const char c = t[starts[i] + k];
            if (c < '0' || c > '9')
                return std::nullopt;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    }
    // Year 0 is refused here, and isValidDate judges the month and day.
    if (parts[0] < 1 || !isValidDate(parts[0], parts[1], parts[2]))
        return std::nullopt;
    return dayNumberFromDate(parts[0], parts[1], parts[2]);
}

std::optional<double> parseAmount(const std::string &text, std::size_t transaction, const char *name)
{
    if (blank(text))
        return std::nullopt;
    // The text is tried with '.' first; the ',' reading is used only when that fails, so a text
    // both accept takes the '.' reading.
    std::optional<double> v = parseNumber(text, LocaleFormat{'.'});
    if (!v)
        v = parseNumber(text, LocaleFormat{','});
    if (!v || !std::isfinite(*v))
        refuse(transaction, name, "\"" + text + "\" is not a number");
    try {
        // The value goes through Currency so that it comes back as a Currency holds it. A
        // ConvertError there means the amount is out of range.
        return Currency::fromDouble(*v).toDouble();
    } catch (const ConvertError &) {
        refuse(transaction, name, "\"" + text + "\" is too large an amount");
    }
}

std::optional<std::int64_t> parseQuantity(const std::string &text, std::size_t transaction)
{
    if (blank(text))
        return std::nullopt;
    const std::optional<long long> v = parseInteger(text);
    // The value is returned as 64 bits but must fit 32, so "3000000000" is refused.
    if (!v || *v < std::numeric_limits<std::int32_t>::min()
        || *v > std::numeric_limits<std::int32_t>::max())
        refuse(transaction, "QUANTITY", "\"" + text + "\" is not a whole number of units");
    return *v;
}

// The text, refused when it is longer than its field.
std::string fieldText(const std::string &text,
                      std::size_t transaction,
                      const char *name,
                      const TableDef &trans)
{
    const int field = trans.fieldIndex(name);
    // The limit is the field's size in the table definition, compared against the byte length of
    // the text.
    const auto size = static_cast<std::size_t>(trans.fields[static_cast<std::size_t>(field)].size);
    if (text.size() > size)
        refuse(transaction,
               name,
               "\"" + text + "\" is longer than " + std::to_string(size) + " characters");
    return text;
}

TransXmlRecord readTransaction(const pugi::xml_node &node,
                               std::size_t transaction,
                               const TableDef &trans)
{
    TransXmlRecord r;
    bool dated = false;
    // Text between the elements is skipped. textOf runs before the name is matched, so even an
    // element that is passed over is refused when it holds a child element.
    for (const pugi::xml_node &element : node.children()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string_view name = element.name();
        const std::string text = textOf(element, transaction);
        if (name == "DATE") {
            const std::optional<DayNumber> day = parseIsoDate(text);
            if (!day)
                refuse(transaction, "DATE", "\"" + text + "\" is not a date yyyy-mm-dd");
            r.date = *day;
            dated = true;
        } else if (name == "ABBREVPFO") {
            r.abbrevPfo = fieldText(text, transaction, "ABBREVPFO", trans);
        } else if (name == "ABBREV") {
            r.abbrev = fieldText(text, transaction, "ABBREV", trans);
        } else if (name == "PFOCODE") {
            r.pfoCode = fieldText(text, transaction, "PFOCODE", trans);
        } else if (name == "AUXPFOCODE") {
            r.auxPfoCode = fieldText(text, transaction, "AUXPFOCODE", trans);
        } else if (name == "TRANSTYPE") {
            r.transType = fieldText(text, transaction, "TRANSTYPE", trans);
        } else if (name == "QUANTITY") {
            r.quantity = parseQuantity(text, transaction);
        } else if (name == "UNITPRICE") {
            r.unitPrice = parseAmount(text, transaction, "UNITPRICE");
        } else if (name == "COMM") {
            r.comm = parseAmount(text, transaction, "COMM");
        } else if (name == "DIVIDEND") {
            r.dividend = parseAmount(text, transaction, "DIVIDEND");
        } else if (name == "IMPCREDIT") {
            r.impCredit = parseAmount(text, transaction, "IMPCREDIT");
        } else if (name == "TAXDEDUCTED") {
            r.taxDeducted = parseAmount(text, transaction, "TAXDEDUCTED");
        } else if (name == "CAPREDEMP") {
            r.capRedempt = parseAmount(text, transaction, "CAPREDEMP");
        }
    }
    // Only DATE is required; every other field keeps its empty default.
    if (!dated)
        refuse(transaction, "DATE", "the transaction has no date");
    return r;
}

} // namespace

std::string transXmlText(const std::vector<TransXmlRecord> &records)
{
    std::string out;
    // The reserve is only an estimate of the size, to cut down reallocation.
    out.reserve(64 + records.size() * 360);
    out += "<Quillbarrow>\r\n";
    for (const TransXmlRecord &r : records) {
        out += "<Transaction>\r\n";
        appendElement(out, "DATE", isoDate(r.date));
        out += "\r\n";
        appendElement(out, "ABBREVPFO", r.abbrevPfo);
        out += "\r\n";
        appendElement(out, "TRANSTYPE", r.transType);
        // No line break is written from TRANSTYPE through PFOCODE, so these nine elements share
        // one line.
        appendNumber(out, "UNITPRICE", r.unitPrice);
        appendElement(out, "QUANTITY", formatInteger(r.quantity.value_or(0)));
        appendNumber(out, "COMM", r.comm);
        appendNumber(out, "DIVIDEND", r.dividend);
        appendNumber(out, "IMPCREDIT", r.impCredit);
        appendNumber(out, "TAXDEDUCTED", r.taxDeducted);
        appendNumber(out, "CAPREDEMP", r.capRedempt);
        appendElement(out, "PFOCODE", r.pfoCode);
        out += "\r\n";
        appendElement(out, "ABBREV", r.abbrev);
        out += "\r\n";
        // Other empty texts are written as an open and close pair. The self-closing form has no
        // children, so textOf reads it back as "" too.
        if (r.auxPfoCode.empty())
            out += "<AUXPFOCODE />";
        else
            appendElement(out, "AUXPFOCODE", r.auxPfoCode);
        out += "</Transaction>\r\n";
    }
    out += "</Quillbarrow>\r\n";
    return out;
}

std::vector<TransXmlRecord> parseTransXml(std::string_view text)
{
    std::vector<TransXmlRecord> records;
    // An empty or whitespace-only text is handled before the parser sees it and gives no records.
    if (blank(text))
        return records;
    pugi::xml_document doc;
    // The bytes are taken as they stand (single-byte texts pass unchanged); a blank text stays a
    // blank, as a stray transaction's type is one.
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(),
                                                          text.size(),
                                                          pugi::parse_default
                                                              | pugi::parse_ws_pcdata_single,
                                                          pugi::encoding_utf8);
    if (!parsed) {
        const Position p = positionOf(text, static_cast<std::size_t>(parsed.offset));
        throw FormatError("Line " + std::to_string(p.line) + ", column " + std::to_string(p.column)
                          + ": " + parsed.description());
    }
    const TableDef trans = transTableDef();
    // The name of the root element is not checked. Only its direct Transaction children are read,
    // and deeper ones are ignored.
    const auto transactions = doc.document_element().children("Transaction");
    records.reserve(
        static_cast<std::size_t>(std::distance(transactions.begin(), transactions.end())));
    // The counter is incremented before each read, so the messages number the transactions from 1.
    std::size_t n = 0;
    for (const pugi::xml_node &node : transactions)
        records.push_back(readTransaction(node, ++n, trans));
    return records;
}

} // namespace qb
