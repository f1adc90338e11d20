#include "listgen/SqlGeneration.h"

#include "core/DateFormat.h"
#include "core/Placeholders.h"
#include "core/ui/ImportLines.h"
#include "core/ui/ListedResult.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <set>

namespace kv::listgen {

namespace {

const QString And = QStringLiteral(" AND ");

bool isNumeric(const MyRec& rec, const ListChoices& c)
{
    return rec.FIELD_TYPE == QStringLiteral("N") && !c.sum.empty() && !c.group.empty();
}

void cut(QString& s, int n)
{
    if (s.size() >= n)
        s.chop(n);
}

} // namespace

QString TableOfField(const QString& n)
{
    const qsizetype paren = n.indexOf(u'(');
    const qsizetype dot = n.indexOf(u'.');
    if (dot < 0)
        return {};
    if (paren < 0)
        return n.left(dot);
    return dot > paren ? n.mid(paren + 1, dot - paren - 1) : QString();
}

void JoinWalk::addField(const QString& fieldName)
{
    addTable(TableOfField(fieldName));
    addJoinsForTable(fieldName);
}

QString JoinWalk::fromList() const
{
    return tables.join(QStringLiteral(", "));
}

QString JoinWalk::joinText() const
{
    return conditions.join(And);
}

void JoinWalk::addTable(const QString& t)
{
    if (!t.isEmpty() && IsIdentifier(t) && !tables.contains(t))
        tables << t;
}

void JoinWalk::addJoinsForTable(const QString& fieldName)
{
    const QString t = TablePart(fieldName);
    if (t.isEmpty() || m_walking.count(t))
        return;
    m_walking.insert(t);
    for (const MyRec& r : m_fieldList) {
        if (r.FILE_RELA.isEmpty() || TablePart(r.FILE_RELA) != t)
            continue;
        if (!IsQualifiedColumn(r.FIELD_NAME) || !IsQualifiedColumn(r.FILE_RELA))
            continue;
        addTable(t);
        addTable(TablePart(r.FIELD_NAME));
        referenced.insert(t);
        // the referenced column decides: two fields that refer to it give one condition
        const QString written = joinText();
        if (!written.contains(r.FILE_RELA + u' ') && !written.endsWith(r.FILE_RELA))
            conditions << r.FIELD_NAME + QStringLiteral(" = ") + r.FILE_RELA;
        addJoinsForTable(r.FIELD_NAME);
    }
    m_walking.erase(t);
}

QString OperatorText(const QString& w)
{
    if (w == QStringLiteral("Vienāds") || w == QStringLiteral("Pilnīgi vienāds"))
        return QStringLiteral(" = ");
    if (w == QStringLiteral("Nav vienāds"))
        return QStringLiteral(" != ");
    if (w == QStringLiteral("Lielāks"))
        return QStringLiteral(" > ");
    if (w == QStringLiteral("Lielāks vienāds"))
        return QStringLiteral(" >= ");
    if (w == QStringLiteral("Mazāks"))
        return QStringLiteral(" < ");
    if (w == QStringLiteral("Mazāks vienāds"))
        return QStringLiteral(" <= ");
    if (w == QStringLiteral("IS NULL"))
        return QStringLiteral(" IS NULL ");
    if (w == QStringLiteral("IS NOT NULL"))
        return QStringLiteral(" IS NOT NULL ");
    return {};
}

QString PlainDecimal(const QString& value)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QString v = ReplaceAll(value.trimmed(), QStringLiteral(","), QStringLiteral("."));
    return re.match(v).hasMatch() ? v : QString();
}

QString FilterValueOutsideCodePage(const QString& field, const QString& value)
{
    const QString outside = kv::ui::CharacterOutsideCodePage(value);
    return outside.isEmpty() ? QString() : QStringLiteral("Filtra laukam \"%1\" vērtībā ir %2.").arg(field, outside);
}

namespace {

const QString Concatenation = QStringLiteral(" || ");
const QString LineFeed = QStringLiteral("ASCII_CHAR(10)");
const QString CarriageReturn = QStringLiteral("ASCII_CHAR(13)");

} // namespace

QString TextLiteral(const QString& value)
{
    const auto quoted = [](QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; };
    QStringList parts;
    QString run;
    for (const QChar c : value) {
        if (c != u'\n' && c != u'\r') {
            run += c;
            continue;
        }
        if (!run.isEmpty())
            parts << quoted(run);
        run.clear();
        parts << (c == u'\n' ? LineFeed : CarriageReturn);
    }
    if (!run.isEmpty() || parts.isEmpty())
        parts << quoted(run);
    return parts.join(Concatenation);
}

