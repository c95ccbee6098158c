// The address row and the screen fitting of the windows that reach the data server.
#include "ui/link/server_window_parts.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/internet_address.h"

namespace qb::ui {

// Two layout helpers for the server windows. One names and places the address label and box,
// capping the box at one character under kAddressBufferSize; the other shrinks a window that is
// taller than the screen.
void placeServerAddressRow(QLabel &label, QLineEdit &entry)
{
    label.setObjectName("Label1");
    label.setGeometry(8, 8, 120, 20);
    entry.setObjectName("Edit1");
    entry.setGeometry(130, 6, 196, 24);
    entry.setMaxLength(static_cast<int>(kAddressBufferSize) - 1);
}

void fitToScreen(QDialog &window,
                 int screenHeight,
                 QWidget &panel,
                 QWidget &bevel,
                 std::initializer_list<QWidget *> panelViews,
                 std::initializer_list<QPushButton *> buttons)
{
    // For a 454-high window on a 420 screen, the excess is 34, so the panel, bevel and window lose
    // 44 and the buttons rise 49.
    const int excess = window.height() - screenHeight;
    if (excess <= 0)
        return;
    panel.resize(panel.width(), panel.height() - excess - 10);
    bevel.resize(bevel.width(), bevel.height() - excess - 10);
    for (QWidget *view : panelViews)
        view->setGeometry(panel.rect());
    for (QPushButton *button : buttons)
        button->move(button->x(), button->y() - excess - 15);
    window.setFixedSize(window.width(), window.height() - excess - 10);
}

} // namespace qb::ui
