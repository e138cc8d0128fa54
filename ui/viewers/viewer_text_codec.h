// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the Results viewer turns a file's bytes into its text and back.
//
// Text is 8-bit: a file's bytes are shown as UTF-8 when they decode and re-encode exactly and
// hold no character the editor would turn into a line break, otherwise as Latin-1, one character
// per byte. Lines end at CR LF, CR or LF, and become "\n" in the text.
#include <QByteArray>
#include <QString>

namespace vellicor::ui {

// How the bytes of a text were turned into characters, and so how they go back to bytes.
enum class TextEncoding { Utf8, Latin1 };

// A text as the editor shows it: lines joined by "\n".
struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Decodes file bytes for the editor (see the file comment). Line breaks become "\n".
DecodedText DecodeText(const QByteArray& bytes);
// The bytes of `text` as written to a file. With Latin-1, every character up to U+00FF is its own
// byte and any other is written as UTF-8.
QByteArray EncodeText(const QString& text, TextEncoding encoding);

}  // namespace vellicor::ui
