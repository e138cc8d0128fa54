// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture's geometry and the drawing of its text lines, band by band: any range of rows can
// be drawn on its own and gives the same pixels as the same rows of the whole picture.
#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace vellicor::picture {

inline constexpr int kMinPictureWidth = 500;
inline constexpr int kMargin = 10;

// trunc(lines * 1.2 * h + 10), kept in double so that an oversized value can be reported.
double PictureHeight(std::int64_t lines, int h);
// 500, or trunc(longest * h * 0.5) when that estimate is greater than 500.
double PictureWidth(std::int64_t longest, int h);
// The top of line `index`: trunc(h * 1.2 * index + 10).
int LineTop(int h, std::int64_t index);

class LinePainter {
  public:
    // `lines` must outlive the painter. `h` is the font's pixel height.
    LinePainter(const std::vector<std::string>& lines, int h, QColor ink);

    // Fills `band` (Format_RGB888, the picture's width) with the rows starting at `top`:
    // white, with every line whose text reaches into those rows, cut at the band's right edge.
    void Render(int top, QImage& band) const;

    // How far above its top a line's glyphs may reach: rows above a line's top minus this are
    // final once the lines before it are drawn.
    int ReachAbove() const { return reachAbove_; }

  private:
    const std::vector<std::string>& lines_;
    int h_;
    QColor ink_;
    QFont font_;
    int ascent_;
    int reachAbove_;  // how far a glyph may reach above its line's top
    int reachBelow_;  // how far a glyph may reach below its line's top
};

}  // namespace vellicor::picture
