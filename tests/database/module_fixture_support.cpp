// The running data module of the service tests.
#include "module_fixture_support.h"

#include <condition_variable>
#include <mutex>

#include "database/schema.h"
#include "database/transaction_amounts.h"
#include "platform/query.h"

namespace qb::test {

// Steps the cursor from Open to Eof, so a query with no rows gives an empty string. A NULL field
// prints as NULL, while an empty text field prints as nothing between its commas, so expected
// strings can tell the two apart.
std::string queryRows(Database &db, const std::string &sql)
{
    Query q(db, sql);
    q.Open();
    std::string out;
    for (; !q.Eof(); q.Next()) {
        for (int i = 0; i < q.fieldCount(); ++i) {
            if (i > 0)
                out += ',';
            out += q.Fields(i).isNull() ? std::string("NULL") : q.Fields(i).toText();
        }
        out += ";";
    }
    return out;
}

// Records the request when the body is built, not when the worker runs it.
WorkerController::Body RecordingModuleHooks::BackgroundLoadWorker(TQuillbarrowDataModule &)
{
    calls.push_back("start worker");
    // The body runs on the worker's own thread, which is why workersEnded is atomic while calls is
    // kept to the main thread.
    return [this](std::stop_token stop, std::uint64_t) {
        std::mutex m;
        std::condition_variable_any stopped;
        std::unique_lock lock(m);
        // The predicate is never true, and the mutex and condition are local, so no notify can end
        // the wait. It returns only once a stop is requested on the token, and only then is the
        // worker counted as ended.
        stopped.wait(lock, stop, [] { return false; });
        ++workersEnded;
    };
}

ModuleFixture::ModuleFixture(MonotonicClock *monotonic)
    : monotonicClock(monotonic)
{
    // The data directory must exist before restart builds the module on it.
    std::filesystem::create_directories(data);
    restart();
}

ModuleFixture::~ModuleFixture() = default;

void ModuleFixture::restart()
{
    // Resetting first destroys the old module before the new one is built. Assigning make_unique
    // directly would construct the new module while the old one still held the same files.
    dm.reset();
    dm = std::make_unique<TQuillbarrowDataModule>(
        DataModuleEnvironment{data, notifier, clock, registry, mainThread, {}, hooks, monotonicClock});
    // Runs the module's create handler once the module exists. hooks is read at each restart, so
    // setting it before a restart takes effect.
    dm->QuillbarrowDataModuleCreate();
}

void ModuleFixture::addStock(const std::string &listCode,
                             const std::string &abbrev,
                             const std::string &description,
                             double price,
                             DayNumber recDate)
{
    // The key is abbrev followed by list code: BHP and ASX give BHPASX, the key that addContent,
    // addTransaction and the tests use.
    Statement(db(),
              "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, PRICE, RECDATE) VALUES(:k, "
              ":l, :a, :d, :p, :r)")
        .bind(":k", Value(abbrev + listCode))
        .bind(":l", Value(listCode))
        .bind(":a", Value(abbrev))
        .bind(":d", Value(description))
        .bind(":p", Value(price))
        .bind(":r", Value(recDate))
        .run();
}

void ModuleFixture::addList(std::int64_t pfoIndex,
                            const std::string &code,
                            std::int32_t service,
                            const std::string &description)
{
    // Goes straight to the table, so the caller picks PFOINDEX, which the tests use to steer the
    // next code the module gives.
    Statement(db(), "INSERT INTO PFOList(PFOINDEX, CODE, DESCRIP, SERVICE) VALUES(:i, :c, :d, :s)")
        .bind(":i", Value(pfoIndex))
        .bind(":c", Value(code))
        .bind(":d", Value(description))
        .bind(":s", Value(service))
        .run();
}

void ModuleFixture::addContent(const std::string &portfolioCode, const std::string &abbrevPfo)
{
    // The list code and abbreviation are copied from the stock's mainPFO row, so the stock must be
    // added first.
    Query stock(db(), "SELECT PFOCODE, ABBREV FROM mainPFO WHERE ABBREVPFO = :k");
    stock.ParamByName("k", Value(abbrevPfo));
    stock.Open();
    Statement(db(), "INSERT INTO PFO(PFO, PFOCODE, ABBREV, ABBREVPFO) VALUES(:p, :l, :a, :k)")
        .bind(":p", Value(portfolioCode))
        .bind(":l", stock.Fields(0))
        .bind(":a", stock.Fields(1))
        .bind(":k", Value(abbrevPfo))
        .run();
}

void ModuleFixture::addTransaction(const std::string &abbrevPfo,
                                   const std::string &type,
                                   DayNumber date,
                                   std::int64_t quantity,
                                   double unitPrice,
                                   double commission,
                                   const std::string &portfolioCode)
{
    // When transTypeFromCode does not know the type code, the amounts stay as TransactionAmounts
    // default-constructs them.
    TransactionAmounts amounts;
    if (const std::optional<TransType> kind = transTypeFromCode(type))
        amounts = transactionAmounts(*kind,
                                     quantity,
                                     Currency::fromDouble(unitPrice),
                                     Currency::fromDouble(commission),
                                     Currency::fromDouble(unitPrice));
    // A dividend, type D, stores no quantity or unit price; its amount goes to DIVIDEND instead.
    const bool dividend = type == "D";
    // AUXPFOCODE is bound even when portfolioCode is empty, so an unlinked transaction reads back
    // with an empty field rather than NULL.
    Statement(db(),
              "INSERT INTO Trans(TRNDATE, ABBREVPFO, TRANSTYPE, QUANTITY, UNITPRICE, COMM, "
              "DIVIDEND, BOUGHTFOR, "
              "SOLDFOR, EFFB4TAX, AUXPFOCODE) VALUES(:d, :k, :t, :q, :p, :c, :v, :b, :s, :e, :a)")
        .bind(":d", Value(date))
        .bind(":k", Value(abbrevPfo))
        .bind(":t", Value(type))
        .bind(":q", dividend ? Value() : Value(quantity))
        .bind(":p", dividend ? Value() : Value(unitPrice))
        .bind(":c", Value(commission))
        .bind(":v", dividend ? Value(unitPrice) : Value())
        .bind(":b", Value(amounts.boughtFor.toDouble()))
        .bind(":s", Value(amounts.soldFor.toDouble()))
        .bind(":e", Value(amounts.effB4Tax.toDouble()))
        .bind(":a", Value(portfolioCode))
        .run();
}

std::vector<std::string> ModuleFixture::messages() const
{
    std::vector<std::string> out;
    for (const auto &m : notifier.messages())
        out.push_back(m.caption + ": " + m.text);
    return out;
}

} // namespace qb::test
