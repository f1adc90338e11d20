/*
 * Supplies the rows for an order's Word document and passes them with the template to the document
 * engine. The statement gives one row per student line of the order, with the order's own values
 * repeated on each.
 */
#include "affairs/OrderDocument.h"

#include "core/LiveRows.h"
#include "documents/WordEngine.h"

namespace kv::affairs {

QString OrderDocumentSql()
{
    // The order kind and the programme are outer joins, so a student line without either still
    // prints, with those fields empty. The live-row condition covers the student lines only, not
    // the header.
    return QStringLiteral(
        "SELECT O_PAVELE_HD.DATUMS, O_PAVELE_HD.NUMURS, N_PAVELES.GNOS AS PAVELES_VEIDS, N_STUDENTS.VARDS, "
        "N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, O_PAVELE_HD.FORMULEJUMS, O_PAVELE_HD.PAMATOJUMS, "
        "N_STUDPROGR.INOS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, O_PAVELE_HD.DATUMS_PARAKSTS, O_PAVELE_HD.ISUSER_NEW "
        "FROM O_PAVELE_DT JOIN O_PAVELE_HD ON O_PAVELE_HD.ISN = O_PAVELE_DT.ISPAVELE_HD "
        "JOIN N_STUDENTS ON N_STUDENTS.ISN = O_PAVELE_DT.ISSTUDENTS "
        "LEFT JOIN N_PAVELES ON N_PAVELES.ISN = O_PAVELE_HD.ISPAVELE "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE O_PAVELE_DT.ISPAVELE_HD = :ISPAVELE_HD AND %1 "
        "ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, O_PAVELE_DT.ISN")
        .arg(kv::core::LiveSql(QStringLiteral("O_PAVELE_DT")));
}

QString MakeOrderDocument(const QString& templateFile, int headerIsn)
{
    // an empty output name: the template's name and the time, never the template
    return kv::documents::MakeDOC(templateFile, QString(), OrderDocumentSql(),
                                  {{QStringLiteral("ISPAVELE_HD"), headerIsn}},
                                  {QStringLiteral("FORMULEJUMS"), QStringLiteral("PAMATOJUMS")});
}

} // namespace kv::affairs
