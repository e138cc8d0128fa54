#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <stdexcept>

#include "ui/main/main_window.h"
#include "ui/main/main_window_parts.h"

// The options and settings adapter: the run's options and the settings store's values are the
// controls that the option table names, read and written by the option's kind.

namespace vellicor::ui {

using main_window::FromBytes;
using main_window::kClientHeight;
using main_window::kClientWidth;
using main_window::kProgressMax;
using main_window::SansSerif;
using main_window::ToBytes;

void TForm1::BindOptionControls() {
    for (const OptionRow& row : kOptionTable) {
        QWidget* control = findChild<QWidget*>(QString::fromLatin1(row.control));
        const bool fits = (row.kind == OptionKind::CheckBox && qobject_cast<QCheckBox*>(control)) ||
                          (row.kind == OptionKind::Text && qobject_cast<QLineEdit*>(control)) ||
                          (row.kind == OptionKind::List && qobject_cast<QComboBox*>(control));
        // A row without its control is a mistake in the program, found by the first start.
        if (!fits)
            throw std::logic_error(std::string("no control of the option's kind: ") + row.control);
        optionControls_[static_cast<std::size_t>(row.option)] = control;
    }
}

QCheckBox* TForm1::CheckBoxOf(Option option) const {
    return static_cast<QCheckBox*>(optionControls_[static_cast<std::size_t>(option)]);
}
QLineEdit* TForm1::TextBoxOf(Option option) const {
    return static_cast<QLineEdit*>(optionControls_[static_cast<std::size_t>(option)]);
}
QComboBox* TForm1::ListOf(Option option) const {
    return static_cast<QComboBox*>(optionControls_[static_cast<std::size_t>(option)]);
}

bool TForm1::Flag(Option option) const {
    return CheckBoxOf(option)->isChecked();
}
void TForm1::SetFlag(Option option, bool ticked) {
    CheckBoxOf(option)->setChecked(ticked);
}
std::string TForm1::Text(Option option) const {
    return ToBytes(TextBoxOf(option)->text());
}
void TForm1::SetText(Option option, const std::string& text) {
    TextBoxOf(option)->setText(FromBytes(text));
}
int TForm1::Index(Option option) const {
    return ListOf(option)->currentIndex();
}
void TForm1::SetIndex(Option option, int index) {
    QComboBox* box = ListOf(option);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}
// The box's hint is its extension list.
std::string TForm1::TypeList(TypeBox box) const {
    return ToBytes(CheckBoxOf(TypeBoxOption(box))->toolTip());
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

void TForm1::Timer1Timer() {
    LoadSettings(*this);
}

}  // namespace vellicor::ui
