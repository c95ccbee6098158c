// The Graph Properties dialog: its boxes in rows and groups, their drawing, the change rule and the
// Properties command.
#include "ui/graph/graph_props.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <array>
#include <exception>

#include "graph/graph.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "ui/dialog_runner.h"
#include "ui/graph/qpainter_canvas.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/help_topics.h"

namespace qb::ui {
namespace {

using enum TraceStyle;

// The dialog sets no help context of its own.
constexpr int kHelpContext = helpContextOf(HelpTopic::SmallDialogs);
// Each style box is 56 by 20, and each line of its drop-down list is 16 high.
constexpr int kBoxWidth = 56, kBoxHeight = 20, kItemHeight = 16;

// A row of the Short Term and Long Term groups: its caption and the boxes, left to right.
struct StyleRow
{
    const char *caption;
    std::array<TraceStyle, 3> shortTerm, longTerm;
    // boxes says how many of the three slots are in use; the unused slots of the one-box rows are
    // zero-initialised and never read, because the loop stops at boxes.
    int boxes;
};

// The rows go into the grid from row 3 down, in this order; Grid Lines and CandleSticks take rows
// 0 and 1, outside this table.
constexpr std::array<StyleRow, 10> kRows{{
    {"Directional Movement", {DM1, DM2, DM3}, {LDM1, LDM2, LDM3}, 3},
    {"MACD", {MACD1, MACD2, MACD3}, {LMACD1, LMACD2, LMACD3}, 3},
    {"Exp Moving Avg 1", {EMA11, EMA12, EMA13}, {LEMA11, LEMA12, LEMA13}, 3},
    {"Exp Moving Avg 2", {EMA21, EMA22, EMA23}, {LEMA21, LEMA22, LEMA23}, 3},
    {"Moving Average 1", {MA11, MA12, MA13}, {LMA11, LMA12, LMA13}, 3},
    {"Moving Average 2", {MA21, MA22, MA23}, {LMA21, LMA22, LMA23}, 3},
    {"Parabolic System", {PS1}, {LPS1}, 1},
    {"Relative Strength Index", {RSI1, RSI2, RSI3}, {LRSI1, LRSI2, LRSI3}, 3},
    {"Volume Moving Avg", {VA1, VA2, VA3}, {LVA1, LVA2, LVA3}, 3},
    {"Volatility System", {VS1}, {LVS1}, 1},
}};

QString boxName(TraceStyle style)
{
    // The two candlestick boxes get fixed object names; every other box is named after its table
    // entry.
    switch (style) {
    case CS1:
        return "CandleStick1";
    case CS2:
        return "CandleStick2";
    default:
        return QString::fromLatin1(traceStyleEntry(style).name);
    }
}

bool hasFifthItem(TraceStyle style)
{
    // Only the Parabolic System boxes get a fifth item, which stands for width 5.
    return style == PS1 || style == LPS1;
}

// The items of the box's drop-down list, drawn as the box draws its own.
class StyleItemDelegate final : public QStyledItemDelegate
{
public:
    explicit StyleItemDelegate(TraceStyleBox &box)
        : QStyledItemDelegate(&box)
        , box_(box)
    {}

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The row is the item: rows 0 to 2 draw lines of width 1 to 3 in the box's current colour.
        TGraphProps::GeneralDrawItem(*painter, option.rect, index.row(), box_.colour());
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {kBoxWidth, kItemHeight};
    }

private:
    TraceStyleBox &box_;
};

} // namespace

std::optional<TColor> chooseColourWithDialog(QWidget *owner, TColor current)
{
    const QColor chosen = QColorDialog::getColor(qColorOf(current,
                                                          owner->palette().color(QPalette::Button)),
                                                 owner);
    // A cancelled colour dialog gives an invalid colour, which is reported as no choice.
    if (!chosen.isValid())
        return std::nullopt;
    return tColorOf(chosen);
}

// ---- the boxes ----------------------------------------------------------------------------------

TraceStyleBox::TraceStyleBox(Registry &registry, TraceStyle style, QWidget *parent)
    : QComboBox(parent)
    , registry_(registry)
    , style_(style)
{
    setObjectName(boxName(style));
    // Items 0 to 2 stand for widths 1 to 3 and item 3 for the colour choice; their texts never
    // show, because the delegate and paintEvent draw every item.
    addItems({"1", "2", "3", "Colour..."});
    if (hasFifthItem(style))
        addItem("");
    setItemDelegate(new StyleItemDelegate(*this));
    setFixedSize(kBoxWidth, kBoxHeight);
}

