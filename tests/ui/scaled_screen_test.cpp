// SPDX-License-Identifier: GPL-3.0-or-later
// The windows and the picture on a screen scaled to 120 pixels per inch. This program runs with
// QT_SCALE_FACTOR=1.25 (the CTest entry ui_scaled_tests): Qt 6 then keeps the logical DPI at 96
// and puts the 1.25 into the device pixel ratio, as it does for Xft.dpi 120 on a desktop.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cstdint>

#include "tests/ui/ui_fixture.h"
#include "ui/common/form_scale.h"

namespace vellicor::ui::testing {
namespace {

class ScaledScreen : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_DOUBLE_EQ(mainWindow->devicePixelRatioF(), 1.25) << "run with QT_SCALE_FACTOR=1.25";
        ASSERT_EQ(mainWindow->logicalDpiY(), 96);
    }
    // A widget's size in the screen's own pixels.
    static QSize Physical(QSize size, const QWidget* w) {
        return QSize(qRound(size.width() * w->devicePixelRatioF()),
                     qRound(size.height() * w->devicePixelRatioF()));
    }
};

// The width and height in a JPEG's frame header.
QSize JpegSize(const QByteArray& data) {
    for (qsizetype i = 2; i + 9 < data.size();) {
        if (static_cast<unsigned char>(data[i]) != 0xFF)
            return {};
        const auto marker = static_cast<unsigned char>(data[i + 1]);
        const int length = (static_cast<unsigned char>(data[i + 2]) << 8) |
                           static_cast<unsigned char>(data[i + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            const int height = (static_cast<unsigned char>(data[i + 5]) << 8) |
                               static_cast<unsigned char>(data[i + 6]);
            const int width = (static_cast<unsigned char>(data[i + 7]) << 8) |
                              static_cast<unsigned char>(data[i + 8]);
            return QSize(width, height);
        }
        i += 2 + length;
    }
    return {};
}

TEST_F(ScaledScreen, EffectiveResolutionIs120) {
    EXPECT_DOUBLE_EQ(EffectiveDpi(mainWindow), 120.0);
    EXPECT_DOUBLE_EQ(FormScale(mainWindow) * mainWindow->devicePixelRatioF(), 1.0);
}

// 1,600 lines of 70 characters: the character height is 33 at 120 dpi (27 at 96), so the
// picture is 70 x 33 / 2 = 1155 wide and trunc(1600 x 1.2 x 33 + 10) = 63,370 high.
TEST_F(ScaledScreen, PictureHasThe120DpiSize) {
    const QByteArray line = QByteArray(70, 'x') + "\r\n";
    MakeFile("list.txt", line.repeated(1600));
    Get<QLineEdit>("Edit1")->setText(Path("list.txt"));
    Get<QToolButton>("SpeedButton4")->click();
    ASSERT_TRUE(modal.errors.empty()) << modal.errors.front().toStdString();
    EXPECT_EQ(JpegSize(ReadAll(Path("list.txt.jpg"))), QSize(1155, 63370));
}

// The height limit of 65,500 pixels comes at 1,653 lines at 120 dpi (2,021 at 96).
TEST_F(ScaledScreen, LineLimitMovesWithTheResolution) {
    MakeFile("list.txt", QByteArray("x\r\n").repeated(1654));
    Get<QLineEdit>("Edit1")->setText(Path("list.txt"));
    Get<QToolButton>("SpeedButton4")->click();
    ASSERT_EQ(modal.errors.size(), 1u);
    EXPECT_TRUE(modal.errors[0].contains(QStringLiteral("pixels high")))
        << modal.errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(Path("list.txt.jpg")));
}

TEST_F(ScaledScreen, WindowsHaveTheirDesignedSizesInScreenPixels) {
    // The main window: 657 x 522 within 3 %, no caption cut off.
    const QSize main = Physical(mainWindow->size(), mainWindow);
    EXPECT_GE(main.width(), 656);
    EXPECT_GE(main.height(), 521);
    EXPECT_LE(main.width(), 657 * 1.03) << main.width() << " x " << main.height();
    EXPECT_LE(main.height(), 522 * 1.03) << main.width() << " x " << main.height();
    for (QWidget* w : Get<QWidget>("Panel1")->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || qobject_cast<QPushButton*>(w) ||
            !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)))
            continue;  // a push button's hint holds the style's minimum width, not its caption
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        EXPECT_GE(w->height(), w->fontMetrics().height()) << w->objectName().toStdString();
    }

    // Help: client area 745 x 511.
    EXPECT_EQ(Physical(windows->helpWindow->size(), windows->helpWindow.get()), QSize(745, 511));

    // The Results viewer: 737 x 572 outside, its frame included.
    TForm4* viewer = windows->resultsViewer.get();
    viewer->show();
    QCoreApplication::processEvents();
    const QSize outer = Physical(viewer->frameGeometry().size(), viewer);
    EXPECT_NEAR(outer.width(), 737, 1);
    EXPECT_NEAR(outer.height(), 572, 1);
    viewer->hide();

    // About: 351 x 212 inside a border of 3, enlarged only as far as its captions need.
    TForm2* about = windows->aboutWindow.get();
    const double enlarged = about->LayoutScale() / FormScale(about);
    const QSize aboutSize = Physical(about->size(), about);
    EXPECT_NEAR(aboutSize.width(), 357 * enlarged, 2);
    EXPECT_NEAR(aboutSize.height(), 218 * enlarged, 2);
    EXPECT_LE(enlarged, 1.03);
}

}  // namespace
}  // namespace vellicor::ui::testing
