// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wait cursor for a piece of work that keeps the event loop from the user.
#include <QApplication>

namespace vellicor::ui {

// Shows the wait cursor for its lifetime, however the work ends (an exception included).
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace vellicor::ui
