// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/viewers/help_window.h"

#include <QPlainTextEdit>
#include <QStringList>

#include "ui/common/app_icon.h"
#include "ui/common/form_scale.h"

namespace vellicor::ui {

namespace {

// The help, paragraph by paragraph, with the line breaks of the design; made when the window
// is, in the language installed then.
QString HelpText() {
    const QStringList paragraphs = {
        TForm3::tr("Vellicor Help"),
        TForm3::tr("Firstly, click folder button to select the folder you want to \n"
                   "extract filenames;"),
        TForm3::tr("Secondly, click file button to detemine the file you want to \n"
                   "save filenames to;"),
        TForm3::tr("Thirdly, if you want special type of file, choose the \n"
                   "filename type(extention part) you want to extract. Or input\n"
                   "extension part separated by ';'."),
        TForm3::tr("Fourthly, you can choose additional options."),
        TForm3::tr("Finally, click the 'Make' button to extract filenames of \n"
                   "the folder."),
        TForm3::tr("For more information: ") + QLatin1Char('\n') + QStringLiteral(VELLICOR_WEBSITE),
    };
    return paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowIcon(AppIcon());
    setWindowTitle(tr("Help "));
    setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    const double s = FormScale(this);
    setFixedSize(Scaled(s, 745), Scaled(s, 511));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(NamedFont(QStringLiteral("Tahoma"), 16));
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(HelpText());
    Memo1->setGeometry(0, 0, width(), height());
}

void TForm3::ShowFrom(const QWidget* owner) {
    if (!placed_) {
        placed_ = true;
        if (owner) {
            QRect area = frameGeometry();
            area.moveCenter(owner->frameGeometry().center());
            move(area.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

}  // namespace vellicor::ui
