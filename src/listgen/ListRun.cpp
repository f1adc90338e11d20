#include "listgen/ListRun.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace kv::listgen {

QString ValueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d == QDate(1899, 12, 30) ? QString() : d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date() == QDate(1899, 12, 30) ? QString() : dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        QString t = QString::number(v.toDouble(), 'g', 15);
        return t.replace(u'.', QLocale().decimalPoint());
    }
    default:
        break;
    }
    const QString t = v.toString();
    return t == QStringLiteral("30.12.1899") ? QString() : t;
}

bool FetchList(kv::db::Transaction& tr, const QString& sql, const QVariantMap& params, kv::db::RowSet& out,
               const std::function<bool(int)>& step, int every)
{
    kv::db::Query q(tr, sql);
    q.bind(params);
    q.exec();
    out = {};
    for (int i = 0; i < q.columnCount(); ++i)
        out.columns << q.columnName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(q.columnCount());
        for (int i = 0; i < q.columnCount(); ++i)
            row << q.value(i);
        out.rows << row;
        if (step && out.rows.size() % every == 0 && !step(static_cast<int>(out.rows.size())))
            return false;
    }
    return true;
}

ListResultModel::ListResultModel(kv::db::Transaction& tr, const QString& sql, const QVariantMap& params,
                                 const QStringList& titles, QObject* parent)
    : QAbstractTableModel(parent), m_query(std::make_unique<kv::db::Query>(tr, sql)), m_titles(titles)
{
    m_query->bind(params);
    m_query->exec();
    for (int i = 0; i < m_query->columnCount(); ++i)
        m_names << m_query->columnName(i);
    fetchMore({});
}

ListResultModel::~ListResultModel() = default;

int ListResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ListResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant ListResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant& v = m_rows[static_cast<size_t>(index.row())].value(index.column());
    if (role == Qt::DisplayRole)
        return ValueText(v);
    if (role == Qt::TextAlignmentRole) {
        const int t = v.metaType().id();
        if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ListResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_titles.size() ? m_titles[section] : m_names.value(section);
}

bool ListResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void ListResultModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    std::vector<QVariantList> page;
    while (static_cast<int>(page.size()) < PageRows) {
        if (!m_query->next()) {
            m_atEnd = true;
            break;
        }
        QVariantList row;
        for (int i = 0; i < m_names.size(); ++i)
            row << m_query->value(i);
        page.push_back(std::move(row));
    }
    if (page.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (auto& r : page)
        m_rows.push_back(std::move(r));
    endInsertRows();
}

} // namespace kv::listgen
