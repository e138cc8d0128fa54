// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The edge of every command and timer handler. What a handler throws stops here, in the
// handler's own frame, and is shown by the application's standard error display; nothing
// unwinds through Qt's frames (a signal's emission, a timer's dispatch), whose own state would
// be left half changed. The program goes on.
#include <QString>
#include <exception>
#include <utility>

#include "ui/modal/modal_interaction.h"

namespace vellicor::ui {

// The standard error display's text for `error`: its own text, in the locale's encoding.
QString ErrorText(const std::exception& error);
// Shows the exception being handled with the standard error display: ErrorText for a
// std::exception, an empty text for one of another kind. Call it only inside a catch block.
void ShowCaughtException();

// Runs `handler`; an exception it lets out is shown with its own text (one of another kind with
// an empty text), and the handler ends there.
template <class Handler>
void RunCommand(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ShowCaughtException();
    }
}

// A slot that runs `object`'s `handler` through RunCommand, for connect().
template <class Object>
auto Command(Object* object, void (Object::*handler)()) {
    return [object, handler] { RunCommand([object, handler] { (object->*handler)(); }); };
}

}  // namespace vellicor::ui
