// The splash screen.
#include "ui/splash_screen.h"

#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "ui/jpeg_picture.h"

namespace qb::ui {

// The frame and the label cover the whole 420 × 320; the label is inset 2 px on each side for the
// sunken border of width 2.
TSplashScreen::TSplashScreen(const QByteArray &picture, QWidget *owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
    , Panel1(new QFrame(this))
    , Image1(new QLabel(Panel1))
{
    setObjectName("SplashScreen");
    setWindowTitle("SplashScreen");
    setFixedSize(420, 320);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(0, 0, 420, 320);
    Image1->setObjectName("Image1");
    Image1->setGeometry(2, 2, 416, 316);
    // Any picture size is stretched to the label's 416 × 316.
    Image1->setScaledContents(true);
    const QImage image = decodeJpeg(picture);
    // A null image leaves the label without a pixmap, which is what hasPicture reports.
    if (!image.isNull())
        Image1->setPixmap(QPixmap::fromImage(image));
}

QByteArray TSplashScreen::storedPicture()
{
    QFile file(":/images/splash.jpg");
    // Read from the Qt resources built into the program; a file that does not open gives an empty
    // array, which decodes to no picture.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TSplashScreen::centreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        // Centred in the available area, which leaves out task bars; with no primary screen the
        // window stays where it is.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool TSplashScreen::hasPicture() const
{
    return !Image1->pixmap().isNull();
}

} // namespace qb::ui
