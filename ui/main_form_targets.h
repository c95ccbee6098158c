// The windows and operations that the main window's commands hand their work to and that come with
// later parts of the program: the stock view with its graph and dialogs, the signal search, the server
// link, the maintenance operations, the transaction file and the table regenerations. Each is set
// when its part exists; a command whose target is not set stays disabled.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/main_form_dialogs.h"

namespace qb {
class TQuillbarrowDataModule;
class TqGraph;
struct SplitsRequest;
} // namespace qb

namespace qb::ui {

struct MainFormTargets
{
    using Command = std::function<void()>;

    // ---- the stock view ----
    TqGraph *graph = nullptr; // the price graph the toolbar switches
    // ABBREVPFO of the stock the view shows; empty when it shows none.
    std::function<std::string()> shownStock;
    // Shows the stock in the investment tree.
    std::function<void(const std::string &abbrevPfo)> findStockInTree;
    // The user portfolio the tree selects: its position among the user portfolios; none: -1.
    std::function<int()> selectedPortfolioOrdinal;
    Command refreshActivePage; // after a dialog changed what the view shows
    Command day1, newPortfolio, newSmsAlert, newTransaction, stockInPortfolio, stopLoss;
    Command toggleMovie, select, exportToCsv;
    // Rebuilds the investment tree; shows the current selection again.
    Command reloadTree, reDisplayTreeView;

    // ---- the server link ----
    Command internetDownload, smsAlertUpload;

    // ---- maintenance ----
    std::function<void(const std::string &from, const std::string &to)> changeStockName;
    std::function<void(const SplitsRequest &)> applySplitCapitalisation;
    Command about;

    // ---- the transaction file and the regenerations ----
    // Writes the XML file from the transaction table; true when it was written.
    std::function<bool(const std::string &table, const std::string &xml)> saveTransTable;
    Command restoreTransactions, regeneratePortfolios, regeneratePortfolioList,
        regenerateTransactions;

    // ---- the dialogs of the find, change-name and splits commands (owner given) ----
    std::function<std::unique_ptr<FindStockDialog>(QWidget *)> findStockDialog;
    std::function<std::unique_ptr<ChangeStockNameDialog>(QWidget *)> changeStockNameDialog;
    std::function<std::unique_ptr<SplitsDialog>(QWidget *)> splitsDialog;
};

// The targets the data module carries out: the save and the restore of the transactions and the
// regenerations of the portfolio contents, the portfolio list and the transactions.
void addDataModuleTargets(MainFormTargets &targets, TQuillbarrowDataModule &dm);

} // namespace qb::ui
