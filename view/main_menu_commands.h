// Main-menu commands that work on the settings and the lists alone: the upload delay switch and the
// guarantee of a portfolio name update at the next download.
#pragma once

namespace qb {

class Registry;
class TQuillbarrowDataModule;

// Switches the upload delay: 300 when the stored delay is 0 or less, else 0. Returns whether the menu
// item is checked: the delay read back after the write is above 0, so a failed write shows what is
// stored.
bool ToggleUploadDelay(Registry &registry);

// Moves RECEIVED of every data service and delisted list (SERVICE 0 or above) 365 days back, in one
// transaction, so that the next download sends their names and groups again; then tells the user
// whether there was any such list. A failure changes nothing and is reported.
void GuaranteePortfolioNameUpdate(TQuillbarrowDataModule &dm);

} // namespace qb
