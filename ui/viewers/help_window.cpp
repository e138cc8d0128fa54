// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/viewers/help_window.h"

#include <QPlainTextEdit>
#include <QStringList>

#include "ui/common/app_icon.h"
#include "ui/common/form_scale.h"

namespace vellicor::ui {

namespace {

// The help, paragraph by paragraph; each paragraph is one line that the window wraps at its
// width, so no language is left with single words on lines of their own. Made when the window
// is, in the language installed then.
QString HelpText() {
    // The list is local and not static, so each call translates afresh. TForm3::tr gives this free
    // function the class's translation context. The pieces of a paragraph are joined by the
    // compiler into one source string, which is the key for its translation: changing a word or a
    // space in any piece loses the existing translation until that is updated too.
    const QStringList paragraphs = {
        TForm3::tr("Vellicor Help"),
        TForm3::tr("Vellicor writes the contents of a folder tree into a file: a text file drawn "
                   "as a tree, or the same entries as an HTML page, JSON, a Markdown list or CSV "
                   "rows."),
        TForm3::tr("1. Choose the folder to list with the folder button beside \"The target "
                   "folder\", or type its path into the box."),
        TForm3::tr("2. Choose the results file with the file button beside \"The file for save "
                   "results\". The type chosen there (Text, HTML, JSON, Markdown or CSV) is the "
                   "format of the results; a typed extension such as .csv chooses its format."),
        TForm3::tr("3. To list only some files, tick the file types wanted, add other extensions "
                   "separated by ';', or give name patterns under \"File name\". Under "
                   "\"Options\", choose what each line shows (size, date, folder marks, folder "
                   "details) and what is left out."),
        TForm3::tr("4. \"More options...\" sets how many levels are listed (empty for all), "
                   "names to leave out (such as node_modules;*.o), whether what .gitignore "
                   "ignores is left out, the sort order and the format of the results."),
        TForm3::tr("5. Press \"Make\". While the listing runs, the Exit button reads \"Stop\" "
                   "and stops it. With \"Open file when finished\" ticked, the results open in "
                   "the desktop's program for them; when there is none, or the file cannot be "
                   "written, the Results viewer shows them."),
        TForm3::tr("\"Export as pic\" draws the results file into a JPEG picture beside it, with "
                   ".jpg added to its name. \"Open folder\" opens the folder of the results "
                   "file."),
        TForm3::tr("\"Compare...\" shows what changed between two listings of one tree, each "
                   "side a folder or a snapshot (a JSON listing or an ncdu export saved before), "
                   "both read with the options of this window. The changes are shown as a tree "
                   "and can be saved as a report in any of the formats."),
        TForm3::tr("The Results viewer is a small text editor: it shows a listing that could not "
                   "be saved or opened, and opens, edits and saves other text files."),
        TForm3::tr("Keys: Alt+M or Ctrl+Return Make, Alt+E Export as pic, Alt+O Open folder, "
                   "Alt+W Website, Alt+C Compare, Alt+X or Ctrl+Q Exit (Stop while a listing "
                   "runs), F1 this "
                   "Help. Tab moves from box to box."),
        TForm3::tr("For more information: ") + QLatin1Char('\n') + QStringLiteral(VELLICOR_WEBSITE),
    };
    // The first line break ends a paragraph and the second leaves an empty line: 12 entries get 11
    // separators, and none follows the last. The last entry holds a single line break of its own,
    // so the web address stands directly under its sentence.
    return paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace

// Qt::Window makes this a top-level window even with a parent, which still owns and deletes it.
// The text is put in once, here, so a window that already exists keeps its language when another
// is installed.
TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowIcon(AppIcon());
    setWindowTitle(tr("Help "));
    setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    const double s = FormScale(this);
    // The size never changes after this, so Memo1 is placed once below, with no layout or resize
    // handling. Making the window resizable would need one of them.
    setFixedSize(Scaled(s, 745), Scaled(s, 511));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(NamedFont(QStringLiteral("Tahoma"), 16));
    Memo1->setReadOnly(true);
    // Has to follow setReadOnly, which sets the interaction flags itself and allows selection by
    // mouse only. Keyboard selection lets the text be copied without a mouse.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A bar that is always there keeps the wrapping width the same however long the translated
    // text is.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(HelpText());
    // width() and height() already give the fixed size, because setFixedSize resizes the window at
    // once; this line must stay after it.
    Memo1->setGeometry(0, 0, width(), height());
}

// Only the first call places the window. If that call has a null owner, the position is left to
// the system, and later calls do not centre it either.
void TForm3::ShowFrom(const QWidget* owner) {
    if (!placed_) {
        placed_ = true;
        if (owner) {
            QRect area = frameGeometry();
            // Moves the rectangle without resizing it. For example, an owner frame at (100, 100)
            // of 800 by 600 has its centre at (499, 399), and a 745 by 511 area then gets its top
            // left corner at (127, 144).
            area.moveCenter(owner->frameGeometry().center());
            move(area.topLeft());
        }
    }
    show();
    // show() does nothing for a window that is already visible, so raising and activating are what
    // bring an open Help window back from behind others.
    raise();
    activateWindow();
}

}  // namespace vellicor::ui
