// Moving a service's stale stocks into its delisted list.
#include "maintenance/delisting.h"

#include <optional>

#include "database/data_module.h"
#include "database/schema.h"
#include "maintenance/module_access.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"
#include "received/delisted_move.h"

namespace qb {
namespace {

constexpr const char *kDelistingErrorCaption = "DelistAppropriate Error";
constexpr std::size_t kKeyColumnSize = 20; // ABBREVPFO

struct ServiceRow
{
    std::string code, description;
};

std::optional<ServiceRow> findService(Database &db, int service)
{
    Statement s(db, "SELECT CODE, DESCRIP FROM PFOList WHERE SERVICE = ?1 ORDER BY rowid");
    s.bind(1, Value(service));
    if (!s.step())
        return std::nullopt;
    return ServiceRow{s.column(0).toText(), s.column(1).toText()};
}

bool isBlankOrControl(unsigned char c)
{
    return c <= ' ' || c == 0x7f;
}

std::string trimmed(const std::string &text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlankOrControl(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && isBlankOrControl(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

struct Candidate
{
    std::string abbrevPfo, abbrev;
};

// The service's stocks updated before the day, then those never updated.
std::vector<Candidate> candidates(Database &db, const std::string &code, DayNumber day)
{
    std::vector<Candidate> found;
    for (const char *condition : {"UPDATED < :dtUpdated", "UPDATED IS NULL"}) {
        Statement s(db,
                    std::string("SELECT ABBREVPFO, ABBREV FROM mainPFO WHERE ") + condition
                        + " AND PFOCODE = :sPfoCode ORDER BY ABBREVPFO");
        if (s.parameterIndex(":dtUpdated"))
            s.bind(":dtUpdated", Value(day));
        s.bind(":sPfoCode", Value(code));
        while (s.step())
            found.push_back({s.column(0).toText(), s.column(1).toText()});
    }
    return found;
}

bool stockExists(Database &db, const std::string &abbrevPfo)
{
    Statement s(db, "SELECT 1 FROM mainPFO WHERE ABBREVPFO = ?1");
    s.bind(1, Value(abbrevPfo));
    return s.step();
}

void moveStock(Database &db, const DelistedStock &stock, const std::string &listCode)
{
    for (const char *table : {"Stock", "mainPFO"}) {
        Statement(db,
                  std::string("UPDATE ") + table
                      + " SET ABBREVPFO = :sNewAbbrevPfo, PFOCODE = :sNewPfo "
                        "WHERE ABBREVPFO = :sOldAbbrevPfo")
            .bind(":sNewAbbrevPfo", Value(stock.newKey))
            .bind(":sNewPfo", Value(listCode))
            .bind(":sOldAbbrevPfo", Value(stock.oldKey))
            .run();
    }
}

void addDelistedList(Database &db, const std::string &listCode, const std::string &description)
{
    Statement s(db, "SELECT 1 FROM PFOList WHERE CODE = ?1");
    s.bind(1, Value(listCode));
    if (s.step())
        return;
    appendRow(db,
              kPfoListTable,
              {{"DESCRIP", Value(cutToColumn("Delisted " + description, kDescriptionColumnSize))},
               {"CODE", Value(listCode)},
               {"SERVICE", Value(ServiceKind::Delisted)}});
}

} // namespace

Delisting DelistAppropriate(TQuillbarrowDataModule &dm, int service, DayNumber day)
{
    Delisting result;
    WorkerPause pause(dm);
    const char *caption = kDelistingErrorCaption;
    try {
        Database &db = mainDatabaseOf(dm);
        const std::optional<ServiceRow> row = findService(db, service);
        if (!row) {
            const std::string text = "Unable to find Service " + std::to_string(service);
            dm.notifier().error(kDelistingErrorCaption, text);
            dm.LogProgress(text);
            return result;
        }
        const std::string listCode = cutToColumn(delistedListCode(service, row->code),
                                                 kCodeColumnSize);
        Transaction t(db);
        for (const Candidate &c : candidates(db, row->code, day)) {
            const DelistedStock stock{c.abbrevPfo,
                                      cutToColumn(trimmed(c.abbrev) + listCode, kKeyColumnSize)};
            if (stockExists(db, stock.newKey)) {
                result.keyInUse.push_back(stock);
                continue;
            }
            dm.LogProgress("Transferring " + stock.oldKey + " to ZDELISTED");
            moveStock(db, stock, listCode);
            result.moved.push_back(stock);
        }
        if (!result.moved.empty()) {
            caption = "Delist Stock PfolistTable Error";
            addDelistedList(db, listCode, row->description);
        }
        t.commit();
    } catch (const std::exception &e) {
        dm.notifier().error(caption, exceptionText(e));
        return {};
    }
    if (!result.keyInUse.empty()) {
        std::string text;
        for (const DelistedStock &stock : result.keyInUse) {
            if (!text.empty())
                text += '\n';
            text += "Unable to transfer " + stock.oldKey + " to " + stock.newKey
                    + ": the key is in use";
        }
        dm.notifier().error(kDelistingErrorCaption, text);
    }
    return result;
}

} // namespace qb
