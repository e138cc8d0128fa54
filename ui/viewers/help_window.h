// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Help window: a fixed, read-only page of instructions.
#include <QWidget>

class QPlainTextEdit;

namespace vellicor::ui {

class TForm3 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);

    // Shows the window modeless in front of the others; the first time centred on `owner`,
    // afterwards where it was last.
    void ShowFrom(const QWidget* owner);

  private:
    QPlainTextEdit* Memo1 = nullptr;
    bool placed_ = false;
};

}  // namespace vellicor::ui
