// SPDX-License-Identifier: GPL-3.0-or-later
// The Help window (Button2 and F1) and the About window (modal when idle, modeless when busy,
// its address label).
#include <QAction>
#include <QFrame>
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

// Checks the Help and About windows through the buttons, keys and menu item that open them, and
// then by reading their widgets. Help is expected to be a single modeless window that is shown
// again in place. About runs modally when the program is idle and modeless while the progress bar
// marks it as busy. A replaceable modal runner lets a test act while About is open, and the
// fixture's modalAbouts counter and modal record show which way it was opened and what it caused.
// Layout checks multiply designed numbers by the window's own scale.
TEST_F(HelpAndAbout, HelpShowsTheFixedReadOnlyText) {
    // One entry is one line of the memo. Neighbouring literals without a comma between them join
    // into a single entry, so a long paragraph is still one line here; a comma added or dropped
    // shifts every later comparison.
    const QStringList expected = {
        "Vellicor Help",
        "",
        "Vellicor writes the contents of a folder tree into a file: a text file drawn as a tree, "
        "or the same entries as an HTML page, JSON, a Markdown list or CSV rows.",
        "",
        "1. Choose the folder to list with the folder button beside \"The target folder\", or "
        "type its path into the box.",
        "",
        "2. Choose the results file with the file button beside \"The file for save results\". "
        "The type chosen there (Text, HTML, JSON, Markdown or CSV) is the format of the results; "
        "a typed extension such as .csv chooses its format.",
        "",
        "3. To list only some files, tick the file types wanted, add other extensions separated "
        "by ';', or give name patterns under \"File name\". Under \"Options\", choose what each "
        "line shows (size, date, folder marks, folder details) and what is left out.",
        "",
        "4. \"More options...\" sets how many levels are listed (empty for all), names to leave "
        "out (such as node_modules;*.o), whether what .gitignore ignores is left out, the sort "
        "order and the format of the results.",
        "",
        "5. Press \"Make\". While the listing runs, the Exit button reads \"Stop\" and stops it. "
        "With \"Open file when finished\" ticked, the results open in the desktop's program for "
        "them; when there is none, or the file cannot be written, the Results viewer shows them.",
        "",
        "\"Export as pic\" draws the results file into a JPEG picture beside it, with .jpg added "
        "to its name. \"Open folder\" opens the folder of the results file.",
        "",
        "\"Compare...\" shows what changed between two listings of one tree, each side a folder "
        "or a snapshot (a JSON listing or an ncdu export saved before), both read with the "
        "options of this window. The changes are shown as a tree and can be saved as a report "
        "in any of the formats.",
        "",
        "The Results viewer is a small text editor: it shows a listing that could not be saved "
        "or opened, and opens, edits and saves other text files.",
        "",
        "Keys: Alt+M or Ctrl+Return Make, Alt+E Export as pic, Alt+O Open folder, Alt+W "
        "Website, Alt+C Compare, Alt+X or Ctrl+Q Exit (Stop while a listing runs), F1 this "
        "Help. Tab moves "
        "from box to box.",
        "",
        "For more information: ",
        VELLICOR_WEBSITE,
    };
    TForm3* help = windows->helpWindow.get();
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Help "));
    auto* memo = help->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    // toPlainText() puts a newline only between paragraphs, not where the memo wraps, so the
    // result does not depend on the window's width. The split keeps empty parts, which is how the
    // blank lines match their "" entries.
    EXPECT_EQ(memo->toPlainText().split(QLatin1Char('\n')), expected);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->geometry(), help->rect());
    // family() returns the name that was asked for, not the face found on the machine, so this
    // holds even where Tahoma is not installed.
    EXPECT_EQ(memo->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(memo->font().pointSize(), 16);

    Get<QPushButton>("Button2")->click();
    ASSERT_TRUE(help->isVisible());
    // Inserting and deleting are both tried, since read-only has to refuse both. The keys go
    // straight to the memo, so the result does not depend on which widget has the focus.
    QTest::keyClicks(memo, QStringLiteral("typed"));
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_EQ(memo->toPlainText().split(QLatin1Char('\n')), expected);
}

