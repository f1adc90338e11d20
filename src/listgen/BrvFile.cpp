#include "listgen/BrvFile.h"

#include "core/ui/ListedResult.h"
#include "platform/codepage/Cp1257.h"

#include <QRegularExpression>
#include <QSet>

namespace kv::listgen {

namespace {

const QString Closing = QStringLiteral(" */");

// What a message quotes of a file's text: a line's beginning at most (a
// line can run to a megabyte, which no box shows and one takes long to lay
// out).
QString quoted(const QString& text)
{
    return kv::ui::ShownLine(text);
}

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

// The most pieces a WHERE text is cut into: every item of the filter
// (condition, "VAI", parenthesis) makes one, and a join or an AND at most
// one more each.
constexpr qsizetype FilterPieces = 2 * MaxDefinitionItems + 2;

const QString AndSeparator = QStringLiteral(" AND ");
const QString OrSeparator = QStringLiteral(" OR ");
const QString OpenSeparator = QStringLiteral(" ( ");
const QString CloseSeparator = QStringLiteral(" ) ");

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

// Cuts at the separators outside quotes; stops once there are more pieces
// than `most` (the last piece then holds nothing of the rest).
QList<Piece> cutWhere(const QString& w, qsizetype most)
{
    QList<Piece> pieces;
    QString current;
    QChar quote;
    qsizetype i = 0;
    while (i < w.size() && pieces.size() <= most) {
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

// A sign that goes on a comparison: "==", "=<" and the like are no
// comparison of the engine's.
bool comparisonSign(QChar ch)
{
    return QStringLiteral("=<>!^~").contains(ch);
}

// Two fields compared for equality, the form of a join: TABLE.COLUMN =
// TABLE.COLUMN and nothing else, given back as "TABLE.COLUMN = TABLE.COLUMN"
// in the names the engine reads. None for anything else (a value on either
// side included), however much it looks like one.
std::optional<QString> twoFieldsEqual(const QString& piece)
{
    qsizetype at = 0;
    const std::optional<QString> left = readColumn(piece, at);
    if (!left)
        return std::nullopt;
    at = skipBlanks(piece, at);
    if (at >= piece.size() || piece[at] != u'=' || (at + 1 < piece.size() && comparisonSign(piece[at + 1])))
        return std::nullopt;
    at = skipBlanks(piece, at + 1);
    const std::optional<QString> right = readColumn(piece, at);
    if (!right || skipBlanks(piece, at) != piece.size())
        return std::nullopt;
    return *left + QStringLiteral(" = ") + *right;
}

// For each character of `s`, whether it stands outside quotes (and is no
// quote itself).
std::vector<bool> outsideQuotes(const QString& s)
{
    std::vector<bool> outside(static_cast<size_t>(s.size()));
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool before = quote.isNull();
        followQuotes(s[i], quote);
        outside[static_cast<size_t>(i)] = before && quote.isNull();
    }
    return outside;
}

// The parentheses the program writes around a filter holding a "VAI" after
// the joins, as its run keeps it: "(" straight before the filter's first
// item, only joins before it, and its pair straight after the last item,
// ending the text. The grid's own parentheses stand between blanks. The
// text without those two, so the filter's rows are read within them; as it
// is when it has none.
QString withoutFilterParentheses(const QString& w)
{
    const std::vector<bool> outside = outsideQuotes(w);
    qsizetype open = 0;
    while (open < w.size() && !(outside[static_cast<size_t>(open)] && (w[open] == u'(' || w[open] == u')')))
        ++open;
    if (open >= w.size() || w[open] != u'(' || (open > 0 && !isBlank(w[open - 1])) || open + 1 >= w.size()
        || isBlank(w[open + 1]))
        return w;
    const QList<Piece> before = cutWhere(w.left(open), FilterPieces);
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QString text = before[i].text.trimmed();
        const bool joined = before[i].separator == AndSeparator && twoFieldsEqual(text);
        if (i + 1 == before.size() ? !text.isEmpty() : !joined)
            return w;
    }
    int depth = 0;
    for (qsizetype i = open; i < w.size(); ++i) {
        if (!outside[static_cast<size_t>(i)] || (w[i] != u'(' && w[i] != u')'))
            continue;
        depth += w[i] == u'(' ? 1 : -1;
        if (depth > 0)
            continue;
        if (skipBlanks(w, i + 1) != w.size() || isBlank(w[i - 1]))
            return w;
        QString inside = w;
        inside[open] = u' ';
        inside[i] = u' ';
        return inside;
    }
    return w;
}

// The engine's comparisons and the grid's word for each: "<>" and its other
// spellings are "not equal", "!<" (not less) is "greater or equal", "!>"
// "less or equal". Two signs are tried before one.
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
    {QStringLiteral("="), QStringLiteral("Vienāds")},          {QStringLiteral(">"), QStringLiteral("Lielāks")},
    {QStringLiteral("<"), QStringLiteral("Mazāks")},
};

// The grid's operator word for what follows a condition's field, `value`
// the text after a comparison; empty when it is neither a comparison with a
// value nor IS [NOT] NULL (in any case of letters, blanks or tabs between).
QString operatorWord(const QString& rest, QString& value)
{
    for (const Comparison& c : Comparisons)
        if (rest.startsWith(c.text)) {
            value = rest.sliced(c.text.size()).trimmed();
            // "==" and the like, which the engine refuses, are none
            if (value.isEmpty() || comparisonSign(value[0]))
                return {};
            return c.word;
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
                          ">, >=, <, <= un vērtība vai lauks un IS NULL, IS NOT NULL)").arg(quoted(piece));
}

// Two fields compared where the program writes no join of them: read as a
// join, the list would pair rows the statement does not (or leave out a
// condition that narrows it).
QString notAJoin(const QString& piece)
{
    return QStringLiteral("Filtra nosacījumu nevar nolasīt: %1 (divus laukus programma salīdzina tikai tabulu saitēs, ko tā "
                          "pati raksta izvēlētajiem laukiem WHERE sākumā)").arg(quoted(piece));
}

// One condition piece into its grid row; false with the message when the
// grid has no row for it or its value is none of its field's.
bool readCondition(const QString& piece, const FieldDictionary& dict, FilterRow& row, FilterReading& read, QString& message)
{
    qsizetype at = 0;
    const std::optional<QString> field = readColumn(piece, at);
    if (!field) {
        message = conditionUnread(piece);
        return false;
    }
    read.fields << *field;
    const int node = dict.findNode(*field);
    if (node < 0 || !dict.nodes[static_cast<size_t>(node)].checkable) {
        read.passedOver << quoted(piece);
        return true;
    }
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
        if (const std::optional<QString> literal = ReadTextLiteral(value, &notClosed)) {
            // a row without its value takes no part in the list: read into
            // one, an empty text would list everyone the statement does not
            if (literal->isEmpty()) {
                message = QStringLiteral("Filtra vērtība ir tukša: %1 (filtra rinda bez vērtības sarakstā nepiedalās)")
                              .arg(quoted(piece));
                return false;
            }
            value = *literal;
        } else if (notClosed) {
            message = QStringLiteral("Filtra vērtība nav noslēgta: %1").arg(quoted(piece));
            return false;
        } else if (text) {
            message = QStringLiteral("Filtra vērtību nevar nolasīt: %1 (teksts jāraksta pēdiņās, pēdiņa "
                                     "tekstā divkārša, rindas beigas kā ASCII_CHAR(10) vai ASCII_CHAR(13), "
                                     "daļas savienotas ar ||)").arg(quoted(piece));
            return false;
        } else if (PlainDecimal(value).isEmpty()) {
            message =
                QStringLiteral("Filtra laukam \"%1\" vērtība \"%2\" nav skaitlis.").arg(rec.FIELD_DESC, quoted(value));
            return false;
        }
    }
    row.field = rec.FIELD_DESC;
    row.rec = rec;
    row.op = word;
    row.value = value;
    return true;
}

} // namespace

