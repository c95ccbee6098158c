// The investment tree's widget: a tree whose nodes carry their kind, PFOINDEX and group number as
// item data, with the four pictures of its nodes, that hands its keys, in-place edits and drops to
// the stock view. Its one column is as wide as its widest node, so that no label is cut: a pane
// narrower than that scrolls sideways. Drags between the view's grids and the tree carry a private
// MIME type naming the grid they came from; a drop of anything else names no source of this view.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <cstdint>
#include <functional>

#include "view/investment_tree.h"

class QMimeData;

namespace qb::ui {

// The private MIME type of drags from the view's grids; its data is the grid's name.
inline constexpr const char *kViewDragMimeType = "application/x-quillbarrow-view-drag";
inline constexpr const char *kDataGridSource = "Data";
inline constexpr const char *kFinancialGridSource = "Financial";

enum class DropSource { DataGrid, FinancialGrid, Other };
DropSource dropSourceOf(const QMimeData *mime);
QMimeData *viewDragMime(const char *gridName);

// Item data of a node.
TreeNodeKind nodeKind(const QTreeWidgetItem *item);
std::int64_t nodePfoIndex(const QTreeWidgetItem *item);
int nodeGroup(const QTreeWidgetItem *item);
// A new node of the kind with its pictures (closed and open group, stock and selected stock).
QTreeWidgetItem *makeTreeNode(TreeNodeKind kind,
                              const QString &text,
                              std::int64_t pfoIndex = 0,
                              int group = 0);
// The node's level: 0 for a top node.
int nodeLevel(const QTreeWidgetItem *item);
QTreeWidgetItem *topNodeOf(QTreeWidgetItem *item);
// The node itself when it is a group or top node, else its parent.
QTreeWidgetItem *groupNodeOf(QTreeWidgetItem *item);
// The stock nodes among a group's children.
int stockChildCount(const QTreeWidgetItem *group);

// The tree's painting held for the guard's life: a rebuild or a filling repaints once.
class TreeUpdate
{
public:
    explicit TreeUpdate(QWidget &tree)
        : tree_(tree)
        , was_(tree.updatesEnabled())
    {
        tree_.setUpdatesEnabled(false);
    }
    ~TreeUpdate() { tree_.setUpdatesEnabled(was_); }
    TreeUpdate(const TreeUpdate &) = delete;
    TreeUpdate &operator=(const TreeUpdate &) = delete;

private:
    QWidget &tree_;
    bool was_;
};

class InvestmentTreeWidget final : public QTreeWidget
{
    Q_OBJECT

public:
    explicit InvestmentTreeWidget(QWidget *parent = nullptr);

    // The pane width that shows a stock node whole without scrolling when its key and description
    // are of the usual lengths.
    int usualPaneWidth() const;

    // True when the key was taken (the tree then does nothing more with it).
    std::function<bool(int key)> keyDown;
    // The drop of a drag from `source` on the node (nullptr: no node under the point).
    std::function<void(DropSource source, QTreeWidgetItem *node)> dropped;
    // An in-place edit ends with the text; the handler may set it back before it is stored.
    std::function<void(QTreeWidgetItem *node, QString &text)> edited;
    // Whether a click on the selected node starts renaming it (F2 always does); unset: never.
    std::function<bool(QTreeWidgetItem *node)> renamesOnClick;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace qb::ui
