// The date pickers of every window as the user meets them: one short date form, the grids' own, a
// date typed from the keyboard, digits alone or with separators, from the first part or over the
// whole text selected; a day that does not exist stays as typed, names no date and is marked; the
// calendar that drops down sets the day chosen in it.
#include "ui/date_picker.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include "dialog_support.h"
#include "ui/link/day1_forms.h"
#include "ui/maintenance/help_about_form.h"
#include "ui/new_transaction_form.h"
#include "ui/qt_notifier.h"

namespace qb::ui {
namespace {

class DatePickersTest : public test::DialogFixture
{
protected:
    test::ScriptedDialogRunner dialogs;
};

// Types the text into the picker: from a click on its first part, or over the whole text selected.
void typeInto(DatePicker &picker, const char *typed, bool selectAll)
{
    if (selectAll) {
        picker.setFocus();
        picker.selectAll();
    } else {
        QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(4, picker.height() / 2));
    }
    QTest::keyClicks(&picker, typed);
}

TEST_F(DatePickersTest, EveryPickerShowsTheShortDateAndKeepsWhatIsTyped)
{
    TDay1EditForm day1(env);
    TDay1EditStockForm day1Stock(env);
    TNewTransactionForm transaction(env);
    THelpAboutForm about(MaintenanceEnvironment{*dm, dialogs, {}, {}, {}});
    const struct
    {
        QWidget *window;
        DatePicker *picker;
    } pickers[] = {{&day1, day1.DateTimePicker1},
                   {&day1Stock, day1Stock.DateTimePicker1},
                   {&transaction, transaction.DateTimePicker1},
                   {&about, about.DateTimePicker1},
                   {&about, about.DateTimePicker2}};
    const struct
    {
        const char *typed;
        bool selectAll; // else a click on the picker's first part
        const char *text;
        QDate date; // none: the text names no day
    } typing[] = {{"02012019", false, "02/01/2019", {2019, 1, 2}},
                  {"2/1/2019", false, "2/1/2019", {2019, 1, 2}},
                  {"7/11/2021", false, "7/11/2021", {2021, 11, 7}},
                  {"15122026", true, "15/12/2026", {2026, 12, 15}},
                  {"7/11/2021", true, "7/11/2021", {2021, 11, 7}},
                  {"29022020", true, "29/02/2020", {2020, 2, 29}},
                  // Days that do not exist are neither moved to the month's end nor to January.
                  {"31022019", true, "31/02/2019", {}},
                  {"31/02/2019", false, "31/02/2019", {}},
                  {"29022019", true, "29/02/2019", {}},
                  {"15/13/2019", false, "15/13/2019", {}},
                  {"15132019", true, "15/13/2019", {}},
                  {"00/01/2019", true, "00/01/2019", {}}};
    for (const auto &p : pickers) {
        const std::string name = p.window->objectName().toStdString() + "."
                                 + p.picker->objectName().toStdString();
        // The form the grids show too: day, month and year as the locale orders them.
        p.picker->setDate({2019, 12, 27});
        EXPECT_EQ(p.picker->text().toStdString(),
                  formatDate(dayNumberFromDate(2019, 12, 27), dm->locale()))
            << name;
        p.window->show();
        for (const auto &t : typing) {
            SCOPED_TRACE(name + " " + t.typed);
            p.picker->setDate({2024, 3, 5});
            typeInto(*p.picker, t.typed, t.selectAll);
            EXPECT_EQ(p.picker->text().toStdString(), t.text);
            EXPECT_EQ(p.picker->date(), t.date);
            EXPECT_EQ(markedNotADate(*p.picker), !t.date.isValid());
        }
        p.window->hide();
    }
    EXPECT_TRUE(messages().empty());
}

// The share of the entry's pixels that are red rather than grey or white.
double redShare(QWidget &entry)
{
    const QImage picture = entry.grab().toImage();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            red += c.red() > c.green() + 20 ? 1 : 0;
        }
    return static_cast<double>(red) / (picture.width() * picture.height());
}

