/*
 * Moves the old text list of semesters into N_SEMESTRI and then points older records at the new
 * rows. ParseOldSemesterList only reads text; MigrateSemesters runs it once the table is found
 * empty and claimed, inserts a row for each line and fills the empty semester links in five
 * tables. The order matters, because the links are looked up among the rows just inserted.
 * Everything happens in the caller's transaction, which is not committed here.
 */
#include "core/SemesterMigration.h"

#include "core/DateFormat.h"
#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

namespace kv::core {

QList<OldSemesterLine> ParseOldSemesterList(const QString& text)
{
    QList<OldSemesterLine> out;
    for (const QString& line : kv::cp1257::splitLines(text)) {
        if (line.trimmed().size() < 2) // a stray character after the last line end is no semester
            continue;
        const QStringList f = line.split(u'|');
        OldSemesterLine s;
        // value() gives an empty string for a field that is not there, so a short line yields
        // empty fields instead of failing.
        s.studyYear = f.value(0);
        s.number = f.value(1).trimmed();
        s.from = ReadDate(f.value(2));
        s.to = ReadDate(f.value(3));
        // The last three fields are taken only together; a line of five or six fields is read like
        // one of four.
        if (f.size() >= 7) {
            s.language = f.value(4);
            s.name = f.value(5);
            s.licence = f.value(6);
        }
        // Number 1 from 1 September 2010 to 31 January 2011 becomes "1-01.09.2010-31.01.2011". An
        // invalid date adds an empty part.
        if (s.name.isEmpty())
            s.name = s.number + u'-' + s.from.toString(QStringLiteral("dd.MM.yyyy")) + u'-'
                + s.to.toString(QStringLiteral("dd.MM.yyyy"));
        out << s;
    }
    return out;
}

void MigrateSemesters(kv::db::Transaction& tr)
{
    using kv::db::Query;
    // Any row at all means the list was moved before, which makes it harmless to call this on
    // every start.
    if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) SKAITS FROM N_SEMESTRI")).toInt() != 0)
        return;
    // The empty table is claimed by its key-1 row, inserted without a look
    // first: a workstation that moves the list at the same moment makes this
    // insert fail whether it has committed yet or not, and the start is run
    // again and finds the list moved (a look first could miss a row committed
    // just after the count and move the list twice).
    InsertPlaceholderRow(tr, QStringLiteral("N_SEMESTRI"));
    const QString list = Query::scalar(tr, QStringLiteral("SELECT FIRST 1 SEMESTRI FROM N_ISI")).toString();

    Query ins(tr, QStringLiteral(
        "INSERT INTO N_SEMESTRI (MACIBU_GADS, ISSTUDPROGR, SEMESTRIS, DATUMS_NO, DATUMS_LIDZ, VALODA, GNOS, LICENCES_NR) "
        "VALUES (:MACIBU_GADS, 1, :SEMESTRIS, :DATUMS_NO, :DATUMS_LIDZ, :VALODA, :GNOS, :LICENCES_NR)"));
    auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    for (const OldSemesterLine& s : ParseOldSemesterList(list)) {
        // The statement is prepared once and run for each line, so the previous line's values are
        // cleared first.
        ins.clearBindings();
        bool isNumber = false;
        const int number = s.number.toInt(&isNumber);
        // What cannot be read goes in as NULL: a number such as "1a", an invalid date, an empty
        // language or licence. The row itself is still inserted.
        ins.bind(QStringLiteral("MACIBU_GADS"), s.studyYear)
            .bind(QStringLiteral("SEMESTRIS"), isNumber ? QVariant(number) : QVariant())
            .bind(QStringLiteral("DATUMS_NO"), s.from.isValid() ? QVariant(s.from) : QVariant())
            .bind(QStringLiteral("DATUMS_LIDZ"), s.to.isValid() ? QVariant(s.to) : QVariant())
            .bind(QStringLiteral("VALODA"), orNull(s.language))
            .bind(QStringLiteral("GNOS"), s.name)
            .bind(QStringLiteral("LICENCES_NR"), orNull(s.licence));
        ins.exec();
    }

    // Only links still NULL are touched, so one already set is kept, and a record without a
    // matching semester stays NULL. FIRST 1 keeps the subquery to a single row when several
    // semesters match. N_STUDKURSS is matched by semester number alone, the other tables by study
    // year as well.
    for (const char* sql : {
             "UPDATE O_ATZIMES SET O_ATZIMES.ISSEMESTRIS = (SELECT FIRST 1 N_SEMESTRI.ISN FROM N_SEMESTRI WHERE "
             "N_SEMESTRI.SEMESTRIS=O_ATZIMES.SEMESTRIS AND N_SEMESTRI.MACIBU_GADS=O_ATZIMES.MAC_GADS) "
             "WHERE O_ATZIMES.ISSEMESTRIS IS NULL",
             "UPDATE O_STUDPLANI SET O_STUDPLANI.ISSEMESTRIS = (SELECT FIRST 1 N_SEMESTRI.ISN FROM N_SEMESTRI WHERE "
             "N_SEMESTRI.SEMESTRIS=O_STUDPLANI.SEMESTRIS AND N_SEMESTRI.MACIBU_GADS=O_STUDPLANI.MAC_GADS) "
             "WHERE O_STUDPLANI.ISSEMESTRIS IS NULL",
             "UPDATE N_STUDKURSS SET N_STUDKURSS.ISSEMESTRIS = (SELECT FIRST 1 N_SEMESTRI.ISN FROM N_SEMESTRI WHERE "
             "N_SEMESTRI.SEMESTRIS=N_STUDKURSS.SEMESTRIS) WHERE N_STUDKURSS.ISSEMESTRIS IS NULL",
             "UPDATE N_STUDENTS SET N_STUDENTS.ISSEMESTRIS = (SELECT FIRST 1 N_SEMESTRI.ISN FROM N_SEMESTRI WHERE "
             "N_SEMESTRI.SEMESTRIS=N_STUDENTS.SEMESTRIS AND N_SEMESTRI.MACIBU_GADS=N_STUDENTS.MAC_GADS) "
             "WHERE N_STUDENTS.ISSEMESTRIS IS NULL",
             "UPDATE O_PAVELE_HD SET O_PAVELE_HD.ISSEMESTRIS_UZ = (SELECT FIRST 1 N_SEMESTRI.ISN FROM N_SEMESTRI WHERE "
             "N_SEMESTRI.SEMESTRIS=O_PAVELE_HD.SEMESTRIS_UZ AND N_SEMESTRI.MACIBU_GADS=O_PAVELE_HD.MAC_GADS_UZ) "
             "WHERE O_PAVELE_HD.ISSEMESTRIS_UZ IS NULL"})
        Query::execute(tr, QString::fromLatin1(sql));
}

} // namespace kv::core
