// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as created: its controls with captions, hints and defaults, their places,
// fonts and focus order, the window's own properties, the timer and the start-up.
#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "tests/ui/ui_fixture.h"
#include "ui/common/form_scale.h"

namespace vellicor::ui::testing {
namespace {

// Compares the newly created main window with tables of its designed controls, fonts, accessible
// names and focus order. The tables find controls by object name, so renaming a control in the
// window breaks its rows here. Places are design units inside the named parent and are converted
// with the window's LayoutScale(), which keeps them valid at other display scales. The last tests
// turn to behaviour: the start-up timer that loads stored choices, and the option accessors that
// work directly on the controls.
struct ControlCase {
    const char* name;
    const char* text;  // caption, or nullptr for none
    // Compared for every row, so "" states that the control has no hint.
    const char* hint;
    int ticked;  // -1: not a check box
    // Unscaled design units, measured from the top left corner of the parent.
    int left, top;
    // Object name of the direct parent, which is what left and top are measured from.
    const char* parent;
};

// A text of "" and one of nullptr differ: "" requires the control to start empty, as Edit2 does,
// while nullptr skips the check for controls whose text TextOf() does not read, such as the combo
// boxes. Trailing spaces in captions count in the comparison.
const ControlCase kControls[] = {
    {"Label1", "The target folder: ", "", -1, 18, 8, "Panel1"},
    {"CheckBox8", "Include all subfolders", "", 1, 161, 10, "Panel1"},
    {"CheckBox14", "Only extract subfolders name", "", 0, 352, 10, "Panel1"},
    {"SpeedButton6", "Compare...", "Compare two listings of a folder tree (Alt+C)", -1, 560, 4,
     "Panel1"},
    {"SpeedButton7", "Catalogue", "Search and list the catalogued drives (Alt+G)", -1, 18, 418,
     "Panel1"},
    {"Edit2", "", "", -1, 18, 33, "Panel1"},
    {"BitBtn1", "", "Select a folder", -1, 596, 26, "Panel1"},
    {"Label5", "The file for save results: ", "", -1, 18, 63, "Panel1"},
    {"CheckBox9", "Open file when finished", "", 1, 200, 64, "Panel1"},
    {"SpeedButton4", "Export as pic", "In the same folder (Alt+E)", -1, 368, 60, "Panel1"},
    {"SpeedButton3", "Open folder", "Open the folder of the results file (Alt+O)", -1, 472, 60,
     "Panel1"},
    {"Edit1", "", "", -1, 18, 86, "Panel1"},
    {"BitBtn2", "", "Select a file", -1, 596, 80, "Panel1"},
    {"GroupBox1", "Only extract special file", "", -1, 18, 123, "Panel1"},
    {"Label8", "File types: ", "", -1, 16, 23, "GroupBox1"},
    {"CheckBox2", "Image files", "bmp;jpg;jpeg;gif;tif;tiff;psd", 0, 94, 24, "GroupBox1"},
    {"CheckBox1", "Media files", "mp3;wma;wav;avi;mpg;mpeg;asf;wmv;rm;rmvb", 0, 215, 24,
     "GroupBox1"},
    {"CheckBox3", "Document files", "txt;doc;pdf;xls;ppt;pps;htm;html;mht", 0, 336, 24,
     "GroupBox1"},
    {"CheckBox5", "Program files", "exe;rar;zip;iso;chm", 0, 481, 24, "GroupBox1"},
    {"Label2", "Other types: ", "", -1, 16, 60, "GroupBox1"},
    {"Edit3", "", "", -1, 94, 52, "GroupBox1"},
    {"Label3", "( Such as   txt;doc;exe. Use ';' to separate)  ", "", -1, 337, 53, "GroupBox1"},
    {"Bevel1", nullptr, "", -1, 96, 83, "GroupBox1"},
    {"Label9", "File name: ", "", -1, 16, 103, "GroupBox1"},
    {"Edit4", "", "Use ';' to separate)", -1, 94, 98, "GroupBox1"},
    {"CheckBox11", "Whole words only", "", 0, 336, 101, "GroupBox1"},
    {"CheckBox18", "Case sensitive", "", 0, 481, 101, "GroupBox1"},
    {"GroupBox2", "Options", "", -1, 18, 255, "Panel1"},
    {"Label6", "File info: ", "", -1, 9, 28, "GroupBox2"},
    {"CheckBox4", "File size", "", 0, 89, 27, "GroupBox2"},
    {"CheckBox7", "File date", "", 0, 177, 27, "GroupBox2"},
    {"ComboBox1", nullptr, "", -1, 256, 23, "GroupBox2"},
    {"Label4", "Folder mark: ", "", -1, 417, 28, "GroupBox2"},
    {"ComboBox2", nullptr, "", -1, 512, 23, "GroupBox2"},
    {"Bevel2", nullptr, "", -1, 88, 55, "GroupBox2"},
    {"Label7", "More: ", "", -1, 9, 62, "GroupBox2"},
    {"CheckBox12", "Include folder info details", "", 0, 89, 68, "GroupBox2"},
    {"CheckBox6", "Include IE web files folder", "", 0, 337, 68, "GroupBox2"},
    {"CheckBox10", "Exclude a folder if no wanted file", "", 0, 89, 100, "GroupBox2"},
    {"CheckBox17", "Exclude readonly file or folder", "", 0, 336, 100, "GroupBox2"},
    {"CheckBox15", "Exclude system file or folder", "", 1, 88, 132, "GroupBox2"},
    {"CheckBox16", "Exclude hidden file or folder", "", 1, 336, 132, "GroupBox2"},
    {"ProgressBar1", nullptr, "", -1, 18, 440, "Panel1"},
    {"Button2", "Help", "", -1, 15, 479, "Panel1"},
    {"Button1", "About", "", -1, 90, 479, "Panel1"},
    {"SpeedButton1", "Make", "Run maker (Alt+M, Ctrl+Return)", -1, 336, 428, "Panel1"},
    {"SpeedButton5", "Website", "Browse this application website (Alt+W)", -1, 438, 428, "Panel1"},
    {"SpeedButton2", "Exit", "Exit program (Alt+X, Ctrl+Q)", -1, 540, 428, "Panel1"},
};

// Reads the caption through whichever class the widget has; check boxes, push buttons and tool
// buttons all come in through QAbstractButton.
QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    // A null string compares equal to an empty one, so a widget of another class would match a ""
    // row unnoticed; such rows use nullptr instead.
    return {};
}

using MainWindowLayout = WindowTest;

TEST_F(MainWindowLayout, EveryControlHasItsCaptionHintDefaultAndPlace) {
    const double s = mainWindow->LayoutScale();
    // The layout scale may be larger than the plain form scale but must not fall below it.
    EXPECT_GE(s, FormScale(mainWindow));
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name);
        QWidget* w = Get<QWidget>(c.name);
        ASSERT_NE(w, nullptr);
        // The parent is checked first because the coordinates mean nothing without it: CheckBox2
        // at 94, 24 in GroupBox1, itself at 18, 123, lies at 112, 147 of Panel1.
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        if (c.text) {
            EXPECT_EQ(TextOf(w), QString::fromLatin1(c.text));
        }
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(c.hint));
        // -1 skips the check, 1 expects a tick and 0 expects none. A row with 0 or 1 for a control
        // that is not a check box fails at the cast.
        if (c.ticked >= 0) {
            auto* box = qobject_cast<QCheckBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), c.ticked == 1);
        }
        EXPECT_EQ(w->x(), Scaled(s, c.left));
        EXPECT_EQ(w->y(), Scaled(s, c.top));
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << "outside its parent";
        // No caption is cut off with the font that was substituted: its whole width and its
        // line's height (a check box also its indicator) fit.
        if (auto* push = qobject_cast<QPushButton*>(w)) {
            // A push button is also a QAbstractButton, so it has to be picked out before the
            // general branch, which would hold it to its full size hint. Here the text needs 8
            // pixels to spare; the picture buttons with no text need just those 8.
            EXPECT_GE(w->width(), push->fontMetrics().horizontalAdvance(push->text()) + 8);
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width());
            EXPECT_GE(w->height(), w->fontMetrics().height());
        }
        // Not an else: a check box has already passed the caption check above and must also be
        // tall enough for its indicator.
        if (qobject_cast<QCheckBox*>(w)) {
            EXPECT_GE(w->height(), w->style()->pixelMetric(QStyle::PM_IndicatorHeight));
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            EXPECT_GE(w->height(), edit->minimumSizeHint().height());
        }
    }
}