bool ParseFilterExpression(const QString& where, const FieldDictionary& dict, FilterGrid& grid, FilterReading& read,
                           QString& message)
{
    auto addRow = [&](const FilterRow& r) {
        grid.rows.back() = r;
        grid.appendRow();
    };
    const QList<Piece> pieces = cutWhere(withoutFilterParentheses(where), FilterPieces);
    // A filter no one makes in the grid: read on, it would fill the grid (or
    // the box telling what was passed over) with rows beyond count. (The
    // grid's own last row is the empty one.)
    const auto tooMany = [&] {
        const qsizetype items = read.joins.size() + read.passedOver.size() + static_cast<qsizetype>(grid.rows.size()) - 1;
        if (pieces.size() <= FilterPieces && items <= MaxDefinitionItems)
            return false;
        message = QStringLiteral("Filtrā ir vairāk nekā %1 nosacījumu, iekavu un \"VAI\"; tik garu filtru saraksta logs "
                                 "nelasa.").arg(MaxDefinitionItems);
        return true;
    };
    bool filterBegun = false; // a condition, "VAI" or a parenthesis read
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (tooMany())
            return false;
        const Piece& p = pieces[i];
        const QString piece = p.text.trimmed();
        if (p.separator == AndSeparator) {
            // the engine refuses an AND with no condition (or parenthesis) on a side
            const bool before = !piece.isEmpty() || (i > 0 && pieces[i - 1].separator == CloseSeparator);
            const bool after = i + 1 < pieces.size()
                && (!pieces[i + 1].text.trimmed().isEmpty() || pieces[i + 1].separator == OpenSeparator);
            if (!before || !after) {
                message = QStringLiteral("Filtrā AND nav nosacījuma %1 tā: %2")
                              .arg(before ? QStringLiteral("aiz") : QStringLiteral("pirms"), quoted(where.trimmed()));
                return false;
            }
        }
        if (!piece.isEmpty()) {
            if (const std::optional<QString> join = twoFieldsEqual(piece)) {
                // the program writes its joins before the filter, joined by AND
                if (filterBegun) {
                    message = notAJoin(piece);
                    return false;
                }
                read.joins << *join;
                read.joinTexts << piece;
            } else {
                filterBegun = true;
                FilterRow row;
                if (!readCondition(piece, dict, row, read, message))
                    return false;
                if (!row.field.isEmpty())
                    addRow(row);
            }
        }
        FilterRow marker;
        if (p.separator == OrSeparator)
            marker.op = OrMarker;
        else if (p.separator == OpenSeparator)
            marker.op = OpenMarker;
        else if (p.separator == CloseSeparator)
            marker.op = CloseMarker;
        if (!marker.op.isEmpty()) {
            filterBegun = true;
            addRow(marker);
        }
    }
    return !tooMany();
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

