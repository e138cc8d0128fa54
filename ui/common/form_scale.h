// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window layouts are designed in pixels at 120 pixels per inch; these helpers scale them to the
// screen a window is created on.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <QtMath>
#include <algorithm>
#include <vector>

namespace vellicor::ui {

// The screen's resolution in pixels per inch as the designs mean it: the logical DPI times the
// device pixel ratio. Qt 6 puts a desktop scale (Xft.dpi 120, a scale factor of 1.25) into the
// ratio and keeps the logical DPI at 96, so neither alone is the screen's resolution.
inline double EffectiveDpi(const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiY() : 96;
    const double ratio = widget ? widget->devicePixelRatioF() : 1.0;
    return (dpi > 0 ? dpi : 96) * (ratio > 0 ? ratio : 1.0);
}

// Designed pixels (120 per inch) to the widget's own pixels: the effective resolution over 120,
// in the device-independent pixels that Qt multiplies by the device pixel ratio again.
inline double FormScale(const QWidget* widget) {
    const double ratio = widget ? widget->devicePixelRatioF() : 1.0;
    return EffectiveDpi(widget) / 120.0 / (ratio > 0 ? ratio : 1.0);
}

// The least size that shows a control's caption or text whole. The width is the size hint's
// (a push button's only its caption's, without the style's minimum width). The height is the
// hint's, except where the hint adds room around a single line that the control does not need
// to show it: a check box or radio button needs its text's line and its indicator, a line edit
// its own minimum, a text-only tool button its line and the frame.
inline QSize LeastSize(const QWidget* widget) {
    QSize least = widget->sizeHint();
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* button = qobject_cast<const QPushButton*>(widget);
        button && !button->text().isEmpty())
        least.setWidth(metrics.horizontalAdvance(button->text()) + metrics.averageCharWidth() * 2 +
                       8);
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget)) {
        const int indicator =
            widget->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
        least.setHeight(std::max(metrics.height(), indicator));
    } else if (qobject_cast<const QLineEdit*>(widget)) {
        least.setHeight(widget->minimumSizeHint().height());
    } else if (auto* tool = qobject_cast<const QToolButton*>(widget);
               tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly) {
        least.setHeight(metrics.height() + 4);
    }
    return least;
}

// Sizes a window so that its outer size, the frame included, is `outer`. The frame is known once
// the window exists on the screen; before that the whole size goes to the client area.
inline void ResizeFrameTo(QWidget* window, QSize outer) {
    QMargins frame;
    if (const QWindow* handle = window->windowHandle())
        frame = handle->frameMargins();
    window->resize(outer.width() - frame.left() - frame.right(),
                   outer.height() - frame.top() - frame.bottom());
}

inline int Scaled(double scale, int pixels) {
    return qRound(pixels * scale);
}

// Moves a window so that its frame is centred on the available area of `screen`.
inline void CenterOnScreen(QWidget* window, const QScreen* screen) {
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

inline QFont NamedFont(const QString& family, int points, bool bold = false) {
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Places `widget` at a designed position; a width or height of 0 takes the widget's own size
// hint, and a designed size below the least size (LeastSize) grows to it so no caption or text is
// cut off.
inline void Place(QWidget* widget, double scale, int left, int top, int width = 0, int height = 0) {
    const QSize least = LeastSize(widget);
    const QSize hint = widget->sizeHint();
    int w = width > 0 ? Scaled(scale, width) : std::max(hint.width(), least.width());
    int h = height > 0 ? Scaled(scale, height) : std::max(hint.height(), least.height());
    if (w < least.width())
        w = least.width();
    if (h < least.height())
        h = least.height();
    widget->setGeometry(Scaled(scale, left), Scaled(scale, top), w, h);
}

// A window's controls at their designed places. The design assumes the named fonts; where the
// desktop substitutes a wider face, the whole design is enlarged evenly (like a higher
// resolution) until no caption is cut off, no two controls overlap and every control stays
// inside its parent, so the arrangement stays the designed one.
class DesignLayout {
  public:
    // `width`/`height` 0: the widget's own size hint. A designed size below the hint grows.
    void Add(QWidget* widget, int left, int top, int width = 0, int height = 0) {
        items_.push_back({widget, QRect(left, top, width, height), false});
    }
    // A widget placed exactly as designed (separator lines).
    void AddExact(QWidget* widget, int left, int top, int width, int height) {
        items_.push_back({widget, QRect(left, top, width, height), true});
    }
    // Sizes `window` to the designed client size and places every widget; gives the factor
    // used (the window's scale times the enlargement).
    double Apply(QWidget* window, QSize client, double scale) {
        double factor = scale;
        for (int step = 0; step <= 100; ++step) {
            factor = scale * (1.0 + step * 0.01);
            PlaceAll(window, client, factor);
            if (Fits())
                break;
        }
        return factor;
    }

  private:
    struct Item {
        QWidget* widget;
        QRect design;
        bool exact;
    };
    void PlaceAll(QWidget* window, QSize client, double f) {
        window->setFixedSize(Scaled(f, client.width()), Scaled(f, client.height()));
        for (const Item& item : items_) {
            const QRect& d = item.design;
            if (item.exact) {
                // Lines keep their thickness.
                item.widget->setGeometry(Scaled(f, d.left()), Scaled(f, d.top()),
                                         Scaled(f, d.width()),
                                         d.height() <= 2 ? d.height() : Scaled(f, d.height()));
            } else {
                Place(item.widget, f, d.left(), d.top(), d.width(), d.height());
            }
        }
    }
    bool Fits() const {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const QWidget* a = items_[i].widget;
            if (!a->parentWidget()->rect().contains(a->geometry()))
                return false;
            for (std::size_t j = i + 1; j < items_.size(); ++j) {
                const QWidget* b = items_[j].widget;
                if (a->parentWidget() == b->parentWidget() &&
                    a->geometry().intersects(b->geometry()))
                    return false;
            }
        }
        return true;
    }
    std::vector<Item> items_;
};

}  // namespace vellicor::ui
