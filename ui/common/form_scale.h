#pragma once
// Window layouts are designed in pixels at 120 pixels per inch; these helpers scale them to the
// screen a window is created on.
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QtMath>
#include <vector>

namespace vellicor::ui {

inline double FormScale(const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return (dpi > 0 ? dpi : 96) / 120.0;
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
// hint, and a designed size below the hint grows to it so no caption or text is cut off.
inline void Place(QWidget* widget, double scale, int left, int top, int width = 0, int height = 0) {
    QSize hint = widget->sizeHint();
    // A push button's hint includes the style's minimum width; only its caption must fit.
    if (auto* button = qobject_cast<QPushButton*>(widget); button && !button->text().isEmpty())
        hint.setWidth(button->fontMetrics().horizontalAdvance(button->text()) +
                      button->fontMetrics().averageCharWidth() * 2 + 8);
    int w = width > 0 ? Scaled(scale, width) : hint.width();
    int h = height > 0 ? Scaled(scale, height) : hint.height();
    if (w < hint.width())
        w = hint.width();
    if (h < hint.height())
        h = hint.height();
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
