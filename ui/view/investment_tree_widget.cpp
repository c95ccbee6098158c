// The investment tree's widget, its node data and pictures.
#include "ui/view/investment_tree_widget.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace qb::ui {

namespace {

// These roles begin at Qt::UserRole, so they never clash with Qt's own roles, and all three live
// in column 0, the tree's only column. An item made outside makeTreeNode has none of them, and the
// readers below then give 0.
enum NodeRole { KindRole = Qt::UserRole, PfoIndexRole, GroupRole };

// Our own pictures, 16 pixels square: a folder shut and open, a page and a page marked.
QPixmap folderPicture(bool open)
{
    QPixmap picture(16, 16);
    // A new QPixmap's contents are undefined, so it is cleared to transparent first; only the
    // shapes drawn below show against the tree's background.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(120, 90, 20));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 6, 2);
    if (open) {
        p.setBrush(QColor(255, 230, 140));
        // The open folder adds a lighter flap over the lower part of the body drawn above.
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 14), QPoint(1, 14)}));
    }
    return picture;
}

QPixmap stockPicture(bool selected)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(40, 40, 90));
    // The selected picture is green with a green line; nodeIcon uses it as the QIcon::Selected
    // pixmap.
    p.setBrush(selected ? QColor(120, 200, 120) : QColor(250, 250, 250));
    p.drawRect(3, 1, 10, 13);
    p.setPen(selected ? QColor(0, 90, 0) : QColor(150, 40, 40));
    p.drawPolyline(QPolygon({QPoint(4, 11), QPoint(7, 7), QPoint(9, 9), QPoint(12, 4)}));
    return picture;
}

const QIcon &nodeIcon(TreeNodeKind kind)
{
    // Each icon is built once, on the first call, and every node of that kind then shares it.
    static const QIcon group = [] {
        QIcon icon(folderPicture(false));
        icon.addPixmap(folderPicture(true), QIcon::Selected);
        return icon;
    }();
    static const QIcon stock = [] {
        QIcon icon(stockPicture(false));
        icon.addPixmap(stockPicture(true), QIcon::Selected);
        return icon;
    }();
    // Every kind other than Stock gets the folder.
    return kind == TreeNodeKind::Stock ? stock : group;
}

// Hands an in-place edit's text to the tree's handler before it is stored.
class EditDelegate final : public QStyledItemDelegate
{
public:
    explicit EditDelegate(InvestmentTreeWidget &tree)
        : QStyledItemDelegate(&tree)
        , tree_(tree)
    {}
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // The handler receives the text by reference and may change it, for example back to the
        // node's old name. Whatever it leaves is what setData stores.
        QString text = editor->property("text").toString();
        if (tree_.edited)
            tree_.edited(tree_.itemFromIndex(index), text);
        // The text is stored even when no handler is set.
        model->setData(index, text, Qt::EditRole);
    }

private:
    InvestmentTreeWidget &tree_;
};

} // namespace

DropSource dropSourceOf(const QMimeData *mime)
{
    // A null MIME, or one without the view's type, is Other. The payload is compared byte for byte
    // with the two grid names, so any other payload is Other too.
    if (!mime || !mime->hasFormat(kViewDragMimeType))
        return DropSource::Other;
    const QByteArray grid = mime->data(kViewDragMimeType);
    if (grid == kDataGridSource)
        return DropSource::DataGrid;
    if (grid == kFinancialGridSource)
        return DropSource::FinancialGrid;
    return DropSource::Other;
}

QMimeData *viewDragMime(const char *gridName)
{
    // The mime has no owner yet; startGridDrag passes it to QDrag::setMimeData, which takes
    // ownership.
    auto *mime = new QMimeData;
    mime->setData(kViewDragMimeType, gridName);
    return mime;
}

TreeNodeKind nodeKind(const QTreeWidgetItem *item)
{
    return static_cast<TreeNodeKind>(item->data(0, KindRole).toInt());
}

std::int64_t nodePfoIndex(const QTreeWidgetItem *item)
{
    return item->data(0, PfoIndexRole).toLongLong();
}

