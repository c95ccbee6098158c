// The F1 key and the help contexts that windows name on themselves.
#include "ui/help_key.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include "ui/help_service.h"

namespace qb::ui {

namespace {
constexpr const char *kHelpContextProperty = "helpContext";
}

void setHelpContext(QWidget &window, int context)
{
    window.setProperty(kHelpContextProperty, context);
}

std::optional<int> helpContextAt(const QWidget &widget)
{
    // Climbs from the widget through its parents and stops after the first window, so a control
    // finds its dialog's context, while a dialog never falls back to the context of the window
    // that owns it.
    for (const QWidget *w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant context = w->property(kHelpContextProperty);
        if (context.isValid())
            return context.toInt();
    }
    return std::nullopt;
}

HelpKey::HelpKey(HelpService &help)
    : help_(help)
{
    // A filter on the application object sees every object's key presses before delivery; the
    // destructor removes it again.
    QCoreApplication::instance()->installEventFilter(this);
}

HelpKey::~HelpKey()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool HelpKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const auto *widget = qobject_cast<const QWidget *>(watched);
    // Shift+F1, Ctrl+F1 and the like pass through untouched.
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !widget)
        return false;
    if (const std::optional<int> context = helpContextAt(*widget))
        help_.showContext(*context);
    else
        help_.contents();
    // Returning true consumes F1, so the focused control never receives it.
    return true;
}

} // namespace qb::ui
