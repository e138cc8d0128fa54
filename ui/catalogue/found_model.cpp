// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/catalogue/found_model.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "ui/common/locale_bytes.h"

namespace vellicor::ui {

// Holds the rows of one search and orders them in place, so a view's row number is a direct index
// into entries_. Both SetEntries and sort() end in SortRows, which reads the column and direction
// that sort() stored; until a real column has been stored, the rows stay in the order they came.
// Sorting compares the raw values, while data() makes text from them at each request.
QString CatalogueTimeText(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

FoundModel::FoundModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

void FoundModel::SetEntries(std::vector<catalogue::FoundEntry> entries) {
    // The reset spans the sort as well as the swap, so a view reads the new rows only once they
    // are in order.
    beginResetModel();
    entries_ = std::move(entries);
    SortRows();
    endResetModel();
}

int FoundModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

int FoundModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant FoundModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size()))
        return {};
    const catalogue::FoundEntry& f = entries_[std::size_t(index.row())];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole && (column == kSize || column == kTime))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Numbers, because as text "10" would sort before "9". Volume and path leave this switch and
    // give their display text below.
    if (role == Qt::UserRole) {
        switch (column) {
            case kSize:
                return qlonglong(f.size.value_or(-1));
            case kTime:
                return qlonglong(f.write.value_or(0));
            default:
                break;
        }
    }
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    switch (column) {
        case kVolume:
            return FromBytes(f.volume);
        case kPath:
            return FromBytes(f.path);
        case kSize:
            return f.size ? QLocale().toString(qlonglong(*f.size)) : QString();
        case kTime:
            return f.write ? CatalogueTimeText(*f.write) : QString();
        default:
            return {};
    }
}

QVariant FoundModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size())
        return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void FoundModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    SortRows();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FoundModel::SortRows() {
    if (sortColumn_ < 0 || sortColumn_ >= kColumns)
        return;
    // The engine's order is volume, then path: ties of any column are kept in it.
    auto engineOrder = [](const catalogue::FoundEntry& a, const catalogue::FoundEntry& b) {
        if (a.volume != b.volume)
            return a.volume < b.volume;
        return catalogue::PathBefore(a.path, b.path);
    };
    // A missing size counts as -1 and so sorts below an empty file's 0; a missing time ties with
    // second 0.
    auto before = [this](const catalogue::FoundEntry& a, const catalogue::FoundEntry& b) {
        switch (sortColumn_) {
            case kVolume:
                return a.volume < b.volume;
            case kPath:
                return catalogue::PathBefore(a.path, b.path);
            case kSize:
                return a.size.value_or(-1) < b.size.value_or(-1);
            default:
                return a.write.value_or(0) < b.write.value_or(0);
        }
    };
    // The first pass sets the order of ties and the stable pass keeps it. Descending swaps the
    // arguments instead of reversing the rows: sizes 5, 5, 9 at paths a, b, c of one volume become
    // c, a, b, where a reversal would give c, b, a.
    std::sort(entries_.begin(), entries_.end(), engineOrder);
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(entries_.begin(), entries_.end(), before);
    else
        std::stable_sort(entries_.begin(), entries_.end(),
                         [&before](const auto& a, const auto& b) { return before(b, a); });
}

}  // namespace vellicor::ui
