#include "app/Pictures.h"

#include <QColor>
#include <QFile>

// The resources live in a static library: make sure they are registered before use.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace {

QImage load(const char* name) {
    static const bool registered = (initResources(), true);
    (void)registered;
    const QString path = QStringLiteral(":/pictures/%1.png").arg(QString::fromLatin1(name));
    if (!QFile::exists(path)) return {};
    return QImage(path);
}

// The mask's grey level is the opacity of the picture: black shows, white hides.
QImage applyMask(const QImage& picture, const QImage& mask) {
    if (picture.isNull() || mask.isNull()) return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage m = mask.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            int opacity = 0;  // outside the mask: transparent
            if (x < m.width() && y < m.height()) opacity = 255 - qGray(m.pixel(x, y));
            const int a = qAlpha(line[x]) * opacity / 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a);
        }
    }
    return out;
}

}  // namespace

QImage icon48mask() {
    static const QImage img = load("icon48mask");
    return img;
}

QImage icon48() {
    static const QImage img = applyMask(load("icon48"), icon48mask());
    return img;
}

QImage WizardPic1() {
    static const QImage img = load("WizardPic1");
    return img;
}

QImage Wiz() {
    static const QImage img = load("Wiz");
    return img;
}

QImage clock48() {
    static const QImage img = load("clock48");
    return img;
}
