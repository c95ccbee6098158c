// The stock view's commands on price files, on one stock's techniques and on the SMS alerts: the
// export of prices to CSV files, a CSV file read into the selected stock, the stock recalculated, a new
// SMS alert and an alert marked for deletion, and the Sms grid's "." and "-" keys. Each works on the
// view's selected node (its text up to the first blank names a stock) and reports through the
// view's notifier.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "ui/view/view_quillbarrow.h"

namespace qb::ui {

class ViewPriceCommands final : public QObject
{
    Q_OBJECT

public:
    // `status` shows a text in the main window's status bar (none: nowhere).
    ViewPriceCommands(TViewQuillbarrow &view,
                      const ViewEnvironment &env,
                      std::function<void(const std::string &)> status = {});

    // Sets the commands into the view's page commands.
    void addTo(ViewPageCommands &commands);

    void ExporttoCSVfile1Click();
    void ReadCSVFile1Click();
    void Recalculate1Click();
    void NewSMSAlert1Click();
    void DeleteSMSAlert1Click();
    // True when the key was one of the grid's commands.
    bool DBGrid2KeyPress(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The selected node's text up to its first blank.
    std::string selectedKey() const;

    TViewQuillbarrow &view_;
    ViewEnvironment env_;
    std::function<void(const std::string &)> status_;
};

} // namespace qb::ui
