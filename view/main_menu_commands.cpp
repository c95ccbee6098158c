// The upload delay switch and the guarantee of a portfolio name update.
#include "view/main_menu_commands.h"

#include "database/data_module.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "platform/errors.h"

namespace qb {

namespace {

constexpr std::int32_t kUploadDelaySeconds = 300;
constexpr const char *kGuaranteeCaption = "Guarantee Portfolio Name Update";

// The rows changed, all of them or none.
int moveReceivedBackAYear(Database &db)
{
    Transaction transaction(db);
    Statement &update = db.cached(
        std::string("UPDATE ") + kPfoListTable
        + " SET RECEIVED = COALESCE(RECEIVED, 0) - 365 WHERE SERVICE >= 0");
    const int changed = update.run();
    transaction.commit();
    return changed;
}

} // namespace

bool ToggleUploadDelay(Registry &registry)
{
    // Any delay at or below 0 switches to 300 seconds, and anything else switches to 0. The value
    // is read back so that the result reports what the registry now holds.
    SetUploadDelay(registry, GetUploadDelay(registry) <= 0 ? kUploadDelaySeconds : 0);
    return GetUploadDelay(registry) > 0;
}

void GuaranteePortfolioNameUpdate(TQuillbarrowDataModule &dm)
{
    int changed = 0;
    try {
        // On failure, only the error is shown, without the result message.
        changed = moveReceivedBackAYear(dm.mainDatabase());
    } catch (const std::exception &e) {
        dm.notifier().error(kGuaranteeCaption, exceptionText(e));
        return;
    }
    // No changed rows means no row has SERVICE 0 or above, so the user is told to download data
    // instead.
    if (changed > 0)
        dm.notifier().warning(kGuaranteeCaption,
                              "The next time you connect to the Quillbarrow server, Quillbarrow "
                              "supplied portfolios will be updated.");
    else
        dm.notifier()
            .error(kGuaranteeCaption,
                   "No Quillbarrow supplied portfolios present. Connect to the internet and "
                   "download new data");
}

} // namespace qb
