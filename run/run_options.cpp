// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_options.h"

namespace vellicor {

// Turns options into words and plain records, with the option table's rows naming the field to
// use. ValuesOf reads a live RunOptions row by row, while ItemWord looks up a list item's word,
// taking the index of a default-built record when given one out of range, such as -1 for no
// selection.
const char* ItemWord(const OptionRow& row, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= row.wordCount)
        index = RunOptionValues().*row.index;
    return row.words[index];
}

RunOptionValues ValuesOf(const RunOptions& options) {
    RunOptionValues values;
    for (const OptionRow& row : kOptionTable) {
        switch (row.kind) {
            case OptionKind::CheckBox:
                // The row's member pointer picks the field, so the pointer matching its kind must
                // be set.
                values.*row.flag = options.Flag(row.option);
                break;
            case OptionKind::Text:
                values.*row.text = options.Text(row.option);
                break;
            case OptionKind::List:
            // Both kinds share an int field: a selected index, or a plain number.
            case OptionKind::Number:
                values.*row.index = options.Index(row.option);
                break;
        }
    }
    return values;
}

const char* TypeBoxCaption(TypeBox box) {
    switch (box) {
        case TypeBox::Media:
            return "Media files";
        case TypeBox::Image:
            return "Image files";
        case TypeBox::Document:
            return "Document files";
        case TypeBox::Program:
            return "Program files";
    }
    return "";
}

const char* TypeBoxDefaultList(TypeBox box) {
    switch (box) {
        case TypeBox::Media:
            return "mp3;wma;wav;avi;mpg;mpeg;asf;wmv;rm;rmvb";
        case TypeBox::Image:
            return "bmp;jpg;jpeg;gif;tif;tiff;psd";
        case TypeBox::Document:
            return "txt;doc;pdf;xls;ppt;pps;htm;html;mht";
        case TypeBox::Program:
            return "exe;rar;zip;iso;chm";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

}  // namespace vellicor