int nodeGroup(const QTreeWidgetItem *item)
{
    return item->data(0, GroupRole).toInt();
}

QTreeWidgetItem *makeTreeNode(TreeNodeKind kind,
                              const QString &text,
                              std::int64_t pfoIndex,
                              int group)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, KindRole, static_cast<int>(kind));
    item->setIcon(0, nodeIcon(kind));
    // Every node is made editable, stock nodes included; edit() and the edited handler decide
    // whether a rename actually happens.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Only groups carry PFOINDEX and a group number, so a stock node reads 0 for both.
    if (kind == TreeNodeKind::Group) {
        item->setData(0, PfoIndexRole, static_cast<qlonglong>(pfoIndex));
        item->setData(0, GroupRole, group);
        // A group fills with its stocks when it is first expanded.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    return item;
}

int nodeLevel(const QTreeWidgetItem *item)
{
    int level = 0;
    // The level counts ancestors: a top node is 0, a group under it is 1, and a stock in that
    // group is 2.
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        ++level;
    return level;
}

QTreeWidgetItem *topNodeOf(QTreeWidgetItem *item)
{
    // A null item gives null.
    while (item && item->parent())
        item = item->parent();
    return item;
}

QTreeWidgetItem *groupNodeOf(QTreeWidgetItem *item)
{
    // A group or top node comes back as itself, and null stays null.
    if (item && nodeKind(item) == TreeNodeKind::Stock)
        return item->parent();
    return item;
}

int stockChildCount(const QTreeWidgetItem *group)
{
    int count = 0;
    for (int i = 0; i < group->childCount(); ++i)
        if (nodeKind(group->child(i)) == TreeNodeKind::Stock)
            ++count;
    return count;
}

InvestmentTreeWidget::InvestmentTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    header()->setStretchLastSection(false);
    // With stretching off and the column sized to its contents, the column is as wide as the
    // widest label. The per-pixel horizontal scroll then shows the rest when the pane is narrower.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIndentation(19);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // The tree accepts drops but never starts a drag of its own nodes.
    setDragDropMode(QAbstractItemView::DropOnly);
    // A double click never renames; F2 or a click on the selected node does, and edit() filters
    // the click.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The delegate is parented to the tree, so it is freed with the tree.
    setItemDelegate(new EditDelegate(*this));
}

int InvestmentTreeWidget::usualPaneWidth() const
{
    // A stock node lies three indents in (its top node's and its list's, and the root's own); its
    // text is a key of six letters on a list code of four and a description of 30 letters.
    const QFontMetrics metrics(font());
    // The sample string gives room for a key and list code, and averageCharWidth gives room for
    // the description.
    const int text = metrics.horizontalAdvance(QStringLiteral("WWWWWWNZSE "))
                     + 30 * metrics.averageCharWidth();
    const int picture = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int margins = 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // For example, with an indentation of 19 the three indents add 57 pixels; the frame is counted
    // on both sides.
    return 3 * indentation() + picture + text + margins + 2 * frameWidth() + scrollBar;
}

bool InvestmentTreeWidget::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A second click on a node whose name cannot change starts nothing: the keys go on reaching the
    // tree and the graph.
    if (trigger == SelectedClicked && (!renamesOnClick || !renamesOnClick(itemFromIndex(index))))
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

void InvestmentTreeWidget::keyPressEvent(QKeyEvent *event)
{
    // A handler that returns true consumes the key. Otherwise the tree's own navigation handles
    // it.
    if (keyDown && keyDown(event->key())) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void InvestmentTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Every drag is accepted whatever its MIME, so a foreign drop still reaches dropped, which
    // sees it as Other.
    event->acceptProposedAction();
}

void InvestmentTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void InvestmentTreeWidget::dropEvent(QDropEvent *event)
{
    // The drop is accepted before the handler runs. itemAt gives null when the point is below the
    // last node.
    event->acceptProposedAction();
    if (dropped)
        dropped(dropSourceOf(event->mimeData()), itemAt(event->position().toPoint()));
}

} // namespace qb::ui
