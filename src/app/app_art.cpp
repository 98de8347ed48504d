/*
 * Paints the picture of the main page and the window icon, placing the shapes by fractions of the
 * size so that both keep their proportions. Later shapes cover earlier ones, so the order of the
 * drawing calls is part of the result. Both functions take the beam colours from kBeams, whose
 * order runs from the top beam to the bottom one. QPixmap needs a GUI application object, so
 * create that before calling either.
 */
#include "app/app_art.h"

#include <array>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace soltara {
namespace {

const std::array<QColor, 3> kBeams = {QColor(40, 90, 255), QColor(30, 200, 70), QColor(235, 40, 40)};

void drawModule(QPainter& p, const QRectF& body)
{
    QLinearGradient metal(body.topLeft(), body.bottomLeft());
    metal.setColorAt(0.0, QColor(120, 128, 140));
    metal.setColorAt(0.5, QColor(70, 76, 86));
    metal.setColorAt(1.0, QColor(40, 44, 52));
    p.setPen(QPen(QColor(25, 28, 34), body.height() * 0.02));
    p.setBrush(metal);
    p.drawRoundedRect(body, body.height() * 0.08, body.height() * 0.08);

    // Cooling fins of the Peltier channel along the top.
    p.setPen(QPen(QColor(150, 158, 170), body.height() * 0.025));
    const int fins = 9;
    for (int i = 1; i <= fins; ++i) {
        // Dividing by fins + 1 leaves a gap at both ends: with nine fins the first stands at 1/10
        // of the width and the last at 9/10.
        const double x = body.left() + body.width() * i / (fins + 1);
        p.drawLine(QPointF(x, body.top() + body.height() * 0.1),
                   QPointF(x, body.top() + body.height() * 0.35));
    }
}

}  // namespace

QPixmap drawModulePicture(QSize size)
{
    QPixmap pixmap(size);
    const double w = size.width();
    const double h = size.height();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(18, 22, 34));
    sky.setColorAt(1.0, QColor(34, 40, 58));
    // Must come before the other shapes: it covers the whole pixmap, whose content is undefined
    // until it is painted.
    p.fillRect(pixmap.rect(), sky);

    // Spans 0.30 to 0.70 of the height, so its middle is level with the spot at 0.50.
    const QRectF body(w * 0.06, h * 0.30, w * 0.34, h * 0.40);
    drawModule(p, body);

    // Three beams leaving the aperture and meeting in a white spot.
    const QPointF spot(w * 0.86, h * 0.50);
    for (std::size_t i = 0; i < kBeams.size(); ++i) {
        // The beams start at 0.35, 0.50 and 0.65 of the body's height. The middle one starts at
        // 0.30h + 0.40h * 0.50 = 0.50h, the height of the spot, so it runs level and the other two
        // close in evenly.
        const QPointF start(body.right(), body.top() + body.height() * (0.35 + 0.15 * double(i)));
        QColor glow = kBeams[i];
        // The wide line is mostly transparent and drawn first, so it shows as a glow on both sides
        // of the narrow solid one.
        glow.setAlpha(70);
        p.setPen(QPen(glow, h * 0.05, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(start, spot);
        p.setPen(QPen(kBeams[i], h * 0.014, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(start, spot);
        // Also still in force for the white spot after the loop, which would otherwise get an
        // outline.
        p.setPen(Qt::NoPen);
        p.setBrush(kBeams[i]);
        p.drawEllipse(start, h * 0.022, h * 0.022);
    }
    QRadialGradient white(spot, h * 0.12);
    white.setColorAt(0.0, QColor(255, 255, 255, 255));
    white.setColorAt(0.3, QColor(255, 255, 255, 160));
    // Fully transparent at the radius of the ellipse, so the spot fades out without a visible
    // edge.
    white.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(white);
    p.drawEllipse(spot, h * 0.12, h * 0.12);

    QFont font = p.font();
    font.setBold(true);
    // A size in pixels follows the picture's height and not the screen's resolution: a height of
    // 250 gives 22.
    font.setPixelSize(int(h * 0.09));
    p.setFont(font);
    p.setPen(QColor(225, 230, 240));
    p.drawText(QRectF(body.left(), body.bottom() + h * 0.05, w * 0.9, h * 0.12),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SOLTARA  RGB Laser Module"));
    return pixmap;
}

QIcon drawAppIcon()
{
    QIcon icon;
    // One drawing for each size keeps the lines sharp, where a single scaled pixmap would blur.
    for (int side : {16, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        // Keeps the corners outside the rounded square see-through.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = side;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 34, 44));
        p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
        p.setBrush(QColor(110, 118, 130));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.3, s * 0.32, s * 0.4), s * 0.05, s * 0.05);
        const QPointF spot(s * 0.88, s * 0.5);
        for (std::size_t i = 0; i < kBeams.size(); ++i) {
            // At side 16 the width is 1.12, so the minimum of one pixel takes effect only for
            // sides below 15.
            p.setPen(QPen(kBeams[i], std::max(1.0, s * 0.07), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s * 0.42, s * (0.38 + 0.12 * double(i))), spot);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace soltara
