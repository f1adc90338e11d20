#include "core/ui/RowSetModel.h"

#include "core/Amounts.h"
#include "core/Session.h"
#include "core/ValueItems.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QLocale>

#include <algorithm>

namespace kv::ui {

QString FormatNumber(double value, int decimals)
{
    return kv::core::FixedText(value, decimals, kv::core::WorkstationDecimalPoint());
}

QString FormatCell(const QVariant& value, CellFormat format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (format) {
    case CellFormat::Text:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            // all its decimals, as the stored value has them, with the separator every other number shows
            return kv::core::GeneralText(value.toDouble(), kv::core::WorkstationDecimalPoint());
        return value.toString();
    case CellFormat::Integer:
        return FormatNumber(value.toDouble(), 0);
    case CellFormat::Fixed1:
        return FormatNumber(value.toDouble(), 1);
    case CellFormat::Fixed2:
        return FormatNumber(value.toDouble(), 2);
    case CellFormat::Date:
        return value.typeId() == QMetaType::QDateTime ? value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"))
                                                      : value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case CellFormat::DateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    }
    return value.toString();
}

RowSetModel::RowSetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void RowSetModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    for (GridColumn& c : m_columns)
        c.field = c.field.toUpper();
    rebuild();
    endResetModel();
}

void RowSetModel::setRows(kv::db::RowSet rows)
{
    if (updateByKeys(rows))
        return;
    beginResetModel();
    m_rows = std::move(rows);
    rebuild();
    endResetModel();
}

bool RowSetModel::updateByKeys(kv::db::RowSet& rows)
{
    // a model reset would close an open editor and forget the current cell
    // while a view is in the middle of its own work: a key moving the cursor
    // on from a cell whose typed text is being stored (and the rows read anew)
    if (m_keyIndex < 0 || rows.columns != m_rows.columns || m_rows.rows.isEmpty() || rows.rows.isEmpty())
        return false;
    const auto keyOfRow = [this](const QVariantList& row) { return row.value(m_keyIndex).toInt(); };
    QHash<int, int> newRow; // key -> its row in `rows`
    for (int r = 0; r < rows.rows.size(); ++r)
        newRow.insert(keyOfRow(rows.rows[r]), r);
    QSet<int> oldKeys;
    for (const QVariantList& row : std::as_const(m_rows.rows))
        oldKeys.insert(keyOfRow(row));
    if (newRow.size() != rows.rows.size() || oldKeys.size() != m_rows.rows.size())
        return false; // rows not told apart by their keys

    // the rows gone, a run at a time from the bottom
    for (int end = int(m_rows.rows.size()) - 1; end >= 0;) {
        if (newRow.contains(keyOfRow(m_rows.rows[end]))) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !newRow.contains(keyOfRow(m_rows.rows[first - 1])))
            --first;
        beginRemoveRows({}, first, end);
        m_rows.rows.remove(first, end - first + 1);
        m_texts.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }

    // the rows that stay, in their new order
    const auto inNewOrder = [&](const QVariantList& a, const QVariantList& b) {
        return newRow.value(keyOfRow(a)) < newRow.value(keyOfRow(b));
    };
    if (!std::is_sorted(m_rows.rows.cbegin(), m_rows.rows.cend(), inNewOrder)) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QList<int> keysBefore = [&] {
            QList<int> keys;
            for (const QVariantList& row : std::as_const(m_rows.rows))
                keys << keyOfRow(row);
            return keys;
        }();
        std::stable_sort(m_rows.rows.begin(), m_rows.rows.end(), inNewOrder);
        m_texts.fill(QStringList());
        QHash<int, int> rowNow;
        for (int r = 0; r < m_rows.rows.size(); ++r)
            rowNow.insert(keyOfRow(m_rows.rows[r]), r);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex& i : before)
            after << index(rowNow.value(keysBefore.value(i.row())), i.column());
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // the rows come, a run at a time where they stand in the new order
    for (int r = 0; r < rows.rows.size();) {
        if (oldKeys.contains(keyOfRow(rows.rows[r]))) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < rows.rows.size() && !oldKeys.contains(keyOfRow(rows.rows[end + 1])))
            ++end;
        beginInsertRows({}, r, end);
        for (int i = r; i <= end; ++i) {
            m_rows.rows.insert(i, rows.rows[i]);
            m_texts.insert(i, {});
        }
        endInsertRows();
        r = end + 1;
    }

    // every row as read now
    m_rows.rows = std::move(rows.rows);
    m_texts.fill(QStringList());
    if (!m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.rows.size()) - 1, int(m_columns.size()) - 1));
    return true;
}

