// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's options are the controls the option table names, for the run and for the
// settings store alike.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "run/option_table.h"
#include "ui_fixture.h"

namespace vellicor::ui::testing {
namespace {

using OptionControls = WindowTest;

TEST_F(OptionControls, EveryOptionIsTheControlItsRowNames) {
    for (const OptionRow& row : kOptionTable) {
        SCOPED_TRACE(row.control);
        switch (row.kind) {
            case OptionKind::CheckBox: {
                auto* box = Get<QCheckBox>(row.control);
                ASSERT_NE(box, nullptr);
                for (bool ticked : {true, false}) {
                    box->setChecked(ticked);
                    EXPECT_EQ(mainWindow->Flag(row.option), ticked);
                    mainWindow->SetFlag(row.option, !ticked);
                    EXPECT_EQ(box->isChecked(), !ticked);
                }
                break;
            }
            case OptionKind::Text: {
                auto* edit = Get<QLineEdit>(row.control);
                ASSERT_NE(edit, nullptr);
                edit->setText(QStringLiteral("typed %1").arg(QLatin1String(row.control)));
                EXPECT_EQ(mainWindow->Text(row.option), "typed " + std::string(row.control));
                mainWindow->SetText(row.option, "set");
                EXPECT_EQ(edit->text(), QStringLiteral("set"));
                break;
            }
            case OptionKind::List: {
                auto* list = Get<QComboBox>(row.control);
                ASSERT_NE(list, nullptr);
                // The command line's and the documents' words name the same items.
                EXPECT_EQ(static_cast<std::size_t>(list->count()), row.wordCount);
                list->setCurrentIndex(1);
                EXPECT_EQ(mainWindow->Index(row.option), 1);
                mainWindow->SetIndex(row.option, 0);
                EXPECT_EQ(list->currentIndex(), 0);
                mainWindow->SetIndex(row.option, list->count());
                EXPECT_EQ(list->currentIndex(), -1) << "an index past the items selects none";
                break;
            }
            case OptionKind::Number: {
                auto* number = Get<QSpinBox>(row.control);
                ASSERT_NE(number, nullptr);
                number->setValue(3);
                EXPECT_EQ(mainWindow->Index(row.option), 3);
                mainWindow->SetIndex(row.option, 0);
                EXPECT_EQ(number->value(), 0);
                mainWindow->SetIndex(row.option, -5);
                EXPECT_EQ(number->value(), number->minimum()) << "a number below the range";
                break;
            }
        }
    }
}

// Each row is one option end to end: a control in the window, a way onto the command line (its
// own word with a help line, the FOLDER argument, --output, or the --date of the row before;
// only an option the settings never keep may be the window's alone), and a document key or the
// explicit word that documents leave it out.
TEST_F(OptionControls, EveryRowHasItsControlCommandLineAndDocumentKey) {
    for (const OptionRow& row : kOptionTable) {
        SCOPED_TRACE(row.control);
        EXPECT_NE(Get<QWidget>(row.control), nullptr);
        switch (row.cli) {
            case CliForm::Flag:
            case CliForm::Value:
            case CliForm::Choice:
            case CliForm::Switch:
                ASSERT_NE(row.word, nullptr);
                EXPECT_STRNE(row.word, "");
                ASSERT_NE(row.help, nullptr);
                EXPECT_STRNE(row.help, "");
                break;
            case CliForm::Folder:
            case CliForm::Output:
                EXPECT_EQ(row.kind, OptionKind::Text);
                break;
            case CliForm::ByPrevious:
                ASSERT_GT(static_cast<int>(row.option), 0);
                EXPECT_EQ(kOptionTable[static_cast<int>(row.option) - 1].cli, CliForm::Switch);
                break;
            case CliForm::None:
                EXPECT_EQ(row.rule, Stored::Never) << "a kept option the command line lacks";
                break;
        }
        EXPECT_NE(row.document, nullptr);
    }
}

}  // namespace
}  // namespace vellicor::ui::testing
