// TSplashScreen: the borderless picture at the screen centre while the program starts.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace qb::ui {

class TSplashScreen : public QWidget
{
    Q_OBJECT

public:
    // Shows `picture` (a JPEG); a picture that does not decode leaves the splash blank.
    explicit TSplashScreen(const QByteArray &picture, QWidget *owner = nullptr);
    // The program's own picture, stored with it.
    static QByteArray storedPicture();

    void centreOnScreen();
    bool hasPicture() const;

    QFrame *Panel1;
    QLabel *Image1;
};

} // namespace qb::ui
