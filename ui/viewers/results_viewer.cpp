#include "ui/viewers/results_viewer.h"

#include <QPlainTextEdit>

namespace vellicor::ui {

// Minimal viewer until the full editor lands: shows the text.
TForm4::TForm4(QWidget* parent) : QMainWindow(parent), RichEdit1(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Results Viewer"));
    setCentralWidget(RichEdit1);
}

void TForm4::ShowResultsInViewer(const ResultList& results) {
    QString text;
    for (const std::string& line : results.Lines()) text += QString::fromLatin1(line.data(), qsizetype(line.size())) + QStringLiteral("\r\n");
    RichEdit1->setPlainText(text);
    show();
    raise();
}

}  // namespace vellicor::ui
