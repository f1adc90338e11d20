#pragma once

#include "listgen/FilterGrid.h"
#include "listgen/MyRec.h"
#include "platform/db/Query.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace kv::listgen {

// A value as the browse grid, the export and the printout show it: dates as
// dd.MM.yyyy (the time only when it is not midnight), numbers with the
// regional decimal separator, NULL and the zero date as nothing.
QString ValueText(const QVariant& value);
// The zero date (30 December 1899, as a date, a date and time at midnight,
// or that text), which lists print as nothing.
bool IsZeroDate(const QVariant& value);

// A filter text value longer than its column: the Latvian message naming the
// field and how many characters it holds; empty when every value fits. The
// column's length is read from the database itself.
QString FilterValueTooLong(kv::db::Transaction& tr, const FilterGrid& filter);

// Reads the whole result of a list. `step` is asked every `every` rows with
// the count so far; false cancels (the result then is incomplete and false
// is returned).
bool FetchList(kv::db::Transaction& tr, const QString& sql, const QVariantMap& params, kv::db::RowSet& out,
               const std::function<bool(int rows)>& step = {}, int every = 1000);

// The browse grid's model: the rows come from an open cursor in pages, as
// the view scrolls, so a long list shows at once and the window stays
// responsive. Titles are the chosen columns' titles.
class ListResultModel : public QAbstractTableModel {
public:
    ListResultModel(kv::db::Transaction& tr, const QString& sql, const QVariantMap& params,
                    const QStringList& titles, QObject* parent = nullptr);
    ~ListResultModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int PageRows = 500;

private:
    std::unique_ptr<kv::db::Query> m_query;
    QStringList m_titles;
    QStringList m_names;
    std::vector<QVariantList> m_rows;
    bool m_atEnd = false;
};

// The example values of a look-up, every one of them: the first page at
// once, the rest page by page as the picker's list is scrolled. It reads in
// a read-only transaction of its own for as long as it lives. Table and
// column are plain identifiers checked when the look-up source was read.
class LookupValuesModel : public QAbstractListModel {
public:
    LookupValuesModel(kv::db::Connection& db, const QString& table, const QString& column, QObject* parent = nullptr);
    ~LookupValuesModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Searches the values read so far: a search (the picker finding the
    // cell's text) never reads the whole table at once.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

    static constexpr int PageRows = 200;

    // Ends the reading of every look-up on `connection`, which is about to
    // be closed (the engine must not be asked for rows of a closed one):
    // each keeps the values it has read.
    static void endReadingOn(kv::db::Connection& connection);

private:
    std::unique_ptr<kv::db::Transaction> m_tr;
    std::unique_ptr<kv::db::Query> m_query;
    QStringList m_values;
    bool m_atEnd = false;
};

} // namespace kv::listgen
