/*
 * Runs a list's statement and turns its values into text. FetchList reads a whole result in one
 * go, while ListResultModel and LookupValuesModel keep a cursor open and append rows in pages
 * through canFetchMore and fetchMore, the first page already in the constructor. Once the cursor
 * runs out, m_atEnd stops further reads. The look-ups also enter themselves in a shared map by
 * connection, so that endReadingOn can drop their cursors before that connection closes.
 */
#include "listgen/ListRun.h"
#include "core/Amounts.h"
#include "core/MyProcStrings.h"
#include "core/ValueItems.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <map>

namespace kv::listgen {

bool IsZeroDate(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate() == QDate(1899, 12, 30);
    case QMetaType::QDateTime:
        // The same day with another time, say 08:30, is a real value and ValueText prints it with
        // its time.
        return v.toDateTime().date() == QDate(1899, 12, 30) && v.toDateTime().time() == QTime(0, 0);
    case QMetaType::QString:
        return v.toString() == QStringLiteral("30.12.1899");
    default:
        return false;
    }
}

QString ValueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || IsZeroDate(v))
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0.3, not
        // 0.30000000000000004. QString::number writes a point whatever the locale, hence the
        // replacement after it.
        QString t = QString::number(v.toDouble(), 'g', 15);
        return t.replace(u'.', kv::core::WorkstationDecimalPoint());
    }
    default:
        break;
    }
    return v.toString();
}

QString FilterValueTooLong(kv::db::Transaction& tr, const FilterGrid& filter)
{
    for (const FilterRow& row : filter.rows) {
        if (row.rec.FIELD_TYPE != QStringLiteral("C") || row.value.isEmpty() || row.field.isEmpty()
            || !IsQualifiedColumn(row.rec.FIELD_NAME))
            continue;
        // text columns only (CHAR 14, VARCHAR 37); a text blob has no limit
        const QVariant length = kv::db::Query::scalar(tr,
            QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                           "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = :T "
                           "AND R.RDB$FIELD_NAME = :C AND F.RDB$FIELD_TYPE IN (14, 37)"),
            {{QStringLiteral("T"), TablePart(row.rec.FIELD_NAME)}, {QStringLiteral("C"), ColumnPart(row.rec.FIELD_NAME)}});
        // A null length counts as 0, which the next test takes as no limit, so the value passes.
        const int n = length.isNull() ? 0 : length.toInt();
        if (n > 0 && row.value.size() > n) {
            const QString signs = kv::core::CountWord(n, QStringLiteral("zīme"), QStringLiteral("zīmes"));
            return QStringLiteral("Filtra laukam \"%1\" vērtība ir par garu: laukā ietilpst ne vairāk kā %2 %3.")
                .arg(row.field).arg(n).arg(signs);
        }
    }
    return {};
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
        // Asked after the row is stored: 2500 rows with every = 1000 give calls at 1000 and 2000,
        // none at the end. On a cancel the rows read so far stay in out. When step is set, every
        // must not be 0, as it is the divisor.
        if (step && out.rows.size() % every == 0 && !step(static_cast<int>(out.rows.size())))
            return false;
    }
    return true;
}

// The model owns the query but not the transaction, which the caller must keep open for as long as
// further pages may be fetched.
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
    // value() returns an invalid QVariant for a column beyond the row instead of failing; the
    // const reference keeps that returned copy alive to the end of the method.
    const QVariant& v = m_rows[static_cast<size_t>(index.row())].value(index.column());
    if (role == Qt::DisplayRole)
        return kv::core::ShownText(ValueText(v));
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
    // With 3 titles and 5 result columns, sections 3 and 4 fall back to the column names of the
    // result.
    return kv::core::ShownText(section < m_titles.size() ? m_titles[section] : m_names.value(section));
}

