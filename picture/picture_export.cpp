// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/picture_export.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "picture/jpeg_writer.h"
#include "picture/line_painter.h"
#include "picture/replacing_file.h"
#include "picture/text_lines.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace vellicor::picture {

namespace {

// The picture is drawn and encoded in bands of scan lines of about this many bytes, so the
// memory used does not grow with the picture.
constexpr std::int64_t kBandBytes = 4 << 20;
constexpr int kMinBandRows = 16;
constexpr int kMaxBandRows = 256;

ExportResult Failed(std::string text) {
    return {ExportStatus::Failed, std::move(text)};
}

std::string Tr(const char* text) {
    return QCoreApplication::translate("PictureExport", text).toStdString();
}

// `atLeast`: the file was read only up to the size given.
std::string TooLarge(bool high, double size, bool atLeast) {
    const char* const texts[2][2] = {
        {QT_TRANSLATE_NOOP("PictureExport",
                           "The picture would be %1 pixels wide, but a JPEG picture can be at "
                           "most %2 pixels wide."),
         QT_TRANSLATE_NOOP("PictureExport",
                           "The picture would be at least %1 pixels wide, but a JPEG picture can "
                           "be at most %2 pixels wide.")},
        {QT_TRANSLATE_NOOP("PictureExport",
                           "The picture would be %1 pixels high, but a JPEG picture can be at "
                           "most %2 pixels high."),
         QT_TRANSLATE_NOOP("PictureExport",
                           "The picture would be at least %1 pixels high, but a JPEG picture can "
                           "be at most %2 pixels high.")}};
    return platform::FillIn(
        Tr(texts[high][atLeast]),
        {std::to_string(static_cast<std::int64_t>(size)), std::to_string(kMaxPictureSide)});
}

// The window-text colour of the application's palette; black where that colour would not
// stand out on the white background (a dark theme's light text).
QColor InkColour() {
    QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    return ink.lightness() < 128 ? ink : QColor(Qt::black);
}

class FinishOnExit {
  public:
    explicit FinishOnExit(ExportProgress& progress) : progress_(progress) {}
    ~FinishOnExit() { progress_.Finish(); }
    FinishOnExit(const FinishOnExit&) = delete;
    FinishOnExit& operator=(const FinishOnExit&) = delete;

  private:
    ExportProgress& progress_;
};

// Draws and encodes the picture band by band, each band as soon as no line still to come can
// reach into it. The output file is opened with the first band.
class BandEncoder {
  public:
    BandEncoder(const std::vector<std::string>& lines, int h, int width, int height,
                const std::string& target)
        : width_(width),
          height_(height),
          bandRows_(static_cast<int>(std::clamp<std::int64_t>(
              kBandBytes / (static_cast<std::int64_t>(width) * 3), kMinBandRows, kMaxBandRows))),
          painter_(lines, h, InkColour()),
          file_(target),
          writer_(file_) {}

    // Encodes every band that lies wholly above row `limit`.
    bool EncodeAbove(int limit) {
        while (next_ < height_ && (next_ + bandRows_ <= limit || limit >= height_)) {
            if (!EncodeBand())
                return false;
        }
        return true;
    }

    // Encodes what is left and puts the picture in place.
    bool Finish() {
        if (!EncodeAbove(height_))
            return false;
        if (!Open())
            return false;  // a picture of no rows cannot happen, but stay safe
        if (!writer_.End())
            return Fail(writer_.Error());
        if (!file_.Commit())
            return Fail(file_.Error());
        return true;
    }

    const std::string& Error() const { return error_; }
    // How far above its top a line may draw.
    int Reach() const { return painter_.ReachAbove(); }

  private:
    bool Fail(std::string text) {
        error_ = std::move(text);
        return false;
    }

    bool Open() {
        if (opened_)
            return true;
        if (!file_.Open())
            return Fail(file_.Error());
        band_ = QImage(width_, bandRows_, QImage::Format_RGB888);
        if (band_.isNull())
            return Fail(
                Tr(QT_TRANSLATE_NOOP("PictureExport", "Not enough memory to draw the picture.")));
        rows_.resize(static_cast<std::size_t>(bandRows_));
        if (!writer_.Begin(width_, height_))
            return Fail(writer_.Error());
        opened_ = true;
        return true;
    }

