// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/viewers/about_window.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "ui/common/app_icon.h"
#include "ui/common/form_scale.h"
#include "ui/modal/command_boundary.h"

namespace vellicor::ui {

namespace {
// The client area, inside a border of the window's own colour.
constexpr int kClientWidth = 351;
// Panel1 and Panel3 share this height between them, so a change here or to kBottomPanelHeight
// moves the line where they meet.
constexpr int kClientHeight = 212;
constexpr int kBorder = 3;
constexpr int kBottomPanelHeight = 44;
}  // namespace

// CustomizeWindowHint switches off Qt's default title bar buttons, so the title, system menu and
// close button have to be named, and minimise and maximise stay out.
TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("TForm2"));
    setWindowIcon(AppIcon());
    setWindowTitle(tr("About"));
    setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    const double s = FormScale(this);
    DesignLayout layout;
    // 212 - 44 = 168: both the height of Panel1 and the y of Panel3, so the two panels meet
    // without a gap or an overlap.
    const int top = kClientHeight - kBottomPanelHeight;

    // The client area sits inside the border; the panels fill it.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    layout.AddExact(client, kBorder, kBorder, kClientWidth, kClientHeight);

    Panel1 = new QFrame(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setFrameShadow(QFrame::Plain);
    Panel1->setLineWidth(1);
    // A child frame does not paint its palette's Window colour by itself; without this the colour
    // set below would not show.
    Panel1->setAutoFillBackground(true);
    QPalette sky = Panel1->palette();
    sky.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    Panel1->setPalette(sky);
    layout.AddExact(Panel1, 0, 0, kClientWidth, top);

    Label1 = new QLabel(QStringLiteral("Vellicor "), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(NamedFont(QStringLiteral("Tahoma"), 9, true));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout.Add(Label1, 80, 17, 220, 18);

    Label2 = new QLabel(tr("Version %1").arg(QStringLiteral(VELLICOR_VERSION_TEXT)), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    layout.Add(Label2, 140, 48);

    Label4 = new QLabel(QStringLiteral(VELLICOR_WEBSITE), Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    Label4->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse events are picked up in eventFilter.
    Label4->installEventFilter(this);
    layout.Add(Label4, 60, 120);

    Panel3 = new QFrame(client);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::NoFrame);
    layout.AddExact(Panel3, 0, top, kClientWidth, kBottomPanelHeight);

    Button1 = new QPushButton(tr("Close"), Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(NamedFont(QStringLiteral("Tahoma"), 9));
    // Push buttons in a QDialog are auto-default; with this off, Return does not press Close
    // unless asked to by other means. Escape still closes the dialog.
    Button1->setAutoDefault(false);
    layout.Add(Button1, 142, 10, 75, 31);
    // The border counts on both sides: 351 + 2 * 3 = 357 wide and 212 + 2 * 3 = 218 high.
    layoutScale_ =
        layout.Apply(this, QSize(kClientWidth + 2 * kBorder, kClientHeight + 2 * kBorder), s);

    connect(Button1, &QPushButton::clicked, this, Command(this, &TForm2::Button1Click));
}

// An installed runner takes the place of exec() entirely, and the window's modality is then left
// as it was.
void TForm2::ShowModal() {
    if (modalRunner_) {
        modalRunner_(*this);
        return;
    }
    setModal(true);
    exec();
    // exec() puts back the modality it found, which is the true set above, so it has to be cleared
    // here or a later plain show() would be modal again.
    setModal(false);
}

void TForm2::ShowModeless() {
    setModal(false);
    show();
    raise();
    activateWindow();
}

// Closing a visible QDialog rejects it, which also ends the event loop of exec() in ShowModal.
void TForm2::Button1Click() {
    close();
}

// Calling an empty std::function throws, so a click without a command set does nothing.
void TForm2::Label4Click() {
    if (websiteCommand_)
        websiteCommand_();
}

// The type is tested before the cast, since only mouse events may be read as QMouseEvent. A
// handled release stops here; everything else goes on to QDialog.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunCommand([this] { Label4Click(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::showEvent(QShowEvent* event) {
    // Centred on the desktop the first time; afterwards where the user left it.
    if (!placed_) {
        // Show events come again each time the window is reopened, so the flag keeps the user's
        // position from being overwritten.
        placed_ = true;
        CenterOnScreen(this, QGuiApplication::primaryScreen());
    }
    // QDialog's own handler places a dialog that has not been moved yet, so the centring is done
    // before it runs.
    QDialog::showEvent(event);
}

}  // namespace vellicor::ui