bool ListResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void ListResultModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    // The page is read in full before the model announces anything, because beginInsertRows needs
    // the exact number of new rows.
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
    // A result of exactly 500 rows fills the first page without reaching the end, so a second call
    // comes here with nothing. Announcing rows 500 to 499 would be an invalid range.
    if (page.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (auto& r : page)
        m_rows.push_back(std::move(r));
    endInsertRows();
}

namespace {

// Every look-up that reads, with its connection.
std::map<LookupValuesModel*, kv::db::Connection*>& reading()
{
    // Created on first use and shared by the look-ups. It holds plain pointers, so a model must
    // leave the map before it is destroyed.
    static std::map<LookupValuesModel*, kv::db::Connection*> lookups;
    return lookups;
}

} // namespace

LookupValuesModel::LookupValuesModel(kv::db::Connection& db, const QString& table, const QString& column, QObject* parent)
    : QAbstractListModel(parent),
      m_tr(std::make_unique<kv::db::Transaction>(db, kv::db::Transaction::Access::ReadOnly))
{
    // identifiers checked as plain names when the look-up source was read
    m_query = std::make_unique<kv::db::Query>(*m_tr, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table
                                                         + QStringLiteral(" ORDER BY 1"));
    m_query->exec();
    fetchMore({});
    // Entered last: if an earlier step throws, the destructor does not run, and an entry made
    // before it would point to a dead object.
    reading()[this] = &db;
}

LookupValuesModel::~LookupValuesModel()
{
    // Erasing by key does nothing when endReadingOn has already removed this model.
    reading().erase(this);
    m_query.reset(); // the cursor closes before its transaction ends
}

void LookupValuesModel::endReadingOn(kv::db::Connection& connection)
{
    for (auto it = reading().begin(); it != reading().end();) {
        // Taken before the erase below, which invalidates the iterator; erase hands back the next
        // entry, so the loop does not advance it again.
        LookupValuesModel* m = it->first;
        if (it->second != &connection) {
            ++it;
            continue;
        }
        it = reading().erase(it);
        m->m_query.reset();
        m->m_tr.reset();
        // The query pointer is null from here on. This flag makes canFetchMore answer false and
        // fetchMore return before it would use that pointer.
        m->m_atEnd = true;
    }
}

int LookupValuesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_values.size());
}

QVariant LookupValuesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_values.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // the list shows the value blanked; the box one picks it into gets it as stored
    return role == Qt::DisplayRole ? kv::core::ShownText(m_values[index.row()]) : m_values[index.row()];
}

QModelIndexList LookupValuesModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                         Qt::MatchFlags flags) const
{
    QModelIndexList found;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return found;
    const QString text = value.toString();
    const Qt::CaseSensitivity cs = flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const Qt::MatchFlags how = flags & 0x0F; // the kind of match, without case or wrap
    // An invalid start has row -1 and begins at 0; a negative hits means no limit. The search
    // stops at the last value read and does not wrap to the top.
    for (int i = std::max(0, start.row()); i < m_values.size() && (hits < 0 || found.size() < hits); ++i) {
        const QString& v = m_values[i];
        // Both roles compare the stored value, not the blanked text that data shows. A kind of
        // match other than the three named below compares the whole string.
        bool ok = false;
        if (how == Qt::MatchStartsWith)
            ok = v.startsWith(text, cs);
        else if (how == Qt::MatchContains)
            ok = v.contains(text, cs);
        else if (how == Qt::MatchEndsWith)
            ok = v.endsWith(text, cs);
        else
            ok = v.compare(text, cs) == 0;
        if (ok)
            found << index(i);
    }
    return found;
}

bool LookupValuesModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void LookupValuesModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    QStringList page;
    while (page.size() < PageRows) {
        if (!m_query->next()) {
            m_atEnd = true;
            break;
        }
        page << m_query->value(0).toString();
    }
    if (page.isEmpty())
        return;
    // With 200 values held, a full second page becomes rows 200 to 399.
    const int first = static_cast<int>(m_values.size());
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    m_values << page;
    endInsertRows();
}

} // namespace kv::listgen
