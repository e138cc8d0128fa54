// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/viewers/results_viewer.h"

#include "ui/common/app_icon.h"
#include "ui/common/form_scale.h"
#include "ui/common/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/common/translations.h"
#include "ui/modal/command_boundary.h"
#include "ui/modal/modal_interaction.h"

namespace vellicor::ui {
namespace {

// Window and font sizes as laid out at 120 pixels per inch; the window's is its outer size, the
// frame included.
constexpr int kWidth120 = 737;
constexpr int kHeight120 = 572;
constexpr int kFontPixels120 = 13;
// How long after the first showing the window manager may still be putting its frame on.
constexpr qint64 kFrameSettleMs = 2000;

// The longest file the Open command reads (the editor needs several times as much memory).
constexpr std::size_t kMaxOpenBytes = std::size_t{1} << 30;

// Translated where they are shown: the language is chosen after the program has started.
const char* const kSaveQuestion =
    QT_TRANSLATE_NOOP("vellicor::ui::TForm4", "Do you want to save the text?");
const char* const kConfirmation = QT_TRANSLATE_NOOP("vellicor::ui::TForm4", "Confirmation");

// Lines go into the editor's document in groups: within a group they are separated by line
// separators, and each group is one paragraph of the document. A paragraph costs the document
// far more than a line break inside it, so a long listing loads several times faster, while a
// group stays small enough that an edit lays out only a few dozen lines again.
constexpr int kLinesPerParagraph = 64;

QString GroupedLines(QString text) {
    char16_t* data = reinterpret_cast<char16_t*>(text.data());
    int inGroup = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (data[i] != u'\n')
            continue;
        if (++inGroup < kLinesPerParagraph) {
            data[i] = QChar::LineSeparator;
        } else {
            inGroup = 0;
        }
    }
    return text;
}

// The usual listing, every line plain ASCII, as the editor's text without a round trip through
// bytes; nothing when a line holds anything else.
std::optional<QString> AsciiLinesText(const std::vector<std::string>& lines) {
    qsizetype total = 0;
    for (const std::string& line : lines)
        total += qsizetype(line.size()) + 1;
    QString text(total, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const std::string& line : lines) {
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || byte == '\r' || byte == '\n')
                return std::nullopt;
            *out++ = byte;
        }
        *out++ = u'\n';
    }
    return text;
}

// The listing's lines, each followed by CR LF, as the editor's text.
DecodedText ListingText(const ResultList& results) {
    const std::vector<std::string> lines = results.Lines();
    if (std::optional<QString> ascii = AsciiLinesText(lines))
        return DecodedText{std::move(*ascii), TextEncoding::Utf8};
    QByteArray bytes;
    qsizetype total = 0;
    for (const std::string& line : lines)
        total += qsizetype(line.size()) + 2;
    bytes.reserve(total);
    for (const std::string& line : lines) {
        bytes.append(line.data(), qsizetype(line.size()));
        bytes.append("\r\n", 2);
    }
    return DecodeText(bytes);
}

QString FileError(const QString& what, const QString& path, const QString& reason) {
    //: What failed, the file's path, the system's reason.
    return TForm4::tr("%1 \"%2\": %3").arg(what, path, reason);
}

}  // namespace

TForm4::TForm4(QWidget* parent) : QMainWindow(parent), RichEdit1(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(tr("Results Viewer"));
    setWindowIcon(ViewerIcon());

    const double scale = FormScale(this);
    outerSize_ = QSize(Scaled(scale, kWidth120), Scaled(scale, kHeight120));
    ResizeFrameTo(this, outerSize_);
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(qMax(1, Scaled(scale, kFontPixels120)));
    setFont(formFont);

    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(false);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setWordWrapMode(QTextOption::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setFont(formFont);
    RichEdit1->installEventFilter(this);
    setCentralWidget(RichEdit1);

    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(tr("File"));
    File1->setObjectName(QStringLiteral("File1"));
    auto addItem = [this](QAction*& item, const char* name, const QString& caption,
                          void (TForm4::*handler)()) {
        item = File1->addAction(caption);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, Command(this, handler));
    };
    addItem(New1, "New1", tr("New"), &TForm4::New1Click);
    addItem(Open1, "Open1", tr("Open"), &TForm4::Open1Click);
    addItem(Save1, "Save1", tr("Save"), &TForm4::Save1Click);
    addItem(Exit1, "Exit1", tr("Exit"), &TForm4::Exit1Click);
    // The drop-down menu is a window of its own and takes no font from the menu bar: it is
    // given the bar's, so both read alike.
    MainMenu1->setFont(formFont);
    File1->setFont(formFont);
    About1 = MainMenu1->addAction(tr("About"));
    About1->setObjectName(QStringLiteral("About1"));
    connect(About1, &QAction::triggered, this, Command(this, &TForm4::About1Click));
}

