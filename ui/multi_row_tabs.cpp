// The multi-row page control: its rows of tabs, laid out for the width they are given, and the pages.
#include "ui/multi_row_tabs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace qb::ui {

// The tabs: each row filled from the left until the next tab no longer fits, every row of several
// stretched to the full width, the current tab's row drawn last (next to the pages).
class TabRows final : public QWidget
{
public:
    // TabFocus lets keyboard focus arrive only by Tab. Mouse tracking sends move events without a
    // pressed button, which the hover highlight needs. The height-for-width policy lets the layout
    // give the widget as many rows as its width needs.
    explicit TabRows(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setMouseTracking(true);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Clicks and arrow keys only call this; they never change current_ themselves. The owner must
    // call setCurrent, and with no callback set nothing changes.
    std::function<void(int index)> chosen;

    void addTab(const QString &text)
    {
        texts_.push_back(text);
        // The first tab added becomes current, so there is a selected tab from the start.
        if (current_ < 0)
            current_ = 0;
        relayout();
    }
    int count() const { return static_cast<int>(texts_.size()); }
    // Not bounds-checked; callers pass an index below count().
    const QString &text(int index) const { return texts_[static_cast<std::size_t>(index)]; }
    int current() const { return current_; }
    void setCurrent(int index)
    {
        current_ = index;
        relayout();
    }
    QRect tabRect(int index) const
    {
        // An index out of range gives a null rect, which MultiRowTabWidget::tabRect passes on
        // unchanged.
        return index >= 0 && index < count() ? rects_[static_cast<std::size_t>(index)] : QRect();
    }
    int rowCount() const { return static_cast<int>(rowsFor(width()).size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // For example, with three 80-pixel tabs and a width of 200, the rows are [0,1] and [2], so
        // the height is two row heights. With no tabs it is 0.
        return static_cast<int>(rowsFor(width).size()) * rowHeight();
    }
    // The preferred size puts every tab on one row. The minimum is the widest tab, so at that
    // width each tab gets a row of its own.
    QSize sizeHint() const override
    {
        int width = 0;
        for (int i = 0; i < count(); ++i)
            width += naturalSize(i).width();
        return {width, rowHeight()};
    }
    QSize minimumSizeHint() const override
    {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, naturalSize(i).width());
        return {widest, rowHeight()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // A new font or style changes every tab's natural size. Both the size hints and the
        // rectangles are worked out again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            updateGeometry();
            relayout();
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab option;
            initTabOption(option, i);
            painter.drawControl(QStyle::CE_TabBarTab, option);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press outside every tab, or with another button, goes to QWidget.
        const int index = tabAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index >= 0) {
            choose(index);
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int index = tabAt(event->position().toPoint());
        if (index != hovered_) {
            hovered_ = index;
            update();
        }
        QWidget::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        hovered_ = -1;
        update();
        QWidget::leaveEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Left and Right move one tab and stop at the ends, with no wrap. Ctrl+Tab cycling is
        // handled by MultiRowTabWidget.
        const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        if (step == 0 || count() == 0) {
            QWidget::keyPressEvent(event);
            return;
        }
        choose(std::clamp(current_ + step, 0, count() - 1));
        event->accept();
    }

private:
    using Rows = std::vector<std::vector<int>>;

    // The text width plus the style's tab spacing, passed through the style's own sizing. It is
    // measured again on every call, not cached.
    QSize naturalSize(int index) const
    {
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.text = text(index);
        const QFontMetrics metrics = fontMetrics();
        const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
        const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
        const QSize contents(metrics.horizontalAdvance(option.text) + hspace,
                             metrics.height() + vspace);
        return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
    }
    int rowHeight() const
    {
        int height = 0;
        for (int i = 0; i < count(); ++i)
            height = std::max(height, naturalSize(i).height());
        return height;
    }
    // Fills rows greedily. For example, with widths 60, 70 and 50 and a width of 120: 60+70
    // exceeds 120, so tab 1 opens a new row, and 70+50 equals 120, so tab 2 stays there, giving
    // [0] and [1,2]. A tab wider than the width still lands alone on its own row.
    Rows rowsFor(int width) const
    {
        Rows rows;
        int used = 0;
        for (int i = 0; i < count(); ++i) {
            const int w = naturalSize(i).width();
            if (rows.empty() || (used + w > width && !rows.back().empty())) {
                rows.emplace_back();
                used = 0;
            }
            rows.back().push_back(i);
            used += w;
        }
        return rows;
    }
    void relayout()
    {
        rects_.assign(texts_.size(), QRect());
        Rows rows = rowsFor(width());
        // The current tab's row goes last, the rows after it first, in their order.
        const auto currentRow = std::find_if(rows.begin(), rows.end(), [&](const auto &row) {
            return std::find(row.begin(), row.end(), current_) != row.end();
        });
        // With rows A, B and C and the current tab in A, the rotation gives B, C, A. The current
        // row then sits at the bottom, touching the pages.
        if (currentRow != rows.end())
            std::rotate(rows.begin(), currentRow + 1, rows.end());
        const int height = rowHeight();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::vector<int> &row = rows[r];
            int natural = 0;
            for (const int i : row)
                natural += naturalSize(i).width();
            // A single row keeps its natural widths. With several rows, each row is stretched to
            // the full width; a lone tab wider than the widget gets no spare.
            const int spare = rows.size() > 1 ? std::max(0, width() - natural) : 0;
            int x = 0, given = 0;
            for (std::size_t k = 0; k < row.size(); ++k) {
                // The spare width shared out, the last tab taking what rounding leaves.
                const int share = k + 1 == row.size() ? spare - given
                                                      : spare * static_cast<int>(k + 1)
                                                                / static_cast<int>(row.size())
                                                            - given;
                given += share;
                const int w = naturalSize(row[k]).width() + share;
                rects_[static_cast<std::size_t>(row[k])] = QRect(x,
                                                                 static_cast<int>(r) * height,
                                                                 w,
                                                                 height);
                x += w;
            }
        }
        update();
    }
    void initTabOption(QStyleOptionTab &option, int index) const
    {
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.text = text(index);
        option.rect = tabRect(index);
        // initFrom may have set focus or hover for the whole widget. Both are cleared here and set
        // only for the current or hovered tab.
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (index == current_) {
            option.state |= QStyle::State_Selected;
            if (hasFocus())
                option.state |= QStyle::State_HasFocus;
        }
        if (index == hovered_)
            option.state |= QStyle::State_MouseOver;
        option.position = QStyleOptionTab::Middle;
        const QRect &r = option.rect;
        // A tab is first when it starts at the left edge. It is last when it reaches the right
        // edge or is the final tab, which covers a row that was not stretched.
        const bool first = r.left() == 0;
        const bool last = r.right() == width() - 1 || index == count() - 1;
        if (first && last)
            option.position = QStyleOptionTab::OnlyOneTab;
        else if (first)
            option.position = QStyleOptionTab::Beginning;
        else if (last)
            option.position = QStyleOptionTab::End;
    }
    int tabAt(QPoint at) const
    {
        for (int i = 0; i < count(); ++i)
            if (tabRect(i).contains(at))
                return i;
        return -1;
    }
    // Choosing the tab that is already current calls nothing.
    void choose(int index)
    {
        if (index != current_ && chosen)
            chosen(index);
    }

    std::vector<QString> texts_;
    std::vector<QRect> rects_;
    int current_ = -1;
    int hovered_ = -1;
};

// The tabs sit above the pages, and the pages take all the extra height. A chosen tab goes through
// setCurrentIndex, so the pages, the rows and the signal change together.
MultiRowTabWidget::MultiRowTabWidget(QWidget *parent)
    : QWidget(parent)
    , rows_(new TabRows(this))
    , pages_(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rows_);
    layout->addWidget(pages_, 1);
    pages_->setFrameShape(QFrame::StyledPanel);
    rows_->chosen = [this](int index) { setCurrentIndex(index); };
}

