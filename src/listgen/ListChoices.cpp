/*
 * Holds the user's choice of columns with its sort, sum and group candidates, and converts the
 * list settings to and from stored values. A tick in the tree goes through toggleField, which adds
 * the field to the lists or takes it out again, matching by FIELD_NAME. The remaining functions
 * turn setting texts into an export file name and a number of decimals.
 */
#include "listgen/ListChoices.h"

#include <QFileInfo>
#include <algorithm>

namespace kv::listgen {

namespace {

// Serves both plain records and candidates. A field ticked again after removal goes to the end of
// the list, and as a candidate it starts unchecked.
template <typename List, typename Make>
void toggleIn(List& list, const MyRec& rec, Make make)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) {
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, MyRec>)
            return e.FIELD_NAME == rec.FIELD_NAME;
        else
            return e.rec.FIELD_NAME == rec.FIELD_NAME;
    });
    if (it != list.end())
        list.erase(it);
    else
        list.push_back(make(rec));
}

Candidate candidate(const MyRec& r)
{
    return Candidate{r, false};
}

} // namespace

void ListChoices::toggleColumn(const MyRec& rec)
{
    toggleIn(columns, rec, [](const MyRec& r) { return r; });
}

void ListChoices::toggleSort(const MyRec& rec)
{
    toggleIn(sort, rec, candidate);
}

void ListChoices::toggleSum(const MyRec& rec)
{
    if (rec.FIELD_TYPE != QStringLiteral("N"))
        return;
    toggleIn(sum, rec, candidate);
}

void ListChoices::toggleGroup(const MyRec& rec)
{
    toggleIn(group, rec, candidate);
}

// Each list toggles on its own membership, so they must stay in step: if a field were in only one
// of them, this call would remove it there and add it to the others.
void ListChoices::toggleField(const MyRec& rec)
{
    toggleColumn(rec);
    toggleSort(rec);
    toggleSum(rec);
    toggleGroup(rec);
}

void ListChoices::moveColumn(int from, int to)
{
    const int n = static_cast<int>(columns.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // Copied before the erase, which destroys the element. After it, `to` is already the final
    // position: moving 0 to 2 in A, B, C, D gives B, C, A, D.
    MyRec moved = columns[static_cast<size_t>(from)];
    columns.erase(columns.begin() + from);
    columns.insert(columns.begin() + to, moved);
}

void ListChoices::clear()
{
    columns.clear();
    sort.clear();
    sum.clear();
    group.clear();
}

namespace {

// A missing, non-numeric or out-of-range value takes the fallback and is not clamped: 5 read for a
// range of 0 to 2 with fallback 0 gives 0.
int intValue(const kv::settings::WindowSettings& read, const QString& key, int fallback, int low, int high)
{
    bool ok = false;
    const int v = read.value(key).toInt(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}

} // namespace

ListSettings LoadListSettings(const kv::settings::WindowSettings& read)
{
    ListSettings r;
    r.sumMode = intValue(read, QStringLiteral("SumNosac"), 0, 0, 1);
    r.subtotals = intValue(read, QStringLiteral("SumStarpsumma"), 0, INT_MIN, INT_MAX) != 0;
    r.head1 = read.value(QStringLiteral("Virsraksts1")).toString();
    r.head2 = read.value(QStringLiteral("Virsraksts2")).toString();
    r.head3 = read.value(QStringLiteral("Virsraksts3")).toString();
    r.foot = read.value(QStringLiteral("Paraksts1")).toString();
    r.exportName = read.value(QStringLiteral("VardsDBF"), r.exportName).toString();
    r.outputKind = intValue(read, QStringLiteral("AtskDBF"), 0, 0, 2);
    r.decimals = read.value(QStringLiteral("Decimalzimes")).toString();
    r.pageFormat = intValue(read, QStringLiteral("LapasFormats"), 0, 0, 1);
    r.lastDefinitionFile = read.value(QStringLiteral("SaveKatalogs")).toString();
    return r;
}

// The keys must match those in LoadListSettings, or a saved value would come back as its default.
QVariantMap ListSettingsValues(const ListSettings& r)
{
    return {{QStringLiteral("SumNosac"), r.sumMode},
            {QStringLiteral("SumStarpsumma"), r.subtotals ? 1 : 0},
            {QStringLiteral("Virsraksts1"), r.head1},
            {QStringLiteral("Virsraksts2"), r.head2},
            {QStringLiteral("Virsraksts3"), r.head3},
            {QStringLiteral("Paraksts1"), r.foot},
            {QStringLiteral("VardsDBF"), r.exportName},
            {QStringLiteral("AtskDBF"), r.outputKind},
            {QStringLiteral("Decimalzimes"), r.decimals},
            {QStringLiteral("LapasFormats"), r.pageFormat},
            {QStringLiteral("SaveKatalogs"), r.lastDefinitionFile}};
}

QString ExportNameFor(const QString& name, int outputKind)
{
    if (outputKind != 1 && outputKind != 2)
        return name;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    // "out/list.dbf" becomes "out/list.xlsx" for kind 1. In "a.b/list" the dot at 1 lies before
    // the slash at 3, and in ".list" nothing precedes the dot, so both stay unchanged.
    if (dot <= slash + 1)
        return name; // no suffix in the file name itself (a point in a folder does not count)
    return name.left(dot + 1) + (outputKind == 1 ? QStringLiteral("xlsx") : QStringLiteral("csv"));
}

// A negative number passes through; LayoutPrintColumns treats anything not above 0 as a wish for
// the field's own decimals.
int DecimalsOf(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace kv::listgen
