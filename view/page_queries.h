// The queries of the stock view's Live and Sms pages: the live rows a portfolio's stocks get and their
// live quotes, and the SMS alerts of a list or of every list. Each query fills the caller's query
// (read-only), opens it and returns 0; codes go in as parameters.
#pragma once

#include <string>

namespace qb {

class Database;
class Query;

// A live row (ABBREVPFO, ABBREV, PFOCODE = the portfolio's code, INTERNET = the quote source) for each
// stock of the portfolio that has none yet, in one statement; returns the rows added.
int AddLivePortfolioRows(Database &db, const std::string &code, const std::string &internet);
// ABBREVPFO, DATEREAD, LASTTRADE, LASTPRICE, DAYSVOLUME, DAYSOPEN, DAYSLOW, DAYSHIGH, INTERNET of the
// live rows of the portfolio's stocks that mainPFO holds, by ABBREVPFO.
int QueryLiveQuotes(Query &query, const std::string &code);
// ABBREVPFO, UNIQUEID, STARTGAIN, STOPLOSS, EXPIRE, STATUS, SMSPHONE of every alert, or of the alerts
// whose PFOCODE is the list's code, by ABBREVPFO.
int QueryAllSmsAlerts(Query &query);
int QueryListSmsAlerts(Query &query, const std::string &code);

} // namespace qb
