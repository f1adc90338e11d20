/*
 * Keeps the condition rows of a filter and interprets what goes into them: example sources, typed
 * values and operator words. The grid starts with one empty row, and setValue adds another
 * whenever the last one is no longer empty, so there is a place for the next condition. Markers
 * for OR and parentheses are ordinary rows told apart by their operator text. Row numbers returned
 * by the deleting and inserting methods are the new current row.
 */
#include "listgen/FilterGrid.h"

#include <algorithm>

namespace kv::listgen {

ExampleSource ParseExampleSource(const QString& callKlasf)
{
    ExampleSource s;
    if (callKlasf.isEmpty())
        return s;
    // The semicolon is tested first, so list items may contain hyphens. "A;B;" gives A and B, as
    // one closing semicolon adds no item, while "A;;B" keeps its empty middle item.
    if (callKlasf.contains(u';')) {
        s.kind = ExampleSource::Kind::List;
        QStringList items = callKlasf.split(u';');
        if (callKlasf.endsWith(u';'))
            items.removeLast();
        s.items = items;
        return s;
    }
    // The first part is ignored: "x-tab-name-code" gives table TAB, list field NAME and key field
    // CODE. With fewer than four parts the source stays Free.
    const QStringList parts = callKlasf.split(u'-');
    if (parts.size() < 4)
        return s;
    auto clean = [](QString t) {
        while (t.endsWith(u'\n') || t.endsWith(u'\r'))
            t.chop(1);
        return t.trimmed().toUpper();
    };
    const QString table = clean(parts[1]), list = clean(parts[2]), key = clean(parts[3]);
    // the names go into a statement: only plain identifiers are accepted
    if (!IsIdentifier(table) || !IsIdentifier(list) || !IsIdentifier(key))
        return s;
    s.kind = ExampleSource::Kind::Lookup;
    s.table = table;
    s.listField = list;
    s.keyField = key;
    return s;
}

std::optional<QString> TypedExample(const QString& typed)
{
    // Only the ends are stripped, and spaces are not control characters. "12" followed by a tab
    // and a line end gives "12"; input of control characters alone gives an empty value, not none.
    qsizetype from = 0, to = typed.size();
    while (from < to && typed[from].category() == QChar::Other_Control)
        ++from;
    while (to > from && typed[to - 1].category() == QChar::Other_Control)
        --to;
    const QString value = typed.sliced(from, to - from);
    if (value.contains(u'\n') || value.contains(u'\r'))
        return std::nullopt;
    return value;
}

QStringList OperatorsFor(const QString& fieldType)
{
    if (fieldType == QStringLiteral("C"))
        return {QStringLiteral("Vienāds"), QStringLiteral("Nav vienāds"), QStringLiteral("IS NULL"),
                QStringLiteral("IS NOT NULL")};
    return {QStringLiteral("Vienāds"), QStringLiteral("Nav vienāds"), QStringLiteral("Lielāks"),
            QStringLiteral("Lielāks vienāds"), QStringLiteral("Mazāks"), QStringLiteral("Mazāks vienāds"),
            QStringLiteral("IS NULL"), QStringLiteral("IS NOT NULL")};
}

void FilterGrid::clear()
{
    rows.assign(1, FilterRow{});
}

void FilterGrid::appendRow()
{
    rows.push_back(FilterRow{});
}

int FilterGrid::deleteRow(int current)
{
    if (current < 0 || current >= count() - 1)
        return current; // the last row is never deleted
    rows.erase(rows.begin() + current);
    return current > 0 ? current - 1 : 0;
}

int FilterGrid::insertOr(int current)
{
    return insertMarker(current, OrMarker);
}

// Counts markers over the whole grid, whatever their position: with two opening and one closing,
// the next is a closing one.
int FilterGrid::insertParenthesis(int current)
{
    const auto opens = std::count_if(rows.begin(), rows.end(), [](const FilterRow& r) { return r.op == OpenMarker; });
    const auto closes = std::count_if(rows.begin(), rows.end(), [](const FilterRow& r) { return r.op == CloseMarker; });
    return insertMarker(current, closes < opens ? CloseMarker : OpenMarker);
}

int FilterGrid::insertMarker(int current, const QString& marker)
{
    // The clamp needs at least one row, which clear provides from construction on.
    current = std::clamp(current, 0, count() - 1);
    FilterRow m;
    m.op = marker;
    // Decided before the insertion, which shifts the current row down. With three rows and blank
    // row 1 current, the marker takes row 1, the blank moves to 2 and the empty last row is
    // dropped, leaving three.
    const bool keepSize = rows[static_cast<size_t>(current)].isBlank() && current < count() - 1;
    rows.insert(rows.begin() + current, m);
    // The grid keeps its size only by dropping an empty last row: a row that
    // holds anything is never pushed out.
    const FilterRow& last = rows.back();
    if (keepSize && last.isBlank() && last.op.isEmpty() && last.value.isEmpty())
        rows.pop_back();
    return current;
}

void FilterGrid::setField(int row, const MyRec& rec)
{
    if (row < 0 || row >= count())
        return;
    rows[static_cast<size_t>(row)].rec = rec;
    rows[static_cast<size_t>(row)].field = rec.FIELD_DESC;
}

void FilterGrid::setOperator(int row, const QString& op)
{
    if (row >= 0 && row < count())
        rows[static_cast<size_t>(row)].op = op;
}

void FilterGrid::setValue(int row, const QString& value)
{
    if (row < 0 || row >= count())
        return;
    rows[static_cast<size_t>(row)].value = value;
    ensureEntryRow();
}

void FilterGrid::ensureEntryRow()
{
    // the last row stays the empty entry row
    if (rows.empty() || !rows.back().isBlank() || !rows.back().op.isEmpty() || !rows.back().value.isEmpty())
        appendRow();
}

QString ReplaceAll(const QString& text, const QString& search, const QString& replacement)
{
    QString r = text;
    // Replacing an empty search text would insert the replacement between the characters.
    return search.isEmpty() ? r : r.replace(search, replacement);
}

} // namespace kv::listgen
