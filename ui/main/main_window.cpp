#include "ui/main/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "listing/run_frame.h"
#include "picture/picture_export.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "run/results_file.h"
#include "run/run_state.h"
#include "ui/main/app_icon.h"
#include "ui/main/form_scale.h"
#include "ui/viewers/about_window.h"
#include "ui/viewers/help_window.h"
#include "ui/viewers/results_viewer.h"

namespace vellicor::ui {

namespace {

constexpr int kClientWidth = 657;
constexpr int kClientHeight = 522;
constexpr int kProgressMax = 800;
// Pending events are served at most this often during a walk: often enough that a click is
// answered well within 50 ms, rarely enough that the walk pays next to nothing for it.
constexpr qint64 kPumpIntervalMs = 10;

const QString kSansSerif = QStringLiteral("MS Sans Serif");

std::string ToBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
QString FromBytes(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

// The desktop theme's icon, or the style's own picture drawn at the button's icon size.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget,
                int size) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    if (!themed.isNull())
        return themed;
    const QIcon standard = widget->style()->standardIcon(fallback);
    const QList<QSize> sizes = standard.availableSizes();
    QSize largest(size, size);
    if (!sizes.isEmpty())
        largest = *std::max_element(sizes.begin(), sizes.end(),
                                    [](QSize a, QSize b) { return a.width() < b.width(); });
    const QPixmap source = standard.pixmap(largest);
    if (source.isNull() || source.width() >= size)
        return standard;
    return QIcon(source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// ---- SaveDialog1 ---------------------------------------------------------------------------

TSaveDialog::TSaveDialog(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("SaveDialog1"));
}

FileDialogOptions TSaveDialog::Options() const {
    FileDialogOptions options;
    options.title = QStringLiteral("Select or Create a file to save results");
    options.nameFilters = {QStringLiteral("Text file(*.txt)"), QStringLiteral("All files(*)")};
    options.defaultSuffix = QStringLiteral("txt");
    options.overwritePrompt = true;
    if (fileName_.isEmpty()) {
        options.initialDirectory = initialDir_;
    } else {
        options.initialDirectory = FromBytes(platform::ExtractFilePath(ToBytes(fileName_)));
        options.initialFile = fileName_;
    }
    return options;
}

bool TSaveDialog::Execute() {
    const std::optional<QString> chosen = Modal().GetSaveFileName(Options());
    if (!chosen || chosen->isEmpty())
        return false;
    fileName_ = *chosen;
    return true;
}

// ---- Hosts of the run and the picture export -----------------------------------------------

// The window's side of a run: the Stop caption, the progress bar and the event pumping.
class TForm1::MakeHost : public RunHost {
  public:
    explicit MakeHost(TForm1& form) : form_(form) {}

    void RunStarting() override {
        form_.SpeedButton2->setText(QStringLiteral("Stop"));
        form_.SpeedButton2->setToolTip(QStringLiteral("Stop making"));
        resultsPath = form_.File();
    }
    void WalkStarting() override {
        form_.ProgressBar1->setMaximum(kProgressMax);
        form_.ProgressBar1->setValue(0);
        form_.ProgressBar1->setVisible(true);
        position_ = 0;
        sincePump_.invalidate();
    }
    void BeforeEntry() override {
        if (++position_ >= kProgressMax)
            position_ = 0;
        if (sincePump_.isValid() && sincePump_.elapsed() < kPumpIntervalMs)
            return;
        // The bar shows activity, so it is enough to bring it up to date when it can be drawn.
        form_.ProgressBar1->setValue(position_);
        QCoreApplication::processEvents();
        sincePump_.start();
    }
    bool OptionsFixed() const override { return false; }

    std::string resultsPath;

  private:
    TForm1& form_;
    int position_ = 0;
    QElapsedTimer sincePump_;
};

// The picture export's progress over the window's progress bar.
class TForm1::ExportHost : public picture::ExportProgress {
  public:
    explicit ExportHost(TForm1& form) : form_(form) {}
    void Start(int maximum) override {
        form_.ProgressBar1->setMaximum(maximum);
        form_.ProgressBar1->setValue(0);
        form_.ProgressBar1->setVisible(true);
        TheRunState().StopRequested = false;
    }
    void Step() override {
        const int next = form_.ProgressBar1->value() + 1;
        if (next <= form_.ProgressBar1->maximum())
            form_.ProgressBar1->setValue(next);
    }
    bool StopRequested() override { return TheRunState().StopRequested; }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    void Finish() override { form_.ProgressBar1->setVisible(false); }