TEST_F(DatePickersTest, TheMarkShowsOnceTheDateIsTypedOutOrLeftAndGoesWithADay)
{
    TNewTransactionForm form(env);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    DatePicker &picker = *form.DateTimePicker1;
    EXPECT_LT(redShare(picker), 0.05);

    // While the year is still to come, nothing is marked; typed out, the day that does not exist is.
    typeInto(picker, "3102", true);
    EXPECT_EQ(picker.text(), "31/02/2024");
    EXPECT_FALSE(markedNotADate(picker));
    QTest::keyClicks(&picker, "201");
    EXPECT_FALSE(markedNotADate(picker));
    QTest::keyClicks(&picker, "9");
    EXPECT_EQ(picker.text(), "31/02/2019");
    EXPECT_TRUE(markedNotADate(picker));
    EXPECT_GT(redShare(picker), 0.5);
    EXPECT_TRUE(picker.toolTip().contains("dd/mm/yyyy"));

    // A part left out (the year selected by the separator, then deleted) is marked once the entry
    // is left.
    typeInto(picker, "1/2/", true);
    QTest::keyClick(&picker, Qt::Key_Backspace);
    EXPECT_EQ(picker.text(), "1/2/");
    EXPECT_FALSE(markedNotADate(picker));
    QTest::mouseClick(form.Edit2, Qt::LeftButton);
    EXPECT_TRUE(markedNotADate(picker));

    // A day typed over it clears the mark; left, it shows in the short date form.
    typeInto(picker, "1/2/19", true);
    EXPECT_FALSE(markedNotADate(picker));
    QTest::mouseClick(form.Edit2, Qt::LeftButton);
    EXPECT_EQ(picker.text(), "01/02/2019");
    EXPECT_EQ(picker.date(), QDate(2019, 2, 1));
    EXPECT_LT(redShare(picker), 0.05);
    EXPECT_TRUE(picker.toolTip().isEmpty());
}

// Clicks the middle of the character at the position, as the user clicks a part.
void clickAt(DatePicker &picker, int position)
{
    const auto cursorAt = [&](int at) {
        picker.setCursorPosition(at);
        return picker.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    };
    QTest::mouseClick(&picker,
                      Qt::LeftButton,
                      {},
                      (cursorAt(position) + cursorAt(position + 1)) / 2);
}

// Up and Down step the part under the cursor and select it, as a date picker does: a day within its
// month, a month within its year, a day past the end of the month it comes to becoming that month's
// last; in a text that names no day, the part's number alone.
TEST_F(DatePickersTest, UpAndDownStepThePartUnderTheCursor)
{
    TNewTransactionForm form(env);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    DatePicker &picker = *form.DateTimePicker1;
    const struct
    {
        const char *text;
        int position; // of a character in the part
        std::vector<Qt::Key> keys;
        const char *stepped;
        const char *selected;
    } cases[] = {
        {"05/03/2024", 0, {Qt::Key_Up}, "06/03/2024", "06"},
        {"05/03/2024", 1, {Qt::Key_Down, Qt::Key_Down}, "03/03/2024", "03"},
        {"31/03/2024", 0, {Qt::Key_Up}, "31/03/2024", "31"},
        {"01/03/2024", 0, {Qt::Key_Down}, "01/03/2024", "01"},
        {"31/01/2024", 3, {Qt::Key_Up}, "29/02/2024", "02"},
        {"15/12/2024", 4, {Qt::Key_Up, Qt::Key_Up}, "15/12/2024", "12"},
        {"15/01/2024", 3, {Qt::Key_Down}, "15/01/2024", "01"},
        {"29/02/2024", 7, {Qt::Key_Up}, "28/02/2025", "2025"},
        {"2/1/2019", 5, {Qt::Key_Down}, "02/01/2018", "2018"},
        // No day: the part steps alone, and the text names a day once it does.
        {"31/02/2019", 0, {Qt::Key_Down, Qt::Key_Down}, "29/02/2019", "29"},
        {"31/02/2019", 0, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "28/02/2019", "28"},
        {"00/13/2019", 3, {Qt::Key_Down}, "00/12/2019", "12"},
        {"00/13/2019", 0, {Qt::Key_Down}, "01/13/2019", "01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.position));
        picker.setText(c.text);
        clickAt(picker, c.position);
        for (Qt::Key key : c.keys)
            QTest::keyClick(&picker, key);
        EXPECT_EQ(picker.text().toStdString(), c.stepped);
        EXPECT_EQ(picker.selectedText().toStdString(), c.selected);
        EXPECT_EQ(markedNotADate(picker), !picker.date().isValid());
    }

    // What is typed next replaces the part stepped.
    picker.setText("05/03/2024");
    clickAt(picker, 4);
    QTest::keyClick(&picker, Qt::Key_Up);
    QTest::keyClicks(&picker, "11");
    EXPECT_EQ(picker.text(), "05/11/2024");
    EXPECT_EQ(picker.date(), QDate(2024, 11, 5));
    EXPECT_TRUE(messages().empty());
}

// The lines a label with selectable text shows, as its document lays them out.
QStringList shownLines(const QLabel &label)
{
    QStringList lines;
    const auto *document = label.findChild<QTextDocument *>();
    if (!document)
        return lines;
    document->documentLayout()->documentSize(); // laid out to the end
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout &layout = *block.layout();
        for (int i = 0; i < layout.lineCount(); ++i)
            lines.append(block.text()
                             .mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength())
                             .trimmed());
    }
    return lines;
}

