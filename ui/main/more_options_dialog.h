// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The More options dialog: the choices beyond the classic listing (how many levels, names to
// leave out, .gitignore, the sort order, the format, disk usage). Its controls are options of
// the table like the main window's own; the main window owns the dialog, runs it through the
// modal door and puts the controls back when it is cancelled.
#include <QDialog>
#include <QSpinBox>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vellicor::ui {

// The Levels box: a number from 0 to 999, or empty (or its "All levels" text) for all levels.
// What the user types stays in the box until OK, so the dialog can refuse a text that is no
// such number instead of turning it silently into another number or the old one.
class TLevelsBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit TLevelsBox(QWidget* parent);
    // The levels the box's text asks for (0 for all); nothing when the text is no such number.
    std::optional<int> TypedLevels() const;

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TMoreOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TMoreOptionsDialog(QWidget* parent);

    // Run by OK before the dialog closes: false keeps it open (the check has said why and put
    // the focus on the box at fault). The Levels box is checked first, by the dialog itself.
    void SetAcceptCheck(std::function<bool()> check) { acceptCheck_ = std::move(check); }
    void accept() override;

    TLevelsBox* SpinEdit1 = nullptr;  // Depth: levels below the folder, 0 for all
    QLineEdit* Edit5 = nullptr;       // Exclude: name patterns to leave out
    QCheckBox* CheckBox19 = nullptr;  // Gitignore: leave out what git ignores
    QComboBox* ComboBox3 = nullptr;   // Sortorder: name, size, time, extension
    QCheckBox* CheckBox20 = nullptr;  // Reverse: the reverse order
    QComboBox* ComboBox4 = nullptr;   // Format: text, HTML, JSON, Markdown, CSV
    QComboBox* ComboBox5 = nullptr;   // Hash: none, SHA-256, MD5, XXH128
    QCheckBox* CheckBox21 = nullptr;  // Diskusage: sizes and totals as disk usage

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::function<bool()> acceptCheck_;
};

}  // namespace vellicor::ui
