#include "documents/Fword.h"

#include "documents/MarkerEvaluator.h"

namespace kv::documents {

using kv::word::Paragraph;
using kv::word::Range;
using kv::word::Table;
using kv::word::WordError;

void FillRange(Range range, FillContext& context)
{
    MarkedText text(range.text(), [&range](int pos, int length, const QString& value) {
        range.replace(pos, length, value);
    });
    EvalRange(text, context);
}

namespace {

// A paragraph holding "[" and the paragraphs up to the one holding "]"
// (itself when it holds both): their text is evaluated once per record of
// the main data set and goes into the closing paragraph; the others go.
// Returns how many paragraphs after the opening one the block took.
int fillBlock(Paragraph opening, FillContext& context)
{
    const QString text = opening.text();
    const int open = int(text.indexOf(QLatin1Char('[')));
    QStringList lines;
    QList<Paragraph> consumed;
    Paragraph closing;
    QString suffix;
    const int close = int(text.indexOf(QLatin1Char(']'), open + 1));
    if (close >= 0) {
        lines << text.mid(open + 1, close - open - 1);
        suffix = text.mid(close + 1);
        closing = opening;
    } else {
        lines << text.mid(open + 1) + QLatin1Char('\r');
        for (Paragraph next = opening.next(); next.isValid(); next = next.next()) {
            const QString nextText = next.text();
            const int end = int(nextText.indexOf(QLatin1Char(']')));
            if (end >= 0) {
                lines << nextText.left(end);
                suffix = nextText.mid(end + 1);
                closing = next;
                break;
            }
            lines << nextText + QLatin1Char('\r');
            consumed << next;
        }
        if (!closing.isValid()) {
            // No "]" before a table or the end of the document: the block is
            // refused and no text is taken away.
            context.report(QStringLiteral("Atkārtojamais bloks \"%1\" nav noslēgts ar \"]\"; tas netika aizpildīts !!!")
                               .arg(text.trimmed()));
            return 0;
        }
    }

    DataSet* set = context.main;
    QString result = EvalTemplateText(text.left(open), context);
    if (set) {
        for (set->current = 0; set->current < set->size(); ++set->current) {
            for (const QString& line : lines)
                result += EvalTemplateText(line, context);
            if (set->current + 1 < set->size())
                result += QLatin1Char('\n');
        }
        set->current = qMax(0, set->size() - 1); // the walk ends on the last record
    }
    result += EvalTemplateText(suffix, context);

    closing.setText(result);
    if (!(closing == opening))
        opening.remove();
    for (Paragraph& p : consumed)
        p.remove();
    return int(consumed.size()) + (closing == opening ? 0 : 1);
}

void fillParagraphs(kv::word::Document& document, FillContext& context)
{
    const QList<Paragraph> paragraphs = document.paragraphs();
    for (int i = 0; i < paragraphs.size(); ++i) {
        Paragraph p = paragraphs[i];
        if (p.hasInlineObject())
            continue;
        if (p.text().contains(QLatin1Char('[')))
            i += fillBlock(p, context);
        else
            FillRange(p.range(), context);
    }
}

void stripBrackets(kv::word::Row row)
{
    for (int c = 0; c < row.cellCount(); ++c) {
        Range range = row.cell(c).range();
        range.replaceAll(QStringLiteral("["), {});
        range.replaceAll(QStringLiteral("]"), {});
    }
}

void fillRow(kv::word::Row row, FillContext& context)
{
    for (int c = 0; c < row.cellCount(); ++c)
        FillRange(row.cell(c).range(), context);
}

QString groupField(const QString& cellText)
{
    const int at = int(cellText.indexOf(QStringLiteral("GROUP<")));
    const int end = int(cellText.indexOf(QLatin1Char('>'), at + 6));
    return at < 0 || end < 0 ? QString() : cellText.mid(at + 6, end - at - 6);
}

// The rows of one detail walk: group copies and detail copies go in where
// the templates stand, in record order; then the templates go. Returns the
// index of the first row after the rows produced.
int fillDetail(Table& table, int detail, int groupRow, QString& lastGroup, FillContext& context)
{
    DataSet* set = context.detailTableCount == 1 ? context.main : context.second;
    int group = groupRow == detail - 1 ? groupRow : -1;
    QString field;
    if (group >= 0) {
        field = groupField(table.row(group).cell(0).text());
        if (set && set->size() > 0 && !set->hasField(field))
            group = -1; // no such field: no grouping, its template row stays as it is
    }
    // the row before which copies go: the group template, or the detail template
    int anchor = group >= 0 ? group : detail;
    if (set) {
        for (set->current = 0; set->current < set->size(); ++set->current) {
            if (group >= 0) {
                const QString value = ValueText(set->value(set->fieldIndex(field)), context.decimalPoint);
                if (value != lastGroup) {
                    lastGroup = value;
                    fillRow(table.insertCopy(anchor, anchor), context);
                    ++anchor;
                    ++group;
                    ++detail;
                }
            }
            kv::word::Row copy = table.insertCopy(detail, anchor);
            stripBrackets(copy);
            fillRow(copy, context);
            ++anchor;
            ++detail;
            if (group >= 0)
                ++group;
        }
        set->current = qMax(0, set->size() - 1);
    }
    table.removeRow(detail);
    if (group >= 0) {
        table.removeRow(group);
        return group;
    }
    return detail;
}

} // namespace

void FillTables(kv::word::Document& document, FillContext& context)
{
    QString lastGroup; // kept from one table to the next
    for (Table table : document.tables()) {
        bool counted = false;
        int groupRow = -1;
        for (int r = 0; r < table.rowCount();) {
            kv::word::Row row = table.row(r);
            if (row.cellCount() == 0) {
                ++r;
                continue;
            }
            const QString first = row.cell(0).text();
            if (first.contains(QLatin1Char('['))) {
                if (!counted) {
                    ++context.detailTableCount;
                    counted = true;
                }
                if (!row.cell(row.cellCount() - 1).text().contains(QLatin1Char(']'))) {
                    ++r; // not a complete detail row: left as written
                    continue;
                }
                r = fillDetail(table, r, groupRow, lastGroup, context);
                groupRow = -1;
            } else if (first.contains(QStringLiteral("GROUP<"))) {
                groupRow = r++;
            } else {
                for (int c = 0; c < row.cellCount(); ++c) {
                    try {
                        FillRange(row.cell(c).range(), context);
                    } catch (const WordError& e) {
                        context.report(QStringLiteral("Kļūda!!! ") + e.text());
                    }
                }
                ++r;
            }
        }
    }
}

void FillHeadersFooters(kv::word::Document& document, FillContext& context)
{
    for (const kv::word::Section& section : document.sections()) {
        for (const Range& header : section.headers)
            FillRange(header, context);
        for (const Range& footer : section.footers)
            FillRange(footer, context);
    }
}

void FillDocument(kv::word::Document& document, FillContext& context)
{
    fillParagraphs(document, context);
    FillTables(document, context);
    FillHeadersFooters(document, context);
}

} // namespace kv::documents
