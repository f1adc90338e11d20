#include "listgen/BrvFile.h"

#include "platform/codepage/Cp1257.h"

#include <QRegularExpression>

namespace kv::listgen {

namespace {

const QString Closing = QStringLiteral(" */");

QString comment(const QString& key, const QString& value)
{
    return QStringLiteral("/* ") + key + u'=' + value + Closing;
}

} // namespace

QString RefusedSettingText(const ListSettings& s)
{
    for (const QString& t : {s.head1, s.head2, s.head3, s.foot, s.decimals})
        if (t.contains(QStringLiteral("*/")) || t.contains(u'\n') || t.contains(u'\r'))
            return t;
    return {};
}

QStringList DefinitionLines(const QString& dictTable, const GeneratedList& g, const ListSettings& s)
{
    QStringList lines;
    lines << QStringLiteral("/* SAKUMS=") + dictTable + Closing;
    lines << g.sqlLines;
    lines << comment(QStringLiteral("PIXELS"), g.widths.join(u','));
    lines << comment(QStringLiteral("HEAD_1"), s.head1) << comment(QStringLiteral("HEAD_2"), s.head2)
          << comment(QStringLiteral("HEAD_3"), s.head3) << comment(QStringLiteral("FOOT"), s.foot)
          << comment(QStringLiteral("DECIMAL"), s.decimals)
          << comment(QStringLiteral("LAPA"), QString::number(s.pageFormat))
          << comment(QStringLiteral("SUMFLAG"), QString::number(s.sumMode))
          << comment(QStringLiteral("STARPSUMFLAG"), s.subtotals ? QStringLiteral("-1") : QStringLiteral("0"))
          << comment(QStringLiteral("GROUPSTARPSUM"), g.groupSubtotalList)
          << comment(QStringLiteral("SUM_AR_STARPSUM"), g.sumSubtotalList);
    return lines;
}

QByteArray DefinitionBytes(const QStringList& lines)
{
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (kv::cp1257::canEncode(text))
        return kv::cp1257::encode(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

namespace {

// Every line of a definition ends with its line end, the last one too. A
// file whose last line has none was cut short inside that line (a copy
// broken off, a full disk): read on, it would bring a cut heading or filter
// and leave the settings of its missing lines as the window had them. A
// file of fewer lines, each whole, is still a definition.
bool wholeDefinition(const QString& text)
{
    return text.endsWith(u'\n') || text.endsWith(u'\r');
}

QStringList cutItems(const QString& text)
{
    QStringList items;
    for (const QString& i : text.split(QStringLiteral(", ")))
        if (!i.trimmed().isEmpty())
            items << i.trimmed();
    return items;
}

// The value between "KEY=" and the closing " */".
QString commentValue(const QString& line, int from)
{
    QString v = line.mid(from);
    if (v.endsWith(Closing))
        v.chop(Closing.size());
    else if (v.endsWith(QStringLiteral("*/")))
        v.chop(2);
    return v;
}

void tickFirst(std::vector<Candidate>& list, const QString& name)
{
    for (Candidate& e : list)
        if (e.rec.FIELD_NAME == name) {
            e.checked = true;
            return;
        }
}

struct Piece {
    QString text;
    QString separator; // " AND ", " OR ", " ( ", " ) " or empty at the end
};

bool isBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

qsizetype skipBlanks(const QString& s, qsizetype i)
{
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

// The quote a walk through a WHERE text is inside (none when outside):
// single quotes enclose a value, double quotes a name; a doubled quote
// inside either closes and opens again.
void followQuotes(QChar ch, QChar& inside)
{
    if (inside.isNull()) {
        if (ch == u'\'' || ch == u'"')
            inside = ch;
    } else if (ch == inside) {
        inside = QChar();
    }
}

// The separator at `at`, after blanks or at the text's start, as the engine
// reads it: AND or OR in any case of letters, or a parenthesis, followed by
// a blank, a tab or the end. Empty when there is none.
QString separatorAt(const QString& w, qsizetype at)
{
    for (const QString& word : {QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("("), QStringLiteral(")")}) {
        const qsizetype after = at + word.size();
        if (w.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0 && (after == w.size() || isBlank(w[after])))
            return u' ' + word + u' ';
    }
    return {};
}

// Cuts at the separators outside quotes.
QList<Piece> cutWhere(const QString& w)
{
    QList<Piece> pieces;
    QString current;
    QChar quote;
    qsizetype i = 0;
    while (i < w.size()) {
        const qsizetype at = skipBlanks(w, i);
        if (quote.isNull() && (at > i || i == 0)) {
            const QString found = separatorAt(w, at);
            if (!found.isEmpty()) {
                pieces.append({current, found});
                current.clear();
                // the blank that ends a separator may begin the next one
                i = at + found.size() - 2;
                continue;
            }
        }
        if (at > i) {
            current += w.sliced(i, at - i);
            i = at;
            continue;
        }
        followQuotes(w[i], quote);
        current += w[i];
        ++i;
    }
    pieces.append({current, {}});
    return pieces;
}

// A piece without its quoted parts: a join condition is told from a
// condition by what stands outside the quotes, never by a value's text.
QString outsideQuotes(const QString& piece)
{
    QString out;
    QChar quote;
    for (const QChar ch : piece) {
        const bool outside = quote.isNull();
        followQuotes(ch, quote);
        if (outside && quote.isNull())
            out += ch;
    }
    return out;
}

bool isJoin(const QString& piece)
{
    const QString outside = outsideQuotes(piece);
    return outside.contains(QStringLiteral(" = N_")) || outside.contains(QStringLiteral(" = O_"));
}

// A name as the engine reads it: plain (a letter, then letters, digits, _
// and $) stands for its capitals in whatever case it is written; between
// double quotes it is exactly as written, a doubled quote one. `at` moves
// past it.
std::optional<QString> readName(const QString& s, qsizetype& at)
{
    if (at < s.size() && s[at] == u'"') {
        QString name;
        for (qsizetype i = at + 1; i < s.size(); ++i) {
            if (s[i] != u'"') {
                name += s[i];
            } else if (i + 1 < s.size() && s[i + 1] == u'"') {
                name += s[++i];
            } else {
                if (name.isEmpty())
                    return std::nullopt;
                at = i + 1;
                return name;
            }
        }
        return std::nullopt;
    }
    const auto letter = [](QChar ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); };
    qsizetype i = at;
    if (i >= s.size() || !letter(s[i]))
        return std::nullopt;
    while (i < s.size() && (letter(s[i]) || (s[i] >= u'0' && s[i] <= u'9') || s[i] == u'_' || s[i] == u'$'))
        ++i;
    const QString name = s.mid(at, i - at).toUpper();
    at = i;
    return name;
}

// TABLE.COLUMN as the engine reads it, blanks allowed around the point.
std::optional<QString> readColumn(const QString& s, qsizetype& at)
{
    qsizetype i = at;
    const std::optional<QString> table = readName(s, i);
    i = skipBlanks(s, i);
    if (!table || i >= s.size() || s[i] != u'.')
        return std::nullopt;
    i = skipBlanks(s, i + 1);
    const std::optional<QString> column = readName(s, i);
    if (!column)
        return std::nullopt;
    at = i;
    return *table + u'.' + *column;
}

// The engine's comparisons and the grid's word for each: "<>" and its other
// spellings are "not equal", "!<" (not less) is "greater or equal", "!>"
// "less or equal". "==", which the engine does not take, is the grid's own
// older form. Two signs are tried before one.
struct Comparison {
    QString text, word;
};
const Comparison Comparisons[] = {
    {QStringLiteral("<>"), QStringLiteral("Nav vienāds")},     {QStringLiteral("!="), QStringLiteral("Nav vienāds")},
    {QStringLiteral("^="), QStringLiteral("Nav vienāds")},     {QStringLiteral("~="), QStringLiteral("Nav vienāds")},
    {QStringLiteral(">="), QStringLiteral("Lielāks vienāds")}, {QStringLiteral("!<"), QStringLiteral("Lielāks vienāds")},
    {QStringLiteral("^<"), QStringLiteral("Lielāks vienāds")}, {QStringLiteral("~<"), QStringLiteral("Lielāks vienāds")},
    {QStringLiteral("<="), QStringLiteral("Mazāks vienāds")},  {QStringLiteral("!>"), QStringLiteral("Mazāks vienāds")},
    {QStringLiteral("^>"), QStringLiteral("Mazāks vienāds")},  {QStringLiteral("~>"), QStringLiteral("Mazāks vienāds")},
    {QStringLiteral("=="), QStringLiteral("Pilnīgi vienāds")}, {QStringLiteral("="), QStringLiteral("Vienāds")},
    {QStringLiteral(">"), QStringLiteral("Lielāks")},          {QStringLiteral("<"), QStringLiteral("Mazāks")},
};

// The grid's operator word for what follows a condition's field, `value`
// the text after a comparison; empty when it is neither a comparison with a
// value nor IS [NOT] NULL (in any case of letters, blanks or tabs between).
QString operatorWord(const QString& rest, QString& value)
{
    for (const Comparison& c : Comparisons)
        if (rest.startsWith(c.text)) {
            value = rest.sliced(c.text.size()).trimmed();
            return value.isEmpty() ? QString() : c.word;
        }
    static const QRegularExpression nullTest(QStringLiteral("^IS[ \t]+(NOT[ \t]+)?NULL$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch test = nullTest.match(rest);
    if (!test.hasMatch())
        return {};
    return test.capturedLength(1) > 0 ? QStringLiteral("IS NOT NULL") : QStringLiteral("IS NULL");
}

// A condition the grid has no row for: read on without it, the list would
// be wider than the file's own statement.
QString conditionUnread(const QString& piece)
{
    return QStringLiteral("Filtra nosacījumu nevar nolasīt: %1 (filtrā var būt tikai lauks, salīdzinājums =, <>, !=, "
                          ">, >=, <, <= un vērtība vai lauks un IS NULL, IS NOT NULL)").arg(piece);
}

} // namespace

bool ParseFilterExpression(const QString& where, const FieldDictionary& dict, FilterGrid& grid, QString& message)
{
    auto addRow = [&](const FilterRow& r) {
        grid.rows.back() = r;
        grid.appendRow();
    };
    for (const Piece& p : cutWhere(where)) {
        const QString piece = p.text.trimmed();
        if (!piece.isEmpty() && !isJoin(piece)) {
            qsizetype at = 0;
            const std::optional<QString> field = readColumn(piece, at);
            if (!field) {
                message = conditionUnread(piece);
                return false;
            }
            const int node = dict.findNode(*field);
            if (node >= 0 && dict.nodes[static_cast<size_t>(node)].checkable) {
                const MyRec& rec = dict.recOf(node);
                QString value;
                const QString word = operatorWord(piece.sliced(skipBlanks(piece, at)), value);
                if (word.isEmpty()) {
                    message = conditionUnread(piece);
                    return false;
                }
                // a value is read as the engine reads the statement, or refused
                const bool text = rec.FIELD_TYPE == QStringLiteral("C") || rec.FIELD_TYPE == QStringLiteral("D");
                if (!value.isEmpty()) {
                    bool notClosed = false;
                    if (const std::optional<QString> read = ReadTextLiteral(value, &notClosed)) {
                        value = *read;
                    } else if (notClosed) {
                        message = QStringLiteral("Filtra vērtība nav noslēgta: %1").arg(piece);
                        return false;
                    } else if (text) {
                        message = QStringLiteral("Filtra vērtību nevar nolasīt: %1 (teksts jāraksta pēdiņās, pēdiņa "
                                                 "tekstā divkārša, rindas beigas kā ASCII_CHAR(10) vai ASCII_CHAR(13), "
                                                 "daļas savienotas ar ||)").arg(piece);
                        return false;
                    } else if (PlainDecimal(value).isEmpty()) {
                        message = QStringLiteral("Filtra laukam \"%1\" vērtība \"%2\" nav skaitlis.").arg(rec.FIELD_DESC, value);
                        return false;
                    }
                }
                FilterRow row;
                row.field = rec.FIELD_DESC;
                row.rec = rec;
                row.op = word;
                row.value = value;
                addRow(row);
            }
        }
        FilterRow marker;
        if (p.separator == QStringLiteral(" OR "))
            marker.op = OrMarker;
        else if (p.separator == QStringLiteral(" ( "))
            marker.op = OpenMarker;
        else if (p.separator == QStringLiteral(" ) "))
            marker.op = CloseMarker;
        if (!marker.op.isEmpty())
            addRow(marker);
    }
    return true;
}

namespace {

// A line's first word in capitals, as the engine reads a keyword: empty for
// a line of blanks.
QString firstWord(const QString& line)
{
    const QString t = line.trimmed();
    qsizetype end = 0;
    while (end < t.size() && !t[end].isSpace())
        ++end;
    return t.left(end).toUpper();
}

} // namespace

LoadResult ParseDefinition(const QByteArray& bytes, const QString& dictTable, const FieldDictionary& dict,
                           const ListSettings& current)
{
    LoadResult res;
    if (bytes.size() > MaxDefinitionBytes) {
        res.message = QStringLiteral("Fails ir pārāk liels saraksta definīcijai; nolasīšana nenotiks !!!");
        return res;
    }
    // A definition is the program's own file: without a mark it is code page
    // 1257 as written, never taken for UTF-8 where a capital before a sign
    // happens to make a UTF-8 character ("KOKĀ»"). One that does not decode
    // whole is refused: a garbled heading or filter value would come back
    // as the list's own.
    QString failure;
    const QString text = kv::cp1257::decodeFile(bytes, kv::cp1257::WithoutMark::CodePage1257, &failure);
    if (!failure.isEmpty()) {
        res.message = QStringLiteral("Failu nevar nolasīt: %1; nolasīšana nenotiks !!!").arg(failure);
        return res;
    }
    const QStringList lines = kv::cp1257::splitLines(text);
    if (lines.isEmpty()) {
        res.message = QStringLiteral("Nolasīšana nenotiks, nevarēju atvērt izvēlēto failu !!!");
        return res;
    }
    if (!wholeDefinition(text)) {
        res.message = QStringLiteral("Saraksta definīcijas fails ir nepilnīgs (tā beigas, iespējams, ir nogrieztas); "
                                     "nolasīšana nenotiks !!!");
        return res;
    }
    LoadedDefinition d;
    d.settings = current;
    d.filter.clear();
    ListChoices& c = d.choices;
    QStringList summed;
    for (qsizetype lineNo = 1; lineNo <= lines.size(); ++lineNo) {
        const QString& line = lines[lineNo - 1];
        const QString k = line.mid(3);
        if (line.startsWith(QStringLiteral("/*")) && line.contains(QStringLiteral("SAKUMS="))) {
            const QString table = commentValue(line, static_cast<int>(line.indexOf(u'=') + 1)).trimmed();
            if (table != dictTable) {
                res.message = QStringLiteral("Failā atrodas cita veida informācija. Jābūt ") + dictTable
                    + QStringLiteral(", bet ir ") + table;
                return res;
            }
        } else if (line.startsWith(QStringLiteral("SELECT "))) {
            for (QString item : cutItems(line.mid(7))) {
                bool wasSummed = false;
                if (item.startsWith(QStringLiteral("SUM(")) && item.endsWith(u')')) {
                    item = item.mid(4, item.size() - 5);
                    wasSummed = true;
                }
                const int node = dict.findNode(item);
                if (node < 0 || !dict.nodes[static_cast<size_t>(node)].checkable)
                    continue;
                if (std::any_of(c.columns.begin(), c.columns.end(), [&](const MyRec& r) { return r.FIELD_NAME == item; }))
                    continue; // a field is a column once
                c.toggleField(dict.recOf(node));
                if (wasSummed)
                    summed << item;
            }
            for (const QString& s : summed)
                tickFirst(c.sum, s);
        } else if (line.startsWith(QStringLiteral("  ORDER BY "))) {
            for (const QString& item : cutItems(line.mid(11))) {
                bool ok = false;
                const int k1 = item.toInt(&ok);
                if (ok && k1 >= 1 && k1 <= static_cast<int>(c.sort.size()))
                    c.sort[static_cast<size_t>(k1 - 1)].checked = true;
            }
        } else if (line.startsWith(QStringLiteral("  GROUP BY"))) {
            for (const QString& item : cutItems(line.mid(11)))
                tickFirst(c.group, item);
        } else if (line.startsWith(QStringLiteral("  WHERE "))) {
            QString message;
            if (!ParseFilterExpression(line.mid(8), dict, d.filter, message)) {
                res.message = QStringLiteral("Saraksta definīcijas %1. rindā: %2").arg(lineNo).arg(message);
                return res;
            }
        } else if (k.startsWith(QStringLiteral("PIXELS="))) {
            QString v = commentValue(line, 10).trimmed();
            const QStringList items = v.split(u',');
            for (int n = 0; n < items.size() && n < static_cast<int>(c.columns.size()); ++n) {
                bool ok = false;
                const int w = items[n].trimmed().toInt(&ok);
                if (ok && w > 0)
                    c.columns[static_cast<size_t>(n)].Width = std::min(w, 10000);
            }
        } else if (k.startsWith(QStringLiteral("HEAD_1="))) {
            d.settings.head1 = commentValue(line, 10);
        } else if (k.startsWith(QStringLiteral("HEAD_2="))) {
            d.settings.head2 = commentValue(line, 10);
        } else if (k.startsWith(QStringLiteral("HEAD_3="))) {
            d.settings.head3 = commentValue(line, 10);
        } else if (k.startsWith(QStringLiteral("FOOT="))) {
            d.settings.foot = commentValue(line, 8);
        } else if (k.startsWith(QStringLiteral("DECIMAL="))) {
            d.settings.decimals = commentValue(line, 11);
        } else if (k.startsWith(QStringLiteral("LAPA="))) {
            const QChar ch = line.size() > 8 ? line[8] : QChar();
            if (ch == u'0' || ch == u'1')
                d.settings.pageFormat = ch.digitValue();
        } else if (k.startsWith(QStringLiteral("SUMFLAG="))) {
            const QChar ch = line.size() > 11 ? line[11] : QChar();
            if (ch == u'0' || ch == u'1')
                d.settings.sumMode = ch.digitValue();
        } else if (k.startsWith(QStringLiteral("STARPSUMFLAG="))) {
            // the subtotal box comes back with the list, so a list saved with
            // subtotals prints with them again
            const QString v = commentValue(line, 16).trimmed();
            if (v == QStringLiteral("-1") || v == QStringLiteral("1"))
                d.settings.subtotals = true;
            else if (v == QStringLiteral("0"))
                d.settings.subtotals = false;
        } else if (k.startsWith(QStringLiteral("GROUPSTARPSUM="))) {
            for (const QString& item : cutItems(commentValue(line, 17)))
                tickFirst(c.group, item);
        } else if (k.startsWith(QStringLiteral("SUM_AR_STARPSUM="))) {
            for (const QString& item : cutItems(commentValue(line, 19)))
                tickFirst(c.sum, item.trimmed());
        } else if (const QString word = firstWord(line); word == QStringLiteral("WHERE")) {
            // the filter written otherwise than the program writes it (in
            // small letters, other blanks) is still the statement's filter
            QString message;
            if (!ParseFilterExpression(line.trimmed().sliced(word.size()), dict, d.filter, message)) {
                res.message = QStringLiteral("Saraksta definīcijas %1. rindā: %2").arg(lineNo).arg(message);
                return res;
            }
        } else if (!word.isEmpty() && !word.startsWith(QStringLiteral("/*")) && word != QStringLiteral("SELECT")
                   && word != QStringLiteral("FROM")) {
            // Any other line of the statement (a condition on a line of its
            // own, a grouping in small letters) changes what the file lists,
            // and the window would list otherwise without it. The columns and
            // tables are made anew from the fields chosen, so those lines are
            // passed over as the program's own are.
            res.message = QStringLiteral("Saraksta definīcijas %1. rindā: Rindu nevar nolasīt: %2 (sarakstā tā mainītu "
                                         "atlasītās rindas, bet programma to nelasa)")
                              .arg(lineNo)
                              .arg(line.trimmed());
            return res;
        }
    }
    res.ok = true;
    res.definition = std::move(d);
    return res;
}

} // namespace kv::listgen
