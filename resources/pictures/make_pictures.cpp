// Draws the program's pictures: icon48 (+ mask), WizardPic1, Wiz, clock48.
// Build and run by hand: g++ -std=c++20 -fPIC make_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen ./a.out .
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

// Draws on a grid of 48 by 48 units stretched over r, so the same numbers serve the 48-pixel icon
// and the 141-pixel radio of the wizard picture. The scale comes from the width alone, so r has to
// be square. With maskOnly the same outline is painted in black.
static void radio(QPainter& p, QRectF r, bool maskOnly) {
    // A stylised transceiver: body, display, big tuning knob, small knobs, antenna.
    QColor body = maskOnly ? Qt::black : QColor(58, 62, 70);
    QColor edge = maskOnly ? Qt::black : QColor(20, 22, 26);
    const double s = r.width() / 48.0;
    // Maps grid units to picture pixels. In the wizard picture s is 141 / 48 = 2.9375, so R(2, 15,
    // 44, 28) starts at x 12 + 5.875 = 17.875 and is 129.25 wide.
    auto R = [&](double x, double y, double w, double h) { return QRectF(r.x() + x * s, r.y() + y * s, w * s, h * s); };
    p.setRenderHint(QPainter::Antialiasing);
    // antenna
    p.setPen(QPen(maskOnly ? Qt::black : QColor(90, 90, 90), 2 * s, Qt::SolidLine, Qt::RoundCap));
    // The antenna is drawn before the body, which then covers its foot: the foot is at y 16, the
    // body's top edge at y 15.
    p.drawLine(QPointF(r.x() + 38 * s, r.y() + 16 * s), QPointF(r.x() + 44 * s, r.y() + 3 * s));
    p.setBrush(maskOnly ? QColor(Qt::black) : QColor(200, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(r.x() + 44 * s, r.y() + 3 * s), 2 * s, 2 * s);
    // body
    QLinearGradient g(R(2, 15, 44, 28).topLeft(), R(2, 15, 44, 28).bottomLeft());
    g.setColorAt(0, maskOnly ? Qt::black : QColor(92, 98, 110));
    g.setColorAt(1, body);
    p.setBrush(maskOnly ? QBrush(Qt::black) : QBrush(g));
    p.setPen(QPen(edge, 1 * s));
    p.drawRoundedRect(R(2, 15, 44, 28), 4 * s, 4 * s);
    // The display, knobs and buttons lie inside the body's outline and would add nothing to the
    // black shape.
    if (maskOnly) return;
    // display
    p.setBrush(QColor(120, 220, 170));
    p.setPen(QPen(QColor(30, 60, 50), 0.8 * s));
    p.drawRoundedRect(R(6, 19, 22, 9), 1.5 * s, 1.5 * s);
    p.setPen(QPen(QColor(20, 80, 60), 1.2 * s));
    for (int i = 0; i < 5; ++i) {
        double x = 8.5 + i * 3.8;
        // The remainder gives uneven bars without a table: for i = 0 to 4 the heights are 2, 4, 6,
        // 3 and 5 units, measured up from y 26.5.
        double h = 2 + (i * 7 % 5);
        p.drawLine(QPointF(r.x() + x * s, r.y() + 26.5 * s), QPointF(r.x() + x * s, r.y() + (26.5 - h) * s));
    }
    // tuning knob
    QRadialGradient kg(QPointF(r.x() + 36 * s, r.y() + 27 * s), 9 * s);
    // The gradient's centre is one unit left of the knob's and two above it, so the highlight sits
    // off-centre, as if lit from the upper left.
    kg.setColorAt(0, QColor(210, 210, 215));
    kg.setColorAt(1, QColor(110, 112, 118));
    p.setBrush(kg);
    p.setPen(QPen(QColor(30, 30, 30), 0.8 * s));
    p.drawEllipse(QPointF(r.x() + 37 * s, r.y() + 29 * s), 7 * s, 7 * s);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(r.x() + 39 * s, r.y() + 26.5 * s), 1.3 * s, 1.3 * s);
    // small knobs and buttons
    p.setBrush(QColor(170, 172, 178));
    p.drawEllipse(QPointF(r.x() + 9 * s, r.y() + 36 * s), 3 * s, 3 * s);
    p.drawEllipse(QPointF(r.x() + 18 * s, r.y() + 36 * s), 3 * s, 3 * s);
    p.setBrush(QColor(230, 160, 40));
    p.drawRoundedRect(R(24, 33.5, 4, 4), 1 * s, 1 * s);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The folder must exist already: QImage::save makes the file but no directories.
    const QString out = argc > 1 ? argv[1] : ".";
    {
        // Opaque picture on white; the mask gives the shape.
        QImage img(48, 48, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        radio(p, QRectF(0, 0, 48, 48), false);
        // The painter is ended before the save, so nothing is still painting on the image when it
        // is read.
        p.end();
        img.save(out + "/icon48.png");
        QImage mask(48, 48, QImage::Format_RGB32);
        mask.fill(Qt::white);
        QPainter m(&mask);
        // This has to be the same rectangle as the icon's, or the black shape would not lie over
        // the picture it cuts out.
        radio(m, QRectF(0, 0, 48, 48), true);
        m.end();
        mask.save(out + "/icon48mask.png");
    }
    {
        // Tall wizard picture: sky-to-sea gradient, a radio, an antenna mast with waves.
        QImage img(165, 312, QImage::Format_RGB32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, 312);
        g.setColorAt(0, QColor(24, 52, 110));
        g.setColorAt(0.6, QColor(70, 120, 190));
        g.setColorAt(1, QColor(200, 220, 240));
        p.fillRect(img.rect(), g);
        // mast
        p.setPen(QPen(QColor(235, 235, 240), 3));
        p.drawLine(QPointF(82, 40), QPointF(82, 150));
        // The crossbars shorten downwards, with half-lengths of 20, 14 and 10 pixels around the
        // mast at x 82.
        p.drawLine(QPointF(62, 70), QPointF(102, 70));
        p.drawLine(QPointF(68, 95), QPointF(96, 95));
        p.drawLine(QPointF(72, 120), QPointF(92, 120));
        p.setBrush(QColor(230, 60, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(82, 38), 4, 4);
        p.setBrush(Qt::NoBrush);
        for (int i = 1; i <= 3; ++i) {
            p.setPen(QPen(QColor(255, 255, 255, 200 - i * 45), 2));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // each wave runs from 30 to 150 degrees, over the top of the mast. The radii are 14,
            // 28 and 42 around the lamp, and the alpha falls through 155, 110 and 65.
            p.drawArc(QRectF(82 - 14 * i, 38 - 14 * i, 28 * i, 28 * i), 30 * 16, 120 * 16);
        }
        // ground
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 70, 60));
        // The strip ends at y 170, just above the red antenna tip of the radio below, which begins
        // near y 171.
        p.drawRect(QRectF(0, 150, 165, 20));
        // radio below
        radio(p, QRectF(12, 168, 141, 141), false);
        p.end();
        img.save(out + "/WizardPic1.png");
    }
    {
        // Small wizard mark: a star-topped wand over a sine wave.
        QImage img(54, 53, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. The clear fill also leaves the corners outside the
        // rounded square transparent.
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(40, 80, 160));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1, 1, 52, 51), 8, 8);
        QPainterPath wave;
        wave.moveTo(6, 36);
        // One full sine period spans the 42 pixels from x 6 to 48. Picture y grows downwards, so
        // the minus sign puts the crest first: at x 16 the line is at about y 29, seven above the
        // middle.
        for (int x = 6; x <= 48; ++x) wave.lineTo(x, 36 - 7 * std::sin((x - 6) / 42.0 * 2 * M_PI));
        p.setPen(QPen(QColor(120, 220, 170), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        p.setPen(QPen(QColor(240, 240, 240), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 44), QPointF(34, 16));
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            // Ten points, 36 degrees apart, alternate between the outer radius 8.5 and the inner
            // 3.5, starting straight up. Point 0 is (38, 3.5) and point 1 is about (40.1, 9.2).
            double a = -M_PI / 2 + i * M_PI / 5;
            double rr = (i % 2) ? 3.5 : 8.5;
            QPointF pt(38 + rr * std::cos(a), 12 + rr * std::sin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 210, 60));
        p.drawPath(star);
        p.end();
        img.save(out + "/Wiz.png");
    }
    {
        QImage img(48, 48, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(245, 245, 240));
        p.setPen(QPen(QColor(40, 60, 110), 3));
        p.drawEllipse(QPointF(24, 24), 21, 21);
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        for (int i = 0; i < 12; ++i) {
            double a = i * M_PI / 6;
            // Every third mark (3, 6, 9 and 12 o'clock) starts further in, at radius 15, and so is
            // 4 pixels long instead of 2.
            double r1 = (i % 3) ? 17 : 15;
            p.drawLine(QPointF(24 + r1 * std::cos(a), 24 + r1 * std::sin(a)), QPointF(24 + 19 * std::cos(a), 24 + 19 * std::sin(a)));
        }
        p.setPen(QPen(QColor(30, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        // Angle -pi/2 points to twelve, and smaller angles turn anticlockwise. One radian back is
        // about 57 degrees, which puts the hour hand just past ten.
        p.drawLine(QPointF(24, 24), QPointF(24 + 9 * std::cos(-M_PI / 2 - 1.0), 24 + 9 * std::sin(-M_PI / 2 - 1.0)));
        p.setPen(QPen(QColor(30, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
        // Half a radian past twelve is about 29 degrees, or nearly five minutes, which agrees with
        // the hour hand: the clock shows about 10:05.
        p.drawLine(QPointF(24, 24), QPointF(24 + 14 * std::cos(-M_PI / 2 + 0.5), 24 + 14 * std::sin(-M_PI / 2 + 0.5)));
        p.setPen(QPen(QColor(200, 40, 40), 1));
        // 0.8 pi is 144 degrees clockwise from three o'clock, the 39-second position.
        p.drawLine(QPointF(24, 24), QPointF(24 + 16 * std::cos(M_PI * 0.8), 24 + 16 * std::sin(M_PI * 0.8)));
        p.setBrush(QColor(200, 40, 40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(24, 24), 2, 2);
        p.end();
        img.save(out + "/clock48.png");
    }
    return 0;
}