// What follows a line's first word.
QString afterFirstWord(const QString& line)
{
    const QString t = line.trimmed();
    return t.sliced(firstWord(t).size());
}

// A line of the statement as the engine reads it: each comment a blank,
// also one opened on an earlier line and not yet closed (`inComment`
// carries it on), and "--" with the rest of its line. "/*" and "--" inside
// quotes are no comment.
QString outsideComments(const QString& line, bool& inComment)
{
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const bool pair = i + 1 < line.size();
        if (inComment) {
            if (line[i] == u'*' && pair && line[i + 1] == u'/') {
                inComment = false;
                out += u' ';
                ++i;
            }
            continue;
        }
        if (quote.isNull() && line[i] == u'-' && pair && line[i + 1] == u'-') {
            out += u' ';
            break;
        }
        if (quote.isNull() && line[i] == u'/' && pair && line[i + 1] == u'*') {
            inComment = true;
            ++i;
            continue;
        }
        followQuotes(line[i], quote);
        out += line[i];
    }
    return out;
}

// An item of a SELECT line as the program writes it: TABLE.COLUMN, or
// SUM(TABLE.COLUMN) for a summed column.
struct SelectItem {
    QString name;
    bool summed = false;
    QString text; // as written
};

// The items of a SELECT line, a comma between two (names as the engine reads
// them). None when it holds anything else (DISTINCT, an expression, a
// subquery): the window's columns would not show what the statement does.
std::optional<QList<SelectItem>> readSelectList(const QString& text)
{
    QList<SelectItem> items;
    if (text.trimmed().isEmpty())
        return items;
    const QStringList parts = text.split(u',');
    if (parts.size() > MaxDefinitionItems)
        return std::nullopt;
    for (const QString& part : parts) {
        const QString item = part.trimmed();
        SelectItem read;
        qsizetype at = skipBlanks(item, 3);
        if (item.left(3).compare(QStringLiteral("SUM"), Qt::CaseInsensitive) == 0 && at < item.size() && item[at] == u'(') {
            read.summed = true;
            at = skipBlanks(item, at + 1);
        } else {
            at = 0;
        }
        const std::optional<QString> name = readColumn(item, at);
        if (!name)
            return std::nullopt;
        at = skipBlanks(item, at);
        if (read.summed) {
            if (at >= item.size() || item[at] != u')')
                return std::nullopt;
            at = skipBlanks(item, at + 1);
        }
        if (at != item.size())
            return std::nullopt;
        read.name = *name;
        read.text = item;
        items << read;
    }
    return items;
}

