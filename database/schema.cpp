// Table layouts of the main database.
#include "database/schema.h"

#include <string>

namespace qb {

namespace {

// Only text fields carry a width; the other helpers below pass 0, as their types have no declared
// length.
FieldDef str(const char *name, int size)
{
    return {name, FieldType::String, size};
}
FieldDef integer(const char *name)
{
    return {name, FieldType::Integer, 0};
}
FieldDef flt(const char *name)
{
    return {name, FieldType::Float, 0};
}
FieldDef money(const char *name)
{
    return {name, FieldType::Currency, 0};
}
FieldDef date(const char *name)
{
    return {name, FieldType::DateTime, 0};
}
FieldDef boolean(const char *name)
{
    return {name, FieldType::Boolean, 0};
}
FieldDef autoInc(const char *name)
{
    // AutoInc fields carry no width either; each table here that has one uses it as its first
    // field, INDEX or PFOINDEX.
    return {name, FieldType::AutoInc, 0};
}

// name1 .. name32 (prefix + n + suffix), each of one type.
void addNumbered(std::vector<FieldDef> &fields,
                 int first,
                 int last,
                 const std::string &prefix,
                 const std::string &suffix,
                 FieldType type,
                 int size = 0)
{
    // Both bounds are inclusive and each name is prefix, number, suffix: first 1, last 32, prefix
    // "D", suffix "PARENT" gives D1PARENT through D32PARENT, 32 fields appended after whatever the
    // vector already holds.
    for (int n = first; n <= last; ++n)
        fields.push_back({prefix + std::to_string(n) + suffix, type, size});
}

} // namespace

TableDef transTableDef()
{
    // Field order here is column order. Besides the primary INDEX, TrnAbPfoDIndex orders rows by
    // stock key then date, and it is the only index of this table built with flags 0 rather than
    // ixCaseInsensitive.
    return {kTransTable,
            {autoInc("INDEX"),   date("TRNDATE"),      str("PFOCODE", 10),
             str("ABBREV", 10),  str("ABBREVPFO", 20), str("TRANSTYPE", 1),
             money("UNITPRICE"), integer("QUANTITY"),  money("COMM"),
             money("BOUGHTFOR"), money("SOLDFOR"),     money("DIVIDEND"),
             money("IMPCREDIT"), money("TAXDEDUCTED"), money("CAPREDEMPT"),
             money("CURRVALUE"), money("EFFB4TAX"),    money("EFFAFTERTAX"),
             date("CURRDATE"),   str("AUXPFOCODE", 10)},
            {{"TransactionIndex", {"INDEX"}, ixPrimary},
             {"TransactionDateIndex", {"TRNDATE"}, ixCaseInsensitive},
             {"TransactionPfoAbbrevIndex", {"ABBREVPFO"}, ixCaseInsensitive},
             {"TrnAbPfoDIndex", {"ABBREVPFO", "TRNDATE"}, 0}}};
}

TableDef pfoListTableDef()
{
    TableDef d{kPfoListTable,
               {autoInc("PFOINDEX"),
                str("CODE", 10),
                str("DESCRIP", 50),
                date("RECEIVED"),
                money("WORTH"),
                money("BOUGHTFOR"),
                money("DIVIDEND"),
                money("SOLDFOR"),
                flt("IRR")},
               {{"PFOListIndex", {"PFOINDEX"}, ixPrimary},
                {"PFOListCode", {"CODE"}, ixCaseInsensitive}}};
    // The numbered fields are appended after the initializer's, so the layout runs
    // DESCBIT1..DESCBIT32, then SERVICE, then D1PARENT..D32PARENT; moving these calls would
    // reorder the table's columns.
    addNumbered(d.fields, 1, 32, "DESCBIT", "", FieldType::String, 50);
    d.fields.push_back(integer("SERVICE"));
    addNumbered(d.fields, 1, 32, "D", "PARENT", FieldType::Integer);
    return d;
}

TableDef mainPfoTableDef()
{
    // ABBREVPFO is the primary key through an unnamed index, so the table holds at most one row
    // per stock key.
    TableDef d{kMainPfoTable,
               {str("ABBREVPFO", 20),
                str("PFOCODE", 10),
                str("ABBREV", 10),
                str("DESCRIP", 50),
                date("RECDATE"),
                date("DAY1"),
                money("PRICE"),
                money("STOPLOSS"),
                date("SLDATE"),
                money("STARTGAIN"),
                date("SGDATE"),
                integer("QUANTITY"),
                money("BOUGHTFOR"),
                money("DIVIDEND"),
                money("SOLDFOR"),
                flt("IRR")},
               {{"", {"ABBREVPFO"}, ixPrimary}}};
    // The 36 names of this list are appended as Float fields in this order, right after IRR and
    // before the 24 Integer fields of the next loop.
    for (const char *name :
         {"MAXPRICE",   "MINPRICE",   "MAXVOL",     "MINVOL",    "LASTLOW",   "LASTHIGH",
          "fBoHShort",  "fBoLShort",  "fBoHLong",   "fBoLLong",  "fRsiShort", "fRsiLong",
          "fVaShort",   "fVaLong",    "fPsShort",   "fPsLong",   "fVsShort",  "fVsLong",
          "fDmShort",   "fDmLong",    "fMa1Short",  "fMa2Short", "fMa1Long",  "fMa2Long",
          "fEMa1Short", "fEMa2Short", "fEMa1Long",  "fEMa2Long", "fMaeShort", "fMaeLong",
          "fBbShort",   "fBbLong",    "fMacdShort", "fMacdLong", "iBoShort",  "iBoLong"})
        d.fields.push_back(flt(name));
    for (const char *name :
         {"iRsiShort", "iRsiLong", "iVaShort",   "iVaLong",    "iPsShort",   "iPsLong",
          "iVsShort",  "iVsLong",  "iDmShort",   "iDmLong",    "iMa1Short",  "iMa2Short",
          "iMa1Long",  "iMa2Long", "iEMa1Short", "iEMa2Short", "iEMa1Long",  "iEMa2Long",
          "iMaeShort", "iMaeLong", "iBbShort",   "iBbLong",    "iMacdShort", "iMacdLong"})
        d.fields.push_back(integer(name));
    // After the indicator fields come CALCD, then BIT1..BIT32, and UPDATED last, so UPDATED is the
    // final column.
    d.fields.push_back(boolean("CALCD"));
    addNumbered(d.fields, 1, 32, "BIT", "", FieldType::Boolean);
    d.fields.push_back(date("UPDATED"));
    return d;
}

TableDef pfoTableDef()
{
    TableDef d{kPfoTable,
               {autoInc("INDEX"),
                str("PFO", 10),
                str("PFOCODE", 10),
                str("ABBREV", 10),
                str("ABBREVPFO", 20),
                integer("QUANTITY"),
                money("BOUGHTFOR"),
                money("DIVIDEND"),
                money("SOLDFOR"),
                flt("IRR")},
               {{"PFOMasterIndex", {"INDEX"}, ixPrimary},
                {"PFOMasterAbbrevPfoIndex", {"ABBREVPFO"}, ixCaseInsensitive}}};
    // The range starts at 0, so this adds 33 Float fields, FBIT0 through FBIT32.
    addNumbered(d.fields, 0, 32, "FBIT", "", FieldType::Float);
    return d;
}

std::vector<IndexDef> stockIndexDefs()
{
    // stockTableDef takes its index list from this function, so the two cannot disagree;
    // StockAbPfoDIndex, like Trans's TrnAbPfoDIndex, pairs the stock key with the date and has
    // flags 0.
    return {{"StockIndex", {"INDEX"}, ixPrimary},
            {"StockPfoAbbrevIndex", {"ABBREVPFO"}, ixCaseInsensitive},
            {"StockDateIndex", {"STKDATE"}, ixCaseInsensitive},
            {"StockAbPfoDIndex", {"ABBREVPFO", "STKDATE"}, 0}};
}

TableDef stockTableDef()
{
    TableDef d{kStockTable,
               {autoInc("INDEX"),
                str("PFOCODE", 10),
                str("ABBREV", 10),
                str("ABBREVPFO", 20),
                date("STKDATE"),
                money("OPEN"),
                money("LOW"),
                money("HIGH"),
                money("CLOSE"),
                integer("VOLUME")},
               stockIndexDefs()};
    // These 18 indicator columns follow VOLUME as Float fields, in the order listed.
    for (const char *name : {"MA1SHORT",
                             "MA1LONG",
                             "MA2SHORT",
                             "MA2LONG",
                             "EMA1SHORT",
                             "EMA1LONG",
                             "EMA2SHORT",
                             "EMA2LONG",
                             "PSSHORT",
                             "PSLONG",
                             "VSSHORT",
                             "VSLONG",
                             "DMSHORT",
                             "DMLONG",
                             "RSISHORT",
                             "RSILONG",
                             "VISHORT",
                             "VILONG"})
        d.fields.push_back(flt(name));
    return d;
}

TableDef livePfoTableDef()
{
    // ABBREVPFO is the primary key, so this table holds at most one row per stock key.
    return {kLivePfoTable,
            {str("ABBREVPFO", 20),
             str("PFOCODE", 10),
             str("ABBREV", 10),
             str("DESCRIP", 50),
             date("DATEREAD"),
             date("LASTTRADE"),
             money("LASTPRICE"),
             integer("DAYSVOLUME"),
             money("DAYSOPEN"),
             money("DAYSLOW"),
             money("DAYSHIGH"),
             str("INTERNET", 70)},
            {{"", {"ABBREVPFO"}, ixPrimary}}};
}

TableDef smsTableDef()
{
    // UNIQUEID is the primary key; SmsAlertStore::add relies on it being unique when it searches
    // downward for a free identifier.
    return {kSmsTable,
            {integer("UNIQUEID"),
             str("ABBREVPFO", 20),
             money("STARTGAIN"),
             money("STOPLOSS"),
             date("EXPIRE"),
             str("STATUS", 20),
             integer("STATUSCODE"),
             str("SMSPHONE", 50),
             str("PFOCODE", 10),
             integer("SERVICE"),
             str("ABBREV", 10)},
            {{"", {"UNIQUEID"}, ixPrimary}}};
}

const std::vector<std::string_view> &mainPfoColumnsNotCarried()
{
    // The function-local static is built once, on the first call, and the returned reference stays
    // valid for the rest of the program.
    static const std::vector<std::string_view> columns = {"fMaeShort",
                                                          "fMaeLong",
                                                          "fBbShort",
                                                          "fBbLong",
                                                          "iBoShort",
                                                          "iBoLong",
                                                          "iMaeShort",
                                                          "iMaeLong",
                                                          "iBbShort",
                                                          "iBbLong"};
    return columns;
}

std::optional<TransType> transTypeFromCode(std::string_view code)
{
    // Only a single character is accepted: "" and "BS" give nullopt, and the match is
    // case-sensitive, so "b" gives nullopt too.
    if (code.size() != 1)
        return std::nullopt;
    switch (code[0]) {
    case 'B':
        return TransType::Buy;
    case 'S':
        return TransType::Sell;
    case 'D':
        return TransType::Dividend;
    case 'I':
        return TransType::Instalment;
    default:
        return std::nullopt;
    }
}

std::string_view smsStatusText(std::int32_t code)
{
    // The cases mirror SmsStatusCode's values 0 to 4; the returned view points at string literals,
    // which live for the whole program, so callers may keep it.
    switch (code) {
    case 0:
        return "Upload Required";
    case 1:
        return "Confirmed";
    case 2:
        return "Delete Upload Reqd";
    case 3:
        return "SMS Message Sent";
    case 4:
        return "Waiting Confirm";
    default:
        return "Unknown";
    }
}

} // namespace qb
