#include "listgen/SqlGeneration.h"

#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <set>

namespace kv::listgen {

namespace {

const QString And = QStringLiteral(" AND ");

struct Builder {
    const std::vector<MyRec>& fieldList;
    GeneratedList& g;
    QString execFilter;
    std::set<QString> walking; // tables on the current join walk

    void addFromTable(const QString& t)
    {
        if (t.isEmpty() || !IsIdentifier(t))
            return;
        if (g.fromList.contains(t + u','))
            return;
        g.fromList += t + QStringLiteral(", ");
    }

    static bool containsRef(const QString& where, const QString& rela)
    {
        return where.contains(rela + u' ') || where.endsWith(rela);
    }

    // From the table of a chosen field back to every table that refers to
    // it, and on. The visited set ends a cyclic or self-referring dictionary.
    void addJoinsForTable(const QString& fieldName)
    {
        const QString t = TablePart(fieldName);
        if (t.isEmpty() || walking.count(t))
            return;
        walking.insert(t);
        for (const MyRec& r : fieldList) {
            if (r.FILE_RELA.isEmpty() || TablePart(r.FILE_RELA) != t)
                continue;
            if (!IsQualifiedColumn(r.FIELD_NAME) || !IsQualifiedColumn(r.FILE_RELA))
                continue;
            addFromTable(t);
            addFromTable(TablePart(r.FIELD_NAME));
            if (!containsRef(g.whereText, r.FILE_RELA)) {
                if (!g.whereText.isEmpty())
                    g.whereText += And;
                g.whereText += r.FIELD_NAME + QStringLiteral(" = ") + r.FILE_RELA;
            }
            addJoinsForTable(r.FIELD_NAME);
        }
        walking.erase(t);
    }
};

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

namespace {

// The bound value of a filter example, typed by its field; invalid when the
// text is not a value of that type.
QVariant typedValue(const MyRec& rec, const QString& value, QString& literal)
{
    if (rec.FIELD_TYPE == QStringLiteral("C") || rec.FIELD_TYPE == QStringLiteral("D")) {
        literal = u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
        if (rec.FIELD_TYPE == QStringLiteral("C"))
            return value;
        const QString v = value.trimmed();
        const QDate d = QDate::fromString(v, QStringLiteral("dd.MM.yyyy"));
        if (d.isValid())
            return d;
        const QDateTime dt = QDateTime::fromString(v, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    literal = PlainDecimal(value);
    if (literal.isEmpty() || literal.size() > 19)
        return {};
    const qsizetype dot = literal.indexOf(u'.');
    if (dot < 0)
        return literal.toLongLong();
    if (literal.size() - dot - 1 > 9)
        return {};
    QString digits = literal;
    digits.remove(u'.');
    return QVariant::fromValue(kv::db::ScaledInt{digits.toLongLong(), static_cast<int>(literal.size() - dot - 1)});
}

} // namespace

GeneratedList GenerateSql(const ListChoices& c, const ListSettings& settings, const FilterGrid& filter,
                          const std::vector<MyRec>& fieldList)
{
    GeneratedList g;
    Builder b{fieldList, g, {}, {}};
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
        b.addFromTable(TableOfField(n));
        b.addJoinsForTable(n);
        g.widths << QString::number(col.Width);
    }

    for (const Candidate& e : c.sort) {
        if (!e.checked)
            continue;
        for (size_t j = 0; j < c.columns.size(); ++j)
            if (c.columns[j].FIELD_NAME == e.rec.FIELD_NAME)
                g.orderByList += QString::number(j + 1) + QStringLiteral(", ");
    }

    // The filter: the literal form for the file and the printout's filter
    // line, the parameter form for the statement that runs.
    QString& lit = g.filterText;
    QString& par = b.execFilter;
    int paramNo = 0;
    for (size_t i = 0; i < filter.rows.size(); ++i) {
        const FilterRow& row = filter.rows[i];
        const bool nullTest = row.op == QStringLiteral("IS NULL") || row.op == QStringLiteral("IS NOT NULL");
        const bool takes = (!row.field.isEmpty() && !row.op.isEmpty() && !row.value.isEmpty()) || row.isMarker() || nullTest;
        if (!takes)
            continue;
        const QString before = i == 0 ? QString() : filter.rows[i - 1].op;
        auto connector = [&] {
            if ((!g.whereText.isEmpty() || !lit.isEmpty()) && before != OrMarker && before != OpenMarker) {
                lit += And;
                par += And;
            }
        };
        if (row.op == OrMarker) {
            lit += QStringLiteral(" OR ");
            par += QStringLiteral(" OR ");
            continue;
        }
        if (row.op == OpenMarker) {
            connector();
            lit += QStringLiteral(" ( ");
            par += QStringLiteral(" ( ");
            continue;
        }
        if (row.op == CloseMarker) {
            lit += QStringLiteral(" ) ");
            par += QStringLiteral(" ) ");
            continue;
        }
        const QString opText = OperatorText(row.op);
        if (opText.isEmpty() || !IsQualifiedColumn(row.rec.FIELD_NAME) || row.field.isEmpty())
            continue;
        QString literal;
        QVariant value;
        if (!nullTest) {
            value = typedValue(row.rec, row.value, literal);
            if (!value.isValid()) {
                g.error = row.rec.FIELD_TYPE == QStringLiteral("D")
                    ? QStringLiteral("Filtra laukam \"%1\" vērtība \"%2\" nav datums (dd.mm.gggg).").arg(row.field, row.value)
                    : QStringLiteral("Filtra laukam \"%1\" vērtība \"%2\" nav skaitlis.").arg(row.field, row.value);
                return g;
            }
        }
        connector();
        lit += u' ' + row.rec.FIELD_NAME + opText + literal;
        par += u' ' + row.rec.FIELD_NAME + opText;
        if (!nullTest) {
            const QString name = QStringLiteral("P%1").arg(++paramNo);
            if (value.canConvert<kv::db::ScaledInt>() && value.metaType() == QMetaType::fromType<kv::db::ScaledInt>()) {
                // a fraction keeps its decimals against a whole-number column;
                // the scale is a count of digits, not user text
                par += QStringLiteral("CAST(:%1 AS NUMERIC(18, %2))").arg(name).arg(value.value<kv::db::ScaledInt>().scale);
            } else {
                par += u':' + name;
            }
            g.params.insert(name, value);
        }
        b.addFromTable(TableOfField(row.rec.FIELD_NAME));
        b.addJoinsForTable(row.rec.FIELD_NAME);
    }

    // The statement that runs keeps the filter in parentheses of its own, so
    // an OR in the filter cannot loosen the join conditions (which would pair
    // every row with every row of the joined tables).
    QString execWhere = g.whereText;
    if (!lit.isEmpty()) {
        if (!lit.startsWith(And) && !g.whereText.isEmpty())
            g.whereText += And;
        g.whereText += u' ' + lit;
        const QString f = par.startsWith(And) ? par.mid(And.size()) : par;
        execWhere = execWhere.isEmpty() ? u'(' + f + u')' : execWhere + And + u'(' + f + u')';
    }

    cut(g.selectList, 2);
    cut(g.groupByList, 2);
    cut(g.orderByList, 2);
    cut(g.groupSubtotalList, 2);
    cut(g.sumSubtotalList, 2);
    g.fromList = g.fromList.trimmed();
    while (g.fromList.endsWith(u',')) {
        g.fromList.chop(1);
        g.fromList = g.fromList.trimmed();
    }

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
        g.error = QStringLiteral("Nav izvēlēta neviena atskaites aile.");
    return g;
}

} // namespace kv::listgen
