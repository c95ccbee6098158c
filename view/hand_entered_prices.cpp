// New other investments and hand-entered day prices.
#include "view/hand_entered_prices.h"

#include <algorithm>
#include <cmath>

#include "analysis/stock_files.h"
#include "analysis/trading_day.h"
#include "database/data_module.h"
#include "database/list_rows.h"
#include "database/portfolio_store.h"
#include "database/schema.h"
#include "platform/errors.h"
#include "view/splits.h"
#include "view/typed_entries.h"

namespace qb {

namespace {

constexpr const char *kInvestmentCaption = "Error Loading New Investment";
constexpr const char *kPriceDataCaption = "Error Loading New Price Data";
constexpr const char *kPricesCaption = "Error Loading New Prices";
constexpr int kCenturyLimitDays = 3650;

bool namesOneFile(const std::string &abbreviation)
{
    return std::none_of(abbreviation.begin(), abbreviation.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == ' ' || byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7f;
    });
}

// The refusal for a stock whose row lacks what its table is found by; none when the row has it.
std::optional<Refusal> unpricedStock(const std::optional<PricedStock> &stock)
{
    if (!stock || stock->listCode.empty())
        return Refusal{kPricesCaption, "No Portfolio specified"};
    if (stock->abbrev.empty())
        return Refusal{kPricesCaption, "No Abbrev specified"};
    return std::nullopt;
}

bool stockExists(Database &db, const std::string &abbrevPfo)
{
    Statement stock(db, "SELECT 1 FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo");
    stock.bind(":sAbbrevPfo", Value(abbrevPfo));
    return stock.step();
}

// The day in the locale's form, moved back a century when it lies more than 3650 days ahead.
DayNumber typedDay(const std::string &text, DayNumber now, const LocaleFormat &locale)
{
    const std::optional<DayNumber> day = parseLocaleDate(text, locale, dateFromDayNumber(now).year);
    if (!day)
        throw ConvertError("'" + text + "' is not a valid date");
    return moveTypedDayBack(*day, now, kCenturyLimitDays);
}

} // namespace

std::optional<Refusal> AddOtherInvestment(TQuillbarrowDataModule &dm,
                                          std::string abbreviation,
                                          const std::string &description,
                                          std::string &abbrevPfo)
{
    if (abbreviation.size() > kOtherInvestmentAbbrevLength)
        abbreviation.resize(kOtherInvestmentAbbrevLength);
    if (abbreviation.empty())
        return Refusal{kInvestmentCaption, "Please enter a unique abbreviation"};
    if (!namesOneFile(abbreviation))
        return Refusal{kInvestmentCaption,
                       "Please enter an abbreviation without blanks, \"/\" or \"\\\""};
    if (description.empty())
        return Refusal{kInvestmentCaption, "Please enter a description"};
    Database &db = dm.mainDatabase();
    abbrevPfo = stockKeyInList(db, kOtherInvestmentsList, abbreviation);
    if (stockExists(db, abbrevPfo))
        return Refusal{kInvestmentCaption, "Please enter a unique abbreviation"};
    appendRow(db,
              kMainPfoTable,
              {{"ABBREV", Value(abbreviation)},
               {"PFOCODE", Value(kOtherInvestmentsList)},
               {"ABBREVPFO", Value(abbrevPfo)},
               {"DESCRIP", Value(description)}});
    return std::nullopt;
}

std::optional<PricedStock> findPricedStock(TQuillbarrowDataModule &dm, const std::string &abbrevPfo)
{
    Statement stock(dm.mainDatabase(),
                    "SELECT ABBREV, PFOCODE, DESCRIP FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo");
    stock.bind(":sAbbrevPfo", Value(abbrevPfo));
    if (!stock.step())
        return std::nullopt;
    return PricedStock{stock.column(0).toText(), stock.column(1).toText(), stock.column(2).toText()};
}

