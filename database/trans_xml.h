// "Trans.xml", the transactions as a text file the user can keep and edit: one writer of its exact
// form and one reader. The texts are single-byte as the table holds them; the writer escapes '&', '<'
// and '>', the reader unescapes and also takes a raw '&'. The reader expands no entity of a document
// type and reads no other file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/day_number.h"

namespace qb {

inline constexpr const char *kTransXmlFile = "Trans.xml";

// The fields of one transaction that the file carries. An empty number or text is nullopt or "": the
// writer writes "0" or an empty element for it, the reader leaves the field empty.
struct TransXmlRecord
{
    DayNumber date = 0;
    std::string abbrevPfo;
    std::string transType;
    std::optional<double> unitPrice;
    std::optional<std::int64_t> quantity;
    std::optional<double> comm;
    std::optional<double> dividend;
    std::optional<double> impCredit;
    std::optional<double> taxDeducted;
    std::optional<double> capRedempt;
    std::string pfoCode;
    std::string abbrev;
    std::string auxPfoCode;
};

// The whole file: "<Quillbarrow>", a Transaction element per record (DATE and ABBREVPFO on lines of
// their own, the nine elements TRANSTYPE .. PFOCODE on one line, then ABBREV, then AUXPFOCODE, or
// "<AUXPFOCODE />" when empty, directly followed by "</Transaction>"), "</Quillbarrow>"; CR LF line
// ends, dates yyyy-mm-dd, numbers in the shortest form of up to 15 significant digits with '.'.
std::string transXmlText(const std::vector<TransXmlRecord> &records);

// Reads the Transaction elements of the document element in order. In each: DATE must be a date
// yyyy-mm-dd; numbers take '.' or ',' as their decimal point and must be amounts of money; QUANTITY is
// a whole number of the table's integer range; texts must fit their field. Other elements are passed
// over; of an element given twice the last counts. An empty or blank text gives no records. Throws
// FormatError naming the line and column of a parse error, or the transaction (from 1) and the
// element whose value is refused.
std::vector<TransXmlRecord> parseTransXml(std::string_view text);

} // namespace qb