// Each tab and its page are appended together, so their indexes always match. The first page
// becomes current on its own, which setCurrentIndex would not report, so currentChanged(0) is
// emitted here.
int MultiRowTabWidget::addTab(QWidget *page, const QString &text)
{
    const int index = pages_->addWidget(page);
    rows_->addTab(text);
    if (pages_->count() == 1)
        Q_EMIT currentChanged(0);
    return index;
}

int MultiRowTabWidget::count() const
{
    return pages_->count();
}

QString MultiRowTabWidget::tabText(int index) const
{
    return index >= 0 && index < count() ? rows_->text(index) : QString();
}

QWidget *MultiRowTabWidget::widget(int index) const
{
    return pages_->widget(index);
}

int MultiRowTabWidget::currentIndex() const
{
    return pages_->currentIndex();
}

QWidget *MultiRowTabWidget::currentWidget() const
{
    return pages_->currentWidget();
}

void MultiRowTabWidget::setCurrentIndex(int index)
{
    // An index out of range, or the current index again, changes nothing and emits no signal.
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    pages_->setCurrentIndex(index);
    rows_->setCurrent(index);
    Q_EMIT currentChanged(index);
}

QRect MultiRowTabWidget::tabRect(int index) const
{
    const QRect r = rows_->tabRect(index);
    // Converts to this widget's coordinates; an invalid index stays a null rect.
    return r.isNull() ? r : r.translated(rows_->pos());
}

int MultiRowTabWidget::rowCount() const
{
    return rows_->rowCount();
}

void MultiRowTabWidget::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    int step = 0;
    if (control && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown))
        step = 1;
    else if (control && (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp))
        step = -1;
    if (step == 0 || count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Wraps around at both ends. For example, with 4 tabs and current 0, stepping back gives
    // (0-1+4)%4 = 3.
    setCurrentIndex((currentIndex() + step + count()) % count());
    event->accept();
}

} // namespace qb::ui
