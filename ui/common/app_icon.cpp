// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace vellicor::ui {

// Paints the application and viewer icons in code. Both drawings use coordinates on a 256 by 256
// grid, which the painter's scale fits to the size asked for. IconAtEverySize runs a drawing once
// per size, and AppIcon and ViewerIcon keep the result for later calls. Their first call needs a
// running QGuiApplication, since it makes pixmaps.
QImage DrawAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    const QColor blue(0x2f, 0x6f, 0xb3);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 28, 28);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(44, 40, 168, 180), 10, 10);

    // The tree drawing: a trunk with branches, and one nested level.
    QPen branch(blue, 8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(branch);
    p.drawLine(QPointF(72, 72), QPointF(72, 176));
    for (int y : {104, 140, 176})
        p.drawLine(QPointF(72, y), QPointF(104, y));
    p.drawLine(QPointF(120, 116), QPointF(120, 184));
    p.drawLine(QPointF(120, 184), QPointF(148, 184));

    // Without this the branch pen would outline the shapes below. They come after the lines so
    // that the first folder, y 58 to 80, covers the trunk's top at 72.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xb4, 0x29));  // folders
    p.drawRoundedRect(QRectF(60, 58, 40, 22), 4, 4);
    p.drawRoundedRect(QRectF(108, 94, 40, 22), 4, 4);
    p.setBrush(QColor(0x4a, 0x4a, 0x4a));  // file names
    p.drawRoundedRect(QRectF(112, 134, 76, 12), 3, 3);
    p.drawRoundedRect(QRectF(112, 170, 56, 12), 3, 3);
    p.drawRoundedRect(QRectF(156, 178, 40, 12), 3, 3);
    p.end();
    return image;
}

QImage DrawViewerIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    const QColor blue(0x2f, 0x6f, 0xb3);
    // A page with a folded corner.
    QPainterPath page;
    page.moveTo(48, 16);
    page.lineTo(168, 16);
    page.lineTo(216, 64);
    page.lineTo(216, 240);
    page.lineTo(48, 240);
    page.closeSubpath();
    p.setPen(QPen(blue, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // The page's pen is still set, so the fold gets the same blue outline.
    p.setBrush(QColor(0xd6, 0xe4, 0xf3));
    p.drawPolygon(QPolygonF({QPointF(168, 16), QPointF(168, 64), QPointF(216, 64)}));
    // Lines of text, the first ones indented like a listing.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4a, 0x4a, 0x4a));
    const int indents[] = {0, 24, 24, 48, 24, 0};
    // The indent moves the left edge and shortens the bar equally, so each bar ends at x 184:
    // indent 48 gives 124 plus 60.
    for (int i = 0; i < 6; ++i)
        p.drawRoundedRect(QRectF(76 + indents[i], 92 + i * 24, 108 - indents[i], 12), 4, 4);
    p.setBrush(QColor(0xf0, 0xb4, 0x29));
    p.drawRoundedRect(QRectF(68, 56, 40, 20), 4, 4);
    p.end();
    return image;
}

namespace {

// An icon holding the drawing at every size the desktop asks for.
QIcon IconAtEverySize(QImage (*draw)(int size)) {
    QIcon icon;
    // Each size is painted afresh, not shrunk from a larger one; at 16 the scale is 1/16.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(draw(size)));
    return icon;
}

}  // namespace

QIcon ViewerIcon() {
    static const QIcon icon = IconAtEverySize(DrawViewerIcon);
    return icon;
}

QIcon AppIcon() {
    static const QIcon icon = IconAtEverySize(DrawAppIcon);
    return icon;
}

}  // namespace vellicor::ui
