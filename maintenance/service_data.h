// "Delete All Data": the files of the data services and the delisted lists, that is every stock's own
// price table and calculation-state files. The stocks stay listed; their tables are made again when
// they are next needed.
#pragma once

#include <string>
#include <vector>

namespace qb {

class TQuillbarrowDataModule;

struct ServiceDataDeletion
{
    int deleted = 0;
    std::vector<std::string> kept; // the files that could not be deleted
};

// Deletes the plain files and links (never followed; names starting with "." passed over) directly in
// "<data dir>/<safe CODE>/" of every list with SERVICE 0 or above, with Stock1 closed and the
// background worker held off. True when no file stayed.
bool DeleteAllServiceData(TQuillbarrowDataModule &dm, ServiceDataDeletion *result = nullptr);

} // namespace qb
