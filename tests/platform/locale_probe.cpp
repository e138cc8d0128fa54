// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the header's date and time for 2008-08-01 21:05:07 twice: as QtCore's system locale
// writes it, then as the engine writes it, for the environment the program was started with.
#include <cstdio>

#include "platform/local_time.h"
#include "qt_reference_time.h"

int main() {
    const QDateTime when(QDate(2008, 8, 1), QTime(21, 5, 7));
    std::printf("%s\n%s\n", vellicor::test::QtDateTimeText(QLocale::system(), when).c_str(),
                vellicor::platform::LocaleDateTimeText({2008, 8, 1, 21, 5, 7}).c_str());
    return 0;
}
