// SPDX-License-Identifier: GPL-3.0-or-later
// The Catalogue window's search as a user types it (offscreen, the window shown): each pattern
// typed into the search box a key at a time, KEY_MS apart, each key starting a search that the
// next one ends. Prints, per pattern, the milliseconds from the last key until the table shows
// that pattern's rows, and until the count is there; then their medians and the slowest.
//
//   bench_catalogue_search CATALOGUE KEY_MS PATTERN...
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "ui/catalogue/catalogue_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Serves the window's events until `done` or `limitMs` pass.
template <typename Done>
bool ServeUntil(Done done, double limitMs) {
    const auto start = Clock::now();
    while (!done()) {
        if (MillisecondsSince(start) > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CATALOGUE KEY_MS PATTERN...\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's own catalogue, as it finds it with no setting: the benchmark's file.
    QTemporaryDir temp;
    qputenv("XDG_CONFIG_HOME", (temp.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (temp.path() + QStringLiteral("/data")).toLocal8Bit());
    QDir().mkpath(temp.path() + QStringLiteral("/data/vellicor"));
    const QString catalogue = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (!QFile::link(catalogue, temp.path() + QStringLiteral("/data/vellicor/catalogue.sqlite"))) {
        std::fprintf(stderr, "cannot link %s\n", argv[1]);
        return 1;
    }
    QApplication app(argc, argv);
    vellicor::platform::InitLocale();
    const int keyMs = std::atoi(argv[2]);

    vellicor::ui::CatalogueWindow window;
    window.show();
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("SearchBox"));
    auto* results = window.findChild<QTableView*>(QStringLiteral("ResultsTable"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("StatusLabel"));
    // The timer that starts a search once the keys waiting are taken.
    QTimer* searchTimer = nullptr;
    for (QTimer* timer : window.findChildren<QTimer*>()) {
        if (timer->isSingleShot())
            searchTimer = timer;
    }
    if (box == nullptr || results == nullptr || status == nullptr || searchTimer == nullptr) {
        std::fprintf(stderr, "the window's search box, table or status is missing\n");
        return 1;
    }
    auto idle = [&window] { return !window.Busy() && !window.Searching(); };
    ServeUntil(idle, 60000);

    std::vector<double> toRows, toCount;
    std::printf("pattern\trows ms\tcount ms\tstatus\n");
    for (int i = 3; i < argc; ++i) {
        const QString pattern = QString::fromLocal8Bit(argv[i]);
        box->clear();
        ServeUntil(idle, 60000);
        Clock::time_point last;
        bool armed = false;
        std::optional<Clock::time_point> shown;
        // Once the last search has started, the table is filled by no other.
        QObject::connect(results->model(), &QAbstractItemModel::modelReset, &window, [&] {
            if (armed && !shown && results->model()->rowCount() > 0)
                shown = Clock::now();
        });
        for (int typed = 1; typed <= pattern.size(); ++typed) {
            const auto key = Clock::now();
            box->setText(pattern.left(typed));
            // The search of this text has started.
            ServeUntil([&] { return !searchTimer->isActive(); }, 1000);
            if (typed == pattern.size()) {
                last = key;
                armed = true;
                break;
            }
            const double left = keyMs - MillisecondsSince(key);
            if (left > 0)
                ServeUntil([] { return false; }, left);
        }
        ServeUntil([&] { return shown.has_value() || !window.Searching(); }, 60000);
        const double rows =
            std::chrono::duration<double, std::milli>(shown.value_or(Clock::now()) - last).count();
        ServeUntil(idle, 60000);
        QObject::disconnect(results->model(), &QAbstractItemModel::modelReset, &window, nullptr);
        ServeUntil(idle, 60000);
        const double count = MillisecondsSince(last);
        toRows.push_back(rows);
        toCount.push_back(count);
        std::printf("%s\t%.1f\t%.1f\t%s\n", argv[i], rows, count,
                    status->text().toLocal8Bit().constData());
    }
    std::printf("median\t%.1f\t%.1f\nslowest\t%.1f\t%.1f\n", Median(toRows), Median(toCount),
                *std::max_element(toRows.begin(), toRows.end()),
                *std::max_element(toCount.begin(), toCount.end()));
    return 0;
}
