// PNG pictures of the graph: painted offscreen with the QPainter canvas, needing no display.
#include "render_png.h"

#ifdef QB_WITH_QPAINTER_CANVAS
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <memory>

#include "ui/graph/qpainter_canvas.h"
#endif

namespace qbtool {

#ifdef QB_WITH_QPAINTER_CANVAS

// Paints into an RGB32 image of width x height and saves it as PNG. A QGuiApplication is made only
// when none exists yet, and it is destroyed when the function returns.
bool paintToPng(qb::TqGraph &graph,
                int width,
                int height,
                const std::string &file,
                std::vector<qb::GraphMessage> &messages,
                std::string &error)
{
    // Fonts and the palette need an application; the offscreen platform needs no display.
    std::unique_ptr<QGuiApplication> application;
    if (!QGuiApplication::instance()) {
        // The platform has to be set before the application is built, because the platform plugin
        // is chosen during construction.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to argc and argv for as long as it lives, so these are
        // static and outlive it.
        static int argc = 1;
        static char name[] = "qbtool";
        static char *argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    QImage image(width, height, QImage::Format_RGB32);
    // A zero or negative size, or one too large to allocate, gives a null image.
    if (image.isNull()) {
        error = "cannot make a picture of " + std::to_string(width) + " x "
                + std::to_string(height);
        return false;
    }
    {
        // The enclosing block ends the canvas's life before the image is saved.
        qb::ui::QPainterCanvas canvas(image);
        messages = graph.Paint(canvas);
    }
    if (!image.save(QString::fromStdString(file), "PNG")) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

#else

// Without the GUI, every call fails with this reason and leaves `messages` untouched.
bool paintToPng(qb::TqGraph &,
                int,
                int,
                const std::string &,
                std::vector<qb::GraphMessage> &,
                std::string &error)
{
    error = "this qbtool was built without the GUI; --png needs it";
    return false;
}

#endif

} // namespace qbtool
