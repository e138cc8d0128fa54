// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "run/input_checks.h"
#include "ui/common/form_scale.h"
#include "ui/common/labelled_list.h"
#include "ui/common/translations.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/more_options_dialog.h"
#include "ui/modal/command_boundary.h"

// The main window's controls at their designed places, and the tab order.

namespace vellicor::ui {

using main_window::CommandKeys;
using main_window::HintWithKeys;
using main_window::kClientHeight;
using main_window::kClientWidth;
using main_window::KeyCommand;
using main_window::kProgressMax;
using main_window::SansSerif;

QString main_window::HintWithKeys(const QString& hint, KeyCommand command) {
    //: A button's hint and the keys that run its command.
    return TForm1::tr("%1 (%2)").arg(hint, CommandKeysText(command));
}

namespace {

// The desktop theme's icon, or the style's own picture drawn at the button's icon size.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget,
                int size) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    if (!themed.isNull())
        return themed;
    const QIcon standard = widget->style()->standardIcon(fallback);
    const QList<QSize> sizes = standard.availableSizes();
    QSize largest(size, size);
    if (!sizes.isEmpty())
        largest = *std::max_element(sizes.begin(), sizes.end(),
                                    [](QSize a, QSize b) { return a.width() < b.width(); });
    const QPixmap source = standard.pixmap(largest);
    if (source.isNull() || source.width() >= size)
        return standard;
    return QIcon(source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A control without a caption of its own is announced by the label that names it: the label's
// caption without its trailing colon and blanks.
void NameAfter(QLabel* caption, QWidget* control) {
    QString name = caption->text().trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    control->setAccessibleName(name.trimmed());
    caption->setBuddy(control);
}

}  // namespace

void TForm1::BuildControls() {
    // Before any control exists: Qt keeps the first interface it makes for a control.
    InstallLabelledListAccessibility();
    const double s = FormScale(this);
    DesignLayout layout;
    const QFont small = NamedFont(SansSerif(), 8);
    const QFont normal = NamedFont(SansSerif(), 9);
    const QFont bold = NamedFont(SansSerif(), 9, true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    layout.AddExact(Panel1, 0, 0, kClientWidth, kClientHeight);

    auto label = [&](QWidget* parent, const char* name, const char* text, const QFont& font,
                     int left, int top) {
        auto* l = new QLabel(tr(text), parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(font);
        layout.Add(l, left, top);
        return l;
    };
    auto check = [&](QWidget* parent, const char* name, const char* text, const QFont& font,
                     bool ticked, int left, int top, int width = 0, int height = 0) {
        auto* c = new QCheckBox(tr(text), parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setFont(font);
        c->setChecked(ticked);
        layout.Add(c, left, top, width, height);
        return c;
    };
    auto edit = [&](QWidget* parent, const char* name, const QFont& font, int left, int top,
                    int width, int height) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setFont(font);
        e->setMaxLength(std::numeric_limits<int>::max());  // any length, not Qt's 32767
        layout.Add(e, left, top, width, height);
        return e;
    };
    auto bevel = [&](QWidget* parent, const char* name, int left, int top, int width) {
        auto* b = new QFrame(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setFrameShape(QFrame::HLine);
        b->setFrameShadow(QFrame::Sunken);
        layout.AddExact(b, left, top, width, 2);
        return b;
    };
    auto flat = [&](const char* name, const char* text, const QFont& font, int left, int top,
                    int width, int height) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(tr(text));
        b->setFont(font);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        layout.Add(b, left, top, width, height);
        return b;
    };
    auto large = [&](const char* name, const char* text, const QIcon& icon, int left, int top) {
        QToolButton* b = flat(name, text, bold, left, top, 100, 90);
        b->setIcon(icon);
        b->setIconSize(QSize(Scaled(s, 48), Scaled(s, 48)));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        return b;
    };
    auto picture = [&](const char* name, const char* hint, const QIcon& icon, int left, int top) {
        auto* b = new QPushButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tr(hint));
        b->setAccessibleName(b->toolTip());  // a picture only: the hint names it
        b->setIcon(icon);
        b->setIconSize(QSize(Scaled(s, 28), Scaled(s, 28)));
        b->setAutoDefault(false);
        layout.Add(b, left, top, 45, 42);
        return b;
    };

    // The target folder.
    Label1 = label(Panel1, "Label1", QT_TR_NOOP("The target folder: "), bold, 18, 8);
    CheckBox8 = check(Panel1, "CheckBox8", QT_TR_NOOP("Include all subfolders"), small, true, 161,
                      10, 152, 16);
    CheckBox14 = check(Panel1, "CheckBox14", QT_TR_NOOP("Only extract subfolders name"), small,
                       false, 352, 10, 201, 17);
    // Beside the folder's boxes: what changed in a folder since a snapshot of it.
    SpeedButton6 = flat("SpeedButton6", QT_TR_NOOP("Compare..."), small, 560, 4, 81, 20);
    // Text only, so it needs no more height than its line and stays clear of the folder button.
    SpeedButton6->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton6->setToolTip(
        HintWithKeys(tr("Compare two listings of a folder tree"), KeyCommand::Compare));
    Edit2 = edit(Panel1, "Edit2", small, 18, 33, 567, 24);
    BitBtn1 =
        picture("BitBtn1", QT_TR_NOOP("Select a folder"),
                ThemeIcon("folder-open", QStyle::SP_DirOpenIcon, this, Scaled(s, 28)), 596, 26);

    // The results file.
    Label5 = label(Panel1, "Label5", QT_TR_NOOP("The file for save results: "), bold, 18, 63);
    CheckBox9 = check(Panel1, "CheckBox9", QT_TR_NOOP("Open file when finished"), normal, true, 200,
                      64, 161, 17);
    SpeedButton4 = flat("SpeedButton4", QT_TR_NOOP("Export as pic"), small, 368, 60, 89, 22);
    SpeedButton4->setToolTip(HintWithKeys(tr("In the same folder"), KeyCommand::ExportPicture));
    SpeedButton3 = flat("SpeedButton3", QT_TR_NOOP("Open folder"), small, 472, 60, 81, 22);
    SpeedButton3->setToolTip(
        HintWithKeys(tr("Open the folder of the results file"), KeyCommand::OpenFolder));
    Edit1 = edit(Panel1, "Edit1", small, 18, 86, 564, 24);
    Edit1->setReadOnly(true);
    BitBtn2 = picture(
        "BitBtn2", QT_TR_NOOP("Select a file"),
        ThemeIcon("document-save-as", QStyle::SP_DialogSaveButton, this, Scaled(s, 28)), 596, 80);

    // The file filters.
    GroupBox1 = new QGroupBox(tr("Only extract special file"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFont(bold);
    layout.Add(GroupBox1, 18, 123, 623, 130);
    Label8 = label(GroupBox1, "Label8", QT_TR_NOOP("File types: "), normal, 16, 23);
    CheckBox2 = check(GroupBox1, "CheckBox2", QT_TR_NOOP("Image files"), normal, false, 94, 24);
    CheckBox1 = check(GroupBox1, "CheckBox1", QT_TR_NOOP("Media files"), normal, false, 215, 24);
    CheckBox3 = check(GroupBox1, "CheckBox3", QT_TR_NOOP("Document files"), normal, false, 336, 24);
    CheckBox5 = check(GroupBox1, "CheckBox5", QT_TR_NOOP("Program files"), normal, false, 481, 24);
    // A type box's hint is its extension list, which the filter reads.
    for (TypeBox box : kTypeBoxOrder) {
        const char* name = RowOf(TypeBoxOption(box)).control;
        findChild<QCheckBox*>(QString::fromLatin1(name))
            ->setToolTip(QString::fromLatin1(TypeBoxDefaultList(box)));
    }
    Label2 = label(GroupBox1, "Label2", QT_TR_NOOP("Other types: "), normal, 16, 60);
    Edit3 = edit(GroupBox1, "Edit3", normal, 94, 52, 211, 24);
    Label3 = label(GroupBox1, "Label3",
                   QT_TR_NOOP("( Such as   txt;doc;exe. Use ';' to separate)  "), normal, 337, 53);
    Bevel1 = bevel(GroupBox1, "Bevel1", 96, 83, 505);
    Label9 = label(GroupBox1, "Label9", QT_TR_NOOP("File name: "), normal, 16, 103);
    Edit4 = edit(GroupBox1, "Edit4", normal, 94, 98, 211, 24);
    Edit4->setToolTip(tr("Use ';' to separate)"));
    CheckBox11 =
        check(GroupBox1, "CheckBox11", QT_TR_NOOP("Whole words only"), normal, false, 336, 101);
    CheckBox18 =
        check(GroupBox1, "CheckBox18", QT_TR_NOOP("Case sensitive"), normal, false, 481, 101);

    // The options.
    GroupBox2 = new QGroupBox(tr("Options"), Panel1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setFont(normal);
    layout.Add(GroupBox2, 18, 255, 623, 162);
    Label6 = label(GroupBox2, "Label6", QT_TR_NOOP("File info: "), bold, 9, 28);
    CheckBox4 = check(GroupBox2, "CheckBox4", QT_TR_NOOP("File size"), normal, false, 89, 27);
    CheckBox7 = check(GroupBox2, "CheckBox7", QT_TR_NOOP("File date"), normal, false, 177, 27);
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(normal);
    ComboBox1->addItems({tr("Creation Time"), tr("Last Access Time"), tr("Last Write Time")});
    ComboBox1->setCurrentIndex(2);
    layout.Add(ComboBox1, 256, 23, 145);
    Label4 = label(GroupBox2, "Label4", QT_TR_NOOP("Folder mark: "), bold, 417, 28);
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFont(normal);
    ComboBox2->addItems({tr("[folder]"), tr("<folder>"), tr("{folder}"), tr("none")});
    ComboBox2->setCurrentIndex(0);
    layout.Add(ComboBox2, 512, 23, 81);
    Bevel2 = bevel(GroupBox2, "Bevel2", 88, 55, 505);
    Label7 = label(GroupBox2, "Label7", QT_TR_NOOP("More: "), bold, 9, 62);
    CheckBox12 = check(GroupBox2, "CheckBox12", QT_TR_NOOP("Include folder info details"), normal,
                       false, 89, 68);
    CheckBox6 = check(GroupBox2, "CheckBox6", QT_TR_NOOP("Include IE web files folder"), normal,
                      false, 337, 68);
    CheckBox10 = check(GroupBox2, "CheckBox10", QT_TR_NOOP("Exclude a folder if no wanted file"),
                       normal, false, 89, 100);
    CheckBox17 = check(GroupBox2, "CheckBox17", QT_TR_NOOP("Exclude readonly file or folder"),
                       normal, false, 336, 100);
    CheckBox15 = check(GroupBox2, "CheckBox15", QT_TR_NOOP("Exclude system file or folder"), normal,
                       true, 88, 132);
    CheckBox16 = check(GroupBox2, "CheckBox16", QT_TR_NOOP("Exclude hidden file or folder"), normal,
                       true, 336, 132);

    // The bottom row.
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kProgressMax);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);  // a run shows the entries read on it
    ProgressBar1->setAccessibleName(tr("Progress"));
    layout.Add(ProgressBar1, 18, 440, 295, 21);
    ProgressBar1->setVisible(false);

    Button2 = new QPushButton(tr("Help"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFont(bold);
    Button2->setAutoDefault(false);
    layout.Add(Button2, 15, 479, 59, 35);
    Button1 = new QPushButton(tr("About"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(bold);
    Button1->setAutoDefault(false);
    layout.Add(Button1, 90, 479, 60, 35);
    // Beside Help and About, in the free room of the bottom row.
    Button3 = new QPushButton(tr("More options..."), Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFont(bold);
    Button3->setAutoDefault(false);
    Button3->setToolTip(tr("Levels, names to leave out, .gitignore, sort order"));
    layout.Add(Button3, 166, 479, 130, 35);
    // The dialog's controls are options of the table, found like the window's own.
    MoreOptions1 = new TMoreOptionsDialog(this);
    MoreOptions1->setFont(normal);
    // The results file's name follows the chosen format.
    connect(MoreOptions1->ComboBox4, &QComboBox::currentIndexChanged, this,
            [this](int index) { FollowFormatInFileName(ListingFormatOf(index)); });
    // A bad pattern is refused at OK, as Make would refuse it.
    MoreOptions1->SetAcceptCheck([this] {
        const InputCheck check = CheckExcludeInput(Exclude());
        if (check.ok())
            return true;
        Inform(Translated(check.translatable));
        MoreOptions1->Edit5->setFocus();
        return false;
    });

    // Below the options, left of Make: the catalogue lists and searches drives that are not
    // plugged in.
    SpeedButton7 = flat("SpeedButton7", QT_TR_NOOP("Catalogue"), small, 18, 418, 90, 20);
    SpeedButton7->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton7->setToolTip(
        HintWithKeys(tr("Search and list the catalogued drives"), KeyCommand::Catalogue));
    SpeedButton1 =
        large("SpeedButton1", QT_TR_NOOP("Make"),
              ThemeIcon("system-run", QStyle::SP_MediaPlay, this, Scaled(s, 48)), 336, 428);
    SpeedButton5 = large(
        "SpeedButton5", QT_TR_NOOP("Website"),
        ThemeIcon("internet-web-browser", QStyle::SP_DriveNetIcon, this, Scaled(s, 48)), 438, 428);
    SpeedButton2 = large(
        "SpeedButton2", QT_TR_NOOP("Exit"),
        ThemeIcon("application-exit", QStyle::SP_DialogCloseButton, this, Scaled(s, 48)), 540, 428);
    SpeedButton1->setToolTip(HintWithKeys(tr("Run maker"), KeyCommand::Make));
    SpeedButton5->setToolTip(
        HintWithKeys(tr("Browse this application website"), KeyCommand::Website));
    SpeedButton2->setToolTip(HintWithKeys(tr("Exit program"), KeyCommand::Exit));

    // Make's menu holds the other report Make can make of the folder: a click on the button
    // still makes the listing, its arrow offers the duplicates report, and its own keys run it
    // from anywhere in the window (the button takes no focus).
    MakeMenu1 = new QMenu(SpeedButton1);
    MakeMenu1->setObjectName(QStringLiteral("MakeMenu1"));
    MakeMenu1->setAccessibleName(tr("Make"));
    QAction* makeListing = MakeMenu1->addAction(tr("Make the &listing"));
    makeListing->setObjectName(QStringLiteral("MakeListing1"));
    connect(makeListing, &QAction::triggered, SpeedButton1, &QToolButton::click);
    FindDuplicates1 = MakeMenu1->addAction(tr("Find &duplicates"));
    FindDuplicates1->setObjectName(QStringLiteral("FindDuplicates1"));
    FindDuplicates1->setToolTip(
        tr("Report the files whose content is the same, found by size and "
           "then by content, in the chosen format"));
    FindDuplicates1->setShortcuts(CommandKeys(KeyCommand::FindDuplicates));
    FindDuplicates1->setShortcutContext(Qt::WindowShortcut);
    FindDuplicates1->setShortcutVisibleInContextMenu(true);
    addAction(FindDuplicates1);
    SpeedButton1->setMenu(MakeMenu1);
    SpeedButton1->setPopupMode(QToolButton::MenuButtonPopup);

    layoutScale_ = layout.Apply(this, QSize(kClientWidth, kClientHeight), s);

    // The boxes and lists are announced by their labels (a screen reader reads the rest from
    // their captions and hints).
    NameAfter(Label1, Edit2);
    NameAfter(Label5, Edit1);
    NameAfter(Label2, Edit3);
    NameAfter(Label9, Edit4);
    NameAfter(Label4, ComboBox2);
    ComboBox1->setAccessibleName(tr("File date type"));

    // The flat buttons take no focus (the designed tab order leaves them out), so their commands
    // have keys of their own; each key works as a click on its button, in the whole window.
    const std::pair<QToolButton*, KeyCommand> keyed[] = {
        {SpeedButton1, KeyCommand::Make},       {SpeedButton4, KeyCommand::ExportPicture},
        {SpeedButton3, KeyCommand::OpenFolder}, {SpeedButton5, KeyCommand::Website},
        {SpeedButton2, KeyCommand::Exit},       {SpeedButton6, KeyCommand::Compare},
        {SpeedButton7, KeyCommand::Catalogue},
    };
    for (const auto& [button, command] : keyed) {
        for (const QKeySequence& keys : CommandKeys(command)) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
        }
    }

    // Every handler runs behind the command boundary: what it throws is shown, not unwound
    // through the button's signal.
    connect(SpeedButton1, &QToolButton::clicked, this, Command(this, &TForm1::SpeedButton1Click));
    connect(FindDuplicates1, &QAction::triggered, this,
            Command(this, &TForm1::FindDuplicatesClick));
    connect(SpeedButton2, &QToolButton::clicked, this, Command(this, &TForm1::SpeedButton2Click));
    connect(SpeedButton3, &QToolButton::clicked, this, Command(this, &TForm1::SpeedButton3Click));
    connect(SpeedButton4, &QToolButton::clicked, this, Command(this, &TForm1::SpeedButton4Click));
    connect(SpeedButton5, &QToolButton::clicked, this, Command(this, &TForm1::SpeedButton5Click));
    connect(SpeedButton6, &QToolButton::clicked, this, Command(this, &TForm1::SpeedButton6Click));
    connect(SpeedButton7, &QToolButton::clicked, this, Command(this, &TForm1::SpeedButton7Click));
    connect(BitBtn1, &QPushButton::clicked, this, Command(this, &TForm1::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, Command(this, &TForm1::BitBtn2Click));
    connect(Button1, &QPushButton::clicked, this, Command(this, &TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Command(this, &TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, Command(this, &TForm1::Button3Click));
}

void TForm1::SetTabOrder() {
    const QList<QWidget*> order = {
        Edit1,      BitBtn1,    Edit2,     BitBtn2,    Button1,    Button2,    CheckBox1,
        CheckBox2,  CheckBox5,  CheckBox3, Edit3,      Edit4,      CheckBox11, CheckBox18,
        CheckBox4,  CheckBox7,  CheckBox6, CheckBox10, ComboBox1,  CheckBox12, CheckBox15,
        CheckBox16, CheckBox17, ComboBox2, CheckBox8,  CheckBox14, CheckBox9,  Button3};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The window opens with the focus where the order starts, not on the first control made.
    Edit1->setFocus();
}

}  // namespace vellicor::ui
