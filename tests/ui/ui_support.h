// What the window tests share: the offscreen application, screenshots of named states, the texts
// that lists and grids show, a notifier that records each box with its owner window, and a dialog
// runner that answers from a script.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog_runner.h"
#include "ui/window_notifier.h"

class QAbstractItemModel;
class QComboBox;
class QListWidget;

namespace qb::ui::test {

QApplication &app();

// Saves the widget, or the picture, as "<name>.png" into $QB_SCREENSHOT_DIR when it is set.
void saveScreenshot(QWidget &widget, const QString &name);
void saveScreenshot(const QImage &picture, const QString &name);

// The texts of the box's lines, of the list's lines and of one column of the model, in order.
QStringList items(const QComboBox &box);
QStringList lines(const QListWidget &list);
QStringList column(const QAbstractItemModel &model, int column);
// A log list's lines without their date and time (the module fixture's clock: "05/03/2024 12:00:00 ").
QStringList logTexts(const QListWidget &list);

class RecordingWindowNotifier final : public WindowNotifier
{
public:
    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override;
    void setOwner(QWidget *owner) override { owner_ = owner; }

    // "caption: text" of each box.
    std::vector<std::string> messages() const;
    void script(std::initializer_list<Answer> answers) { recorder.script(answers); }

    RecordingNotifier recorder;
    // The class of each box's owner window ("" for none), taken when the box is shown.
    std::vector<std::string> owners;
    std::function<void()> onMessage; // runs as each box is shown

private:
    QWidget *owner_ = nullptr;
};

class ScriptedDialogRunner final : public DialogRunner
{
public:
    using Step = std::function<int(QDialog &)>;
    void script(Step step) { steps_.push_back(std::move(step)); }
    // The next step's result; a dialog beyond the script fails the test and is rejected.
    int run(QDialog &dialog) override;
    int runs = 0;

private:
    std::deque<Step> steps_;
};

// Script steps: show the dialog (non-blocking), act on it as a user would, return its result.
int pressKey(QDialog &dialog, Qt::Key key);
int closeBox(QDialog &dialog);

} // namespace qb::ui::test