// The "Date Read Error" box as the program shows it keeps the form to type whole on one line, whatever
// the font and however long the text refused before it.
TEST_F(DatePickersTest, TheDateReadErrorBoxKeepsTheFormWhole)
{
    TNewTransactionForm form(env);
    form.show();
    DatePicker &picker = *form.DateTimePicker1;
    QtNotifier boxes(&form);
    const QFont font = QApplication::font();
    const QString refused = "31/02/2019 or so, typed in a hurry";
    for (int points = 7; points <= 12; ++points) {
        QApplication::setFont(QFont(font.family(), points));
        for (qsizetype length = 1; length <= refused.size(); ++length) {
            SCOPED_TRACE(std::to_string(points) + " points, " + std::to_string(length));
            picker.setText(refused.left(length));
            QStringList shown;
            QTimer::singleShot(0, &form, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                if (const auto *label = box->findChild<QLabel *>("qt_msgbox_label"))
                    shown = shownLines(*label);
                if (points == 9 && length == 10)
                    test::saveScreenshot(*box, "date-read-error");
                box->accept();
            });
            EXPECT_FALSE(checkDateFields(boxes, dm->locale(), {dateField("Date", picker)}));
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString &line) {
                return line.contains("dd/mm/yyyy");
            })) << shown.join(" | ").toStdString();
        }
    }
    QApplication::setFont(font);
}

TEST_F(DatePickersTest, TheCalendarDropsDownAtTheDayAndSetsTheDayChosen)
{
    TNewTransactionForm form(env);
    form.show();
    DatePicker &picker = *form.DateTimePicker1;
    picker.setText("31/02/2019");
    QAction *button = picker.findChild<QAction *>("CalendarButton");
    ASSERT_NE(button, nullptr);
    button->trigger();
    QCalendarWidget &calendar = *picker.calendar();
    ASSERT_TRUE(calendar.isVisible());
    EXPECT_EQ(calendar.windowType(), Qt::Popup);
    EXPECT_EQ(calendar.selectedDate(), QDate::currentDate()); // the text names no day
    calendar.setSelectedDate({2019, 2, 28});
    QTest::keyClick(calendar.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar.isVisible());
    EXPECT_EQ(picker.date(), QDate(2019, 2, 28));
    EXPECT_FALSE(markedNotADate(picker));

    // Alt+Down opens it at the day the picker names.
    picker.setFocus();
    QTest::keyClick(&picker, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(calendar.isVisible());
    EXPECT_EQ(calendar.selectedDate(), QDate(2019, 2, 28));
    calendar.hide();
}

} // namespace
} // namespace qb::ui
