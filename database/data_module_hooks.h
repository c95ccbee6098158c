// What the data module calls of work that lives elsewhere: the background worker, the version-upgrade
// window, the restore of the transactions from "Trans.xml" and the regeneration of the transactions.
// The data module calls them at the points of its start-up and shut-down; the defaults do nothing, so
// the data module runs headless without them.
#pragma once

#include <string>

namespace qb {

class TQuillbarrowDataModule;

class DataModuleHooks {
 public:
  virtual ~DataModuleHooks() = default;
  // Starts the background worker and sets bBackgroundLoading.
  virtual void StartBackGroundLoad(TQuillbarrowDataModule&) {}
  // Stops the background worker and clears bBackgroundLoading.
  virtual void StopBackGroundLoad(TQuillbarrowDataModule&) {}
  // Shows the version-upgrade window modally.
  virtual void ShowVersionUpgrade(TQuillbarrowDataModule&) {}
  // Appends the transactions of the XML file to the empty Trans table; true when it was read.
  virtual bool RestoreTransTable(TQuillbarrowDataModule&, const std::string& /*xmlPath*/) { return false; }
  // Removes stray transactions and repairs their portfolio links before a rebuild of mainPFO.
  virtual void RegenerateTransactions(TQuillbarrowDataModule&) {}
};

}  // namespace qb