TColor TraceStyleBox::colour() const
{
    std::int32_t width = 0;
    // Only the colour is wanted; the width that GetTraceStyle writes is dropped.
    return GetTraceStyle(registry_, style_, width);
}

int TraceStyleBox::itemOfWidth(std::int32_t width) const
{
    // Width 2 gives item 1; width 5 gives the fifth item only in a Parabolic box; any other width,
    // e.g. 4, gives -1, which leaves the box blank.
    if (width >= 1 && width <= 3)
        return width - 1;
    if (width == 5 && hasFifthItem(style_))
        return kFifthItem;
    return -1;
}

void TraceStyleBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The text is cleared so that the style draws only the frame and arrow; the item is then drawn
    // over the edit field.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    const QRect field = QWidget::style()->subControlRect(QStyle::CC_ComboBox,
                                                         &option,
                                                         QStyle::SC_ComboBoxEditField,
                                                         this);
    TGraphProps::GeneralDrawItem(painter, field, currentIndex(), colour());
}

// ---- the dialog ---------------------------------------------------------------------------------

TGraphProps::TGraphProps(Registry &registry,
                         HelpService &help,
                         ColourChooser chooser,
                         QWidget *owner)
    : TOKBottomDlg(owner)
    , HelpBtn(new QPushButton("&Help", this))
    , registry_(registry)
    , help_(help)
    , chooser_(std::move(chooser))
{
    setObjectName("GraphProps");
    setWindowTitle("Graph Properties");
    // One box per table entry, in the table's order; box() indexes boxes_ by the style's value, so
    // the table has to list the styles in enum order from 0.
    for (const TraceStyleEntry &entry : traceStyleTable()) {
        auto *box = new TraceStyleBox(registry, entry.style, Bevel1);
        // Every box sends its choice to Change together with the box itself, so one handler serves
        // them all.
        connect(box, &QComboBox::activated, this, [this, box](int item) { Change(*box, item); });
        boxes_.push_back(box);
    }

    // Captions on the left, then the short-term boxes and their long-term twins, each group framed
    // with a column of room on either side and its title in the row above its first.
    constexpr int kFirstRow = 3, kShortColumn = 2, kLongColumn = 8, kPad = 8;
    const int lastRow = kFirstRow + static_cast<int>(kRows.size()) - 1;
    auto *grid = new QGridLayout(Bevel1);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    for (const int column : {kShortColumn, kLongColumn}) {
        auto *group = new QGroupBox(column == kShortColumn ? "Short Term" : "Long Term", Bevel1);
        group->setObjectName(column == kShortColumn ? "ShortTerm" : "LongTerm");
        group->lower(); // under the boxes that share its cells
        // Each group spans rows 2 to 13 and five columns, one on each side of its three boxes:
        // Short Term takes columns 1 to 5 and Long Term 7 to 11, with column 6 between them.
        grid->addWidget(group, kFirstRow - 1, column - 1, lastRow - kFirstRow + 3, 5);
        grid->setColumnMinimumWidth(column - 1, kPad);
        grid->setColumnMinimumWidth(column + 3, kPad);
    }
    grid->setColumnMinimumWidth(kLongColumn - 2, kPad);
    // Row 2 holds the group titles (16 high) and row 13 the groups' lower edge (8 high).
    grid->setRowMinimumHeight(kFirstRow - 1, 2 * kPad);
    grid->setRowMinimumHeight(lastRow + 1, kPad);
    grid->addWidget(new QLabel("Grid Lines", Bevel1), 0, 0);
    grid->addWidget(box(GridLines), 0, kShortColumn);
    grid->addWidget(new QLabel("CandleSticks", Bevel1), 1, 0);
    grid->addWidget(box(CS1), 1, kShortColumn);
    grid->addWidget(box(CS2), 1, kShortColumn + 1);
    for (std::size_t r = 0; r < kRows.size(); ++r) {
        const StyleRow &row = kRows[r];
        const int at = kFirstRow + static_cast<int>(r);
        grid->addWidget(new QLabel(row.caption, Bevel1), at, 0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(row.boxes); ++i) {
            const int offset = static_cast<int>(i);
            grid->addWidget(box(row.shortTerm[i]), at, kShortColumn + offset);
            grid->addWidget(box(row.longTerm[i]), at, kLongColumn + offset);
        }
    }

    // The dialog around the boxes and the bevel's frame, the buttons under them.
    const int frame = 2 * Bevel1->frameWidth();
    // The bevel's size is the grid's preferred size plus its frame on both sides, so the dialog
    // fits whatever sizes the style reports.
    const QSize content = grid->sizeHint() + QSize(frame, frame);
    Bevel1->setGeometry(8, 8, content.width(), content.height());
    // The buttons sit 11 below the bevel, which starts at y 8.
    const int buttons = 8 + content.height() + 11;
    const int right = 8 + content.width();
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setAutoDefault(false);
    HelpBtn->setGeometry(right - 75, buttons, 75, 25);
    CancelBtn->move(right - 2 * 75 - 5, buttons);
    // The buttons end flush with the bevel's right edge: Help, then Cancel and OK to its left,
    // each 75 wide with 5 between them.
    OKBtn->move(right - 3 * 75 - 10, buttons);
    setFixedSize(right + 8, buttons + 25 + 9);
    setTabOrder(CancelBtn, HelpBtn);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TGraphProps::HelpBtnClick);
}

