// TDay1EditForm ("Set Day1 for all stocks in the Portfolio"): sets DAY1, the first day the next
// download asks for, of every stock, of one list or of one of a service's groups. TDay1EditStockForm
// ("Day1") sets it for one stock. Both work through the link library's Day1Edit and Day1StockEdit.
#pragma once

#include <string>

#include "link/day1_edit.h"
#include "ui/dialog_parts.h"
#include "ui/dialog_templates.h"
#include "ui/help_topics.h"

class QComboBox;
class QLabel;

namespace qb::ui {

class DatePicker;
class DialogRunner;
struct MainFormTargets;

inline constexpr int kDay1HelpContext = helpContextOf(HelpTopic::Day1);

class TDay1EditForm : public TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TDay1EditForm(const DialogEnvironment &env, QWidget *owner = nullptr);

    // Opens on the list and group of a tree node's value (PFOINDEX + group / 100; 0 all stocks).
    void SetPortfolioNode(float value);
    // The user's choice of a list.
    void ComboBox1Change();
    void HelpBtnClick();

    QPushButton *HelpBtn;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QLabel *Label1;
    DatePicker *DateTimePicker1;

protected:
    void FormActivate() override;
    // OK is refused while the picker names no day.
    bool EntriesPass() override;
    void OKBtnClick() override;

private:
    // The group box and the picker as the core has them; its failures are shown.
    void showChoices();
    template<class Work>
    void guarded(Work work);

    DialogEnvironment env_;
    Day1Edit day1_;
};

class TDay1EditStockForm : public TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TDay1EditStockForm(const DialogEnvironment &env, QWidget *owner = nullptr);

    // Presets the picker and the text from the stock's row.
    void SetStock(const std::string &abbrevPfo);
    void HelpBtnClick();

    QPushButton *HelpBtn;
    QLabel *Label1;
    QLabel *Label2;
    DatePicker *DateTimePicker1;

protected:
    // OK is refused while the picker names no day.
    bool EntriesPass() override;
    void OKBtnClick() override;

private:
    DialogEnvironment env_;
    Day1StockEdit day1_;
};

// The stock view's Day1 command for a list or group node (its value; 0 for a top node) and for a
// stock node: the dialog owned by `owner`, run modally.
void runDay1Dialog(const DialogEnvironment &env, DialogRunner &dialogs, QWidget *owner, float node);
void runDay1StockDialog(const DialogEnvironment &env,
                        DialogRunner &dialogs,
                        QWidget *owner,
                        const std::string &abbrevPfo);

// The main window's Day1 command: the dialog for all stocks until the stock view hands its selected
// node over.
void addDay1Target(MainFormTargets &targets,
                   QWidget &mainForm,
                   const DialogEnvironment &env,
                   DialogRunner &dialogs);

} // namespace qb::ui
