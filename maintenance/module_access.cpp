// The maintenance routines' shared use of the data module.
#include "maintenance/module_access.h"

#include "database/data_module.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace qb {

Database &mainDatabaseOf(TQuillbarrowDataModule &dm)
{
    return dm.mainDatabase();
}

std::string cutToColumn(std::string_view text, std::size_t size)
{
    return std::string(text.substr(0, size));
}

void logAndPump(TQuillbarrowDataModule &dm, std::string_view text)
{
    dm.LogProgress(text);
    if (dm.ProgressListBox)
        dm.ProgressListBox->pump();
}

bool commitOrLog(TQuillbarrowDataModule &dm, Transaction &transaction)
{
    try {
        transaction.commit();
        return true;
    } catch (const std::exception &e) {
        dm.LogProgress(std::string("Save Changes - ") + e.what());
        return false;
    }
}

std::string groupColumn(std::string_view prefix, int n)
{
    if (n < 1 || n > kGroupCount)
        throw FormatError("No group " + std::to_string(n));
    return std::string(prefix) + std::to_string(n);
}

} // namespace qb
