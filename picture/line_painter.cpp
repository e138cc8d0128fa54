// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/line_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

namespace vellicor::picture {

double PictureHeight(std::int64_t lines, int h) {
    return std::trunc(static_cast<double>(lines) * 1.2 * h + 10);
}

double PictureWidth(std::int64_t longest, int h) {
    double estimate = static_cast<double>(longest) * h * 0.5;
    return estimate > kMinPictureWidth ? std::trunc(estimate) : kMinPictureWidth;
}

int LineTop(int h, std::int64_t index) {
    return static_cast<int>(h * 1.2 * static_cast<double>(index) + 10);
}

LinePainter::LinePainter(const std::vector<std::string>& lines, int h, QColor ink)
    : lines_(lines), h_(h), ink_(ink), font_(QStringLiteral("MS Sans Serif")) {
    font_.setPixelSize(h_);
    QFontMetrics metrics(font_);
    ascent_ = metrics.ascent();
    // Generous reach so that no band misses a glyph that pokes out of its line's box; drawing a
    // line that turns out to lie outside the band only costs a clipped draw.
    reachAbove_ = h_ + 2;
    reachBelow_ = std::max(metrics.height(), ascent_ + metrics.descent()) + h_ + 2;
}

void LinePainter::Render(int top, QImage& band) const {
    band.fill(Qt::white);
    if (lines_.empty())
        return;
    const int bottom = top + band.height();  // exclusive
    const double pitch = h_ * 1.2;
    // First line that can reach `top`; LineTop is monotonic, so step back a line for rounding.
    std::int64_t first =
        static_cast<std::int64_t>(std::floor((top - reachBelow_ - kMargin) / pitch));
    first = std::max<std::int64_t>(0, first - 1);
    const auto count = static_cast<std::int64_t>(lines_.size());
    while (first < count && LineTop(h_, first) + reachBelow_ <= top)
        ++first;
    if (first >= count || LineTop(h_, first) - reachAbove_ >= bottom)
        return;

    QPainter painter(&band);
    painter.setFont(font_);
    painter.setPen(ink_);
    painter.translate(0, -top);
    for (std::int64_t i = first; i < count; ++i) {
        const int y = LineTop(h_, i);
        if (y - reachAbove_ >= bottom)
            break;
        const std::string& line = lines_[static_cast<std::size_t>(i)];
        if (line.empty())
            continue;
        painter.drawText(QPoint(kMargin, y + ascent_),
                         QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
}

}  // namespace vellicor::picture
