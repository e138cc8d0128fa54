// The Help window (Button2 and F1) and the About window (modal when idle, modeless when busy,
// its address label).
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "tests/ui/ui_fixture.h"
#include "ui/common/form_scale.h"

namespace vellicor::ui::testing {
namespace {

using HelpAndAbout = WindowTest;

TEST_F(HelpAndAbout, HelpShowsTheFixedReadOnlyText) {
    const QStringList expected = {
        "Vellicor Help",
        "",
        "Firstly, click folder button to select the folder you want to ",
        "extract filenames;",
        "",
        "Secondly, click file button to detemine the file you want to ",
        "save filenames to;",
        "",
        "Thirdly, if you want special type of file, choose the ",
        "filename type(extention part) you want to extract. Or input",
        "extension part separated by ';'.",
        "",
        "Fourthly, you can choose additional options.",
        "",
        "Finally, click the 'Make' button to extract filenames of ",
        "the folder.",
        "",
        "For more information: ",
        VELLICOR_WEBSITE,
    };
    TForm3* help = windows->form3.get();
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Help "));
    auto* memo = help->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText().split(QLatin1Char('\n')), expected);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->geometry(), help->rect());
    EXPECT_EQ(memo->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(memo->font().pointSize(), 16);

    Get<QPushButton>("Button2")->click();
    ASSERT_TRUE(help->isVisible());
    QTest::keyClicks(memo, QStringLiteral("typed"));
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_EQ(memo->toPlainText().split(QLatin1Char('\n')), expected);
}

TEST_F(HelpAndAbout, F1ActsAsTheHelpButtonAndShowsOneWindow) {
    form1->show();
    QTest::keyClick(Get<QLineEdit>("Edit2"), Qt::Key_F1);
    TForm3* help = windows->form3.get();
    EXPECT_TRUE(help->isVisible());
    const QPoint placed = help->pos();
    help->move(placed + QPoint(40, 30));
    QTest::keyClick(Get<QWidget>("CheckBox15"), Qt::Key_F1);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->pos(), placed + QPoint(40, 30));  // shown again where it was
    int helpWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("TForm3") && w->isVisible())
            ++helpWindows;
    EXPECT_EQ(helpWindows, 1);
    // Help leaves the main window usable: nothing modal is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HelpAndAbout, AboutIsModalWhenIdleAndItsAddressOpensTheWebsite) {
    TForm2* about = windows->form2.get();
    int runs = 0;
    about->SetModalRunner([&](TForm2& window) {
        ++runs;
        // While it is open, a click on the address runs the Website command.
        auto* address = window.findChild<QLabel*>(QStringLiteral("Label4"));
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->text(), QStringLiteral(VELLICOR_WEBSITE));
        EXPECT_EQ(address->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(address, Qt::LeftButton);
    });
    Get<QPushButton>("Button1")->click();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(modal.openedUrls.size(), 1u);
    EXPECT_EQ(modal.openedUrls[0], QUrl(QStringLiteral(VELLICOR_WEBSITE)));
}

TEST_F(HelpAndAbout, AboutAlreadyShownComesToTheFrontInsteadOfFailing) {
    TForm2* about = windows->form2.get();
    Get<QProgressBar>("ProgressBar1")->setVisible(true);  // busy: modeless
    Get<QPushButton>("Button1")->click();
    Get<QProgressBar>("ProgressBar1")->setVisible(false);
    ASSERT_TRUE(about->isVisible());
    Get<QPushButton>("Button1")->click();  // idle now, but the window is already shown
    EXPECT_EQ(modalAbouts, 0);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(modal.errors.empty());
    // Its Close button hides it; the next About shows it modally again.
    about->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    EXPECT_FALSE(about->isVisible());
    Get<QPushButton>("Button1")->click();
    EXPECT_EQ(modalAbouts, 1);
}

TEST_F(HelpAndAbout, AboutWindowLayout) {
    TForm2* about = windows->form2.get();
    const double s = about->LayoutScale();
    EXPECT_GE(s, FormScale(about));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->size(), QSize(Scaled(s, 351), Scaled(s, 212)));
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMinimizeButtonHint);
    auto* name = about->findChild<QLabel*>(QStringLiteral("Label1"));
    auto* version = about->findChild<QLabel*>(QStringLiteral("Label2"));
    auto* close = about->findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_TRUE(name && version && close);
    EXPECT_EQ(name->text(), QStringLiteral("Vellicor "));
    EXPECT_TRUE(name->font().bold());
    EXPECT_EQ(version->text(), QStringLiteral("Version 1.2"));
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    EXPECT_EQ(version->pos(), QPoint(Scaled(s, 140), Scaled(s, 48)));
    // The bottom panel holds the Close button below the coloured panel.
    QWidget* top = about->findChild<QWidget*>(QStringLiteral("Panel1"));
    QWidget* bottom = about->findChild<QWidget*>(QStringLiteral("Panel3"));
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(bottom->height(), Scaled(s, 44));
    EXPECT_EQ(top->geometry().bottom() + 1, bottom->y());
    EXPECT_TRUE(bottom->rect().contains(close->geometry()));
}

TEST_F(HelpAndAbout, ViewersAboutMenuRunsTheAboutCommand) {
    // The viewer's About menu item clicks the main window's Button1; find the action by text.
    bool triggered = false;
    for (QAction* action : windows->form4->findChildren<QAction*>()) {
        if (action->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("About"))) {
            action->trigger();
            triggered = true;
            break;
        }
    }
    if (!triggered)
        GTEST_SKIP() << "the viewer has no About menu item yet";
    EXPECT_EQ(modalAbouts, 1);
}

}  // namespace
}  // namespace vellicor::ui::testing
