/*
 * Builds the yearly XML file of students' payments as Windows-1257 bytes. The payments of the year
 * are read and added up per student and payer, then every text is checked against the code page,
 * and only after that is the document written. The result carries either the bytes or a refusal
 * text naming the entries to correct. TaxDocument collects the text in Unicode, and the encoding
 * is a single step at the end.
 */
#include "finance/TaxXml.h"

#include "core/Amounts.h"
#include "finance/Money.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QXmlStreamWriter>

using kv::db::Query;

namespace kv::finance {

// Drops hyphens and white space wherever they stand: "AB-12 34" becomes "AB1234". Codes typed in
// different ways can then be compared as equal.
QString NormalisedCode(const QString& code)
{
    QString out;
    for (QChar c : code)
        if (c != u'-' && !c.isSpace())
            out += c;
    return out;
}

namespace {

// The document's layout is fixed line by line: every line break and tab is
// written as text between the elements, the elements and their escaping by
// the XML writer.
class TaxDocument {
public:
    TaxDocument() : m_w(&m_text) {}

    // Written as a processing instruction so that the encoding can be named by hand; it has to
    // agree with the cp1257 encoding applied to the finished text.
    void declaration()
    {
        m_w.writeProcessingInstruction(QStringLiteral("xml"),
                                       QStringLiteral("version=\"1.0\" encoding=\"Windows-1257\""));
        m_w.writeCharacters(QStringLiteral("\r\n"));
    }
    void start(const QString& name) { m_w.writeStartElement(name); }
    // Has to follow start() directly, while the root's start tag is still open; after a line break
    // has been written the declarations would no longer belong to it.
    void namespaces()
    {
        m_w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
        m_w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    }
    // a line break and the next line's indentation
    void line(int depth) { m_w.writeCharacters(QStringLiteral("\r\n") + QString(depth, u'\t')); }
    // an element with its text on one line; an empty one as a start tag
    // directly followed by its end tag
    void element(const QString& name, const QString& text)
    {
        m_w.writeStartElement(name);
        // Called for an empty text too: it closes the start tag, without which the writer would
        // shorten the element to a single self-closing tag.
        m_w.writeCharacters(text);
        m_w.writeEndElement();
    }
    void end() { m_w.writeEndElement(); }
    const QString& text() const { return m_text; }

private:
    // Declared before the writer, which holds a pointer to it: members are built in this order and
    // destroyed in reverse, so the string outlives the writer.
    QString m_text;
    QXmlStreamWriter m_w;
};

} // namespace

// Takes students whose ARZEMNIEKS is null, blank, 0 or F, and leaves out payments with an
// APMAKSVEIDS of 2; a null APMAKSVEIDS counts as 0 and stays in. SUMMA and PARPALIKUMS are added
// together for each payment.
TaxXmlResult TaxPaymentsXml(kv::db::Transaction& tr, int year, const QString& institutionRegNr, QChar decimalPoint)
{
    // money paid of both kinds, the student's own and the accounting's; a
    // debt cancellation is no money paid
    Query q(tr, QStringLiteral(
        "SELECT N_STUDENTS.PERS_KODS, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, O_APMAKS_HD.MAKSAT_REGNR, "
        "COALESCE(O_APMAKS_HD.SUMMA, 0) + COALESCE(O_APMAKS_HD.PARPALIKUMS, 0) AS S "
        "FROM O_APMAKS_HD JOIN N_STUDENTS ON N_STUDENTS.ISN = O_APMAKS_HD.ISSTUDENTS "
        "WHERE O_APMAKS_HD.DATUMS BETWEEN :A AND :B "
        "AND COALESCE(TRIM(N_STUDENTS.ARZEMNIEKS), '') IN ('', '0', 'F') "
        "AND COALESCE(O_APMAKS_HD.APMAKSVEIDS, 0) <> 2 "
        "ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, "
        "N_STUDENTS.PERS_KODS, O_APMAKS_HD.ISN"));
    // BETWEEN includes both ends, so payments dated 1 January and 31 December belong to the year.
    q.bind({{QStringLiteral("A"), QDate(year, 1, 1)}, {QStringLiteral("B"), QDate(year, 12, 31)}});
    q.exec();
    struct Row {
        QString code, name, payer;
        Cents sum = 0;
    };
    // rows keeps the order in which the query first meets each person, and index only finds a row
    // by its key. Writing from the map instead would sort the document by code.
    QList<Row> rows;
    QMap<QString, int> index;
    while (q.next()) {
        const QString code = kv::cp1257::blankControls(NormalisedCode(q.value(0).toString()));
        const QString name = kv::cp1257::blankControls(q.value(1).toString() + u' ' + q.value(2).toString());
        QString payer = kv::cp1257::blankControls(NormalisedCode(q.value(3).toString()));
        // No payer given means the student paid. Filling this in before the key is built puts such
        // payments in the same row as those where the student's own code was entered as payer.
        if (payer.isEmpty())
            payer = code;
        // The separator keeps neighbouring parts apart; without it "AB" + "C" and "A" + "BC" would
        // give the same key.
        const QString key = code + u'\x1f' + name + u'\x1f' + payer;
        if (!index.contains(key)) {
            index.insert(key, int(rows.size()));
            rows << Row{code, name, payer, 0};
        }
        // Added up in Cents, so a long series of payments gathers no floating-point error.
        rows[index.value(key)].sum += CentsOf(q, QStringLiteral("S"));
    }

    // what the code page cannot carry is said before anything is made
    const QString regNr = kv::cp1257::blankControls(institutionRegNr);
    // Collects all the entries that cannot be written, not just the first, so the user can correct
    // them in one go.
    QStringList unwritable;
    if (!kv::cp1257::canEncode(regNr))
        unwritable << QStringLiteral("iestādes reģistrācijas numurs \"%1\"").arg(regNr);
    for (const Row& r : rows)
        if (!kv::cp1257::canEncode(r.code + r.name + r.payer))
            unwritable << QStringLiteral("%1 (personas kods %2, maksātājs %3)").arg(r.name, r.code, r.payer);
    if (!unwritable.isEmpty()) {
        TaxXmlResult refused;
        refused.refusal = QStringLiteral("XML failu neveidoju: šajos datos ir zīmes, ko nevar ierakstīt Windows-1257 "
                                         "kodējumā. Izlabojiet tos un veidojiet failu vēlreiz !!!\n")
            + unwritable.join(u'\n');
        return refused;
    }

    TaxDocument d;
    d.declaration();
    d.start(QStringLiteral("DokAIISv1"));
    d.namespaces();
    d.line(1);
    d.element(QStringLiteral("NmrKods"), regNr);
    d.line(1);
    d.element(QStringLiteral("TaksGads"), QString::number(year).rightJustified(4, u'0'));
    d.line(1);
    d.start(QStringLiteral("Tab"));
    // A year without payments writes no R element, but the Tab element around them is still there.
    for (const Row& r : rows) {
        d.line(2);
        d.start(QStringLiteral("R"));
        d.line(3);
        d.element(QStringLiteral("PersonasKods"), r.code);
        d.line(3);
        d.element(QStringLiteral("VardsUzvards"), r.name);
        d.line(3);
        d.element(QStringLiteral("Summa"), kv::core::FixedText(r.sum, 2, 2, decimalPoint));
        d.line(3);
        d.element(QStringLiteral("SamKods"), r.payer);
        // Back to depth 2, so the closing tag of R lines up with its start tag; Tab, Fails and the
        // root are closed the same way at their own depths.
        d.line(2);
        d.end();
    }
    d.line(1);
    d.end();
    d.line(1);
    // This block is written for every file, with both of its elements empty.
    d.start(QStringLiteral("Fails"));
    d.line(2);
    d.element(QStringLiteral("DokDatnesNos"), QString());
    d.line(2);
    d.element(QStringLiteral("DokDatne"), QString());
    d.line(1);
    d.end();
    d.line(0);
    d.end();
    TaxXmlResult out;
    // The final line break is added outside the writer, after the root element has been closed.
    // The texts from the database passed canEncode above, so they are not checked again here.
    out.bytes = kv::cp1257::encode(d.text() + QStringLiteral("\r\n"));
    return out;
}

} // namespace kv::finance
