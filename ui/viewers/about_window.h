// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About window: the product's name, its version and the web page address.
#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace vellicor::ui {

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm2(QWidget* parent = nullptr);

    // What a click on the web address runs (the main window's Website command).
    void SetWebsiteCommand(std::function<void()> command) { websiteCommand_ = std::move(command); }
    // Replaces the modal display (a nested event loop until the window closes). Tests install
    // a runner that acts like the user while the window is modal, so nothing blocks.
    using ModalRunner = std::function<void(TForm2&)>;
    void SetModalRunner(ModalRunner runner) { modalRunner_ = std::move(runner); }

    // Shows the window modally; returns when it closes.
    void ShowModal();
    // Shows it without blocking, in front of the others.
    void ShowModeless();

    // Designed pixels to screen pixels (see DesignLayout).
    double LayoutScale() const { return layoutScale_; }

    void Button1Click();
    void Label4Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* Panel3 = nullptr;
    QPushButton* Button1 = nullptr;
    std::function<void()> websiteCommand_;
    ModalRunner modalRunner_;
    bool placed_ = false;
    double layoutScale_ = 1.0;
};

}  // namespace vellicor::ui
