#include "ui/viewers/help_window.h"

#include <QPlainTextEdit>
#include <QStringList>

#include "ui/common/app_icon.h"
#include "ui/common/form_scale.h"

namespace vellicor::ui {

namespace {

const QStringList& HelpLines() {
    static const QStringList lines = {
        QStringLiteral("Vellicor Help"),
        QString(),
        QStringLiteral("Firstly, click folder button to select the folder you want to "),
        QStringLiteral("extract filenames;"),
        QString(),
        QStringLiteral("Secondly, click file button to detemine the file you want to "),
        QStringLiteral("save filenames to;"),
        QString(),
        QStringLiteral("Thirdly, if you want special type of file, choose the "),
        QStringLiteral("filename type(extention part) you want to extract. Or input"),
        QStringLiteral("extension part separated by ';'."),
        QString(),
        QStringLiteral("Fourthly, you can choose additional options."),
        QString(),
        QStringLiteral("Finally, click the 'Make' button to extract filenames of "),
        QStringLiteral("the folder."),
        QString(),
        QStringLiteral("For more information: "),
        QStringLiteral(VELLICOR_WEBSITE),
    };
    return lines;
}

}  // namespace

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowIcon(AppIcon());
    setWindowTitle(QStringLiteral("Help "));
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
    Memo1->setPlainText(HelpLines().join(QLatin1Char('\n')));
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