TEST_F(MainWindowLayout, NoTwoControlsOverlap) {
    for (const char* parentName : {"Panel1", "GroupBox1", "GroupBox2"}) {
        QWidget* parent = Get<QWidget>(parentName);
        // Only siblings are compared. Their geometry shares one coordinate system, while a
        // grandchild's is relative to another parent. Hidden children are returned too, so the
        // progress bar needs its own space even while it is not shown.
        const QList<QWidget*> children =
            parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Starting j after i compares each pair once and never a control with itself: three
        // children give 0-1, 0-2 and 1-2.
        for (qsizetype i = 0; i < children.size(); ++i)
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                // Widgets without an object name are not among the controls of the design, so they
                // are left out.
                if (children[i]->objectName().isEmpty() || children[j]->objectName().isEmpty())
                    continue;
                // Controls may touch: a rectangle covering columns 0 to 9 does not intersect one
                // that starts at column 10.
                EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
                    << children[i]->objectName().toStdString() << " and "
                    << children[j]->objectName().toStdString();
            }
    }
}

// The designed client area is 657 x 522 at 120 pixels per inch; with the narrow substitute for
// the designed face the window reaches it within 3 %, every caption whole.
TEST_F(MainWindowLayout, WindowComesWithinThreePercentOfTheDesignedSize) {
    // QFontInfo reports the face really in use, while the widget's QFont only repeats the family
    // asked for. The size limits below depend on the real face, as its widths decide how much room
    // the captions need.
    const QString face = QFontInfo(Get<QWidget>("CheckBox1")->font()).family();
    EXPECT_EQ(face, QStringLiteral("Liberation Sans Narrow"))
        << "the narrow face (Debian's fonts-liberation) is missing";
    // Widget sizes are in device-independent pixels. Multiplying by this ratio gives physical
    // pixels, the unit of the designed size computed from the effective DPI.
    const double dpr = mainWindow->devicePixelRatioF();
    // At an effective 96 DPI, for example, the design is 657 x 96 / 120 = 525.6 wide and 522 x 96
    // / 120 = 417.6 high, so the width may reach 541.3 and the height 430.1.
    const double designW = 657 * EffectiveDpi(mainWindow) / 120.0;
    const double designH = 522 * EffectiveDpi(mainWindow) / 120.0;
    const double w = mainWindow->width() * dpr;
    const double h = mainWindow->height() * dpr;
    EXPECT_LE(w, designW * 1.03) << w << " x " << h;
    EXPECT_LE(h, designH * 1.03) << w << " x " << h;
    // One pixel of slack below the design allows for rounding: 525.6 may come out as a whole 525.
    EXPECT_GE(w, designW - 1);
    EXPECT_GE(h, designH - 1);
}

