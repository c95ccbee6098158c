// The stock view's Financial grid as the user works it on a stock's transactions, each row known by
// its INDEX: the column rule checked as a column is entered (the grid read-only with the reason shown
// where the row's type may not change it), an edit stored through the grid's cell editor while the
// grid or that editor has the focus (the date typed into the date picker, a refused one kept in the
// open editor), then the overview worked out again; New and Delete Transaction;
// and the allotment of the shown transaction, or of all a group's stock's transactions, to a user
// portfolio.
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

#include "ui/view/view_quillbarrow.h"

class QModelIndex;

namespace qb::ui {

class ViewTransactionCommands final : public QObject
{
    Q_OBJECT

public:
    ViewTransactionCommands(TViewQuillbarrow &view, const ViewEnvironment &env);

    // Sets the commands into the view's page commands.
    void addTo(ViewPageCommands &commands);

    void FinancialGridColEnter(const QModelIndex &current);
    void FinancialGridEnter();
    void FinancialGridExit();
    void RecomputeFinancialOverview();
    void NewTransaction1Click();
    void DeleteTransaction1Click();
    void AllocateTransactionsToPortfolio(const std::string &portfolioCode);
    void AllocateToPortfolioItemClick(int position);

    // The transaction the entered column's row was matched to (-1: none), and its type ("U": none).
    std::int64_t iEditedTransIndex = -1;
    std::string sEditedTransType = "U";

private:
    // True when the Financial grid shows a stock's transactions.
    bool showsTransactions() const;
    // The grid's current row (0 when none is current); -1 when the grid has no rows.
    int currentRow() const;
    // Follows the grid's current cell after the transactions were shown anew.
    void followCurrentCell();
    void currentCellChanged(const QModelIndex &current);

    TViewQuillbarrow &view_;
    ViewEnvironment env_;
    int enteredColumn_ = -1;
};

} // namespace qb::ui