void RowSetModel::load(const QString& sql, const QVariantMap& params)
{
    setRows(kv::db::Query::select(kv::core::sessionTransaction(), sql, params));
}

void RowSetModel::clear()
{
    setRows({});
}

void RowSetModel::rebuild()
{
    m_fieldIndex.clear();
    for (const GridColumn& c : m_columns)
        m_fieldIndex << m_rows.columnIndex(c.field);
    m_keyIndex = m_rows.columnIndex(m_keyField);
    // a row's texts are made when it is first shown, once: a long list opens
    // without formatting rows nobody scrolls to
    m_texts.clear();
    m_texts.resize(m_rows.rows.size());
}

QString RowSetModel::cellText(int row, int column) const
{
    const int f = m_fieldIndex[column];
    const QVariant v = f >= 0 ? m_rows.rows[row].value(f) : QVariant();
    return m_columns[column].text ? m_columns[column].text(v) : FormatCell(v, m_columns[column].format);
}

const QStringList& RowSetModel::texts(int row) const
{
    QStringList& t = m_texts[row];
    if (t.isEmpty() && !m_columns.isEmpty()) {
        t.reserve(m_columns.size());
        // a control character in a value (a line feed, a vertical tab pasted
        // with a name) shows as the blank printouts give it, never as a box
        // or a line of its own
        for (int i = 0; i < m_columns.size(); ++i)
            t << kv::core::ShownText(cellText(row, i));
    }
    return t;
}

int RowSetModel::keyOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows.rows.size() || m_keyIndex < 0)
        return 0;
    return m_rows.rows[index.row()].value(m_keyIndex).toInt();
}

QModelIndex RowSetModel::indexOfKey(int key) const
{
    if (m_keyIndex < 0)
        return {};
    for (int r = 0; r < m_rows.rows.size(); ++r)
        if (m_rows.rows[r].value(m_keyIndex).toInt() == key)
            return createIndex(r, 0);
    return {};
}

QVariant RowSetModel::valueOf(const QModelIndex& index, const QString& field) const
{
    const int f = m_rows.columnIndex(field);
    if (!index.isValid() || index.row() >= m_rows.rows.size() || f < 0)
        return {};
    return m_rows.rows[index.row()].value(f);
}

QModelIndex RowSetModel::findPrefix(const QStringList& fields, const QString& prefix, Qt::CaseSensitivity cs) const
{
    for (const QString& field : fields) {
        const int f = m_rows.columnIndex(field);
        if (f < 0)
            continue;
        for (int r = 0; r < m_rows.rows.size(); ++r)
            if (m_rows.rows[r].value(f).toString().startsWith(prefix, cs))
                return createIndex(r, 0);
    }
    return {};
}

int RowSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.rows.size());
}

int RowSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RowSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.rows.size() || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return texts(index.row()).value(index.column());
    case Qt::EditRole:
        // what an editor starts from and compares with: the value as stored
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(m_columns[index.column()].alignment.toInt());
    case KeyRole:
        return keyOf(index);
    case ValueRole: {
        const int f = m_fieldIndex[index.column()];
        return f >= 0 ? m_rows.rows[index.row()].value(f) : QVariant();
    }
    default:
        return {};
    }
}

void RowSetModel::setEditableFields(const QStringList& fields)
{
    m_editable.clear();
    for (const QString& f : fields)
        m_editable << f.toUpper();
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_columns.size() && m_editable.contains(m_columns[index.column()].field))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RowSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || index.row() >= m_rows.rows.size())
        return false;
    const QString text = value.toString();
    if (text == cellText(index.row(), index.column()))
        return false; // left as it was: nothing to store
    // the owner may read the rows anew meanwhile: nothing of this index is used afterwards
    Q_EMIT edited(keyOf(index), m_columns[index.column()].field, text);
    return true;
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].header;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kv::ui
