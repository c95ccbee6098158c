// The Live and Sms pages' SQL; every value is a bound parameter.
#include "view/page_queries.h"

#include "platform/database.h"
#include "platform/query.h"

namespace qb {

namespace {

// The portfolio's lines with their stocks' rows, and the portfolio chosen.
constexpr const char *kPortfolioJoin = " FROM PFO p JOIN mainPFO m ON m.ABBREVPFO = p.ABBREVPFO";
constexpr const char *kOfPortfolio = " WHERE p.PFO = :sCode";
constexpr const char *kSmsColumns = "SELECT ABBREVPFO, UNIQUEID, STARTGAIN, STOPLOSS, EXPIRE, "
                                    "STATUS, SMSPHONE FROM sms";

// The Sms page's columns followed by REST. Appended in place: GCC 12 at -O3 can report the moved result
// of operator+ on a string as read out of bounds, which is not so.
std::string smsSql(const char *rest)
{
    std::string sql = kSmsColumns;
    sql += rest;
    return sql;
}

int open(Query &query, std::string sql, const std::string *code)
{
    query.SetSql(std::move(sql));
    if (code)
        query.ParamByName("sCode", Value(*code));
    query.Open();
    return 0;
}

} // namespace

int AddLivePortfolioRows(Database &db, const std::string &code, const std::string &internet)
{
    Statement insert(db,
                     std::string("INSERT INTO livePFO (ABBREVPFO, ABBREV, PFOCODE, INTERNET) "
                                 "SELECT m.ABBREVPFO, MIN(m.ABBREV), :sCode, :sInternet")
                         + kPortfolioJoin + kOfPortfolio
                         + " AND m.ABBREVPFO NOT IN (SELECT ABBREVPFO FROM livePFO"
                           " WHERE ABBREVPFO IS NOT NULL) GROUP BY m.ABBREVPFO");
    insert.bind(":sCode", Value(code)).bind(":sInternet", Value(internet));
    return insert.run();
}

int QueryLiveQuotes(Query &query, const std::string &code)
{
    return open(query,
                std::string("SELECT l.ABBREVPFO AS ABBREVPFO, l.DATEREAD AS DATEREAD, l.LASTTRADE "
                            "AS LASTTRADE, l.LASTPRICE AS LASTPRICE, l.DAYSVOLUME AS DAYSVOLUME, "
                            "l.DAYSOPEN AS DAYSOPEN, l.DAYSLOW AS DAYSLOW, l.DAYSHIGH AS DAYSHIGH, "
                            "l.INTERNET AS INTERNET")
                    + kPortfolioJoin + " JOIN livePFO l ON l.ABBREVPFO = p.ABBREVPFO" + kOfPortfolio
                    + " ORDER BY l.ABBREVPFO",
                &code);
}

int QueryAllSmsAlerts(Query &query)
{
    return open(query, smsSql(" ORDER BY ABBREVPFO"), nullptr);
}

int QueryListSmsAlerts(Query &query, const std::string &code)
{
    return open(query, smsSql(" WHERE PFOCODE = :sCode ORDER BY ABBREVPFO"), &code);
}

} // namespace qb