TEST_F(HelpAndAbout, F1ActsAsTheHelpButtonAndShowsOneWindow) {
    mainWindow->show();
    // The key is sent to an edit box, and later to a check box, not to the Help button: F1 has to
    // work from whichever control receives it.
    QTest::keyClick(Get<QLineEdit>("Edit2"), Qt::Key_F1);
    TForm3* help = windows->helpWindow.get();
    EXPECT_TRUE(help->isVisible());
    const QPoint placed = help->pos();
    // Moving the window makes a fresh placement visible. Had the second F1 placed the window anew,
    // pos() would be back at its first value instead of 40 right and 30 down of it.
    help->move(placed + QPoint(40, 30));
    QTest::keyClick(Get<QWidget>("CheckBox15"), Qt::Key_F1);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->pos(), placed + QPoint(40, 30));  // shown again where it was
    int helpWindows = 0;
    // topLevelWidgets() also returns hidden windows, so the visibility test is needed. A second
    // Help window created by the second F1 would bring the count to 2.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("TForm3") && w->isVisible())
            ++helpWindows;
    EXPECT_EQ(helpWindows, 1);
    // Help leaves the main window usable: nothing modal is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HelpAndAbout, AboutIsModalWhenIdleAndItsAddressOpensTheWebsite) {
    TForm2* about = windows->aboutWindow.get();
    int runs = 0;
    // The runner is called with the About window in place of a blocking modal loop, so the test
    // can click inside the window while the command is still running.
    about->SetModalRunner([&](TForm2& window) {
        ++runs;
        // While it is open, a click on the address runs the Website command.
        auto* address = window.findChild<QLabel*>(QStringLiteral("Label4"));
        // A failing ASSERT returns from this lambda only, not from the test; the checks after the
        // button click still run.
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
    TForm2* about = windows->aboutWindow.get();
    // The main window is not shown in this test, so the bar's isVisible() stays false even now;
    // only its own hidden flag changes. The busy state therefore has to follow that flag for About
    // to open modeless here.
    Get<QProgressBar>("ProgressBar1")->setVisible(true);  // busy: modeless
    Get<QPushButton>("Button1")->click();
    Get<QProgressBar>("ProgressBar1")->setVisible(false);
    ASSERT_TRUE(about->isVisible());
    Get<QPushButton>("Button1")->click();  // idle now, but the window is already shown
    // Still 0 after two clicks: the first opened the window modeless, and the second found it
    // visible and did not start a modal run on it.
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
    TForm2* about = windows->aboutWindow.get();
    // Every designed length below goes through Scaled() with this factor, so the same numbers hold
    // at other display scales. Point sizes are compared unscaled.
    const double s = about->LayoutScale();
    EXPECT_GE(s, FormScale(about));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(about->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(about->font().pointSize(), 8);

    // The client area, 351 x 212, inside a border of 3 pixels.
    QWidget* client = about->findChild<QWidget*>(QStringLiteral("ClientArea"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->geometry(),
              QRect(Scaled(s, 3), Scaled(s, 3), Scaled(s, 351), Scaled(s, 212)));
    // 351 + 2 x 3 = 357 and 212 + 2 x 3 = 218. The totals are scaled as a whole, since adding
    // parts that were rounded one by one could differ by a pixel.
    EXPECT_EQ(about->size(), QSize(Scaled(s, 357), Scaled(s, 218)));

    // The coloured panel above the bottom one, with a single line around it.
    auto* top = about->findChild<QFrame*>(QStringLiteral("Panel1"));
    auto* bottom = about->findChild<QFrame*>(QStringLiteral("Panel3"));
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->parentWidget(), client);
    // The panel heights fill the client area: 168 + 44 = 212.
    EXPECT_EQ(top->geometry(), QRect(0, 0, client->width(), Scaled(s, 168)));
    EXPECT_EQ(top->frameShape(), QFrame::Box);
    EXPECT_EQ(top->frameShadow(), QFrame::Plain);
    EXPECT_EQ(top->lineWidth(), 1);
    // Without this flag a child widget does not paint its palette's Window colour, and the colour
    // checked next would be set but not seen.
    EXPECT_TRUE(top->autoFillBackground());
    EXPECT_EQ(top->palette().color(QPalette::Window), QColor(0xA6, 0xCA, 0xF0));  // clSkyBlue
    EXPECT_EQ(bottom->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(bottom->height(), Scaled(s, 44));
    // QRect::bottom() is the last row inside the rectangle, so + 1 is the first row below it: the
    // panels meet with no gap and no overlap.
    EXPECT_EQ(top->geometry().bottom() + 1, bottom->y());

    struct LabelCase {
        const char* name;
        const char* text;
        int left, top;
        int points;
        bool bold;
    };
    const LabelCase labels[] = {
        {"Label1", "Vellicor ", 80, 17, 9, true},
        {"Label2", "Version 1.2", 140, 48, 8, false},
        {"Label4", VELLICOR_WEBSITE, 60, 120, 8, false},
    };
    for (const LabelCase& c : labels) {
        SCOPED_TRACE(c.name);
        auto* label = top->findChild<QLabel*>(QString::fromLatin1(c.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(label->pos(), QPoint(Scaled(s, c.left), Scaled(s, c.top)));
        EXPECT_EQ(label->font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(label->font().pointSize(), c.points);
        EXPECT_EQ(label->font().bold(), c.bold);
        EXPECT_GE(label->width(), label->sizeHint().width());  // not cut off
    }
    auto* name = top->findChild<QLabel*>(QStringLiteral("Label1"));
    EXPECT_EQ(name->size(), QSize(Scaled(s, 220), Scaled(s, 18)));
    // alignment() also carries horizontal bits; the mask leaves only the vertical ones to compare.
    EXPECT_EQ(name->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);

    auto* close = bottom->findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    EXPECT_EQ(close->geometry(),
              QRect(Scaled(s, 142), Scaled(s, 10), Scaled(s, 75), Scaled(s, 31)));
    EXPECT_EQ(close->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(close->font().pointSize(), 9);
    // By design the button ends at 10 + 31 = 41 of the panel's 44; this confirms that it still
    // fits once each value has been scaled and rounded.
    EXPECT_TRUE(bottom->rect().contains(close->geometry()));
}

TEST_F(HelpAndAbout, ViewersAboutMenuRunsTheAboutCommand) {
    auto* item = windows->resultsViewer->findChild<QAction*>(QStringLiteral("About1"));
    ASSERT_NE(item, nullptr) << "the viewer's About menu item is missing";
    EXPECT_EQ(item->text(), QStringLiteral("About"));
    // trigger() runs the action as a choice from the menu would, without opening the menu. The
    // program is idle, so the one About counted is modal.
    item->trigger();
    EXPECT_EQ(modalAbouts, 1);
}

}  // namespace
}  // namespace vellicor::ui::testing