  private:
    TForm1& form_;
};

// ---- Construction --------------------------------------------------------------------------

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      quitAction_([] { QCoreApplication::quit(); }),
      sourceFactory_([] { return platform::MakePosixFolderSource(); }) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Vellicor"));
    setWindowIcon(AppIcon());
    setFont(NamedFont(kSansSerif, 8));
    setAttribute(Qt::WA_QuitOnClose, false);
    BuildControls();
    SetTabOrder();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    SaveDialog1 = new TSaveDialog(this);
}

TForm1::~TForm1() = default;

void TForm1::BuildControls() {
    const double s = FormScale(this);
    DesignLayout layout;
    const QFont small = NamedFont(kSansSerif, 8);
    const QFont normal = NamedFont(kSansSerif, 9);
    const QFont bold = NamedFont(kSansSerif, 9, true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    layout.AddExact(Panel1, 0, 0, kClientWidth, kClientHeight);

    auto label = [&](QWidget* parent, const char* name, const char* text, const QFont& font,
                     int left, int top) {
        auto* l = new QLabel(QString::fromLatin1(text), parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(font);
        layout.Add(l, left, top);
        return l;
    };
    auto check = [&](QWidget* parent, const char* name, const char* text, const QFont& font,
                     bool ticked, int left, int top, int width = 0, int height = 0) {
        auto* c = new QCheckBox(QString::fromLatin1(text), parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setFont(font);
        c->setChecked(ticked);
        layout.Add(c, left, top, width, height);
        return c;
    };
    auto edit = [&](QWidget* parent, const char* name, const QFont& font, int left, int top,
                    int width, int height) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setFont(font);
        layout.Add(e, left, top, width, height);
        return e;
    };
    auto bevel = [&](QWidget* parent, const char* name, int left, int top, int width) {
        auto* b = new QFrame(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setFrameShape(QFrame::HLine);
        b->setFrameShadow(QFrame::Sunken);
        layout.AddExact(b, left, top, width, 2);
        return b;
    };
    auto flat = [&](const char* name, const char* text, const QFont& font, int left, int top,
                    int width, int height) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setFont(font);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        layout.Add(b, left, top, width, height);
        return b;
    };
    auto large = [&](const char* name, const char* text, const char* hint, const QIcon& icon,
                     int left, int top) {
        QToolButton* b = flat(name, text, bold, left, top, 100, 90);
        b->setToolTip(QString::fromLatin1(hint));
        b->setIcon(icon);
        b->setIconSize(QSize(Scaled(s, 48), Scaled(s, 48)));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        return b;
    };
    auto picture = [&](const char* name, const char* hint, const QIcon& icon, int left, int top) {
        auto* b = new QPushButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(hint));
        b->setIcon(icon);
        b->setIconSize(QSize(Scaled(s, 28), Scaled(s, 28)));
        b->setAutoDefault(false);
        layout.Add(b, left, top, 45, 42);
        return b;
    };

    // The target folder.
    Label1 = label(Panel1, "Label1", "The target folder: ", bold, 18, 8);
    CheckBox8 = check(Panel1, "CheckBox8", "Include all subfolders", small, true, 161, 10, 152, 16);
    CheckBox14 =
        check(Panel1, "CheckBox14", "Only extract subfolders name", small, false, 352, 10, 201, 17);
    Edit2 = edit(Panel1, "Edit2", small, 18, 33, 567, 24);
    BitBtn1 =
        picture("BitBtn1", "Select a folder",
                ThemeIcon("folder-open", QStyle::SP_DirOpenIcon, this, Scaled(s, 28)), 596, 26);

    // The results file.
    Label5 = label(Panel1, "Label5", "The file for save results: ", bold, 18, 63);
    CheckBox9 =
        check(Panel1, "CheckBox9", "Open file when finished", normal, true, 200, 64, 161, 17);
    SpeedButton4 = flat("SpeedButton4", "Export as pic", small, 368, 60, 89, 22);
    SpeedButton4->setToolTip(QStringLiteral("In the same folder"));
    SpeedButton3 = flat("SpeedButton3", "Open folder", small, 472, 60, 81, 22);
    Edit1 = edit(Panel1, "Edit1", small, 18, 86, 564, 24);
    Edit1->setReadOnly(true);
    BitBtn2 = picture(
        "BitBtn2", "Select a file",
        ThemeIcon("document-save-as", QStyle::SP_DialogSaveButton, this, Scaled(s, 28)), 596, 80);

    // The file filters.
    GroupBox1 = new QGroupBox(QStringLiteral("Only extract special file"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFont(bold);
    layout.Add(GroupBox1, 18, 123, 623, 130);
    Label8 = label(GroupBox1, "Label8", "File types: ", normal, 16, 23);
    CheckBox2 = check(GroupBox1, "CheckBox2", "Image files", normal, false, 94, 24);
    CheckBox1 = check(GroupBox1, "CheckBox1", "Media files", normal, false, 215, 24);
    CheckBox3 = check(GroupBox1, "CheckBox3", "Document files", normal, false, 336, 24);
    CheckBox5 = check(GroupBox1, "CheckBox5", "Program files", normal, false, 481, 24);
    for (TypeBox box : kTypeBoxOrder)
        TypeCheckBox(box)->setToolTip(QString::fromLatin1(TypeBoxDefaultList(box)));
    Label2 = label(GroupBox1, "Label2", "Other types: ", normal, 16, 60);
    Edit3 = edit(GroupBox1, "Edit3", normal, 94, 52, 211, 24);
    Label3 = label(GroupBox1, "Label3", "( Such as   txt;doc;exe. Use ';' to separate)  ", normal,
                   337, 53);
    Bevel1 = bevel(GroupBox1, "Bevel1", 96, 83, 505);
    Label9 = label(GroupBox1, "Label9", "File name: ", normal, 16, 103);
    Edit4 = edit(GroupBox1, "Edit4", normal, 94, 98, 211, 24);
    Edit4->setToolTip(QStringLiteral("Use ';' to separate)"));
    CheckBox11 = check(GroupBox1, "CheckBox11", "Whole words only", normal, false, 336, 101);
    CheckBox18 = check(GroupBox1, "CheckBox18", "Case sensitive", normal, false, 481, 101);

    // The options.
    GroupBox2 = new QGroupBox(QStringLiteral("Options"), Panel1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setFont(bold);
    layout.Add(GroupBox2, 18, 255, 623, 162);
    Label6 = label(GroupBox2, "Label6", "File info: ", bold, 9, 28);
    CheckBox4 = check(GroupBox2, "CheckBox4", "File size", normal, false, 89, 27);
    CheckBox7 = check(GroupBox2, "CheckBox7", "File date", normal, false, 177, 27);
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(normal);
    ComboBox1->addItems({QStringLiteral("Creation Time"), QStringLiteral("Last Access Time"),
                         QStringLiteral("Last Write Time")});
    ComboBox1->setCurrentIndex(2);
    layout.Add(ComboBox1, 256, 23, 145);
    Label4 = label(GroupBox2, "Label4", "Folder mark: ", bold, 417, 28);
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFont(normal);
    ComboBox2->addItems({QStringLiteral("[folder]"), QStringLiteral("<folder>"),
                         QStringLiteral("{folder}"), QStringLiteral("none")});
    ComboBox2->setCurrentIndex(0);
    layout.Add(ComboBox2, 512, 23, 81);
    Bevel2 = bevel(GroupBox2, "Bevel2", 88, 55, 505);
    Label7 = label(GroupBox2, "Label7", "More: ", bold, 9, 62);
    CheckBox12 =
        check(GroupBox2, "CheckBox12", "Include folder info details", normal, false, 89, 68);
    CheckBox6 =
        check(GroupBox2, "CheckBox6", "Include IE web files folder", normal, false, 337, 68);
    CheckBox10 = check(GroupBox2, "CheckBox10", "Exclude a folder if no wanted file", normal, false,
                       89, 100);
    CheckBox17 =
        check(GroupBox2, "CheckBox17", "Exclude readonly file or folder", normal, false, 336, 100);
    CheckBox15 =
        check(GroupBox2, "CheckBox15", "Exclude system file or folder", normal, true, 88, 132);
    CheckBox16 =
        check(GroupBox2, "CheckBox16", "Exclude hidden file or folder", normal, true, 336, 132);

    // The bottom row.
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kProgressMax);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    layout.Add(ProgressBar1, 18, 440, 295, 21);
    ProgressBar1->setVisible(false);

    Button2 = new QPushButton(QStringLiteral("Help"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFont(bold);
    Button2->setAutoDefault(false);
    layout.Add(Button2, 15, 479, 59, 35);
    Button1 = new QPushButton(QStringLiteral("About"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(bold);
    Button1->setAutoDefault(false);
    layout.Add(Button1, 90, 479, 60, 35);

    SpeedButton1 =
        large("SpeedButton1", "Make", "Run maker",
              ThemeIcon("system-run", QStyle::SP_MediaPlay, this, Scaled(s, 48)), 336, 428);
    SpeedButton5 = large(
        "SpeedButton5", "Website", "Browse this application website",
        ThemeIcon("internet-web-browser", QStyle::SP_DriveNetIcon, this, Scaled(s, 48)), 438, 428);
    SpeedButton2 = large(
        "SpeedButton2", "Exit", "Exit program",
        ThemeIcon("application-exit", QStyle::SP_DialogCloseButton, this, Scaled(s, 48)), 540, 428);

    layoutScale_ = layout.Apply(this, QSize(kClientWidth, kClientHeight), s);

    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::SetTabOrder() {
    const QList<QWidget*> order = {
        Edit1,      BitBtn1,    Edit2,     BitBtn2,    Button1,    Button2,    CheckBox1,
        CheckBox2,  CheckBox5,  CheckBox3, Edit3,      Edit4,      CheckBox11, CheckBox18,
        CheckBox4,  CheckBox7,  CheckBox6, CheckBox10, ComboBox1,  CheckBox12, CheckBox15,
        CheckBox16, CheckBox17, ComboBox2, CheckBox8,  CheckBox14, CheckBox9};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::SetForms(TForm2* about, TForm3* help, TForm4* viewer) {
    form2_ = about;
    form3_ = help;
    form4_ = viewer;
    if (form2_)
        form2_->SetWebsiteCommand([this] { SpeedButton5->click(); });
    if (form4_)
        form4_->SetAboutCommand([this] { Button1->click(); });
}

// The bar's own visibility flag, so the state holds while the window itself is hidden too.
bool TForm1::Busy() const {
    return !ProgressBar1->isHidden();
}

// ---- RunOptions ----------------------------------------------------------------------------

QCheckBox* TForm1::TypeCheckBox(TypeBox box) const {
    switch (box) {
        case TypeBox::Media:
            return CheckBox1;
        case TypeBox::Image:
            return CheckBox2;
        case TypeBox::Document:
            return CheckBox3;
        case TypeBox::Program:
            return CheckBox5;
    }
    return CheckBox1;
}

std::string TForm1::Folder() const {
    return ToBytes(Edit2->text());
}
std::string TForm1::File() const {
    return ToBytes(Edit1->text());
}
bool TForm1::TypeBoxTicked(TypeBox box) const {
    return TypeCheckBox(box)->isChecked();
}
std::string TForm1::TypeList(TypeBox box) const {
    return ToBytes(TypeCheckBox(box)->toolTip());
}
std::string TForm1::Inputtype() const {
    return ToBytes(Edit3->text());
}
std::string TForm1::Inputname() const {
    return ToBytes(Edit4->text());
}
void TForm1::SetInputtype(const std::string& text) {
    Edit3->setText(FromBytes(text));
}
void TForm1::SetInputname(const std::string& text) {
    Edit4->setText(FromBytes(text));
}
bool TForm1::Wholeword() const {
    return CheckBox11->isChecked();
}
bool TForm1::Case() const {
    return CheckBox18->isChecked();
}
bool TForm1::Filesize() const {
    return CheckBox4->isChecked();
}
bool TForm1::Filedate() const {
    return CheckBox7->isChecked();
}
int TForm1::Filedatetype() const {
    return ComboBox1->currentIndex();
}
int TForm1::Foldermark() const {
    return ComboBox2->currentIndex();
}
bool TForm1::Folderinfo() const {
    return CheckBox12->isChecked();
}
bool TForm1::Iefolder() const {
    return CheckBox6->isChecked();
}
bool TForm1::Emptyfolder() const {
    return CheckBox10->isChecked();
}
bool TForm1::Readonlyfile() const {
    return CheckBox17->isChecked();
}
bool TForm1::Systemfile() const {
    return CheckBox15->isChecked();
}
bool TForm1::Hiddenfile() const {
    return CheckBox16->isChecked();
}
bool TForm1::Allsubfolders() const {
    return CheckBox8->isChecked();
}
bool TForm1::Onlyfolders() const {
    return CheckBox14->isChecked();
}
bool TForm1::Openwhendone() const {
    return CheckBox9->isChecked();
}

// ---- SettingsControls ----------------------------------------------------------------------

QCheckBox* TForm1::FlagCheckBox(SettingFlag which) const {
    switch (which) {
        case SettingFlag::Imagefile:
            return CheckBox2;
        case SettingFlag::Mediafile:
            return CheckBox1;
        case SettingFlag::Documentfile:
            return CheckBox3;
        case SettingFlag::Programfile:
            return CheckBox5;
        case SettingFlag::Wholeword:
            return CheckBox11;
        case SettingFlag::Case:
            return CheckBox18;
        case SettingFlag::Filesize:
            return CheckBox4;
        case SettingFlag::Filedate:
            return CheckBox7;
        case SettingFlag::Folderinfo:
            return CheckBox12;
        case SettingFlag::Iefolder:
            return CheckBox6;
        case SettingFlag::Emptyfolder:
            return CheckBox10;
        case SettingFlag::Readonlyfile:
            return CheckBox17;
        case SettingFlag::Systemfile:
            return CheckBox15;
        case SettingFlag::Hiddenfile:
            return CheckBox16;
    }
    return CheckBox2;
}

bool TForm1::Flag(SettingFlag which) const {
    return FlagCheckBox(which)->isChecked();
}
void TForm1::SetFlag(SettingFlag which, bool ticked) {
    FlagCheckBox(which)->setChecked(ticked);
}

std::string TForm1::Text(SettingText which) const {
    switch (which) {
        case SettingText::Folder:
            return Folder();
        case SettingText::Inputtype:
            return Inputtype();
        case SettingText::Inputname:
            return Inputname();
    }
    return {};
}

void TForm1::SetText(SettingText which, const std::string& text) {
    switch (which) {
        case SettingText::Folder:
            Edit2->setText(FromBytes(text));
            break;
        case SettingText::Inputtype:
            SetInputtype(text);
            break;
        case SettingText::Inputname:
            SetInputname(text);
            break;
    }
}

int TForm1::Index(SettingIndex which) const {
    return which == SettingIndex::Filedatetype ? Filedatetype() : Foldermark();
}

void TForm1::SetIndex(SettingIndex which, int index) {
    QComboBox* box = which == SettingIndex::Filedatetype ? ComboBox1 : ComboBox2;
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

void TForm1::SetResultsDialogFolder(const std::string& folder) {
    SaveDialog1->SetInitialDir(FromBytes(folder));
}

void TForm1::ProcessMessages() {
    QCoreApplication::processEvents();
}
void TForm1::StopTimer() {
    Timer1->stop();
}

// ---- The Make command ----------------------------------------------------------------------

void TForm1::Inform(const QString& text) {
    Modal().ShowMessage(QStringLiteral("Information"), text, MessageIcon::Information,
                        MessageButtons::Ok);
}

void TForm1::IdleLook() {
    ProgressBar1->setVisible(false);
    SpeedButton2->setText(QStringLiteral("Exit"));
    SpeedButton2->setToolTip(QStringLiteral("Exit program"));
}

void TForm1::ShowResultsInViewer() {
    if (form4_)
        form4_->ShowResultsInViewer(TheRunState().Results);
}

void TForm1::SaveLoop(std::string& resultsPath) {
    RunState& state = TheRunState();
    for (;;) {
        const SaveOutcome outcome = SaveResultsFile(state.Results, resultsPath);
        if (outcome.ok && platform::FileExists(resultsPath)) {
            if (Openwhendone() && !Modal().OpenLocalPath(FromBytes(resultsPath)))
                ShowResultsInViewer();
            return;
        }
        Inform(QStringLiteral("Fail to save the results! You should select another file."));
        if (!SaveDialog1->Execute()) {
            ShowResultsInViewer();
            return;
        }
        resultsPath = ToBytes(SaveDialog1->FileName());
    }
}

void TForm1::SpeedButton1Click() {
    if (Busy())
        return;
    const std::string folder = Folder();
    if (platform::Trim(folder).empty()) {
        Inform(QStringLiteral("The target folder is void!"));
        Edit2->setFocus();
        return;
    }
    if (!platform::DirectoryExists(folder)) {
        Inform(QStringLiteral("The target folder does not exist!"));
        Edit2->setFocus();
        return;
    }
    if (platform::Trim(File()).empty()) {
        Inform(QStringLiteral("You do not specify the file for save results!"));
        Edit1->setFocus();
        return;
    }

    RunState& state = TheRunState();
    MakeHost host(*this);
    // Whatever fails inside the run, the window goes back to its idle look: a window left busy
    // would refuse every later run.
    try {
        std::unique_ptr<platform::FolderSource> source = sourceFactory_();
        FrameRun(*this, state, *source, host);
        SaveLoop(host.resultsPath);
    } catch (const std::exception& error) {
        IdleLook();
        state.Results.Clear();
        Modal().ShowError(QString::fromLocal8Bit(error.what()));
        EndIfCloseRequested();
        return;
    } catch (...) {
        IdleLook();
        state.Results.Clear();
        Modal().ShowError(QString());
        EndIfCloseRequested();
        return;
    }

    IdleLook();
    QCoreApplication::processEvents();
    try {
        SaveSettings(*this, state.RootFolder, host.resultsPath);
    } catch (const RegistryError& error) {
        Modal().ShowError(QString::fromLocal8Bit(error.what()));
        EndIfCloseRequested();
        return;
    }
    state.Results.Clear();
    EndIfCloseRequested();
}

// ---- Smaller commands ----------------------------------------------------------------------

QString TForm1::BrowseForFolder(const QString& title) {
    return Modal().BrowseForFolder(title);
}

void TForm1::BitBtn1Click() {
    const QString folder = BrowseForFolder(QStringLiteral("Add a folder"));
    if (!folder.isEmpty())
        Edit2->setText(folder);
}

void TForm1::BitBtn2Click() {
    if (Busy())
        return;
    if (SaveDialog1->Execute())
        Edit1->setText(SaveDialog1->FileName());
}

void TForm1::SpeedButton2Click() {
    if (!Busy()) {
        close();
        return;
    }
    const MessageAnswer answer = Modal().ShowMessage(QStringLiteral("Stop Confirmation"),
                                                     QStringLiteral("Do you want to stop?"),
                                                     MessageIcon::Question, MessageButtons::YesNo);
    if (answer == MessageAnswer::Yes)
        TheRunState().StopRequested = true;
}

void TForm1::SpeedButton3Click() {
    const std::string path = File();
    if (!platform::FileExists(path))
        return;
    Modal().OpenLocalPath(FromBytes(platform::ExtractFilePath(path)));
}

void TForm1::SpeedButton4Click() {
    // An export nested in a run (or in another export) would hide the shared progress bar when
    // it ends and leave the running work looking idle, so it waits until the window is idle.
    if (Busy())
        return;
    ExportHost progress(*this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorRestore {
        ~CursorRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    picture::ExportResult result;
    try {
        result = picture::ExportPicture(File(), logicalDpiY(), progress);
    } catch (...) {
        ProgressBar1->setVisible(false);
        EndIfCloseRequested();
        throw;
    }
    ProgressBar1->setVisible(false);
    if (result.status == picture::ExportStatus::Failed)
        Modal().ShowError(QString::fromLocal8Bit(result.error.c_str()));
    EndIfCloseRequested();
}

void TForm1::SpeedButton5Click() {
    Modal().OpenUrl(QUrl(QStringLiteral(VELLICOR_WEBSITE)));
}

void TForm1::Button1Click() {
    if (!form2_)
        return;
    if (Busy() || form2_->isVisible()) {
        // Shown modeless while work goes on; a window already shown comes to the front.
        form2_->ShowModeless();
        return;
    }
    form2_->ShowModal();
}

void TForm1::Button2Click() {
    if (form3_)
        form3_->ShowFrom(this);
}

void TForm1::Timer1Timer() {
    LoadSettings(*this);
}

// ---- Window events -------------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
    // The Results viewer closes first (it may ask about saving); this close is refused once.
    if (form4_ && form4_->isVisible()) {
        form4_->close();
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
