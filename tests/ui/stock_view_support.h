// The stock view over the dialog fixture's data module, and its tree's nodes found and selected by
// their text as the user sees them.
#pragma once

#include <QTreeWidgetItem>
#include <memory>
#include <utility>

#include "dialog_support.h"
#include "ui/view/view_page_commands.h"
#include "ui/view/view_quillbarrow.h"

namespace qb::ui::test {

// The view's node with the text (the first in display order); null, failing the test, when none has
// it.
QTreeWidgetItem *findNode(const TViewQuillbarrow &view, const char *text);

class StockViewFixture : public DialogFixture
{
protected:
    ViewEnvironment viewEnvironment()
    {
        return {*dm, notifier, dialogs, help, lists, registry, {}, nullptr};
    }
    // The view at its size, activated as its window is.
    void makeView(int width, int height);
    // The commands (made as the view's child) serve the view's pages; returns them.
    template<class Commands>
    Commands *addCommands(Commands *commands)
    {
        ViewPageCommands pageCommands;
        commands->addTo(pageCommands);
        pageCommands.handlers = {commands};
        view->setPageCommands(std::move(pageCommands));
        return commands;
    }

    QTreeWidgetItem *node(const char *text) const { return findNode(*view, text); }
    void select(const char *text);

    ScriptedDialogRunner dialogs;
    std::unique_ptr<TViewQuillbarrow> view;
};

} // namespace qb::ui::test
