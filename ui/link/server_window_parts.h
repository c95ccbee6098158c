// What the windows that reach the data server over the Internet share: the "Quillbarrow Server"
// address row at the top of their first panel, and their shrinking to a screen too short for them.
#pragma once

#include <initializer_list>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qb::ui {

// Names and places the row's label and address box; the box takes no longer address than the
// address file holds.
void placeServerAddressRow(QLabel &label, QLineEdit &entry);

// For a window taller than the screen by some excess: the log panel and its bevel get shorter by
// the excess + 10, the views filling the panel with them, the buttons under them move up by the
// excess + 15, and the window gets shorter by the excess + 10. Nothing for a window that fits.
void fitToScreen(QDialog &window,
                 int screenHeight,
                 QWidget &panel,
                 QWidget &bevel,
                 std::initializer_list<QWidget *> panelViews,
                 std::initializer_list<QPushButton *> buttons);

} // namespace qb::ui
