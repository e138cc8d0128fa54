#include "ui/main/main_window.h"

namespace vellicor::ui {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) { setWindowTitle(QStringLiteral("Vellicor")); }

}  // namespace vellicor::ui
