// A stock that its data service no longer lists, moved to the service's delisted list: the list code
// is the service number, "Z" and the service code ("1ZNZSE"), the stock's new key its ABBREV and that
// code. Its row, transactions and portfolio lines take the new key together, and its files move from
// the service's directory into the list's, so that nothing of its history is lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qb {

class Database;
class Registry;

std::string delistedListCode(std::int32_t service, const std::string &code);

struct DelistedService
{
    std::int32_t number = 0;
    std::string code;
    std::string description; // the service's, for the list's "Delisted <description>"
};

struct DelistedMove
{
    std::string newKey;
    // The list held the stock already: the service's row was deleted, the list's row stays.
    bool rowDeleted = false;
    // The files that could not be moved, one text each.
    std::vector<std::string> fileFailures;
};

// Moves the stock of mainPFO keyed abbrevPfo. In one transaction (a savepoint inside the caller's):
// the row gets the new PFOCODE and ABBREVPFO (or is deleted when a row of the new key exists), every
// transaction and portfolio line of the old key gets the new key and list code, and the list's PFOList
// row is made when missing ("Delisted " + description, SERVICE 0). Then the stock's files move into
// the list's directory (made with its alias when missing), each replacing a file of its new name.
// Throws when the database fails; nothing is changed then.
DelistedMove moveToDelistedList(Database &db,
                                Registry &registry,
                                const std::filesystem::path &dataDirectory,
                                const DelistedService &service,
                                const std::string &abbrevPfo);

} // namespace qb