TEST_F(MainWindowLayout, SizedFromTheDesignAndFixed) {
    const double s = mainWindow->LayoutScale();
    EXPECT_EQ(mainWindow->objectName(), QStringLiteral("TForm1"));
    EXPECT_EQ(mainWindow->windowTitle(), QStringLiteral("Vellicor"));
    EXPECT_EQ(mainWindow->size(), QSize(Scaled(s, 657), Scaled(s, 522)));
    // Equal minimum and maximum sizes are what keep the user from resizing the window, which has
    // one fixed layout.
    EXPECT_EQ(mainWindow->minimumSize(), mainWindow->maximumSize());
    const Qt::WindowFlags flags = mainWindow->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    // The panel covers the whole window from 0, 0, so places given in Panel1 are also places in
    // the window.
    EXPECT_EQ(Get<QWidget>("Panel1")->geometry(), mainWindow->rect());
    EXPECT_EQ(Get<QWidget>("Edit2")->width(), Scaled(s, 567));
    // At 336 and 100 wide the button ends at 436, two units short of SpeedButton5 at 438; its
    // height takes it to 428 + 90 = 518 of the window's 522.
    EXPECT_EQ(Get<QWidget>("SpeedButton1")->size(), QSize(Scaled(s, 100), Scaled(s, 90)));
    // The box ends at 255 + 162 = 417, one unit above SpeedButton7 at 418. Making it any taller
    // means moving the row beneath it, or the overlap test fails.
    EXPECT_EQ(Get<QWidget>("GroupBox2")->size(), QSize(Scaled(s, 623), Scaled(s, 162)));
}

