// The stock view's page commands set into the view and the main window.
#include "ui/view/view_page_commands.h"

#include "ui/main_form_targets.h"
#include "ui/view/view_graph_commands.h"
#include "ui/view/view_price_commands.h"
#include "ui/view/view_quillbarrow.h"
#include "ui/view/view_transaction_commands.h"

namespace qb::ui {

// The command objects are made with new and listed in handlers below, so the view's destructor
// deletes them before its own parts go.
void addViewPageCommands(TViewQuillbarrow &view,
                         const ViewEnvironment &env,
                         MainFormTargets &targets,
                         std::function<void(const std::string &)> status,
                         std::function<void(bool)> movieButton)
{
    ViewPageCommands commands;
    // The tree's "Internet..." runs the main window's Internet Download.
    commands.internet = targets.internetDownload;
    auto *prices = new ViewPriceCommands(view, env, status);
    prices->addTo(commands);
    auto *graph = new ViewGraphCommands(view, env, status, std::move(movieButton));
    graph->addTo(commands);
    // The main window's Movie toggle calls the graph commands directly, and the raw pointer stays
    // valid until the view's destructor deletes its handlers.
    targets.toggleMovie = [graph] { graph->ToggleMovie(); };
    auto *transactions = new ViewTransactionCommands(view, env);
    transactions->addTo(commands);
    // These are copied only after every addTo has run. newTransaction comes from the transaction
    // commands, and newSmsAlert and exportToCsv from the price commands; copying earlier would
    // hand the targets empty functions.
    targets.newTransaction = commands.newTransaction;
    targets.newSmsAlert = commands.newSmsAlert;
    targets.exportToCsv = commands.exportToCsv;
    commands.handlers = {prices, graph, transactions};
    view.setPageCommands(std::move(commands));
}

} // namespace qb::ui
