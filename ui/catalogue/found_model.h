// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Catalogue window's search results as a table: volume, path, size and time. The entries
// are kept as the engine gave them and turned into text only for the rows on screen, so a
// search's rows are shown at once however many there are.
#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "catalogue/catalogue_store.h"

namespace vellicor::ui {

// A time as the Catalogue window shows it (local time, to the minute).
QString CatalogueTimeText(std::int64_t seconds);

class FoundModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kVolume, kPath, kSize, kTime, kColumns };

    FoundModel(QStringList headers, QObject* parent);

    // The rows of a new search, sorted as the rows before them were (else as the engine found
    // them).
    void SetEntries(std::vector<catalogue::FoundEntry> entries);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Qt::UserRole gives what a column sorts by: the size (-1 for none) or time (0 for none).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Equal rows keep the engine's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    void SortRows();

    QStringList headers_;
    std::vector<catalogue::FoundEntry> entries_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace vellicor::ui
