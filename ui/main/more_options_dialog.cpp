// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/more_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace vellicor::ui {

TMoreOptionsDialog::TMoreOptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MoreOptions1"));
    setWindowTitle(tr("More options"));

    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 999);
    SpinEdit1->setSpecialValueText(tr("All levels"));
    SpinEdit1->setToolTip(tr("How many levels below the target folder are listed"));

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
    ComboBox4->addItems({tr("Text"), tr("HTML"), tr("JSON"), tr("Markdown"), tr("CSV")});
    ComboBox4->setCurrentIndex(0);
    ComboBox4->setToolTip(
        tr("Text is the listing drawn as a tree; HTML a web page, JSON for programs, Markdown a "
           "list for documents, CSV rows for spreadsheets. All list the same entries."));

    auto* form = new QFormLayout;
    form->addRow(tr("Levels: "), SpinEdit1);
    form->addRow(tr("Leave out: "), Edit5);
    form->addRow(QString(), CheckBox19);
    form->addRow(tr("Sort by: "), ComboBox3);
    form->addRow(QString(), CheckBox20);
    form->addRow(tr("Results format: "), ComboBox4);

    // The boxes are announced by their labels' captions.
    SpinEdit1->setAccessibleName(tr("Levels"));
    Edit5->setAccessibleName(tr("Leave out"));
    ComboBox3->setAccessibleName(tr("Sort by"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    Edit5->setMinimumWidth(Edit5->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
}

}  // namespace vellicor::ui
