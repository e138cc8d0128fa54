// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/viewers/viewer_text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>
#include <algorithm>
#include <optional>

namespace vellicor::ui {
namespace {

// Characters that the editor's document does not keep inside a line: it breaks the line at them
// (the paragraph and line separators and its own frame marks).
bool IsEditorSpecial(char16_t c) {
    return c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

std::optional<QString> DecodeUtf8Exactly(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    for (QChar c : text)
        if (IsEditorSpecial(c.unicode()))
            return std::nullopt;
    // Only a decoding that gives the same bytes back counts.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray again = encoder.encode(text);
    if (again != bytes)
        return std::nullopt;
    return text;
}

QByteArray EncodeMixedLatin1(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c <= 0xFF) {
            out.append(char(c));
            continue;
        }
        // Anything beyond Latin-1 (typed or pasted by the user) goes out as UTF-8.
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode()))
            length = 2;
        out.append(QStringView(text).mid(i, length).toUtf8());
        i += length - 1;
    }
    return out;
}

// CR LF and a lone CR become LF, in place and in one pass.
void NormalizeLineBreaks(QString& text) {
    const qsizetype firstCr = text.indexOf(u'\r');
    if (firstCr < 0)
        return;
    char16_t* data = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    qsizetype out = firstCr;
    for (qsizetype in = firstCr; in < size; ++in) {
        const char16_t c = data[in];
        if (c == u'\r') {
            data[out++] = u'\n';
            if (in + 1 < size && data[in + 1] == u'\n')
                ++in;
        } else {
            data[out++] = c;
        }
    }
    text.truncate(out);
}

}  // namespace

DecodedText DecodeText(const QByteArray& bytes) {
    DecodedText result;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (ascii) {
        result.text = QString::fromLatin1(bytes);
        result.encoding = TextEncoding::Utf8;
    } else if (std::optional<QString> utf8 = DecodeUtf8Exactly(bytes)) {
        result.text = std::move(*utf8);
        result.encoding = TextEncoding::Utf8;
    } else {
        result.text = QString::fromLatin1(bytes);
        result.encoding = TextEncoding::Latin1;
    }
    NormalizeLineBreaks(result.text);
    return result;
}

QByteArray EncodeText(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    const bool latin1Only =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    return latin1Only ? text.toLatin1() : EncodeMixedLatin1(text);
}

}  // namespace vellicor::ui