// What follows "BY" on a GROUP BY or ORDER BY line (the words as the
// engine reads them: blanks or tabs between, any case of letters); none when
// the line's second word is not "BY".
std::optional<QString> afterBy(const QString& statement)
{
    const QString rest = afterFirstWord(statement);
    const qsizetype at = skipBlanks(rest, 0);
    if (at == 0 || rest.mid(at, 2).compare(QStringLiteral("BY"), Qt::CaseInsensitive) != 0
        || (at + 2 < rest.size() && !isBlank(rest[at + 2])))
        return std::nullopt;
    return rest.sliced(at + 2);
}

// The items of a FROM, GROUP BY or ORDER BY line, a comma between two with
// blanks or none; none when one is empty or there are more than the window
// takes.
std::optional<QStringList> clauseItems(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() > MaxDefinitionItems)
        return std::nullopt;
    QStringList items;
    for (const QString& part : parts) {
        items << part.trimmed();
        if (items.last().isEmpty())
            return std::nullopt;
    }
    return items;
}

// The names of such a line, each item read whole by `read` (as the engine
// reads a table's name or a field's); none when one is anything else (a
// WHERE, a JOIN, an alias, HAVING, an expression).
std::optional<QStringList> readNames(const QString& text, std::optional<QString> (*read)(const QString&, qsizetype&))
{
    const std::optional<QStringList> items = clauseItems(text);
    if (!items)
        return std::nullopt;
    QStringList names;
    for (const QString& item : *items) {
        qsizetype at = 0;
        const std::optional<QString> name = read(item, at);
        if (!name || at != item.size())
            return std::nullopt;
        names << *name;
    }
    return names;
}

// The tables of a FROM line (none at all on an empty one).
std::optional<QStringList> readTables(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringList() : readNames(text, readName);
}

// The column numbers of an ORDER BY line, each a column of the SELECT line;
// none when it holds anything else (a field, DESC, ROWS, FETCH).
std::optional<QList<int>> readOrdinals(const QString& text, qsizetype columns)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const std::optional<QStringList> items = clauseItems(text);
    if (!items)
        return std::nullopt;
    QList<int> ordinals;
    for (const QString& item : *items) {
        const int k = digits.match(item).hasMatch() ? item.toInt() : 0;
        if (k < 1 || k > columns)
            return std::nullopt;
        ordinals << k;
    }
    return ordinals;
}

QString sorted(QStringList list)
{
    list.sort();
    return list.join(u',');
}

// The statement's clauses, which the engine takes each once and in this order.
enum Clause { NoClause, SelectClause, FromClause, WhereClause, GroupByClause, OrderByClause };

// What a definition's statement lines hold, as read.
struct StatementRead {
    QList<SelectItem> select; // every item of the SELECT line, offered or not
    QStringList written;      // the columns taken, as the program writes them with their sums
    QString selectText;
    int selectLine = 0;
    std::optional<QStringList> fromTables;
    QString fromText;
    int fromLine = 0;
    FilterReading where; // what the WHERE line holds besides its rows
    int whereLine = 0;
    QStringList groupBy;
    QString groupText;
    int groupLine = 0;
    QList<int> orderBy;
    int orderLine = 0;
};

bool isColumn(const ListChoices& c, const QString& name)
{
    return std::any_of(c.columns.begin(), c.columns.end(), [&](const MyRec& r) { return r.FIELD_NAME == name; });
}

