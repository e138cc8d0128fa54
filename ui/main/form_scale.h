#pragma once
// Window layouts are designed in pixels at 120 pixels per inch; these helpers scale them to the
// screen a window is created on.
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QtMath>

namespace vellicor::ui {

inline double FormScale(const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return (dpi > 0 ? dpi : 96) / 120.0;
}

inline int Scaled(double scale, int pixels) {
    return qRound(pixels * scale);
}

inline QFont NamedFont(const QString& family, int points, bool bold = false) {
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Places `widget` at a designed position; a width or height of 0 takes the widget's own size
// hint, and a designed size below the hint grows to it so no caption or text is cut off.
inline void Place(QWidget* widget, double scale, int left, int top, int width = 0, int height = 0) {
    const QSize hint = widget->sizeHint();
    int w = width > 0 ? Scaled(scale, width) : hint.width();
    int h = height > 0 ? Scaled(scale, height) : hint.height();
    if (w < hint.width())
        w = hint.width();
    if (h < hint.height())
        h = hint.height();
    widget->setGeometry(Scaled(scale, left), Scaled(scale, top), w, h);
}

}  // namespace vellicor::ui
