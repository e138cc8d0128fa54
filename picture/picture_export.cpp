#include "picture/picture_export.h"

namespace vellicor::picture {

// Placeholder until the export lands.
int CharacterHeight(double dpi) { return static_cast<int>(20.0 * dpi / 72.0 + 0.5); }

ExportResult ExportPicture(const std::string&, double, ExportProgress&) {
    return {ExportStatus::Failed, "not available yet"};
}

}  // namespace vellicor::picture
