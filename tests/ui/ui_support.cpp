// The window tests' shared helpers.
#include "ui_support.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <QWidget>

namespace qb::ui::test {

// Built once on first use. argc and argv are static because QApplication keeps references to them
// for as long as it exists.
QApplication &app()
{
    static int argc = 1;
    static char name[] = "ui_tests";
    static char *argv[] = {name, nullptr};
    // Never destroyed: windows that tests leave to the application would outlive it at exit.
    static QApplication *instance = new QApplication(argc, argv);
    return *instance;
}

void saveScreenshot(QWidget &widget, const QString &name)
{
    // The environment variable is checked before grab, so nothing is rendered when screenshots are
    // off.
    if (!qEnvironmentVariable("QB_SCREENSHOT_DIR").isEmpty())
        saveScreenshot(widget.grab().toImage(), name);
}

void saveScreenshot(const QImage &picture, const QString &name)
{
    const QString dir = qEnvironmentVariable("QB_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // mkpath creates any missing folders; each picture becomes the name plus ".png" in that
    // directory.
    QDir().mkpath(dir);
    picture.save(QDir(dir).filePath(name + ".png"));
}

QStringList items(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

QStringList lines(const QListWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text());
    return texts;
}

QStringList column(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, column).data().toString());
    return texts;
}

QStringList logTexts(const QListWidget &list)
{
    QStringList texts;
    for (const QString &line : lines(list))
        texts.append(line.mid(20));
    return texts;
}

Answer RecordingWindowNotifier::show(MessageKind kind,
                                     std::string_view caption,
                                     std::string_view text,
                                     Buttons buttons)
{
    // Records the owner window's class, or an empty string with no owner. onMessage runs before
    // the recorder answers, so a test can act while the message is showing.
    owners.push_back(owner_ ? owner_->metaObject()->className() : "");
    if (onMessage)
        onMessage();
    return recorder.show(kind, caption, text, buttons);
}

std::vector<std::string> RecordingWindowNotifier::messages() const
{
    std::vector<std::string> out;
    for (const RecordingNotifier::Message &m : recorder.messages())
        out.push_back(m.caption + ": " + m.text);
    return out;
}

int ScriptedDialogRunner::run(QDialog &dialog)
{
    // Every call is counted, unexpected ones too. With no step queued the test fails and the
    // dialog counts as rejected. Steps run first in, first out.
    ++runs;
    if (steps_.empty()) {
        ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
        return QDialog::Rejected;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    return step(dialog);
}

int pressKey(QDialog &dialog, Qt::Key key)
{
    // The result is reset to -1, so a key that leaves the dialog open yields -1 instead of an
    // earlier result.
    dialog.setResult(-1);
    dialog.show();
    QTest::keyClick(&dialog, key);
    return dialog.result();
}

int closeBox(QDialog &dialog)
{
    dialog.setResult(-1);
    dialog.show();
    dialog.close();
    // When close is refused and the dialog stays visible, the answer is -1.
    return dialog.isVisible() ? -1 : dialog.result();
}

} // namespace qb::ui::test
