// Where received data is written: a connection to the main database and the program's services that
// the decoding of received data uses. A download decodes on the data module's own connection on the
// main thread; a loader loads a saved received file on a connection of its own, on its own thread.
#pragma once

#include <filesystem>
#include <string>

#include "platform/locale_format.h"

namespace qb {

class Clock;
class Database;
class Notifier;
class Registry;
class StockLocks;

class ReceivedDataSite
{
public:
    virtual ~ReceivedDataSite() = default;
    // The main database; DatabaseError when it is not open.
    virtual Database &database() = 0;
    virtual const std::string &dataDirectory() const = 0;
    virtual Registry &registry() = 0;
    virtual Notifier &notifier() = 0;
    virtual const Clock &clock() const = 0;
    virtual const LocaleFormat &locale() const = 0;
    // The locks that keep the workers, the main thread and other programs off each other's stock.
    virtual StockLocks &stockLocks() = 0;
    // Before the decoding starts: no background worker may use the queue or the tables meanwhile.
    virtual void stopWorkerAndWait() = 0;
    // Rebuilds mainPFO after a stock list that could not be checked. Throws on failure.
    virtual void regenerateMainPfo() = 0;
    // Before a stock's files move: the site's own open object on the price table is closed.
    virtual void releaseStockTable(const std::filesystem::path &table) = 0;
};

} // namespace qb
