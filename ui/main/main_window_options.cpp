// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include "ui/main/main_window.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/more_options_dialog.h"
#include "ui/modal/command_boundary.h"
#include "ui/modal/modal_interaction.h"

// The options and settings adapter: the run's options and the settings store's values are the
// controls that the option table names, read and written by the option's kind.

namespace vellicor::ui {

using main_window::kClientHeight;
using main_window::kClientWidth;
using main_window::kProgressMax;
using main_window::SansSerif;

void TForm1::BindOptionControls() {
    for (const OptionRow& row : kOptionTable) {
        QWidget* control = findChild<QWidget*>(QString::fromLatin1(row.control));
        const bool fits = (row.kind == OptionKind::CheckBox && qobject_cast<QCheckBox*>(control)) ||
                          (row.kind == OptionKind::Text && qobject_cast<QLineEdit*>(control)) ||
                          (row.kind == OptionKind::List && qobject_cast<QComboBox*>(control)) ||
                          (row.kind == OptionKind::Number && qobject_cast<QSpinBox*>(control));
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
    if (RowOf(option).kind == OptionKind::Number)
        return static_cast<QSpinBox*>(optionControls_[static_cast<std::size_t>(option)])->value();
    return ListOf(option)->currentIndex();
}
void TForm1::SetIndex(Option option, int index) {
    if (RowOf(option).kind == OptionKind::Number) {
        static_cast<QSpinBox*>(optionControls_[static_cast<std::size_t>(option)])->setValue(index);
        return;
    }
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
    RunCommand([this] {
        // The load runs once: whatever it throws, the timer stops before the error is shown
        // (a timer still running would load again under the error box every 300 ms).
        struct StopAtExit {
            TForm1* form;
            ~StopAtExit() {
                form->Timer1->stop();
                if (!form->startFolder_.isEmpty())
                    form->Edit2->setText(form->startFolder_);
            }
        } stop{this};
        LoadSettings(*this);
    });
}

void TForm1::SetStartFolder(const QString& folder) {
    startFolder_ = folder;
    if (!folder.isEmpty())
        Edit2->setText(folder);
}

// The dialog's choices apply to the next Make (a run takes them once, when it starts); a
// cancelled dialog leaves them as they were.
void TForm1::Button3Click() {
    struct Kept {
        Option option;
        bool flag;
        std::string text;
        int index;
    };
    std::vector<Kept> kept;
    for (const OptionRow& row : kOptionTable) {
        if (!MoreOptions1->isAncestorOf(optionControls_[static_cast<std::size_t>(row.option)]))
            continue;
        Kept k{row.option, false, {}, 0};
        if (row.kind == OptionKind::CheckBox)
            k.flag = Flag(row.option);
        else if (row.kind == OptionKind::Text)
            k.text = Text(row.option);
        else
            k.index = Index(row.option);
        kept.push_back(std::move(k));
    }
    if (Modal().ExecDialog(*MoreOptions1))
        return;
    for (const Kept& k : kept) {
        switch (RowOf(k.option).kind) {
            case OptionKind::CheckBox:
                SetFlag(k.option, k.flag);
                break;
            case OptionKind::Text:
                SetText(k.option, k.text);
                break;
            case OptionKind::List:
            case OptionKind::Number:
                SetIndex(k.option, k.index);
                break;
        }
    }
}

}  // namespace vellicor::ui
