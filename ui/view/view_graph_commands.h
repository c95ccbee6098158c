// The stock view's Graph page as the user works it: the mouse handed to the price graph while a
// stock's price graph is shown (the hint in the status bar, a dropped Stop Loss or Start Gain line
// stored), Expand and Contract, daily or weekly bars, the movie that walks the tree on a timer, the
// close prices of another stock overlaid, and the graph properties dialog. Closing the view ends the
// movie.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "graph/graph_data_set.h"
#include "ui/view/view_quillbarrow.h"

namespace qb {
class TqGraph;
}

namespace qb::ui {

class ViewGraphCommands final : public QObject
{
    Q_OBJECT

public:
    // `status` shows the long part of a hint in the main window's status bar; `movieButton` sets the
    // Down state of the main window's Movie button (none: nothing to set).
    ViewGraphCommands(TViewQuillbarrow &view,
                      const ViewEnvironment &env,
                      std::function<void(const std::string &)> status = {},
                      std::function<void(bool)> movieButton = {});

    // Sets the commands into the view's page commands.
    void addTo(ViewPageCommands &commands);

    void Expand1Click();
    void Contract1Click();
    void ComboBox1Change();
    void ToggleMovie();
    void Timer1Timer();
    void MovieSpeedEditChange();
    void OverlayStock2Click();
    void OverlayCheckBoxClick();
    void Properties1Click();
    // The graph's pixels per unit of bar width.
    int GetOneXWidth() const;

    // The overlay's link to the graph, -1 before the first overlay.
    int overlayLink() const { return iOverlayDataSource; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TqGraph &graph() const;
    // Whether the pointer's moves act: a stock is selected and its price graph shown.
    bool stockGraphShown() const;
    void hintShown(const std::string &hint, bool dateLineDrag);
    void stopMovie();
    // Reads the stock's closes into the overlay's data; false after a reported failure.
    bool loadOverlay(const std::string &pfoCode, const std::string &abbrevPfo);

    TViewQuillbarrow &view_;
    ViewEnvironment env_;
    std::function<void(const std::string &)> status_;
    std::function<void(bool)> movieButton_;
    GraphDataSet overlayData_;
    int iOverlayDataSource = -1;
};

} // namespace qb::ui