QStringList TForm4::BlockTexts() const {
    QStringList lines;
    const QTextDocument* document = RichEdit1->document();
    lines.reserve(document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

QString TForm4::Text() const {
    QString text = BlockTexts().join(u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

bool TForm4::IsModified() const {
    return RichEdit1->document()->isModified();
}

QByteArray TForm4::TextBytes() const {
    // The document's raw text: its lines separated by paragraph or line separators, which never
    // occur inside a line.
    QString text = RichEdit1->document()->toRawText();
    if (text.isEmpty())
        return {};
    text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    // An empty last line is where the cursor goes after a final line break, not a line.
    if (!text.endsWith(QChar::ParagraphSeparator))
        text += QChar::ParagraphSeparator;
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return EncodeText(text, encoding_);
}

void TForm4::LoadText(const DecodedText& decoded) {
    RichEdit1->setPlainText(GroupedLines(decoded.text));
    encoding_ = decoded.encoding;
}

void TForm4::ShowResultsInViewer(const ResultList& results) {
    try {
        WaitCursor wait;
        const DecodedText decoded = ListingText(results);
        // A hidden window holds no text (closing cleared it). Showing it before the text goes
        // in lets the editor lay out its width once instead of once per line.
        if (!isVisible())
            show();
        LoadText(decoded);
    } catch (...) {
        return;  // a listing that cannot be shown is dropped without a message
    }
    raise();
    activateWindow();
}

void TForm4::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;  // e.g. restored from minimised: not a new showing
    if (!shownBefore_) {
        shownBefore_ = true;
        sinceFirstShow_.start();
        // The window manager tells the frame without a move or resize of the window: look
        // again a few times while it settles.
        auto* settle = new QTimer(this);
        settle->setInterval(50);
        connect(settle, &QTimer::timeout, this, [this, settle] {
            KeepDesignedOuterSize();
            if (sinceFirstShow_.hasExpired(kFrameSettleMs))
                settle->deleteLater();
        });
        settle->start();
        // The frame is known now on most platforms: the designed size is the outer one.
        ResizeFrameTo(this, outerSize_);
        CenterOnScreen(this, this->screen());
    }
    FormShow();
}

void TForm4::KeepDesignedOuterSize() {
    if (!sinceFirstShow_.isValid() || sinceFirstShow_.hasExpired(kFrameSettleMs))
        return;
    if (frameGeometry().size() == outerSize_)
        return;
    ResizeFrameTo(this, outerSize_);
    CenterOnScreen(this, this->screen());
}

void TForm4::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    KeepDesignedOuterSize();
}

void TForm4::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    KeepDesignedOuterSize();
}

void TForm4::FormShow() {
    currentFile_.clear();
    savePending_ = true;
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RichEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;  // never breaks a line
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm4::WriteTextTo(const QString& path) {
    const QByteArray bytes = TextBytes();
    platform::FileReplacement file(QFile::encodeName(path).toStdString());
    if (!file.Open() || !file.Write(std::string_view(bytes.constData(), bytes.size())) ||
        !file.Commit()) {
        Modal().ShowError(FileError(PlatformText(file.What()), path, PlatformText(file.Reason())));
        return false;
    }
    return true;
}

TForm4::SaveResult TForm4::SaveThroughDialog() {
    FileDialogOptions options;
    options.nameFilters = {tr("Text file(*.txt)"), tr("All files(*)")};
    options.overwritePrompt = true;
    options.initialFile = lastSaveName_;
    const std::optional<QString> chosen = Modal().GetSaveFileName(options);
    if (!chosen || chosen->isEmpty())
        return SaveResult::NotSaved;
    lastSaveName_ = *chosen;

    const std::string chosenBytes = QFile::encodeName(*chosen).toStdString();
    QString target = *chosen;
    if (platform::AnsiLowerCase(platform::ExtractFileExt(chosenBytes)) != ".txt") {
        target += QStringLiteral(".txt");
        // The dialog asked about the name as chosen; ask again about the extended one.
        if (platform::FileExists(QFile::encodeName(target).toStdString())) {
            const QString question =
                tr("The file \"%1\" already exists. Do you want to replace it?").arg(target);
            if (Modal().ShowMessage(tr(kConfirmation), question, MessageIcon::Question,
                                    MessageButtons::YesNo) != MessageAnswer::Yes)
                return SaveResult::NotSaved;
        }
    }
    if (!WriteTextTo(target))
        return SaveResult::Failed;
    if (!platform::FileExists(QFile::encodeName(target).toStdString()))
        return SaveResult::NotSaved;
    savePending_ = false;
    return SaveResult::Saved;
}

void TForm4::Save1Click() {
    SaveThroughDialog();
}

void TForm4::New1Click() {
    if (!IsModified())
        return;
    const MessageAnswer answer = Modal().ShowMessage(
        tr(kConfirmation), tr(kSaveQuestion), MessageIcon::Question, MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Yes) {
        // Only a save done now lets the text go; an earlier save says nothing about the edits
        // made since.
        if (SaveThroughDialog() != SaveResult::Saved)
            return;
    } else if (answer == MessageAnswer::No) {
        savePending_ = false;
    } else {
        return;
    }
    RichEdit1->clear();
    encoding_ = TextEncoding::Utf8;
    currentFile_.clear();
    savePending_ = true;
}

void TForm4::Open1Click() {
    FileDialogOptions options;
    options.nameFilters = {tr("Text file(*.txt)"), tr("All files(*)")};
    options.overwritePrompt = true;
    options.initialFile = lastOpenName_;
    const std::optional<QString> chosen = Modal().GetOpenFileName(options);
    if (!chosen || chosen->isEmpty())
        return;
    lastOpenName_ = *chosen;

    QString error;
    {
        WaitCursor wait;
        currentFile_ = *chosen;
        // Only a regular file is read, and only up to a bound: a FIFO or an endless device
        // would otherwise hang the window or fill the memory.
        std::string bytes;
        std::string reason;
        if (platform::ReadRegularFile(QFile::encodeName(*chosen).toStdString(), kMaxOpenBytes,
                                      bytes, reason) != platform::ReadOutcome::Read) {
            error = FileError(tr("Cannot open file"), *chosen, PlatformText(reason));
        } else {
            LoadText(DecodeText(QByteArray::fromStdString(bytes)));
        }
    }
    // The cursor is back to normal before the error is shown.
    if (!error.isEmpty())
        Modal().ShowError(error);
}

void TForm4::Exit1Click() {
    close();
}

void TForm4::About1Click() {
    if (aboutCommand_)
        aboutCommand_();
}

bool TForm4::FormCloseQuery() {
    if (!IsModified())
        return true;
    const MessageAnswer answer = Modal().ShowMessage(
        tr(kConfirmation), tr(kSaveQuestion), MessageIcon::Question, MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Yes) {
        if (currentFile_.isEmpty()) {
            // Only a save done now lets the window close.
            return SaveThroughDialog() == SaveResult::Saved;
        }
        if (!WriteTextTo(currentFile_))
            return false;
        savePending_ = false;
        return true;
    }
    if (answer == MessageAnswer::No) {
        savePending_ = false;
        return true;
    }
    return false;
}

void TForm4::FormClose() {
    RichEdit1->clear();
    encoding_ = TextEncoding::Utf8;
}

void TForm4::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

}  // namespace vellicor::ui
