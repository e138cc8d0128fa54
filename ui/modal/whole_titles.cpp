// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/modal/whole_titles.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <cmath>

namespace vellicor::ui {
namespace {

// The window manager's icon and its buttons (close, maximise, minimise) and the title's margins,
// in pixels at 96 per inch.
constexpr int kTitleBarDecoration96 = 160;

// Widens a message box as it is shown, before it fixes its size.
class TitleWidener : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                Widen(*box);
        }
        return false;
    }

  private:
    static void Widen(QMessageBox& box) {
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        if (!grid || box.property("vellicorTitleWidth").isValid())
            return;
        const int width = TitleBarWidth(box);
        box.setProperty("vellicorTitleWidth", width);
        // A row of its own under the buttons, as wide as the title needs.
        grid->addItem(new QSpacerItem(
                          width - grid->contentsMargins().left() - grid->contentsMargins().right(),
                          0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
};

}  // namespace

int TitleBarWidth(const QMessageBox& box) {
    QFont font = QApplication::font();
    font.setBold(true);
    const double scale = box.logicalDpiX() / 96.0;
    return QFontMetrics(font).horizontalAdvance(box.windowTitle()) +
           static_cast<int>(std::lround(kTitleBarDecoration96 * scale));
}

void KeepMessageTitlesWhole() {
    static TitleWidener* widener = nullptr;
    if (widener || !qApp)
        return;
    widener = new TitleWidener(qApp);
    qApp->installEventFilter(widener);
}

}  // namespace vellicor::ui
