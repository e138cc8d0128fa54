// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The More options dialog: the choices beyond the classic listing (how many levels, names to
// leave out, .gitignore, the sort order). Its controls are options of the table like the main
// window's own; the main window owns the dialog, runs it through the modal door and puts the
// controls back when it is cancelled.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vellicor::ui {

class TMoreOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TMoreOptionsDialog(QWidget* parent);

    QSpinBox* SpinEdit1 = nullptr;    // Depth: levels below the folder, 0 for all
    QLineEdit* Edit5 = nullptr;       // Exclude: name patterns to leave out
    QCheckBox* CheckBox19 = nullptr;  // Gitignore: leave out what git ignores
    QComboBox* ComboBox3 = nullptr;   // Sortorder: name, size, time, extension
    QCheckBox* CheckBox20 = nullptr;  // Reverse: the reverse order
    QComboBox* ComboBox4 = nullptr;   // Format: text, HTML, JSON, Markdown, CSV
};

}  // namespace vellicor::ui
