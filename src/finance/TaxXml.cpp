#include "finance/TaxXml.h"

#include "finance/Balance.h"
#include "finance/Money.h"
#include "platform/db/Query.h"

#include <QList>
#include <QMap>
#include <QXmlStreamWriter>

using kv::db::Query;

namespace kv::finance {

QString NormalisedCode(const QString& code)
{
    QString out;
    for (QChar c : code)
        if (c != u'-' && !c.isSpace())
            out += c;
    return out;
}

QByteArray TaxPaymentsXml(kv::db::Transaction& tr, int year, const QString& institutionRegNr)
{
    Query q(tr, QStringLiteral(
        "SELECT N_STUDENTS.PERS_KODS, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, O_APMAKS_HD.MAKSAT_REGNR, "
        "COALESCE(O_APMAKS_HD.SUMMA, 0) + COALESCE(O_APMAKS_HD.PARPALIKUMS, 0) AS S "
        "FROM O_APMAKS_HD JOIN N_STUDENTS ON N_STUDENTS.ISN = O_APMAKS_HD.ISSTUDENTS "
        "WHERE O_APMAKS_HD.DATUMS BETWEEN :A AND :B "
        "AND COALESCE(TRIM(N_STUDENTS.ARZEMNIEKS), '') IN ('', '0', 'F') "
        "AND COALESCE(O_APMAKS_HD.APMAKSVEIDS, 0) <> 2 AND") + BalancePaymentCondition(0) + QStringLiteral(
        "ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, "
        "N_STUDENTS.PERS_KODS, O_APMAKS_HD.ISN"));
    q.bind({{QStringLiteral("A"), QDate(year, 1, 1)}, {QStringLiteral("B"), QDate(year, 12, 31)}});
    q.exec();
    struct Row {
        QString code, name, payer;
        Cents sum = 0;
    };
    QList<Row> rows;
    QMap<QString, int> index;
    while (q.next()) {
        const QString code = NormalisedCode(q.value(0).toString());
        const QString name = q.value(1).toString() + u' ' + q.value(2).toString();
        QString payer = NormalisedCode(q.value(3).toString());
        if (payer.isEmpty())
            payer = code;
        const QString key = code + u'\x1f' + name + u'\x1f' + payer;
        if (!index.contains(key)) {
            index.insert(key, int(rows.size()));
            rows << Row{code, name, payer, 0};
        }
        rows[index.value(key)].sum += CentsOf(q, QStringLiteral("S"));
    }

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(-1); // tabs
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("DokAIISv1"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    w.writeTextElement(QStringLiteral("NmrKods"), institutionRegNr);
    w.writeTextElement(QStringLiteral("TaksGads"), QString::number(year));
    w.writeStartElement(QStringLiteral("Tab"));
    for (const Row& r : rows) {
        w.writeStartElement(QStringLiteral("R"));
        w.writeTextElement(QStringLiteral("PersonasKods"), r.code);
        w.writeTextElement(QStringLiteral("VardsUzvards"), r.name);
        w.writeTextElement(QStringLiteral("Summa"), FormatAmountPoint(r.sum));
        w.writeTextElement(QStringLiteral("SamKods"), r.payer);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Fails"));
    w.writeTextElement(QStringLiteral("DokDatnesNos"), QString());
    w.writeTextElement(QStringLiteral("DokDatne"), QString());
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace kv::finance
