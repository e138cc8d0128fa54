#include "run/run_state.h"

namespace vellicor {

RunState& TheRunState() {
    static RunState state;
    return state;
}

}  // namespace vellicor
