// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/modal/command_boundary.h"

namespace vellicor::ui {

QString ErrorText(const std::exception& error) {
    return QString::fromLocal8Bit(error.what());
}

void ShowCaughtException() {
    try {
        // Rethrowing recovers the exception's type for the clauses below; with no exception being
        // handled, it would call std::terminate instead.
        throw;
    } catch (const std::exception& error) {
        Modal().ShowError(ErrorText(error));
    } catch (...) {
        Modal().ShowError(QString());
    }
}

}  // namespace vellicor::ui
