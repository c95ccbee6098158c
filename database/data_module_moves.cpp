// The data module as the site of moves to delisted lists.
#include "database/data_module_moves.h"

#include "database/data_module.h"

namespace qb {

StockMoveSite stockMoveSiteOf(TQuillbarrowDataModule &dm,
                              std::function<void(const std::string &line)> log)
{
    return {dm.mainDatabase(),
            dm.sDataDirectory,
            dm.registry(),
            dm.notifier(),
            dm.stockLocks(),
            [&dm](const std::filesystem::path &table) {
                if (dm.Stock1.Active() && dm.Stock1.file() == table)
                    dm.Stock1.Close();
            },
            std::move(log)};
}

} // namespace qb
