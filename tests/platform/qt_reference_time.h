// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The header's date and time as QtCore writes them: the reference the engine's own tables and
// formatter are held to.
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <string>

namespace vellicor::test {

inline std::string QtDateTimeText(const QLocale& locale, const QDateTime& now) {
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    timeFormat = timeFormat.trimmed();
    if (!timeFormat.contains(QLatin1Char('s')))
        timeFormat = QStringLiteral("HH:mm:ss");
    const QString date = locale.toString(now.date(), QLocale::ShortFormat);
    const QString time = locale.toString(now.time(), timeFormat);
    return (date + QLatin1Char(' ') + time).toLocal8Bit().toStdString();
}

}  // namespace vellicor::test
