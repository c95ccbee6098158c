// Message boxes through QMessageBox; texts are Windows-1252 single-byte as the core keeps them.
#include "ui/qt_notifier.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/text_codec.h"

namespace qb::ui {
namespace {

// Pairs each core answer with the QMessageBox button that shows it; the one table serves both to
// add the buttons and to turn the clicked button back into an answer.
struct ButtonMap
{
    Answer answer;
    QMessageBox::StandardButton button;
};

constexpr ButtonMap kButtons[] = {
    {Answer::Ok, QMessageBox::Ok},
    {Answer::Cancel, QMessageBox::Cancel},
    {Answer::Yes, QMessageBox::Yes},
    {Answer::No, QMessageBox::No},
    {Answer::Abort, QMessageBox::Abort},
    {Answer::Retry, QMessageBox::Retry},
    {Answer::Ignore, QMessageBox::Ignore},
};

QMessageBox::Icon iconFor(MessageKind kind)
{
    // Each MessageKind listed gets its icon; any other value falls out of the switch to no icon.
    switch (kind) {
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Answer QtNotifier::show(MessageKind kind,
                        std::string_view caption,
                        std::string_view text,
                        Buttons buttons)
{
    // An owner set through the constructor or setOwner wins; otherwise the box sits over the
    // active window, or has no parent when no window is active.
    QWidget *parent = parent_ ? parent_ : QApplication::activeWindow();
    QMessageBox box(iconFor(kind),
                    fromSingleByte(caption),
                    fromSingleByte(text),
                    QMessageBox::NoButton,
                    parent);
    // Buttons are added in the table's order, whatever order the set was built in.
    for (const ButtonMap &b : kButtons)
        if (buttons.has(b.answer))
            box.addButton(b.button);
    // The set's first answer becomes the default button, the one Enter presses.
    if (const Answer first = buttons.first(); first != Answer::None) {
        for (const ButtonMap &b : kButtons)
            if (b.answer == first)
                box.setDefaultButton(b.button);
    }
    const int chosen = box.exec();
    // A result matching no table entry falls through to the last line.
    for (const ButtonMap &b : kButtons)
        if (chosen == b.button)
            return b.answer;
    // A box closed without a listed button gives Cancel when Cancel was offered, else the set's
    // first answer.
    return buttons.has(Answer::Cancel) ? Answer::Cancel : buttons.first();
}

} // namespace qb::ui
