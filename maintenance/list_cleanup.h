// The clean-up of the list of services and portfolios: its stray rows dropped and the portfolios
// numbered afresh from "P001", their transactions and contents following, through the scratch table
// "NewPFOList" of the main database, which stays afterwards.
#pragma once

#include <string>
#include <vector>

namespace qb {

class TQuillbarrowDataModule;

struct ListCleanUp
{
    struct Renumbered
    {
        std::string oldCode, newCode;
    };
    std::vector<Renumbered> renumbered; // the lists below SERVICE 0 kept, in their new order
    std::vector<std::string> dropped;   // codes of the lists dropped
};

// Keeps every list with SERVICE 0 or above (an empty SERVICE reads 0) as it is, and every list below
// SERVICE 0 whose CODE begins with "P", renumbered in CODE order P001, P002, ... (a code something else
// still carries is skipped); the others ("STOP", "START", an empty CODE) are dropped. Every column but
// PFOINDEX is carried; PFOINDEX is numbered anew. The new codes reach the transactions and the contents
// all at once, and the whole runs in one transaction with the background worker held off: a failure
// ("CleanUpPortfolioList Error") changes nothing. Every run ends with the box that asks for a restart.
// True when the list was rebuilt.
bool CleanUpPortfolioList(TQuillbarrowDataModule &dm, ListCleanUp *result = nullptr);

} // namespace qb
