// TSplitsCapitialisations: names a stock, the first and last day of its prices to change and the
// ratio of share numbers; the main window's command reads the entries after OK. Choosing a stock
// proposes its first saved day and today.
#pragma once

#include "ui/dialog_parts.h"
#include "ui/help_topics.h"
#include "ui/main_form_dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace qb::ui {

class TSplitsCapitialisations : public SplitsDialog
{
    Q_OBJECT

public:
    explicit TSplitsCapitialisations(const DialogEnvironment &env, QWidget *owner = nullptr);

    static constexpr int kHelpContext = helpContextOf(HelpTopic::SplitsCapitalisations);
    void ComboBox1Change();
    void HelpBtnClick();

    QString stockText() const override;
    QString numberText() const override;
    QString forText() const override;
    QString firstDayText() const override;
    QString lastDayText() const override;

    QComboBox *ComboBox1;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QPushButton *HelpBtn;

protected:
    void FormActivate() override;
    // OK is refused while the first or the last day names no day.
    bool EntriesPass() override;

private:
    // Whether the entry's text names a day, as the command reads it.
    bool namesADay(const QLineEdit &entry) const;

    DialogEnvironment env_;
};

} // namespace qb::ui
