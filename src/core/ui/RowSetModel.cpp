#include "core/ui/RowSetModel.h"

#include "core/Amounts.h"
#include "core/Session.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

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
    beginResetModel();
    m_rows = std::move(rows);
    rebuild();
    endResetModel();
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

const QStringList& RowSetModel::texts(int row) const
{
    QStringList& t = m_texts[row];
    if (t.isEmpty() && !m_columns.isEmpty()) {
        const QVariantList& r = m_rows.rows[row];
        t.reserve(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i) {
            const int f = m_fieldIndex[i];
            const QVariant v = f >= 0 ? r.value(f) : QVariant();
            t << (m_columns[i].text ? m_columns[i].text(v) : FormatCell(v, m_columns[i].format));
        }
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
    case Qt::EditRole:
        return texts(index.row()).value(index.column());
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
    if (text == texts(index.row()).value(index.column()))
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