TEST_F(MainWindowLayout, FontsAndBoldCaptions) {
    struct FontCase {
        const char* name;
        int points;
        bool bold;
    };
    // A Qt child inherits its parent's font unless it sets its own. GroupBox1 is bold while
    // CheckBox1, Label2 and Edit3 inside it are not, so these rows also show that the bold caption
    // does not spread to the controls in the frame.
    const FontCase cases[] = {
        {"Edit1", 8, false},
        {"Edit2", 8, false},
        {"CheckBox8", 8, false},
        {"CheckBox14", 8, false},
        {"SpeedButton3", 8, false},
        {"SpeedButton4", 8, false},
        {"SpeedButton6", 8, false},
        {"SpeedButton7", 8, false},
        {"Edit3", 9, false},
        {"Edit4", 9, false},
        {"CheckBox9", 9, false},
        {"CheckBox1", 9, false},
        {"Label2", 9, false},
        {"ComboBox2", 9, false},
        {"Label1", 9, true},
        {"Label5", 9, true},
        {"GroupBox1", 9, true},
        {"Label4", 9, true},
        {"Label6", 9, true},
        {"Label7", 9, true},
        {"SpeedButton1", 9, true},
        {"SpeedButton2", 9, true},
        {"SpeedButton5", 9, true},
        {"Button1", 9, true},
        {"Button2", 9, true},
        // The "Options" frame's caption is not among the bold ones; its controls are 9 point.
        {"GroupBox2", 9, false},
        {"CheckBox4", 9, false},
        {"CheckBox7", 9, false},
        {"ComboBox1", 9, false},
        {"CheckBox12", 9, false},
        {"CheckBox6", 9, false},
        {"CheckBox10", 9, false},
        {"CheckBox17", 9, false},
        {"CheckBox15", 9, false},
        {"CheckBox16", 9, false},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = Get<QWidget>(c.name)->font();
        // This is the family requested by the window, whatever face is substituted for it; the
        // test of the window's size looks at the substitute.
        EXPECT_EQ(font.family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(font.pointSize(), c.points);
        EXPECT_EQ(font.bold(), c.bold);
    }
}

TEST_F(MainWindowLayout, ListsEditBoxesAndButtonsBehaveAsDesigned) {
    auto* dateType = Get<QComboBox>("ComboBox1");
    auto* mark = Get<QComboBox>("ComboBox2");
    EXPECT_FALSE(dateType->isEditable());
    EXPECT_FALSE(mark->isEditable());
    // A fatal check, as the item texts below make sense only with the right number of entries.
    ASSERT_EQ(dateType->count(), 3);
    EXPECT_EQ(dateType->itemText(0), QStringLiteral("Creation Time"));
    EXPECT_EQ(dateType->itemText(1), QStringLiteral("Last Access Time"));
    // With items 0 and 1 named above and three in all, this checks the third item's text and that
    // it is the default choice.
    EXPECT_EQ(dateType->currentText(), QStringLiteral("Last Write Time"));
    ASSERT_EQ(mark->count(), 4);
    EXPECT_EQ(mark->itemText(1), QStringLiteral("<folder>"));
    EXPECT_EQ(mark->itemText(2), QStringLiteral("{folder}"));
    EXPECT_EQ(mark->itemText(3), QStringLiteral("none"));
    EXPECT_EQ(mark->currentIndex(), 0);

    // The box refuses typing but can still be filled by code, so setText() works on it elsewhere
    // in these tests.
    EXPECT_TRUE(Get<QLineEdit>("Edit1")->isReadOnly());
    QTest::keyClicks(Get<QLineEdit>("Edit1"), QStringLiteral("typed"));
    EXPECT_TRUE(Get<QLineEdit>("Edit1")->text().isEmpty());
    EXPECT_FALSE(Get<QLineEdit>("Edit2")->isReadOnly());

    auto* bar = Get<QProgressBar>("ProgressBar1");
    // isHidden() reads the bar's own flag. isVisible() would be false for every control here,
    // because the main window itself is not shown yet.
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 800);
    EXPECT_FALSE(mainWindow->Busy());

    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton5"}) {
        auto* b = Get<QToolButton>(name);
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
    }
    for (const char* name : {"BitBtn1", "BitBtn2"}) {
        // These two buttons show only a picture, so their hint has to supply the name that a
        // screen reader speaks.
        EXPECT_FALSE(Get<QPushButton>(name)->icon().isNull()) << name;
        EXPECT_TRUE(Get<QPushButton>(name)->text().isEmpty()) << name;
    }
    // With no focus policy these buttons are skipped by Tab and a click on one leaves the focus
    // where it was. They are therefore absent from the focus order tested below.
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4",
                             "SpeedButton5", "SpeedButton6", "SpeedButton7"})
        EXPECT_EQ(Get<QWidget>(name)->focusPolicy(), Qt::NoFocus) << name;
}

