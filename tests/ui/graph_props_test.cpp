// The Graph Properties dialog offscreen: its 55 boxes with the stored widths selected, the change rule
// for widths and colours (a colour chooser the tests answer), what is stored and what is not, the item
// drawing, help context 0, and the command that refreshes the graph whatever the result. A screenshot
// of the dialog goes to $QB_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>

#include "database/registry_keys.h"
#include "database/trace_styles.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "platform/registry.h"
#include "temp_dir.h"
#include "ui/graph/graph_props.h"
#include "ui/help_service.h"
#include "ui_support.h"

namespace qb::ui {
namespace {

using enum TraceStyle;

class GraphPropsTest : public ::testing::Test
{
protected:
    GraphPropsTest() { test::app(); }

    // The dialog shown, its boxes on their stored widths.
    std::unique_ptr<TGraphProps> open()
    {
        auto dialog = std::make_unique<TGraphProps>(registry, help, chooser());
        dialog->show();
        return dialog;
    }
    // Answers the colour dialog with `answer`, keeping the colour it opened at.
    ColourChooser chooser()
    {
        return [this](QWidget *, TColor current) {
            offered.push_back(current);
            return answer;
        };
    }
    // The user picks the item from the box's list.
    static void choose(TraceStyleBox &box, int item)
    {
        box.setCurrentIndex(item);
        Q_EMIT box.activated(item);
    }
    std::int32_t width(TraceStyle style)
    {
        std::int32_t w = 0;
        GetTraceStyle(registry, style, w);
        return w;
    }
    TColor colour(TraceStyle style)
    {
        std::int32_t w = 0;
        return GetTraceStyle(registry, style, w);
    }
    // The styles with a stored colour or width.
    std::vector<std::string> stored()
    {
        std::vector<std::string> names;
        registry.setRootKey(RootKey::LocalMachine);
        if (!registry.OpenKeyReadOnly(kProductKey))
            return names;
        for (const TraceStyleEntry &e : traceStyleTable()) {
            const std::string name(e.name);
            if (registry.ValueExists(name + "Colour") || registry.ValueExists(name + "Width"))
                names.push_back(name);
        }
        registry.CloseKey();
        return names;
    }

