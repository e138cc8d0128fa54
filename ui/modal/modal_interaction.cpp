// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/modal/modal_interaction.h"

#include "ui/modal/qt_modal_interaction.h"

namespace vellicor::ui {
namespace {
ModalInteraction* g_installed = nullptr;
}

ModalInteraction& Modal() {
    // Constructed on the first call, even while another instance is installed, then kept, so later
    // calls share its state.
    static QtModalInteraction qtModal;
    return g_installed ? *g_installed : qtModal;
}

void SetModal(ModalInteraction* modal) {
    g_installed = modal;
}

}  // namespace vellicor::ui
