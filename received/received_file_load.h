// Loading a saved received file on a loader's thread, in one go: the catalogue into PFOList and
// mainPFO (new stocks asked for from a year back), the file queued for the background worker, the
// price data taken as a download takes it, then, as after a download, the stocks that a service no
// longer lists moved to its delisted list with the days the price data still brought them, and every
// holding reconciled. All on the loader's own connection; the loader has stopped the background
// worker and waited for it.
#pragma once

#include <filesystem>

#include "platform/locale_format.h"

namespace qb {

class Clock;
class Database;
class LoaderSteps;
class Notifier;
class Registry;
class StockLocks;

// A loader's own connection to the main database and the services it uses on its thread.
struct LoaderConnection
{
    Database &db;
    std::filesystem::path dataDirectory;
    Registry &registry;
    Notifier &notifier;
    const Clock &clock;
    LocaleFormat locale;
    StockLocks &stockLocks;
};

// Loads the received file (any path: a file outside the data directory is copied in first, under its
// own name). With writeCsv each service's prices go to "<CODE>/<CODE>.CSV" as well. Reports through
// steps, whose last line is "Complete..." when every step succeeded (true), else "Complete with
// errors..." (false); a stop request (steps.Terminated()) ends the price data between entries.
bool ReadReceivedFile(const LoaderConnection &connection,
                      const std::filesystem::path &file,
                      bool writeCsv,
                      LoaderSteps &steps);

} // namespace qb