    qb::test::TempDir dir;
    Registry registry{dir / "registry.db"};
    RecordingNotifier notifier;
    HelpService help{notifier, "/nonexistent", [](const QUrl &, const HelpService::NotOpened &) {}};
    std::optional<TColor> answer;
    std::vector<TColor> offered;
};

TEST_F(GraphPropsTest, EveryStyleHasItsBoxOnTheStoredWidth)
{
    SetTraceStyle(registry, DM1, clBlue, 2);
    SetTraceStyle(registry, PS1, clYellow, 5);
    SetTraceStyle(registry, LPS1, clYellow, 3);
    SetTraceStyle(registry, MA11, clMaroon, 5); // no fifth item here
    SetTraceStyle(registry, MA21, clMaroon, 4); // never "Colour..."
    SetTraceStyle(registry, VS1, clMaroon, 0);
    const auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Graph Properties");
    const std::map<TraceStyle, int> selected{{DM1, 1},
                                             {PS1, 4},
                                             {LPS1, 2},
                                             {MA11, -1},
                                             {MA21, -1},
                                             {VS1, -1}};
    for (const TraceStyleEntry &e : traceStyleTable()) {
        const QString name = e.style == CS1   ? "CandleStick1"
                             : e.style == CS2 ? "CandleStick2"
                                              : QString::fromLatin1(e.name);
        auto *box = dialog->findChild<TraceStyleBox *>(name);
        ASSERT_NE(box, nullptr) << e.name;
        EXPECT_EQ(box, dialog->box(e.style));
        EXPECT_EQ(box->count(), e.style == PS1 || e.style == LPS1 ? 5 : 4) << e.name;
        EXPECT_EQ(box->itemText(3), "Colour...");
        const auto found = selected.find(e.style);
        EXPECT_EQ(box->currentIndex(), found == selected.end() ? 0 : found->second) << e.name;
    }
    EXPECT_EQ(stored().size(), 6u); // activation stores nothing
    test::saveScreenshot(*dialog, "graph-properties");
}

TEST_F(GraphPropsTest, WidthsAndColoursAreStoredAsTheyAreChosen)
{
    SetTraceStyle(registry, MA11, 0x123456, 3);
    SetTraceStyle(registry, CS1, 0x00AA00, 1);
    const auto dialog = open();

    choose(*dialog->box(MA12), 1); // "2" keeps the default colour
    EXPECT_EQ(width(MA12), 2);
    EXPECT_EQ(colour(MA12), clMaroon);
    choose(*dialog->box(PS1), 4); // the empty fifth item
    EXPECT_EQ(width(PS1), 5);
    choose(*dialog->box(CS2), 2);
    EXPECT_EQ(width(CS2), 3);

    // "Colour..." cancelled: nothing stored, the box stays on "Colour...".
    choose(*dialog->box(MA11), 3);
    EXPECT_EQ(offered, std::vector<TColor>{0x123456});
    EXPECT_EQ(colour(MA11), 0x123456);
    EXPECT_EQ(dialog->box(MA11)->currentIndex(), 3);
    // A colour chosen: stored with the width as it was; the box shows that width again.
    answer = 0x0000C0;
    choose(*dialog->box(MA11), 3);
    EXPECT_EQ(colour(MA11), 0x0000C0);
    EXPECT_EQ(width(MA11), 3);
    EXPECT_EQ(dialog->box(MA11)->currentIndex(), 2);
    // The candle sticks' colour dialog opens at the stored colour too.
    choose(*dialog->box(CS1), 3);
    EXPECT_EQ(offered.back(), 0x00AA00);
    EXPECT_EQ(colour(CS1), 0x0000C0);
    // A colour chosen for a style whose width has no item selects none.
    SetTraceStyle(registry, VA1, clMaroon, 7);
    choose(*dialog->box(VA1), 3);
    EXPECT_EQ(width(VA1), 7);
    EXPECT_EQ(dialog->box(VA1)->currentIndex(), -1);

    EXPECT_EQ(stored(), (std::vector<std::string>{"CS1", "CS2", "MA11", "MA12", "PS1", "VA1"}));
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(GraphPropsTest, ItemsAreASilverCellWithALineOfTheirWidthInTheStylesColour)
{
    SetTraceStyle(registry, RSI2, clRed, 1);
    const auto dialog = open();
    TraceStyleBox &box = *dialog->box(RSI2);
    const auto draw = [&](int item, QStyle::State state) {
        QImage image(60, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = state;
        box.itemDelegate()->paint(&painter, option, box.model()->index(item, 0));
        return image;
    };
    const QColor silver(0xC0, 0xC0, 0xC0);
    for (const int item : {0, 1, 2}) {
        const QImage image = draw(item, QStyle::State_Selected | QStyle::State_HasFocus);
        EXPECT_EQ(image.pixelColor(2, 2), silver) << item; // no highlight
        EXPECT_EQ(image.pixelColor(30, 8), QColor(Qt::red)) << item;
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += image.pixelColor(30, y) == QColor(Qt::red);
        EXPECT_EQ(rows, item + 1);
        EXPECT_EQ(image.pixelColor(3, 8), silver); // the line starts 5 pixels in
    }
    const QImage text = draw(3, {});
    int dark = 0;
    for (int x = 5; x < 50; ++x)
        for (int y = 0; y < 16; ++y)
            dark += text.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 10);
    EXPECT_EQ(text.pixelColor(2, 8), silver);
}

TEST_F(GraphPropsTest, HelpAsksForContextZero)
{
    const auto dialog = open();
    QTest::mouseClick(dialog->HelpBtn, Qt::LeftButton);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_NE(notifier.messages()[0].text.find("context-0.html"), std::string::npos);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(GraphPropsTest, TheCommandRefreshesTheGraphWhateverTheResult)
{
    qb::test::RecordingHost host;
    TqGraph graph{GraphEnvironment{registry, notifier, {}, host}};
    qTrace &average = *graph.Traces().AddIndicator(Indicator::Ma1Short);
    test::ScriptedDialogRunner dialogs;
    for (const int result : {QDialog::Rejected, QDialog::Accepted}) {
        dialogs.script([&](QDialog &d) {
            auto &props = dynamic_cast<TGraphProps &>(d);
            EXPECT_EQ(props.parentWidget(), nullptr);
            choose(*props.box(MA11), result == QDialog::Rejected ? 2 : 1);
            return result;
        });
        ShowGraphProperties(nullptr, registry, help, dialogs, notifier, graph, chooser());
        EXPECT_EQ(average.Width, result == QDialog::Rejected ? 3 : 2);
    }
    EXPECT_EQ(dialogs.runs, 2);
    EXPECT_TRUE(notifier.messages().empty());
}

} // namespace
} // namespace qb::ui