// The rest of a definition's reading once every line is read. The FROM line
// and the joins are checked against the file's fields; the sort ticks take
// the order of its ORDER BY; and the statement the list then runs (what the
// program writes for the definition as read) must sum and group as the
// file's, or the file is refused naming its line. What only the fields the
// window does not offer brought (their tables and joins, a grouping or
// order by them) goes with them and is told.
bool finishReading(const StatementRead& st, const FieldDictionary& dict, LoadedDefinition& d, LoadResult& res)
{
    ListChoices& c = d.choices;
    const auto refuse = [&res](int lineNo, const QString& text) {
        res.message = DefinitionLineMessage(lineNo, text);
        return false;
    };
    // The tables and joins are those the program writes for the file's
    // fields (the columns', then the conditions', as a run walks them), or
    // the file's statement lists other rows than its list would.
    QStringList selected;
    for (const SelectItem& item : st.select)
        selected << item.name;
    JoinWalk walk(dict.fieldList);
    for (const QString& name : selected + st.where.fields)
        walk.addField(name);
    for (qsizetype i = 0; i < st.where.joins.size(); ++i)
        if (!walk.conditions.contains(st.where.joins[i]))
            return refuse(st.whereLine, notAJoin(st.where.joinTexts[i]));
    if (st.fromLine > 0) {
        if (!st.fromTables || sorted(*st.fromTables) != sorted(walk.tables))
            return refuse(st.fromLine, QStringLiteral("Rindu nevar nolasīt: %1 (FROM rindā jābūt izvēlēto lauku "
                                                      "tabulām, atdalītām ar komatiem: %2)")
                                           .arg(quoted(st.fromText), walk.fromList()));
        for (const QString& join : walk.conditions)
            if (!st.where.joins.contains(join))
                return refuse(st.whereLine > 0 ? st.whereLine : st.fromLine,
                              QStringLiteral("Trūkst tabulu saites %1 (programma to raksta izvēlētajiem laukiem; bez tās "
                                             "katra rinda tiktu sapārota ar katru)").arg(join));
    }
    // the sort ticks in the order of the ORDER BY, so the list sorts as the file
    QStringList goneOrder;
    size_t next = 0;
    for (const int k : st.orderBy) {
        const QString& name = st.select[k - 1].name;
        if (!isColumn(c, name)) {
            const QString gone =
                DefinitionLineMessage(st.orderLine, QStringLiteral("kārtošana pēc %1 (ORDER BY %2)").arg(name).arg(k));
            if (!goneOrder.contains(gone))
                goneOrder << gone;
            continue;
        }
        const auto at = std::find_if(c.sort.begin() + static_cast<std::ptrdiff_t>(next), c.sort.end(),
                                     [&](const Candidate& e) { return e.rec.FIELD_NAME == name; });
        if (at == c.sort.end())
            continue; // sorted by it already
        std::rotate(c.sort.begin() + static_cast<std::ptrdiff_t>(next), at, at + 1);
        c.sort[next++].checked = true;
    }
    // A filter the run would refuse (a "VAI" or parenthesis with a side
    // empty) is refused as the file is read; a condition passed over can
    // have left that side empty, and is named.
    const GeneratedList g = GenerateSql(c, d.settings, d.filter, dict.fieldList);
    if (!g.error.isEmpty()) {
        QString why = g.error;
        if (const qsizetype n = st.where.passedOver.size(); n > 0)
            why += QStringLiteral(" Filtrā izlaists nosacījums, kura lauka šajā logā nav: %1%2")
                       .arg(st.where.passedOver.first(), n > 1 ? QStringLiteral(" (un vēl %1)").arg(n - 1) : QString());
        return refuse(st.whereLine > 0 ? st.whereLine : st.selectLine, why);
    }
    const auto items = [](const QString& list) { return list.isEmpty() ? QStringList() : list.split(QStringLiteral(", ")); };
    if (items(g.selectList) != st.written)
        return refuse(st.selectLine,
                      QStringLiteral("Rindu nevar nolasīt: %1 (SUM programma raksta tikai skaitļu laukiem, kad summē iekšējās "
                                     "rindas (SUMFLAG=0) bez starpsummām (STARPSUMFLAG=0); šai definīcijai tā rakstītu: %2)")
                          .arg(quoted(st.selectText), quoted(QStringLiteral("SELECT ") + g.selectList)));
    // grouped by the same fields, but for those that go
    QStringList goneGroups;
    QSet<QString> grouped;
    for (const QString& name : st.groupBy) {
        if (isColumn(c, name) || !selected.contains(name))
            grouped.insert(name);
        else if (const QString gone = DefinitionLineMessage(st.groupLine, QStringLiteral("grupēšana pēc %1").arg(name));
                 !goneGroups.contains(gone))
            goneGroups << gone;
    }
    const QStringList programGroups = items(g.groupByList);
    if (grouped != QSet<QString>(programGroups.begin(), programGroups.end())) {
        const QString written = programGroups.isEmpty()
            ? QStringLiteral("GROUP BY nerakstītu")
            : QStringLiteral("rakstītu: ") + quoted(QStringLiteral("GROUP BY ") + g.groupByList);
        return refuse(st.groupLine > 0 ? st.groupLine : st.selectLine,
                      QStringLiteral("Rindu nevar nolasīt: %1 (programma grupē tikai tad, ja summē vai grupē bez starpsummām, "
                                     "un tad pēc katras ailes, ko nesummē; šai definīcijai tā %2)")
                          .arg(quoted(st.groupLine > 0 ? st.groupText : st.selectText), written));
    }
    // told: the fields the window does not offer, and what they alone brought
    QStringList dropped;
    for (const SelectItem& item : st.select)
        if (!isColumn(c, item.name) && !dropped.contains(item.name)) {
            dropped << item.name;
            res.passedOver << DefinitionLineMessage(st.selectLine, quoted(item.text));
        }
    for (const QString& piece : st.where.passedOver)
        res.passedOver << DefinitionLineMessage(st.whereLine, piece);
    JoinWalk kept(dict.fieldList);
    for (const MyRec& col : c.columns)
        kept.addField(col.FIELD_NAME);
    for (const FilterRow& row : d.filter.rows)
        if (!row.isMarker() && !row.rec.FIELD_NAME.isEmpty())
            kept.addField(row.rec.FIELD_NAME);
    for (const QString& table : st.fromTables.value_or(QStringList()))
        if (!kept.tables.contains(table))
            res.goneWith << DefinitionLineMessage(st.fromLine, table);
    for (qsizetype i = 0; i < st.where.joins.size(); ++i)
        if (!kept.conditions.contains(st.where.joins[i]))
            res.goneWith << DefinitionLineMessage(st.whereLine, quoted(st.where.joinTexts[i]));
    res.goneWith << goneGroups << goneOrder;
    return true;
}

} // namespace

