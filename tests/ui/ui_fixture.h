// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's real windows, created as at start-up, with scripted dialogs, a recorded quit
// and a per-test configuration folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "run/option_table.h"
#include "run/run_state.h"
#include "tests/support/scripted_modal_interaction.h"
#include "ui/main/application.h"

namespace vellicor::ui::testing {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        config = temp.path() + QStringLiteral("/config");
        QDir().mkpath(config);
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        windows = CreateWindows();
        mainWindow = windows->mainWindow.get();
        // The settings load is tested on its own; elsewhere it must not change the controls
        // in the middle of a test.
        Get<QTimer>("Timer1")->stop();
        mainWindow->SetQuitAction([this] { ++quits; });
        windows->aboutWindow->SetModalRunner([this](TForm2&) { ++modalAbouts; });
        TheRunState().StopRequested = false;
    }
    void TearDown() override {
        // Every question and dialog that a flow opened had a scripted answer.
        EXPECT_TRUE(modal.unexpected.empty())
            << "unscripted: " << modal.unexpected.front().toStdString();
        windows.reset();
        QCoreApplication::processEvents();
    }

    template <class T>
    T* Get(const char* name) const {
        T* widget = mainWindow->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Paths and files inside the test's temporary folder.
    QString Path(const QString& relative) const {
        return temp.path() + QLatin1Char('/') + relative;
    }
    std::string PathBytes(const QString& relative) const { return Path(relative).toStdString(); }
    void MakeFolder(const QString& relative) const { QDir().mkpath(Path(relative)); }
    void MakeFile(const QString& relative, const QByteArray& content = {}) const {
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(content);
    }
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    QByteArray StoredSettings() const {
        return ReadAll(config + QStringLiteral("/Brackmoor/Vellicor.reg"));
    }

    // The controls as the command line's defaults, so both make the same run.
    void CommandLineDefaults() {
        const RunOptionValues defaults;
        for (const OptionRow& row : kOptionTable) {
            if (row.option == Option::Folder || row.option == Option::File)
                continue;
            if (row.kind == OptionKind::CheckBox)
                mainWindow->SetFlag(row.option, defaults.*row.flag);
            else if (row.kind == OptionKind::Text)
                mainWindow->SetText(row.option, defaults.*row.text);
            else
                mainWindow->SetIndex(row.option, defaults.*row.index);
        }
        Get<QCheckBox>("CheckBox9")->setChecked(false);  // open when done: not here
    }

    // Runs `action` the first time the running work serves pending events.
    static void DuringWork(std::function<void()> action) {
        QTimer::singleShot(0, std::move(action));
    }

    QTemporaryDir temp;
    QString config;
    ScriptedModalInteraction modal;
    ScopedModal scoped{modal};
    std::unique_ptr<Windows> windows;
    TForm1* mainWindow = nullptr;
    int quits = 0;
    int modalAbouts = 0;
};

}  // namespace vellicor::ui::testing
