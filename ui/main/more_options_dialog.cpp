// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/more_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "run/listing_format.h"
#include "ui/modal/modal_interaction.h"

namespace vellicor::ui {

TLevelsBox::TLevelsBox(QWidget* parent) : QSpinBox(parent) {
    // The number is taken when the user is done with the box, not digit by digit ("100" on
    // the way to "1000").
    setKeyboardTracking(false);
}

std::optional<int> TLevelsBox::TypedLevels() const {
    const QString text = lineEdit()->text().trimmed();
    if (text.isEmpty() || text == specialValueText())
        return 0;
    // Digits only: no sign, no group separators.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int levels = text.toInt(&ok);
    if (!ok || levels < minimum() || levels > maximum())
        return std::nullopt;
    return levels;
}

// Any text may be typed, as typed; the spin box's own rule would drop a "-" or a blank, or keep
// the old number.
QValidator::State TLevelsBox::validate(QString& input, int& pos) const {
    QString own = input;
    int ownPos = pos;
    const QValidator::State state = QSpinBox::validate(own, ownPos);
    return state == QValidator::Acceptable && own == input ? state : QValidator::Intermediate;
}

// Leaving the box with a text that is no number keeps the text (the spin box would put the old
// number back); OK then refuses it.
void TLevelsBox::focusOutEvent(QFocusEvent* event) {
    const std::optional<int> levels = TypedLevels();
    if (!levels) {
        QCoreApplication::sendEvent(lineEdit(), event);
        QWidget::focusOutEvent(event);
        return;
    }
    setValue(*levels);  // the text as the box writes it: "All levels" for empty
    QSpinBox::focusOutEvent(event);
}

void TLevelsBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const std::optional<int> levels = TypedLevels();
        if (!levels) {
            event->ignore();  // to the dialog, whose OK refuses the text
            return;
        }
        setValue(*levels);
    }
    QSpinBox::keyPressEvent(event);
}

void TMoreOptionsDialog::accept() {
    const std::optional<int> levels = SpinEdit1->TypedLevels();
    if (!levels) {
        Modal().ShowMessage(tr("Information"),
                            tr("The levels must be a whole number from 0 to 999; leave the box "
                               "empty for all levels."),
                            MessageIcon::Information, MessageButtons::Ok);
        SpinEdit1->setFocus();
        SpinEdit1->selectAll();
        return;
    }
    SpinEdit1->setValue(*levels);
    if (acceptCheck_ && !acceptCheck_())
        return;
    QDialog::accept();
}

// Each showing starts at the first box, wherever the focus was when the dialog last closed.
void TMoreOptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SpinEdit1->setFocus(Qt::OtherFocusReason);
    SpinEdit1->selectAll();
}

TMoreOptionsDialog::TMoreOptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MoreOptions1"));
    setWindowTitle(tr("More options"));

    // A fixed size: the dialog is as large as its controls need, no larger.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);

    SpinEdit1 = new TLevelsBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 999);
    SpinEdit1->setSpecialValueText(tr("All levels"));
    SpinEdit1->setToolTip(
        tr("How many levels below the target folder are listed; empty or 0 for all levels"));

    Edit5 = new QLineEdit(this);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->setMaxLength(std::numeric_limits<int>::max());  // any length, not Qt's 32767
    Edit5->setPlaceholderText(tr("Such as   node_modules;build;*.o"));
    Edit5->setToolTip(
        tr("Names to leave out, with * ? [...]; use ';' to separate. A folder goes with everything "
           "in it. Case follows \"Case sensitive\"."));

    CheckBox19 = new QCheckBox(tr("Leave out what .gitignore ignores"), this);
    CheckBox19->setObjectName(QStringLiteral("CheckBox19"));
    CheckBox19->setToolTip(tr("Inside a git working tree; .git folders go too"));

    ComboBox3 = new QComboBox(this);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->addItems({tr("Name"), tr("Size"), tr("Time"), tr("Extension")});
    ComboBox3->setCurrentIndex(0);
    ComboBox3->setToolTip(
        tr("Subfolders stay before files. Size sorts folders by their total with folder info; time "
           "is the file date chosen, last write time without it."));

    CheckBox20 = new QCheckBox(tr("Reverse order"), this);
    CheckBox20->setObjectName(QStringLiteral("CheckBox20"));

    // The save dialog's filter sets it too.
    ComboBox4 = new QComboBox(this);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    // In the order of the formats' indexes.
    for (const ListingFormatInfo& info : kListingFormats)
        ComboBox4->addItem(QCoreApplication::translate(kListingFormatContext, info.caption));
    ComboBox4->setCurrentIndex(0);
    ComboBox4->setToolTip(
        tr("Text is the listing drawn as a tree; HTML a web page, JSON for programs, Markdown a "
           "list for documents, CSV rows for spreadsheets. All list the same entries."));

    CheckBox21 = new QCheckBox(tr("Count disk usage"), this);
    CheckBox21->setObjectName(QStringLiteral("CheckBox21"));
    CheckBox21->setToolTip(
        tr("Sizes and folder totals count the space used on disk, a file with several hard links "
           "once and each folder's own space, as du does"));

    ComboBox5 = new QComboBox(this);
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    // In the order of the hash option's words: none, then the digests.
    ComboBox5->addItems(
        {tr("None"), QStringLiteral("SHA-256"), QStringLiteral("MD5"), QStringLiteral("XXH128")});
    ComboBox5->setCurrentIndex(0);
    ComboBox5->setToolTip(
        tr("Shows each file's content digest; every listed file is read once. Devices, FIFOs and "
           "sockets are never read."));

    auto* form = new QFormLayout;
    form->addRow(tr("Levels: "), SpinEdit1);
    form->addRow(tr("Leave out: "), Edit5);
    form->addRow(QString(), CheckBox19);
    form->addRow(tr("Sort by: "), ComboBox3);
    form->addRow(QString(), CheckBox20);
    form->addRow(tr("Results format: "), ComboBox4);
    form->addRow(QString(), CheckBox21);
    form->addRow(tr("Hash: "), ComboBox5);

    // The boxes are announced by their labels' captions.
    SpinEdit1->setAccessibleName(tr("Levels"));
    Edit5->setAccessibleName(tr("Leave out"));
    ComboBox3->setAccessibleName(tr("Sort by"));
    ComboBox4->setAccessibleName(tr("Results format"));
    ComboBox5->setAccessibleName(tr("Hash"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addWidget(buttons);
    Edit5->setMinimumWidth(Edit5->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
}

}  // namespace vellicor::ui