    bool EncodeBand() {
        if (!Open())
            return false;
        const int count = std::min(bandRows_, height_ - next_);
        painter_.Render(next_, band_);
        for (int r = 0; r < count; ++r)
            rows_[static_cast<std::size_t>(r)] = band_.scanLine(r);
        if (!writer_.WriteRows(rows_.data(), count))
            return Fail(writer_.Error());
        next_ += count;
        return true;
    }

    int width_;
    int height_;
    int bandRows_;
    LinePainter painter_;
    // Destroyed without Commit (a failure or a stop), it removes its temporary file and leaves
    // any existing picture as it was.
    ReplacingFile file_;
    JpegWriter writer_;
    QImage band_;
    std::vector<unsigned char*> rows_;
    bool opened_ = false;
    int next_ = 0;
    std::string error_;
};

}  // namespace

int CharacterHeight(double dpi) {
    if (!(dpi > 0))
        return 0;
    const double height = std::floor(20.0 * dpi / 72.0 + 0.5);
    // Anything taller than the largest picture is as good as infinite.
    return static_cast<int>(std::min<double>(height, kMaxPictureSide + 1));
}

std::string PicturePath(const std::string& resultsPath) {
    return resultsPath + ".jpg";
}

ExportResult ExportPicture(const std::string& resultsPath, double dpi, ExportProgress& progress) {
    if (!platform::FileExists(resultsPath))
        return {ExportStatus::NoFile, {}};
    const int h = CharacterHeight(dpi);
    if (h <= 0)
        return Failed(platform::FillIn(
            Tr(QT_TRANSLATE_NOOP("PictureExport",
                                 "The resolution %1 dpi is too small for a picture.")),
            {QString::number(dpi).toStdString()}));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return Failed(Tr(QT_TRANSLATE_NOOP(
            "PictureExport", "Drawing a picture needs a running graphical application.")));
    }

    // Keep only what a picture within the limit can hold; the rest is counted and measured.
    const auto keepLines = static_cast<std::int64_t>(std::ceil(kMaxPictureSide / (1.2 * h))) + 1;
    const auto keepLength = static_cast<std::int64_t>(std::ceil(2.0 * kMaxPictureSide / h)) + 1;
    TextLines text;
    std::string error;
    // Reading ends at the first line past a limit: the rest cannot change the refusal.
    if (!ReadTextLines(resultsPath, keepLines, keepLength, text, error, true,
                       [&] { return progress.ReadingStopped(); })) {
        return Failed(error);
    }
    if (text.stopped)
        return {ExportStatus::Stopped, {}};

    const double height = PictureHeight(text.count, h);
    const double width = PictureWidth(text.longest, h);
    if (height > kMaxPictureSide)
        return Failed(TooLarge(true, height, text.cut));
    if (width > kMaxPictureSide)
        return Failed(TooLarge(false, width, text.cut));
    if (!text.complete)
        return Failed(
            Tr(QT_TRANSLATE_NOOP("PictureExport", "The file is too large for a picture.")));

    const int lineCount = static_cast<int>(text.count);
    progress.Start(lineCount + 30);
    FinishOnExit finish(progress);
    BandEncoder encoder(text.lines, h, static_cast<int>(width), static_cast<int>(height),
                        PicturePath(resultsPath));
    bool stopped = false;
    for (int i = 0; i < lineCount; ++i) {
        progress.Step();
        if (progress.StopRequested()) {
            stopped = true;
            break;
        }
        progress.ProcessEvents();
        // Line i is drawn with the bands that hold it; every band above the reach of the
        // lines still to come is final.
        if (!encoder.EncodeAbove(LineTop(h, i + 1) - encoder.Reach())) {
            return Failed(encoder.Error());
        }
    }
    progress.ProcessEvents();
    if (stopped || progress.StopRequested())
        return {ExportStatus::Stopped, {}};
    if (!encoder.Finish())
        return Failed(encoder.Error());
    return {ExportStatus::Written, {}};
}

}  // namespace vellicor::picture