std::optional<QString> ReadTextLiteral(const QString& literal, bool* notClosed)
{
    // Read as the engine reads the expression: quoted parts (a doubled quote
    // inside is one quote), ASCII_CHAR(10) and ASCII_CHAR(13) in any case of
    // letters, joined by || with or without blanks around it
    if (notClosed)
        *notClosed = false;
    static const QRegularExpression character(QStringLiteral("\\GASCII_CHAR[ \t]*\\([ \t]*(10|13)[ \t]*\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto skipBlanks = [&literal](qsizetype i) {
        while (i < literal.size() && (literal[i] == u' ' || literal[i] == u'\t'))
            ++i;
        return i;
    };
    QString value;
    qsizetype i = skipBlanks(0);
    for (;;) {
        const QRegularExpressionMatch code = character.match(literal, i);
        if (code.hasMatch()) {
            value += code.captured(1) == QStringLiteral("10") ? u'\n' : u'\r';
            i = code.capturedEnd();
        } else if (i < literal.size() && literal[i] == u'\'') {
            for (++i;; ++i) {
                if (i >= literal.size()) {
                    if (notClosed)
                        *notClosed = true;
                    return std::nullopt;
                }
                if (literal[i] != u'\'')
                    value += literal[i];
                else if (i + 1 < literal.size() && literal[i + 1] == u'\'')
                    value += literal[++i];
                else
                    break;
            }
            ++i;
        } else {
            return std::nullopt;
        }
        i = skipBlanks(i);
        if (i == literal.size())
            return value;
        if (!literal.sliced(i).startsWith(QStringLiteral("||")))
            return std::nullopt;
        i = skipBlanks(i + 2);
    }
}

namespace {

// The bound value of a filter example, typed by its field; invalid when the
// text is not a value of that type.
QVariant typedValue(const MyRec& rec, const QString& value, QString& literal)
{
    if (rec.FIELD_TYPE == QStringLiteral("C") || rec.FIELD_TYPE == QStringLiteral("D")) {
        literal = TextLiteral(value);
        if (rec.FIELD_TYPE == QStringLiteral("C"))
            return value;
        // the program's one date reader; a time after the date compares too
        const kv::core::DateAndTime read = kv::core::ReadDateAndTime(value);
        if (!read.date.isValid())
            return {};
        return read.time.isValid() ? QVariant(QDateTime(read.date, read.time)) : QVariant(read.date);
    }
    literal = PlainDecimal(value);
    if (literal.isEmpty() || literal.size() > 19)
        return {};
    bool ok = false;
    const qsizetype dot = literal.indexOf(u'.');
    if (dot < 0) {
        const qint64 n = literal.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(); // beyond 64 bits: no number of any column
    }
    if (literal.size() - dot - 1 > 9)
        return {};
    QString digits = literal;
    digits.remove(u'.');
    const qint64 scaled = digits.toLongLong(&ok);
    return ok ? QVariant::fromValue(kv::db::ScaledInt{scaled, static_cast<int>(literal.size() - dot - 1)}) : QVariant();
}

} // namespace

QString FilterStructureError(const std::vector<FilterItem>& items)
{
    std::vector<int> open; // rows of the parentheses not yet closed
    const FilterItem* before = nullptr;
    for (const FilterItem& item : items) {
        // an operand is due at the start, after "VAI" and after "("
        const bool operandDue = !before || before->kind == FilterItem::Or || before->kind == FilterItem::Open;
        switch (item.kind) {
        case FilterItem::Or:
            if (operandDue)
                return QStringLiteral("Filtra %1. rindā \"VAI\" nav nosacījuma pirms tā.").arg(item.row);
            break;
        case FilterItem::Close:
            if (open.empty())
                return QStringLiteral("Filtra %1. rindā aizverošajai iekavai nav atverošās iekavas.").arg(item.row);
            if (before && before->kind == FilterItem::Open)
                return QStringLiteral("Filtra %1. rindā iekavās nav neviena nosacījuma.").arg(before->row);
            if (before && before->kind == FilterItem::Or)
                return QStringLiteral("Filtra %1. rindā \"VAI\" nav nosacījuma aiz tā.").arg(before->row);
            open.pop_back();
            break;
        case FilterItem::Open:
            open.push_back(item.row);
            break;
        case FilterItem::Condition:
            break;
        }
        before = &item;
    }
    if (before && before->kind == FilterItem::Or)
        return QStringLiteral("Filtra %1. rindā \"VAI\" nav nosacījuma aiz tā.").arg(before->row);
    if (!open.empty())
        return QStringLiteral("Filtra %1. rindā atverošā iekava nav aizvērta.").arg(open.back());
    return {};
}

GeneratedList GenerateSql(const ListChoices& c, const ListSettings& settings, const FilterGrid& filter,
                          const std::vector<MyRec>& fieldList)
{
    GeneratedList g;
    JoinWalk walk(fieldList);
    const bool anySum = std::any_of(c.sum.begin(), c.sum.end(), [](const Candidate& e) { return e.checked; });
    const bool anyGroup = std::any_of(c.group.begin(), c.group.end(), [](const Candidate& e) { return e.checked; });
    const bool grouped = (!settings.subtotals && anySum) || anyGroup;

    for (const MyRec& col : c.columns) {
        const QString& n = col.FIELD_NAME;
        if (!IsQualifiedColumn(n)) {
            g.error = QStringLiteral("Lauks \"%1\" nav derīgs vārdnīcas lauks.").arg(col.FIELD_DESC);
            return g;
        }
        if (!isNumeric(col, c)) {
            g.selectList += n + QStringLiteral(", ");
            if (grouped) {
                if (settings.subtotals)
                    g.groupSubtotalList += n + QStringLiteral(", ");
                else
                    g.groupByList += n + QStringLiteral(", ");
            }
        } else {
            QString item = n;
            if (settings.sumMode == 0 || settings.subtotals) {
                for (const Candidate& e : c.sum) {
                    if (!e.checked || e.rec.FIELD_NAME != n)
                        continue;
                    if (!settings.subtotals) {
                        item = QStringLiteral("SUM(") + n + u')';
                        break;
                    }
                    g.sumSubtotalList += n + QStringLiteral(", ");
                }
            }
            g.selectList += item + QStringLiteral(", ");
            if (grouped && !settings.subtotals && !item.startsWith(QStringLiteral("SUM(")))
                g.groupByList += n + QStringLiteral(", ");
        }
        walk.addField(n);
        g.widths << QString::number(col.Width);
    }

    for (const Candidate& e : c.sort) {
        if (!e.checked)
            continue;
        for (size_t j = 0; j < c.columns.size(); ++j)
            if (c.columns[j].FIELD_NAME == e.rec.FIELD_NAME)
                g.orderByList += QString::number(j + 1) + QStringLiteral(", ");
    }

    // The filter, read first into its items (conditions with their typed
    // values, "VAI", "(" and ")"), checked to be one well-formed condition,
    // then written: the literal form for the file and the printout's filter
    // line, the parameter form for the statement that runs.
    std::vector<FilterItem> items;
    int paramNo = 0;
    for (size_t i = 0; i < filter.rows.size(); ++i) {
        const FilterRow& row = filter.rows[i];
        const int rowNo = static_cast<int>(i) + 1;
        const bool nullTest = row.op == QStringLiteral("IS NULL") || row.op == QStringLiteral("IS NOT NULL");
        const bool takes = (!row.field.isEmpty() && !row.op.isEmpty() && !row.value.isEmpty()) || row.isMarker() || nullTest;
        if (!takes)
            continue;
        if (row.op == OrMarker) {
            items.push_back({FilterItem::Or, rowNo});
            continue;
        }
        if (row.op == OpenMarker) {
            items.push_back({FilterItem::Open, rowNo});
            continue;
        }
        if (row.op == CloseMarker) {
            items.push_back({FilterItem::Close, rowNo});
            continue;
        }
        const QString opText = OperatorText(row.op);
        if (opText.isEmpty() || !IsQualifiedColumn(row.rec.FIELD_NAME) || row.field.isEmpty())
            continue;
        FilterItem item{FilterItem::Condition, rowNo};
        item.field = row.rec.FIELD_NAME;
        item.lit = u' ' + row.rec.FIELD_NAME + opText;
        item.par = item.lit;
        if (!nullTest) {
            g.error = FilterValueOutsideCodePage(row.field, row.value);
            if (!g.error.isEmpty())
                return g;
            QString literal;
            const QVariant value = typedValue(row.rec, row.value, literal);
            if (!value.isValid()) {
                // a value a file brings can run to a megabyte: its beginning is quoted
                const QString shown = kv::ui::ShownLine(row.value);
                g.error = row.rec.FIELD_TYPE == QStringLiteral("D")
                    ? QStringLiteral("Filtra laukam \"%1\" vērtība \"%2\" nav datums (dd.mm.gggg).").arg(row.field, shown)
                    : QStringLiteral("Filtra laukam \"%1\" vērtība \"%2\" nav skaitlis.").arg(row.field, shown);
                return g;
            }
            item.lit += literal;
            const QString name = QStringLiteral("P%1").arg(++paramNo);
            if (value.metaType() == QMetaType::fromType<kv::db::ScaledInt>()) {
                // a fraction keeps its decimals against a whole-number column;
                // the scale is a count of digits, not user text
                item.par += QStringLiteral("CAST(:%1 AS NUMERIC(18, %2))").arg(name).arg(value.value<kv::db::ScaledInt>().scale);
            } else if (value.metaType().id() == QMetaType::LongLong) {
                // a whole number beyond a small column's range compares, not overflows
                item.par += QStringLiteral("CAST(:%1 AS BIGINT)").arg(name);
            } else {
                item.par += u':' + name;
            }
            g.params.insert(name, value);
        }
        items.push_back(item);
    }
    g.error = FilterStructureError(items);
    if (!g.error.isEmpty())
        return g;

    QString& lit = g.filterText;
    QString par;
    for (size_t i = 0; i < items.size(); ++i) {
        const FilterItem& item = items[i];
        // " AND " between two items unless the one before opens an
        // alternative or a parenthesis (blank rows between them do not count)
        const bool afterOpening = i > 0 && (items[i - 1].kind == FilterItem::Or || items[i - 1].kind == FilterItem::Open);
        const bool joined = (item.kind == FilterItem::Condition || item.kind == FilterItem::Open)
            && (!walk.conditions.isEmpty() || !lit.isEmpty()) && !afterOpening;
        if (joined) {
            lit += And;
            par += And;
        }
        switch (item.kind) {
        case FilterItem::Or:
            lit += QStringLiteral(" OR ");
            par += QStringLiteral(" OR ");
            break;
        case FilterItem::Open:
            lit += QStringLiteral(" ( ");
            par += QStringLiteral(" ( ");
            break;
        case FilterItem::Close:
            lit += QStringLiteral(" ) ");
            par += QStringLiteral(" ) ");
            break;
        case FilterItem::Condition:
            lit += item.lit;
            par += item.par;
            walk.addField(item.field);
            break;
        }
    }

    // The rows listed are those of the tables that no join reaches through a
    // reference (the students of a student list); the key-1 row of such a
    // table is its placeholder ("Noteikts Nav"), no record of the college. A
    // placeholder that a listed row refers to (its programme "Nav noteikts")
    // stays, so that row is listed still.
    g.whereText = walk.joinText();
    g.fromList = walk.fromList();
    QString execWhere = g.whereText;
    for (const QString& t : walk.tables)
        if (!walk.referenced.count(t) && kv::core::HasPlaceholderRow(t))
            execWhere += (execWhere.isEmpty() ? QString() : And) + t + QStringLiteral(".ISN <> 1");

    // The statement that runs keeps the filter in parentheses of its own, so
    // an OR in the filter cannot loosen the join conditions (which would pair
    // every row with every row of the joined tables). The file's statement
    // keeps them too where that OR stands outside the grid's own
    // parentheses, so it finds the rows its list does; they stand close to
    // the filter, unlike the grid's between blanks, and reading the file
    // takes them away again.
    if (!lit.isEmpty()) {
        int depth = 0;
        bool looseOr = false;
        for (const FilterItem& item : items) {
            depth += item.kind == FilterItem::Open ? 1 : item.kind == FilterItem::Close ? -1 : 0;
            looseOr = looseOr || (item.kind == FilterItem::Or && depth == 0);
        }
        if (looseOr && !g.whereText.isEmpty()) {
            g.whereText += And + u'(' + (lit.startsWith(And) ? lit.mid(And.size()) : lit).trimmed() + u')';
        } else {
            if (!lit.startsWith(And) && !g.whereText.isEmpty())
                g.whereText += And;
            g.whereText += u' ' + lit;
        }
        const QString f = par.startsWith(And) ? par.mid(And.size()) : par;
        execWhere = execWhere.isEmpty() ? u'(' + f + u')' : execWhere + And + u'(' + f + u')';
    }

    cut(g.selectList, 2);
    cut(g.groupByList, 2);
    cut(g.orderByList, 2);
    cut(g.groupSubtotalList, 2);
    cut(g.sumSubtotalList, 2);

    g.sqlLines << QStringLiteral("SELECT ") + g.selectList << QStringLiteral("  FROM ") + g.fromList;
    if (!g.whereText.isEmpty())
        g.sqlLines << QStringLiteral("  WHERE ") + g.whereText;
    if (!g.groupByList.isEmpty())
        g.sqlLines << QStringLiteral("  GROUP BY ") + g.groupByList;
    if (!g.orderByList.isEmpty())
        g.sqlLines << QStringLiteral("  ORDER BY ") + g.orderByList;

    QStringList exec{QStringLiteral("SELECT ") + g.selectList, QStringLiteral("  FROM ") + g.fromList};
    if (!execWhere.isEmpty())
        exec << QStringLiteral("  WHERE ") + execWhere;
    if (!g.groupByList.isEmpty())
        exec << QStringLiteral("  GROUP BY ") + g.groupByList;
    if (!g.orderByList.isEmpty())
        exec << QStringLiteral("  ORDER BY ") + g.orderByList;
    g.sql = exec.join(u'\n');

    if (c.columns.empty())
        g.cannotRun = QStringLiteral("Nav izvēlēta neviena atskaites aile.");
    return g;
}

} // namespace kv::listgen