QString DefinitionLineMessage(int lineNo, const QString& text)
{
    return QStringLiteral("Saraksta definīcijas %1. rindā: %2").arg(lineNo).arg(text);
}

kv::ui::ListedMessage PassedOverMessage(const QStringList& passedOver, const QStringList& goneWith)
{
    return kv::ui::ListedResult(
        QStringLiteral("Saraksta definīcijā ir lauki, kādu šajā logā nav. Saraksts tos neievēro, tāpēc tas var "
                       "atšķirties no faila vaicājuma."),
        {{QStringLiteral("Izlaistie lauki un filtra nosacījumi:"), passedOver},
         {QStringLiteral("Ar tiem izlaistās tabulas, tabulu saites, grupēšana un kārtošana:"), goneWith}});
}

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
    StatementRead st;
    int lastClause = NoClause;
    bool inComment = false;
    for (qsizetype lineNo = 1; lineNo <= lines.size(); ++lineNo) {
        const QString& line = lines[lineNo - 1];
        const bool startsInComment = inComment;
        // the line as the engine reads the statement: a clause behind a
        // comment is one, a clause inside one is none
        const QString statement = outsideComments(line, inComment);
        const QString word = firstWord(statement);
        const QString k = line.mid(3);
        if (word.isEmpty()) {
            // the settings' own comment lines
            if (startsInComment || !line.startsWith(QStringLiteral("/*")))
                continue;
            if (line.contains(QStringLiteral("SAKUMS="))) {
                const QString table = commentValue(line, static_cast<int>(line.indexOf(u'=') + 1)).trimmed();
                if (table != dictTable) {
                    res.message = QStringLiteral("Failā atrodas cita veida informācija. Jābūt ") + dictTable
                        + QStringLiteral(", bet ir ") + quoted(table);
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
            }
            continue;
        }
        const auto refuseLine = [&](const QString& why) {
            res.message = DefinitionLineMessage(
                static_cast<int>(lineNo), QStringLiteral("Rindu nevar nolasīt: %1 (%2)").arg(quoted(line.trimmed()), why));
            return res;
        };
        Clause clause = NoClause;
        std::optional<QString> byList; // what follows GROUP BY or ORDER BY
        if (word == QStringLiteral("SELECT"))
            clause = SelectClause;
        else if (word == QStringLiteral("FROM"))
            clause = FromClause;
        else if (word == QStringLiteral("WHERE"))
            clause = WhereClause;
        else if ((word == QStringLiteral("GROUP") || word == QStringLiteral("ORDER")) && (byList = afterBy(statement)))
            clause = word == QStringLiteral("GROUP") ? GroupByClause : OrderByClause;
        if (clause == NoClause) {
            // Any other line of the statement (a condition on a line of its
            // own, HAVING, ROWS, FETCH) changes what the file lists, and the
            // window would list otherwise without it.
            return refuseLine(QStringLiteral("sarakstā tā mainītu atlasītās rindas, bet programma to nelasa"));
        }
        if (clause <= lastClause)
            return refuseLine(QStringLiteral("vaicājuma daļas SELECT, FROM, WHERE, GROUP BY un ORDER BY var būt katra tikai "
                                             "vienreiz un tikai šādā secībā"));
        lastClause = clause;
        switch (clause) {
        case SelectClause: {
            const std::optional<QList<SelectItem>> items = readSelectList(afterFirstWord(statement));
            if (!items)
                return refuseLine(QStringLiteral("SELECT rindā var būt tikai lauki TABULA.LAUKS vai SUM(TABULA.LAUKS), "
                                                 "atdalīti ar komatiem"));
            st.selectLine = static_cast<int>(lineNo);
            st.selectText = line.trimmed();
            st.select = *items;
            QStringList summed;
            for (const SelectItem& item : *items) {
                const int node = dict.findNode(item.name);
                if (node < 0 || !dict.nodes[static_cast<size_t>(node)].checkable)
                    continue;
                if (isColumn(c, item.name))
                    continue; // a field is a column once
                c.toggleField(dict.recOf(node));
                st.written << (item.summed ? QStringLiteral("SUM(") + item.name + u')' : item.name);
                if (item.summed)
                    summed << item.name;
            }
            for (const QString& name : summed)
                tickFirst(c.sum, name);
            break;
        }
        case FromClause:
            // the tables are made anew from the fields chosen; checked
            // against those once the whole file is read
            st.fromLine = static_cast<int>(lineNo);
            st.fromText = line.trimmed();
            st.fromTables = readTables(afterFirstWord(statement));
            break;
        case WhereClause: {
            QString message;
            st.whereLine = static_cast<int>(lineNo);
            if (!ParseFilterExpression(afterFirstWord(statement), dict, d.filter, st.where, message)) {
                res.message = DefinitionLineMessage(st.whereLine, message);
                return res;
            }
            break;
        }
        case GroupByClause: {
            const std::optional<QStringList> fields = readNames(*byList, readColumn);
            if (!fields)
                return refuseLine(QStringLiteral("GROUP BY rindā var būt tikai lauki TABULA.LAUKS, atdalīti ar komatiem"));
            st.groupLine = static_cast<int>(lineNo);
            st.groupBy = *fields;
            st.groupText = line.trimmed();
            for (const QString& name : st.groupBy)
                tickFirst(c.group, name);
            break;
        }
        case OrderByClause: {
            const std::optional<QList<int>> ordinals = readOrdinals(*byList, st.select.size());
            if (!ordinals)
                return refuseLine(QStringLiteral("ORDER BY rindā var būt tikai SELECT rindas aiļu numuri no 1 līdz %1, "
                                                 "atdalīti ar komatiem").arg(st.select.size()));
            st.orderLine = static_cast<int>(lineNo);
            st.orderBy = *ordinals;
            break;
        }
        case NoClause:
            break;
        }
    }
    if (!finishReading(st, dict, d, res))
        return res;
    res.ok = true;
    res.definition = std::move(d);
    return res;
}

} // namespace kv::listgen