TraceStyleBox *TGraphProps::box(TraceStyle style) const
{
    return boxes_[static_cast<std::size_t>(style)];
}

void TGraphProps::showEvent(QShowEvent *event)
{
    // The boxes are filled before the template's showEvent centres the dialog, and on every show,
    // spontaneous ones included.
    FormActivate();
    TOKBottomDlg::showEvent(event);
}

void TGraphProps::FormActivate()
{
    for (TraceStyleBox *box : boxes_) {
        std::int32_t width = 1;
        GetTraceStyle(registry_, box->traceStyle(), width);
        box->setCurrentIndex(box->itemOfWidth(width)); // runs no change rule: that is `activated`
    }
}

void TGraphProps::Change(TraceStyleBox &box, int item)
{
    std::int32_t width = 1;
    // The current colour and width are read first: a width choice keeps the colour, and a colour
    // choice keeps the width.
    const TColor colour = GetTraceStyle(registry_, box.traceStyle(), width);
    if (item != TraceStyleBox::kColourItem) {
        SetTraceStyle(registry_,
                      box.traceStyle(),
                      colour,
                      item == TraceStyleBox::kFifthItem ? 5 : item + 1);
        return;
    }
    const std::optional<TColor> chosen = chooser_(this, colour);
    if (!chosen)
        return; // the box keeps showing "Colour..."
    // The width is read again after the colour dialog, and the box goes back to that width's item
    // instead of "Colour...".
    GetTraceStyle(registry_, box.traceStyle(), width);
    SetTraceStyle(registry_, box.traceStyle(), *chosen, width);
    box.setCurrentIndex(box.itemOfWidth(width));
}

void TGraphProps::GeneralDrawItem(QPainter &painter, const QRect &cell, int item, TColor colour)
{
    painter.save();
    // Every cell gets a silver background, in the list and in the box alike.
    painter.fillRect(cell, qColorOf(clSilver, {}));
    if (item == TraceStyleBox::kColourItem) {
        painter.setPen(Qt::black);
        painter.drawText(cell.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, "Colour...");
    } else {
        // The pen is item + 1 wide, so items 0 to 2 draw widths 1 to 3; flat caps end the line
        // exactly 5 from each side of the cell.
        QPen pen(qColorOf(colour, QGuiApplication::palette().color(QPalette::Button)), item + 1);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const int y = cell.top() + cell.height() / 2;
        painter.drawLine(cell.left() + 5, y, cell.left() + cell.width() - 5, y);
    }
    // save and restore give the painter back to its caller, the delegate or the box, as it was.
    painter.restore();
}

void TGraphProps::HelpBtnClick()
{
    help_.showContext(kHelpContext);
}

// ---- the command --------------------------------------------------------------------------------

void ShowGraphProperties(QWidget *owner,
                         Registry &registry,
                         HelpService &help,
                         DialogRunner &dialogs,
                         Notifier &notifier,
                         TqGraph &graph,
                         ColourChooser chooser)
{
    try {
        TGraphProps dialog(registry, help, std::move(chooser), owner);
        dialogs.run(dialog);
        // Colours are refreshed whether the dialog was accepted or cancelled, since each choice
        // was written to the registry as it was made.
        graph.RefreshColours();
    } catch (const std::exception &e) {
        // A standard exception from building, running or refreshing ends here as an error message
        // and does not reach the caller.
        notifier.error("Graph Properties Error", exceptionText(e));
    }
}

} // namespace qb::ui
