// TGraphProps, the "Graph Properties" dialog: one box per trace style (the grid lines, the candle
// sticks and every indicator's lines, short and long term) in which the user picks the style's line
// width ("1", "2", "3"; the parabolic boxes also an empty fifth item, width 5) or its colour
// ("Colour..."). Each choice is stored at once; OK and Cancel only close the dialog. Every box and its
// list draw their items the same way: a silver cell with a line of the item's width in the style's
// colour, or the text "Colour...".
#pragma once

#include <QComboBox>
#include <functional>
#include <optional>
#include <vector>

#include "database/trace_styles.h"
#include "graph/colour.h"
#include "ui/dialog_templates.h"

class QPushButton;

namespace qb {
class Notifier;
class Registry;
class TqGraph;
} // namespace qb

namespace qb::ui {

class DialogRunner;
class HelpService;

// Asks the user for a colour, starting at `current`; nullopt when the user cancels.
using ColourChooser = std::function<std::optional<TColor>(QWidget *owner, TColor current)>;
// The desktop's colour dialog.
std::optional<TColor> chooseColourWithDialog(QWidget *owner, TColor current);

// One style's box: the width items and "Colour...", drawn by GeneralDrawItem.
class TraceStyleBox final : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int kColourItem = 3;
    static constexpr int kFifthItem = 4; // the parabolic boxes' width 5

    TraceStyleBox(Registry &registry, TraceStyle style, QWidget *parent);
    TraceStyle traceStyle() const { return style_; }
    // The style's stored colour.
    TColor colour() const;
    // The item of a width: "1" to "3", the fifth item for 5 where the box has it; -1 for a width
    // without an item of its own.
    int itemOfWidth(std::int32_t width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Registry &registry_;
    TraceStyle style_;
};

class TGraphProps final : public TOKBottomDlg
{
    Q_OBJECT

public:
    TGraphProps(Registry &registry,
                HelpService &help,
                ColourChooser chooser,
                QWidget *owner = nullptr);

    QPushButton *HelpBtn;

    // The box of a style (named as the style; the candle sticks' "CandleStick1" and "CandleStick2").
    TraceStyleBox *box(TraceStyle style) const;
    // Every box selects the item of its style's stored width, running no change rule.
    void FormActivate() override;
    // One item: the cell filled silver (no highlight, whatever its state); "Colour..." for item 3,
    // otherwise a line of the item's width (index + 1) in the colour across the middle.
    static void GeneralDrawItem(QPainter &painter, const QRect &cell, int item, TColor colour);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The change rule of every box: "Colour..." asks for a colour and stores it with the stored
    // width; a width item stores that width with the stored colour.
    void Change(TraceStyleBox &box, int item);
    void HelpBtnClick();

    Registry &registry_;
    HelpService &help_;
    ColourChooser chooser_;
    std::vector<TraceStyleBox *> boxes_; // in style order
};

// The Properties command: the dialog shown modally, then the graph takes every colour and width anew,
// whatever the result. A failure is shown captioned "Graph Properties Error".
void ShowGraphProperties(QWidget *owner,
                         Registry &registry,
                         HelpService &help,
                         DialogRunner &dialogs,
                         Notifier &notifier,
                         TqGraph &graph,
                         ColourChooser chooser = chooseColourWithDialog);

} // namespace qb::ui
