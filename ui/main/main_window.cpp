// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "hash/file_hash.h"
#include "platform/folder_source.h"
#include "ui/common/app_icon.h"
#include "ui/common/form_scale.h"
#include "ui/main/main_window_parts.h"
#include "ui/viewers/about_window.h"
#include "ui/viewers/help_window.h"
#include "ui/viewers/results_viewer.h"

// The main window is split by concern: this file builds it and answers its window events;
// main_window_layout.cpp places the controls, main_window_options.cpp is the options and
// settings adapter, main_window_make.cpp the Make command and main_window_commands.cpp the
// other commands.

namespace vellicor::ui {

using main_window::SansSerif;

// ---- Construction --------------------------------------------------------------------------

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      quitAction_([] { QCoreApplication::quit(); }),
      // The digest column's files are hashed on the reading threads.
      sourceFactory_([this] {
          platform::FolderSourceOptions reading;
          if (const char* word = HashWord()) {
              if (const std::optional<hash::HashKind> kind = hash::HashKindFromWord(word))
                  reading.digests = hash::ListingDigests(*kind);
          }
          return platform::MakePosixFolderSource(reading);
      }) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Vellicor"));
    setWindowIcon(AppIcon());
    setFont(NamedFont(SansSerif(), 8));
    setAttribute(Qt::WA_QuitOnClose, false);
    BuildControls();
    SetTabOrder();
    BindOptionControls();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    SaveDialog1 = new TSaveDialog(this);
}

TForm1::~TForm1() = default;

void TForm1::SetForms(TForm2* about, TForm3* help, TForm4* viewer) {
    aboutWindow_ = about;
    helpWindow_ = help;
    resultsViewer_ = viewer;
    if (aboutWindow_)
        aboutWindow_->SetWebsiteCommand([this] { SpeedButton5->click(); });
    if (resultsViewer_)
        resultsViewer_->SetAboutCommand([this] { Button1->click(); });
}

// The bar's own visibility flag, so the state holds while the window itself is hidden too.
bool TForm1::Busy() const {
    return !ProgressBar1->isHidden();
}

// ---- Window events -------------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
    // The Results viewer closes first (it may ask about saving); this close is refused once.
    if (resultsViewer_ && resultsViewer_->isVisible()) {
        resultsViewer_->close();
        event->ignore();
        return;
    }
    if (Busy()) {
        // The running work goes on to its end; the program ends when it returns.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
    if (quitAction_)
        quitAction_();
}

void TForm1::EndIfCloseRequested() {
    if (!closeRequested_ || Busy())
        return;
    closeRequested_ = false;
    hide();
    if (quitAction_)
        quitAction_();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Button2->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        CenterOnScreen(this, QGuiApplication::primaryScreen());
    }
    QWidget::showEvent(event);
}

}  // namespace vellicor::ui