TEST_F(MainWindowLayout, EditBoxesTakeTextOfAnyLength) {
    // Longer than Qt's default limit of 32,767 characters, set and typed.
    const QString path = QStringLiteral("/x").repeated(20000);
    // setText() cuts a text at the box's maximum length without an error, so comparing sizes
    // reveals a limit left at its default: the path is 2 x 20000 = 40000 characters.
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"}) {
        SCOPED_TRACE(name);
        auto* edit = Get<QLineEdit>(name);
        edit->setText(path);
        EXPECT_EQ(edit->text().size(), path.size());
    }
    auto* folder = Get<QLineEdit>("Edit2");
    // Moves the cursor to the end without selecting, so the typed text is appended and does not
    // replace the path.
    folder->end(false);
    QTest::keyClicks(folder, QStringLiteral("/more"));
    EXPECT_EQ(folder->text(), path + QStringLiteral("/more"));
    // Edit5 is not in the control table, but it is a descendant of the main window and must take
    // long texts as well.
    auto* exclude = mainWindow->findChild<QLineEdit*>(QStringLiteral("Edit5"));
    ASSERT_NE(exclude, nullptr);
    exclude->setText(path);
    EXPECT_EQ(exclude->text(), path);
}

TEST_F(MainWindowLayout, WindowOpensWithTheFocusOnTheResultsFileBox) {
    // The window names its first focus itself, whatever the platform's activation would pick.
    EXPECT_EQ(mainWindow->focusWidget(), Get<QWidget>("Edit1"));
    // A window remembers its focus widget while hidden, which is what was checked above. The
    // application has a focus widget only once the window is active, so it is shown, activated and
    // waited for before the second check.
    mainWindow->show();
    QApplication::setActiveWindow(mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    EXPECT_EQ(QApplication::focusWidget(), Get<QWidget>("Edit1"));
    // The first Space goes to the read-only box: "Include all subfolders" stays ticked.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    // Given no widget, QTest sends the key to whatever has the focus. CheckBox8 starts ticked and
    // Space would untick it, so a tick still there shows that the key did not go to it.
    EXPECT_TRUE(Get<QCheckBox>("CheckBox8")->isChecked());
}

TEST_F(MainWindowLayout, EveryControlIsAnnouncedByItsCaptionOrHint) {
    struct NameCase {
        const char* control;
        const char* name;
    };
    // The controls without a caption of their own, and a few with one.
    const NameCase named[] = {
        {"BitBtn1", "Select a folder"},    {"BitBtn2", "Select a file"},
        {"Edit2", "The target folder"},    {"Edit1", "The file for save results"},
        {"Edit3", "Other types"},          {"Edit4", "File name"},
        {"ComboBox2", "Folder mark"},      {"SpeedButton1", "Make"},
        {"SpeedButton4", "Export as pic"}, {"CheckBox8", "Include all subfolders"},
    };
    // The expected names leave out the colon and trailing space of the visible labels: Edit2 is
    // announced as "The target folder" though Label1 reads "The target folder: ".
    for (const NameCase& c : named) {
        QWidget* w = Get<QWidget>(c.control);
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(item, nullptr) << c.control;
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromLatin1(c.name)) << c.control;
        if (qobject_cast<QComboBox*>(w)) {
            // Its label is also the relation that screen readers announce with it.
            QStringList labels;
            // Each relation is a pair whose first member is the related element, here the label.
            // Trimming turns "Folder mark: " into "Folder mark:", which matches the expected name
            // with a colon added.
            for (const auto& relation : item->relations(QAccessible::Label))
                labels << relation.first->text(QAccessible::Name).trimmed();
            EXPECT_TRUE(labels.contains(QString::fromLatin1(c.name) + QLatin1Char(':')))
                << c.control << ": " << labels.join(QLatin1Char('|')).toStdString();
        }
    }
    // Every control the user can reach, in the window and in its More options dialog.
    QList<QWidget*> controls = mainWindow->findChildren<QWidget*>();
    // Counts the controls that were really examined. Without it, a filter that matched nothing
    // would let the loop pass with no check made.
    int checked = 0;
    for (QWidget* w : controls) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QProgressBar*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w);
        // Qt builds some widgets out of smaller ones, such as the edit field in a spin box, and
        // gives those names beginning with "qt_". They are not controls of this window and need no
        // name of their own.
        if (!control || w->objectName().isEmpty() ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(item, nullptr) << w->objectName().toStdString();
        EXPECT_FALSE(item->text(QAccessible::Name).trimmed().isEmpty())
            << w->objectName().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 30);  // the controls were found, not skipped
    // A hint is the description of a control that has one.
    QAccessibleInterface* make =
        QAccessible::queryAccessibleInterface(Get<QWidget>("SpeedButton1"));
    EXPECT_EQ(make->text(QAccessible::Description),
              QStringLiteral("Run maker (Alt+M, Ctrl+Return)"));
}

