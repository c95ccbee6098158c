// The data module's members for portfolios and groups, SMS alerts and the reconciliation of
// transactions: each hands its work to the store or reconciler over the main database; the members
// that keep a cursor in step with what they did (a new list current in PFOListTable) do that here.
#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "database/portfolio_store.h"
#include "database/reconciliation.h"
#include "database/schema.h"
#include "platform/errors.h"

namespace qb {

// A new PortfolioStore is built over the main database and the notifier on every call, so nothing
// of the store outlives the member that used it.
PortfolioStore TQuillbarrowDataModule::portfolios()
{
    return PortfolioStore(mainDatabase(), env_.notifier);
}

// Like portfolios(), each call builds a fresh SmsAlertStore over the main database and the
// notifier.
SmsAlertStore TQuillbarrowDataModule::smsAlerts()
{
    return SmsAlertStore(mainDatabase(), env_.notifier);
}

// ---- portfolios and groups ----

bool TQuillbarrowDataModule::newList(std::string &code,
                                     const std::string &description,
                                     std::int32_t service)
{
    // Any std::exception from the store is reported through the notifier and turned into false.
    // The code is passed by non-const reference, so the store can write a code back to the caller.
    try {
        return portfolios().newList(code, description, service);
    } catch (const std::exception &e) {
        env_.notifier.error("Error Creating New Portfolio ", exceptionText(e));
        return false;
    }
}

bool TQuillbarrowDataModule::NewPortfolio(std::string &code, const std::string &description)
{
    return newList(code, description, ServiceKind::UserPortfolio);
}

bool TQuillbarrowDataModule::NewOtherInvestmentPortfolio(std::string &code,
                                                         const std::string &description)
{
    return newList(code, description, ServiceKind::OtherInvestments);
}

bool TQuillbarrowDataModule::NewSelectionPortfolio(std::string &code, const std::string &description)
{
    // Both flags start false, so a store that throws leaves made false and the list cursor is
    // reopened below.
    bool rebuilt = false;
    bool made = false;
    try {
        // The repair makes the scratch table "temp" and maybe the list anew: their cursors let go first.
        TempTable.Close();
        made = portfolios().newSelectionList(code, description, rebuilt);
    } catch (const std::exception &e) {
        env_.notifier.error("Error Creating And Fixing New Portfolio ", exceptionText(e));
    }
    // The list cursor is reopened when the store rebuilt the list or when creation failed. A
    // successful creation without a rebuild leaves PFOListTable as it was.
    if (rebuilt || !made) {
        // The list may have been created anew (and a failure rolled back): it is opened again; a list
        // that does not open stays closed.
        PFOListTable.Close();
        try {
            // setTable rebinds the cursor to kPfoListTable before Open. Any exception is
            // swallowed, so a list that cannot be opened stays closed and the result still follows
            // made.
            PFOListTable.setTable(mainDatabase(), kPfoListTable);
            PFOListTable.Open();
        } catch (const std::exception &) {
        }
    }
    return made;
}

int TQuillbarrowDataModule::NewPortfolioAbbrev(const std::string &portfolioCode,
                                               const std::string &abbrevPfo)
{
    return portfolios().addStock(portfolioCode, abbrevPfo);
}

int TQuillbarrowDataModule::AppendPortfolioAbbrev(const std::string &portfolioCode,
                                                  const std::string &listCode,
                                                  const std::string &abbrev)
{
    return portfolios().appendStock(portfolioCode, listCode, abbrev);
}

bool TQuillbarrowDataModule::DeleteAbbrevPfo(const std::string &portfolioCode,
                                             const std::string &abbrevPfo)
{
    return portfolios().removeStock(portfolioCode, abbrevPfo);
}

// The group argument is ignored and the result is always 1. An exception thrown by deleteList is
// not caught here and reaches the caller.
int TQuillbarrowDataModule::DeletePortfolio(const std::string &portfolioCode, int /*group*/)
{
    portfolios().deleteList(portfolioCode);
    return 1;
}

int TQuillbarrowDataModule::DeleteOIPortfolio(const std::string &portfolioCode)
{
    std::optional<std::vector<std::string>> investments;
    // The store deletes the list and returns the investments it held. A throw leaves investments
    // empty, which gives 0 below.
    try {
        investments = portfolios().deleteOtherInvestmentList(portfolioCode);
    } catch (const std::exception &e) {
        env_.notifier.error("DeleteOIPortfolio", exceptionText(e));
    }
    if (!investments)
        return 0;
    std::string failures;
    // For each investment, Stock1 is closed first if it shows that investment's .db file, so its
    // files can be deleted. Failure lines are joined with newlines; two failures "a" and "b" give
    // "a\nb".
    for (const std::string &abbrevPfo : *investments) {
        const std::optional<std::filesystem::path> table = stockFilePath(sDataDirectory,
                                                                         kOtherInvestmentsList,
                                                                         abbrevPfo,
                                                                         ".db");
        if (table && Stock1.Active() && Stock1.file() == *table)
            Stock1.Close(); // the investment on show goes with its files
        for (const std::string &failure :
             deleteStockFiles(sDataDirectory, kOtherInvestmentsList, abbrevPfo))
            failures += (failures.empty() ? "" : "\n") + failure;
    }
    // 1 only when every file of every investment was deleted; otherwise a single FileError
    // carrying all failure lines is reported and 0 returned.
    if (failures.empty())
        return 1;
    env_.notifier.error("DeleteOIPortfolio", exceptionText(FileError(failures)));
    return 0;
}

int TQuillbarrowDataModule::DeleteStopLossPortfolio()
{
    return DeletePortfolio(kStopCode);
}

int TQuillbarrowDataModule::DeleteStartGainPortfolio()
{
    return DeletePortfolio(kStartCode);
}

bool TQuillbarrowDataModule::AddToStopLossPortfolio(const std::string &abbrevPfo)
{
    return portfolios().addToStopLossList(abbrevPfo);
}

bool TQuillbarrowDataModule::AddToStartGainPortfolio(const std::string &abbrevPfo)
{
    return portfolios().addToStartGainList(abbrevPfo);
}

void TQuillbarrowDataModule::DeleteSelectionPortfolios()
{
    // Selection lists are deleted only while PFOListTable is open; otherwise nothing happens.
    if (PFOListTable.Active())
        portfolios().deleteSelectionLists();
}

// ---- SMS alerts ----

bool TQuillbarrowDataModule::NewSmsAlert(const std::string &abbrevPfo,
                                         const std::string &phone,
                                         const std::string &startGain,
                                         const std::string &stopLoss)
{
    // The clock and locale from the environment go to the store with the alert's values.
    return smsAlerts().add(abbrevPfo, phone, startGain, stopLoss, env_.clock, env_.locale);
}

std::string TQuillbarrowDataModule::GetSmsStatusText(int statusCode) const
{
    return std::string(smsStatusText(statusCode));
}

bool TQuillbarrowDataModule::SetSmsWaitConfirm()
{
    // The statuses as they were before the change are kept for RestoreSmsWaitConfirm. On failure
    // the previously saved statuses are left untouched.
    std::optional<std::vector<SmsAlertStatus>> before = smsAlerts().setWaitConfirm();
    if (!before)
        return false;
    smsStatusBeforeUpload_ = std::move(*before);
    return true;
}

bool TQuillbarrowDataModule::RestoreSmsWaitConfirm()
{
    // The saved statuses are cleared only after a successful restore, so a failed restore can be
    // tried again with the same list.
    if (!smsAlerts().restoreWaitConfirm(smsStatusBeforeUpload_))
        return false;
    smsStatusBeforeUpload_.clear();
    return true;
}

void TQuillbarrowDataModule::SetSmsDeleteUploadReqd(std::int64_t uniqueId)
{
    smsAlerts().setDeleteUploadReqd(uniqueId);
}

bool TQuillbarrowDataModule::DeleteSmsWaitConfirm()
{
    // Once the waiting alerts are deleted, the saved statuses no longer apply and are dropped.
    if (!smsAlerts().deleteWaitConfirm())
        return false;
    smsStatusBeforeUpload_.clear();
    return true;
}

// ---- transaction reconciliation ----

int TQuillbarrowDataModule::ReconcileTransactions(ProgressSink &listBox)
{
    // The report adapter writes the reconciliation's lines into listBox. The result is always 0.
    ProgressListReconciliationReport report(listBox);
    reconcileTransactions(mainDatabase(), report);
    return 0;
}

int TQuillbarrowDataModule::ReconcileStockTransactions(const std::string &abbrevPfo)
{
    // Problems are reported through the notifier rather than the result, which is always 0.
    reconcileStockTransactions(mainDatabase(), env_.notifier, abbrevPfo);
    return 0;
}

} // namespace qb
