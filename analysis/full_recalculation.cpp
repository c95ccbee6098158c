// The full recalculation over the price table and the summary it leaves in the main stock list.
#include "analysis/full_recalculation.h"

#include <cmath>

#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/table.h"

namespace qb {

namespace {

void traceRow(std::FILE *trace, const PriceRow &row, const IndicatorRow &results)
{
    std::fprintf(trace,
                 "%s,%.9g,%.9g,%.9g,%.9g,%d",
                 yyyymmdd(row.date).c_str(),
                 static_cast<double>(row.open),
                 static_cast<double>(row.prices.low),
                 static_cast<double>(row.prices.high),
                 static_cast<double>(row.prices.close),
                 static_cast<int>(row.prices.volume));
    for (float value : results)
        std::fprintf(trace, ",%.9g", static_cast<double>(value));
    std::fputc('\n', trace);
}

} // namespace

RecalculatedTable recalculateIndicatorColumns(Database &db,
                                              TechniqueSet &techniques,
                                              PriceTableRows &scratch,
                                              bool compareStored,
                                              std::FILE *trace)
{
    readPriceRows(db, scratch, compareStored);
    const std::vector<PriceRow> &rows = scratch.rows;
    std::size_t undated = 0;
    while (undated < rows.size() && !rows[undated].dated)
        deleteRow(db, rows[undated++].rowid);
    const std::span<const PriceRow> days(rows.data() + undated, rows.size() - undated);

    IndicatorWriter writer(db);
    std::size_t at = undated;
    feedDays(techniques, days, [&](const PriceRow &row, const IndicatorRow &results) {
        if (!compareStored || !holdsIndicators(scratch.stored[at], results))
            writer.write(row.rowid, results);
        if (trace)
            traceRow(trace, row, results);
        ++at;
    });

    RecalculatedTable done;
    done.rows = days.size();
    done.deletedRows = undated;
    if (!days.empty()) {
        done.firstDate = static_cast<float>(days.front().date);
        done.lastDate = static_cast<float>(std::trunc(days.back().date));
    }
    return done;
}

void writeMainPfoSummary(Table &mainPfo, const TechniqueSummary &summary)
{
    mainPfo.Edit();
    mainPfo.FieldByName("CALCD").setBool(true);
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        mainPfo.FieldByName(kSummarySignalFields[i]).setInteger(summary.signals[i]);
        mainPfo.FieldByName(kSummaryValueFields[i]).setFloat(summary.values[i]);
    }
    mainPfo.Post();
}

} // namespace qb