TEST_F(MainWindowLayout, FocusMovesInTheDesignedOrder) {
    // Tab stops in order, which is not simply left to right: CheckBox5 comes before CheckBox3, and
    // the three check boxes at the top of the window come last.
    const QStringList expected = {
        "Edit1",      "BitBtn1",    "Edit2",      "BitBtn2",    "Button1",    "Button2",
        "CheckBox1",  "CheckBox2",  "CheckBox5",  "CheckBox3",  "Edit3",      "Edit4",
        "CheckBox11", "CheckBox18", "CheckBox4",  "CheckBox7",  "CheckBox6",  "CheckBox10",
        "ComboBox1",  "CheckBox12", "CheckBox15", "CheckBox16", "CheckBox17", "ComboBox2",
        "CheckBox8",  "CheckBox14", "CheckBox9"};
    QStringList seen;
    QWidget* w = Get<QWidget>("Edit1");
    // The focus chain is a ring, so it has no end to stop at. The guard bounds the walk to 200
    // steps: if an expected control is missing, the comparison fails instead of the loop running
    // forever.
    for (int guard = 0; guard < 200 && seen.size() < expected.size(); ++guard) {
        // Labels, frames and the flat buttons are in the chain too but do not accept Tab, so they
        // are passed over. A name already seen is not added again when the walk comes round the
        // ring.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
            !seen.contains(w->objectName()))
            seen << w->objectName();
        w = w->nextInFocusChain();
    }
    // Collecting stops at 27 names, the length of the expected list, so both the members and their
    // order must match.
    EXPECT_EQ(seen, expected);
}

TEST_F(MainWindowLayout, WindowsCreatedHiddenAndWiredTogether) {
    EXPECT_EQ(windows->aboutWindow->objectName(), QStringLiteral("TForm2"));
    EXPECT_EQ(windows->helpWindow->objectName(), QStringLiteral("TForm3"));
    EXPECT_EQ(windows->resultsViewer->objectName(), QStringLiteral("TForm4"));
    // All four windows exist from the start but stay hidden, so a test that needs one on the
    // screen has to show it itself.
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_FALSE(windows->aboutWindow->isVisible());
    EXPECT_FALSE(windows->helpWindow->isVisible());
    EXPECT_FALSE(windows->resultsViewer->isVisible());
    EXPECT_TRUE(Get<QLineEdit>("Edit1")->text().isEmpty());
    EXPECT_TRUE(Get<QLineEdit>("Edit2")->text().isEmpty());
}

