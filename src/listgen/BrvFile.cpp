#include "listgen/BrvFile.h"

#include "platform/codepage/Cp1257.h"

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

// Cuts at the separators outside single-quoted values.
QList<Piece> cutWhere(const QString& w)
{
    static const QStringList seps{QStringLiteral(" AND "), QStringLiteral(" OR "), QStringLiteral(" ( "),
                                  QStringLiteral(" ) ")};
    QList<Piece> pieces;
    QString current;
    bool quoted = false;
    qsizetype i = 0;
    while (i < w.size()) {
        const QChar ch = w[i];
        if (ch == u'\'') {
            quoted = !quoted; // a doubled quote flips twice
            current += ch;
            ++i;
            continue;
        }
        if (!quoted) {
            QString found;
            for (const QString& s : seps)
                if (w.mid(i, s.size()) == s) {
                    found = s;
                    break;
                }
            if (!found.isEmpty()) {
                pieces.append({current, found});
                current.clear();
                // the blank that ends a separator may begin the next one
                i += found.size() - 1;
                continue;
            }
        }
        current += ch;
        ++i;
    }
    pieces.append({current, {}});
    return pieces;
}

QString operatorWord(const QString& op)
{
    if (op == QStringLiteral("="))
        return QStringLiteral("Vienāds");
    if (op == QStringLiteral("=="))
        return QStringLiteral("Pilnīgi vienāds");
    if (op == QStringLiteral("!="))
        return QStringLiteral("Nav vienāds");
    if (op == QStringLiteral(">"))
        return QStringLiteral("Lielāks");
    if (op == QStringLiteral(">="))
        return QStringLiteral("Lielāks vienāds");
    if (op == QStringLiteral("<"))
        return QStringLiteral("Mazāks");
    if (op == QStringLiteral("<="))
        return QStringLiteral("Mazāks vienāds");
    return {};
}

// A piece without its quoted parts: a join condition is told from a
// condition by what stands outside the quotes, never by a value's text.
QString outsideQuotes(const QString& piece)
{
    QString out;
    bool quoted = false;
    for (const QChar ch : piece) {
        if (ch == u'\'')
            quoted = !quoted; // a doubled quote flips twice
        else if (!quoted)
            out += ch;
    }
    return out;
}

bool isJoin(const QString& piece)
{
    const QString outside = outsideQuotes(piece);
    return outside.contains(QStringLiteral(" = N_")) || outside.contains(QStringLiteral(" = O_"));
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
            const qsizetype blank = piece.indexOf(u' ');
            const QString field = blank < 0 ? piece : piece.left(blank);
            const int node = dict.findNode(field);
            if (node >= 0 && dict.nodes[static_cast<size_t>(node)].checkable) {
                const MyRec& rec = dict.recOf(node);
                const QString r = blank < 0 ? QString() : piece.mid(blank + 1).trimmed();
                const qsizetype b2 = r.indexOf(u' ');
                const QString op = b2 < 0 ? r : r.left(b2);
                QString word = operatorWord(op);
                QString value = b2 < 0 ? QString() : r.mid(b2 + 1);
                if (word.isEmpty()) {
                    if (r.startsWith(QStringLiteral("IS NOT NULL")))
                        word = QStringLiteral("IS NOT NULL");
                    else if (r.startsWith(QStringLiteral("IS NULL")))
                        word = QStringLiteral("IS NULL");
                    if (!word.isEmpty())
                        value.clear();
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
                    } else if (word.isEmpty()) {
                        // an operator the grid does not know: its row is passed over when the list is made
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
        }
    }
    res.ok = true;
    res.definition = std::move(d);
    return res;
}

} // namespace kv::listgen
