// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Results viewer with scripted dialogs and a temporary folder for its files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <initializer_list>
#include <string>

#include "run/result_list.h"
#include "tests/support/scripted_modal_interaction.h"
#include "ui/viewers/results_viewer.h"

namespace vellicor::ui::testing {

class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override {
        // Every dialog a flow opened had a scripted answer.
        EXPECT_TRUE(modal_.unexpected.empty()) << modal_.unexpected.front().toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }

    void ShowListing(std::initializer_list<const char*> lines) {
        ResultList list;
        for (const char* line : lines)
            list.Add(line);
        form_.ShowResultsInViewer(list);
    }

    // An edit by the user at the end of the text.
    void Type(const QString& text) {
        QTextCursor cursor = form_.Editor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        form_.Editor()->setTextCursor(cursor);
        form_.Editor()->insertPlainText(text);
    }

    // Opens `path` through the Open command.
    void Open(const QString& path) {
        modal_.openAnswers.push_back(path);
        form_.Open1Click();
    }

    QTemporaryDir dir_;
    ScriptedModalInteraction modal_;
    ScopedModal scoped_{modal_};
    TForm4 form_;
};

}  // namespace vellicor::ui::testing