TEST_F(MainWindowLayout, TimerLoadsTheStoredChoicesOnceAndStops) {
    // A freshly created window: the timer runs with 300 ms.
    auto fresh = CreateWindows();
    auto* timer = fresh->mainWindow->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // The interval is only read. The test calls the handler itself further down, so it neither
    // waits 300 ms nor depends on timing.
    EXPECT_EQ(timer->interval(), 300);

    // The settings are written after the window was created, so the values found below can only
    // have come from the timer's handler. No events are processed in between, so the timer cannot
    // fire early.
    QDir().mkpath(config + QStringLiteral("/Brackmoor"));
    QFile reg(config + QStringLiteral("/Brackmoor/Vellicor.reg"));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    // Registry text format: a header line, a blank line, the key in brackets, then one value per
    // line with CRLF ends. Strings are quoted and a dword is eight hexadecimal digits.
    reg.write(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\r\n"
        "\"Folder\"=\"/srv/music\"\r\n\"Filesize\"=dword:00000001\r\n\r\n");
    // Closing flushes QFile's buffer; until then the handler could find an empty or partial file.
    reg.close();

    fresh->mainWindow->Timer1Timer();
    // The timer has to stop after one run, or a later one would load the stored choices again over
    // what the user has changed since.
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(fresh->mainWindow->findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(),
              QStringLiteral("/srv/music"));
    EXPECT_TRUE(fresh->mainWindow->Filesize());
    // The stored file has no value for the results file, so this box stays empty.
    EXPECT_TRUE(
        fresh->mainWindow->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text().isEmpty());
}

TEST_F(MainWindowLayout, OptionsAreReadLiveFromTheControls) {
    // Only the control is changed, and the accessor must follow at once.
    Get<QCheckBox>("CheckBox1")->setChecked(true);
    EXPECT_TRUE(mainWindow->Mediafile());
    EXPECT_FALSE(mainWindow->Imagefile());
    // The hint of a file type's check box is also its data: the list of extensions is read from
    // the tooltip. Rewording such a hint changes which files the type stands for.
    Get<QCheckBox>("CheckBox2")->setToolTip(QStringLiteral("png;webp"));
    EXPECT_EQ(mainWindow->TypeList(TypeBox::Image), "png;webp");
    Get<QComboBox>("ComboBox2")->setCurrentIndex(3);
    EXPECT_EQ(mainWindow->Foldermark(), 3);
    // The list has four items, 0 to 3. An index outside them leaves nothing selected, so
    // Foldermark() can return -1 and its callers have to expect that.
    mainWindow->SetIndex(Option::Foldermark, 9);
    EXPECT_EQ(mainWindow->Foldermark(), -1);
    mainWindow->SetInputtype("mp4;mkv");
    EXPECT_EQ(Get<QLineEdit>("Edit3")->text(), QStringLiteral("mp4;mkv"));
    // Texts are bytes: a non-ASCII name goes in and comes out unchanged.
    Get<QLineEdit>("Edit4")->setText(QString::fromUtf8("f\xc3\xbc\x72*"));
    // The name has four characters but five bytes in UTF-8, as the second one takes two (C3 BC). A
    // conversion through a one-byte encoding would not give the same bytes back.
    EXPECT_EQ(mainWindow->Inputname(), "f\xc3\xbc\x72*");
    // The setters work in the other direction: CheckBox16 is ticked by default, and clearing the
    // flag must untick the box itself.
    mainWindow->SetFlag(Option::Hiddenfile, false);
    EXPECT_FALSE(Get<QCheckBox>("CheckBox16")->isChecked());
    EXPECT_FALSE(mainWindow->Hiddenfile());
}

}  // namespace
}  // namespace vellicor::ui::testing