std::optional<Refusal> AddDayPrices(TQuillbarrowDataModule &dm,
                                    const std::string &abbrevPfo,
                                    const DayPriceEntries &entries)
{
    const LocaleFormat &locale = dm.locale();
    if (entries.date.empty())
        return Refusal{"Error Loading New Data", "Please enter a unique date"};
    DayNumber day = 0;
    try {
        day = typedDay(entries.date, dm.clock().now(), locale);
    } catch (const std::exception &e) {
        return Refusal{"Date Read Error", exceptionText(e)};
    }
    const std::pair<const std::string *, const char *> prices[] = {
        {&entries.open, "Please enter an Open price"},
        {&entries.low, "Please enter a Low price"},
        {&entries.high, "Please enter a High price"},
        {&entries.close, "Please enter a Close price"},
    };
    float price[4] = {};
    for (std::size_t i = 0; i < std::size(prices); ++i) {
        try {
            price[i] = typedPrice(*prices[i].first, locale);
        } catch (const ConvertError &) {
            return Refusal{kPriceDataCaption, prices[i].second};
        }
    }
    std::int32_t volume = 0;
    try {
        volume = typedWholeNumber(entries.volume);
    } catch (const ConvertError &) {
        return Refusal{kPriceDataCaption, "Please enter the number of shares traded"};
    }
    // The day as every other way into a price table takes one: a time of day typed with the date is
    // dropped, and a day that cannot have been traded is refused. Rounding to the stored
    // ten-thousandths keeps the prices' order and range, so the rule holds for the day as stored too.
    day = std::floor(day);
    if (const DayFault fault = tradingDayFault(
            {day, price[0], price[1], price[2], price[3], static_cast<double>(volume)});
        fault != DayFault::None)
        return Refusal{kPriceDataCaption,
                       std::string("Please correct the entries: ") + dayFaultText(fault)};
    double stored[4] = {};
    for (std::size_t i = 0; i < std::size(stored); ++i)
        stored[i] = storedPrice(price[i]);
    if (std::optional<Refusal> refusal = unpricedStock(findPricedStock(dm, abbrevPfo)))
        return refusal;

    std::optional<std::filesystem::path> stateFile; // the stock's ".qb"
    {
        const StockLocks::Held held = dm.stockLocks().lock(abbrevPfo);
        // The row read again once the stock is had: it may have moved or gone meanwhile, and a day
        // goes only into the table that the stock's row leads to.
        const std::optional<PricedStock> stock = findPricedStock(dm, abbrevPfo);
        if (std::optional<Refusal> refusal = unpricedStock(stock))
            return refusal;
        const auto table = stockFilePath(dm.sDataDirectory, stock->listCode, abbrevPfo, ".db");
        stateFile = stockFilePath(dm.sDataDirectory, stock->listCode, abbrevPfo, ".qb");
        if (!table || !stateFile)
            throw FormatError("The stock " + abbrevPfo + " names no file");
        // The named stock's own table, whatever Stock1 was open on.
        if (!dm.OpenStock1(table->string()))
            throw DatabaseError("The price table of " + abbrevPfo + " could not be opened");
        Table &prices = dm.Stock1;
        if (prices.Locate("STKDATE", {Value(day)}))
            return Refusal{kPricesCaption, "Please enter a unique date"};
        prices.Append();
        prices.FieldByName("STKDATE").setDateTime(day);
        prices.FieldByName("OPEN").setFloat(stored[0]);
        prices.FieldByName("LOW").setFloat(stored[1]);
        prices.FieldByName("HIGH").setFloat(stored[2]);
        prices.FieldByName("CLOSE").setFloat(stored[3]);
        prices.FieldByName("VOLUME").setInteger(volume);
        prices.Post();
    }
    Statement latest(dm.mainDatabase(),
                     "UPDATE mainPFO SET RECDATE = :dtDate, PRICE = :cuClose WHERE ABBREVPFO = "
                     ":sAbbrevPfo AND (RECDATE IS NULL OR RECDATE < :dtDate)");
    latest.bind(":dtDate", Value(day))
        .bind(":cuClose", Value(stored[3]))
        .bind(":sAbbrevPfo", Value(abbrevPfo));
    latest.run();
    dm.RecalculateStock1(abbrevPfo, stateFile->string());
    dm.ReconcileStockTransactions(abbrevPfo);
    return std::nullopt;
}

} // namespace qb
