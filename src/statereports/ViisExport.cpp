/*
 * Builds the five register files in memory and writes them to a folder as a separate step.
 * BuildViisFiles runs one query per file, turns each row into a record with ";" between the fields
 * and returns the encoded bytes, along with a list of whose values had to be cleaned.
 * WriteViisFiles takes finished bytes only: it writes all of them to private work files first and
 * then puts them in place under names made from the letter and the study year. A failure before
 * that last stage leaves the target folder as it was.
 */
#include "statereports/ViisExport.h"

#include "platform/codepage/Cp1257.h"
#include "core/Amounts.h"
#include "core/LiveRows.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"
#include "statereports/StatDefinitions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace kv::statereports {

using kv::db::Query;

namespace {

// A date up to and including this one counts as not set: 09.01.1900 gives an empty field,
// 10.01.1900 is written.
const QDate kWhenSetAfter(1900, 1, 9);

// The EXISTS over the student S (or a bound :STUDENT) of a live order of a
// programme-change kind signed after :SINCE. A cancelled order or line is
// no change of programme.
QString ProgrammeChangeExists(const QString& student)
{
    // `student` goes into the SQL text as it is, so it must be a column or a placeholder, not a
    // value. The caller binds :SINCE. The comparison is strict: an order signed on the :SINCE day
    // itself does not count.
    return QStringLiteral("EXISTS (SELECT 1 FROM O_PAVELE_HD HD JOIN N_PAVELES K ON K.ISN = HD.ISPAVELE "
                          "JOIN O_PAVELE_DT DT ON DT.ISPAVELE_HD = HD.ISN "
                          "WHERE K.PROGRAMMASMAINA = 'T' AND HD.DATUMS_PARAKSTS > :SINCE AND DT.ISSTUDENTS = %1 AND ")
               .arg(student)
        + LiveOrderCondition() + u')';
}

// An SQL sum of twelve terms, one for each month column of the invoice row A. A column that is
// null or not 1 adds 0, so the sum is never null; an invoice with three months marked gives 3.
QString MonthCount()
{
    QStringList parts;
    for (int m = 1; m <= 12; ++m)
        parts << QStringLiteral("CASE WHEN A.MENESIS_%1 = 1 THEN 1 ELSE 0 END").arg(m);
    return u'(' + parts.join(QStringLiteral(" + ")) + u')';
}

// Adds up the amount times the marked months over the student's live invoices: 50.00 with three
// months counts as 150.00. With no invoice the SQL sum is null, which the P file turns into 0.
// `extra` is put at the end of the condition and so has to begin with " AND".
QString InvoiceTotal(const QString& extra)
{
    return QStringLiteral("(SELECT SUM(A.SUMMA * %1) FROM O_AUTOREKINI A WHERE A.ISSTUDENTS = S.ISN AND %2%3)")
        .arg(MonthCount(), kv::core::LiveSql(QStringLiteral("A"), kv::core::DeleteMark::DelFlag), extra);
}

// The field named in the report of cleaned values, in the words the
// staff know from the student's card.
QString FieldLabel(const char* field)
{
    static const QHash<QByteArray, QString> labels{
        {"R", QStringLiteral("iestādes reģistrācijas numurs")},
        {"GNOS", QStringLiteral("semestra nosaukums")},
        {"SEMESTRIS", QStringLiteral("semestris")},
        {"LICENCES_NR", QStringLiteral("licences numurs")},
        {"VALODA", QStringLiteral("valoda")},
        {"MACIBU_GADS", QStringLiteral("mācību gads")},
        {"MAC_GADS", QStringLiteral("mācību gads")},
        {"PERS_KODS", QStringLiteral("personas kods")},
        {"STUDAPL_NR", QStringLiteral("studenta apliecības numurs")},
        {"VARDS", QStringLiteral("vārds")},
        {"UZVARDS", QStringLiteral("uzvārds")},
        {"PASE_VALSTS", QStringLiteral("pases valsts")},
        {"ERASMUS_VALSTS", QStringLiteral("apmaiņas valsts")},
        {"ERASMUS_VALSTS_UZ", QStringLiteral("apmaiņas mērķa valsts")},
        {"ERASMUS_MOBILIT", QStringLiteral("mobilitātes programma")},
        {"ERASMUS_VEIDS", QStringLiteral("apmaiņas veids")},
        {"ERASMUS_KP", QStringLiteral("apmaiņas kredītpunkti")},
        {"IEPR_VALSTS", QStringLiteral("iepriekšējās izglītības valsts")},
        {"DIPL_NR", QStringLiteral("diploma numurs")},
        {"STUD_LIMENIS", QStringLiteral("studiju līmenis")},
        {"KLASIFNOS", QStringLiteral("kvalifikācija")},
    };
    // Values added without a field name are reported by a general word; a name missing from the
    // table is shown as it is.
    if (!field)
        return QStringLiteral("vērtība");
    return labels.value(QByteArray(field), QString::fromLatin1(field));
}

// A value as it goes into a record: the separator becomes ",", every
// control character (a line break, a tab) a blank, so that no record gains
// a field or a line.
QString Cleaned(const QString& value)
{
    // "A;B" with a line break and "C" after it becomes "A,B C".
    QString v = value;
    v.replace(u';', u',');
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // one line break, one blank
    return kv::cp1257::blankControls(v);
}

// Who had a value cleaned, each named once over all the files, with the
// fields in the order they were met.
class CleanedValues {
public:
    // Finds the owner by key, or adds one at the end, and then adds the field unless it is there
    // already. A student cleaned in both the P and the E file thus stays one entry, with the
    // description from the first time.
    void note(const QString& key, const QString& who, const QString& field)
    {
        auto it = std::find_if(m_whom.begin(), m_whom.end(), [&key](const Whom& w) { return w.key == key; });
        if (it == m_whom.end())
            it = m_whom.insert(m_whom.end(), Whom{key, who, {}});
        if (!it->fields.contains(field))
            it->fields << field;
    }
    // "card number surname: field, field"
    QStringList lines() const
    {
        QStringList out;
        for (const Whom& w : m_whom)
            out << QStringLiteral("%1: %2").arg(w.who, w.fields.join(QStringLiteral(", ")));
        return out;
    }

private:
    struct Whom {
        QString key;
        QString who;
        QStringList fields;
    };
    QList<Whom> m_whom;
};

// One record being built; the owner of a value that was cleaned is noted.
// `who` names the owner as the files show it (cleaned too), `key` tells
// owners apart.
class Line {
public:
    // Keeps a reference to `cleaned`, which must outlive the record.
    Line(CleanedValues& cleaned, QString key, const QString& who)
        : m_cleaned(cleaned), m_key(std::move(key)), m_who(Cleaned(who).trimmed())
    {
    }
    // Adds one field, an empty one too, since the place in the record tells what a value means. A
    // value that cleaning changed is noted under its owner: "12;3" is written as "12,3" and
    // reported. `field` only serves that report and is left out for dates and codes formed here.
    Line& add(const QString& value, const char* field = nullptr)
    {
        const QString v = Cleaned(value);
        if (v != value)
            m_cleaned.note(m_key, m_who, FieldLabel(field));
        m_fields << v;
        return *this;
    }
    Line& add(const QVariant& value, const char* field) { return add(value.toString(), field); }
    // The separator stands between fields only, so a record ending in an empty field ends in ";".
    QString text() const { return m_fields.join(u';'); }

private:
    CleanedValues& m_cleaned;
    QString m_key;
    QString m_who;
    QStringList m_fields;
};

QString Text(const Query& q, const char* column) { return q.value(QString::fromLatin1(column)).toString(); }
bool Empty(const QString& s) { return s.trimmed().isEmpty(); }

// Each line ends with a line break, the last one too; no lines give an empty text.
QString Lines(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

// Puts the UTF-8 byte order mark first, so a file without records still holds these three bytes.
QByteArray Utf8WithMark(const QStringList& lines)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + Lines(lines).toUtf8();
}

// The chosen students: the study year and groups, with their programme.
struct Chosen {
    // Holds FROM and an open WHERE, so a caller may add " AND …" or an ORDER BY directly. Its
    // placeholders need the values in `params`.
    QString from;
    QVariantMap params;
};

// `join` adds the tables a file needs (the P file: the student's semester).
Chosen ChosenStudents(const ViisInput& in, const QString& join = {})
{
    // One placeholder per group: two groups give "S.GRUPA IN (:G0,:G1)", with G0 and G1 in the
    // parameters. The group names are bound and never become SQL text, so a quote in a name does
    // no harm to the query.
    Chosen c;
    QStringList names;
    for (int i = 0; i < in.groups.size(); ++i) {
        names << QStringLiteral(":G%1").arg(i);
        c.params.insert(QStringLiteral("G%1").arg(i), in.groups[i]);
    }
    c.params.insert(QStringLiteral("MAC_GADS"), in.studyYear);
    c.from = QStringLiteral(" FROM N_STUDENTS S JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR ");
    // no group ticked chooses nobody
    c.from += QStringLiteral("%1 WHERE S.MAC_GADS = :MAC_GADS AND S.GRUPA IN (%2)")
                  .arg(join, names.isEmpty() ? QStringLiteral("NULL") : names.join(u','));
    return c;
}

// The student of the record being read, for the report of cleaned values.
Line StudentLine(CleanedValues& cleaned, const Query& q)
{
    // The query must select the columns of StudentColumns(). The key is the ISN, so two students
    // with the same surname stay apart.
    return Line(cleaned, QStringLiteral("student ") + Text(q, "ISN"),
                QStringLiteral("%1 %2").arg(Text(q, "STUDAPL_NR"), Text(q, "UZVARDS").trimmed()));
}

QString StudentColumns()
{
    // The aliases S and P are those of ChosenStudents(); the columns start every select list over
    // the chosen students.
    return QStringLiteral("S.ISN, S.PERS_KODS, S.STUDAPL_NR, S.VARDS, S.UZVARDS, P.LICENCES_NR");
}

} // namespace

QString ViisDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

QString ViisDateWhenSet(const QDate& d) { return d.isValid() && d > kWhenSetAfter ? ViisDate(d) : QString(); }

QString ViisAmount(qint64 cents)
{
    // The decimal sign is the workstation's, so the same amount may be written with a point on one
    // machine and a comma on another.
    return kv::core::FixedText(cents, 2, 2, kv::core::WorkstationDecimalPoint());
}

bool HasProgrammeChangeSince(kv::db::Transaction& tr, int student, const QDate& since)
{
    // RDB$DATABASE is Firebird's table with exactly one row: the query returns that row if the
    // EXISTS holds and nothing otherwise, so a valid value means yes. The condition is the one the
    // P file uses for its status.
    return Query::scalar(tr, QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ") + ProgrammeChangeExists(QStringLiteral(":STUDENT")),
                         {{QStringLiteral("STUDENT"), student}, {QStringLiteral("SINCE"), since}})
        .isValid();
}

QString ViisFileName(const QString& folder, QChar letter, const QString& studyYear)
{
    QString year = studyYear;
    // A slash would be read as a folder: letter P and 2023/2024 give P2023_2024.csv.
    year.replace(u'/', u'_');
    return QDir(folder).filePath(QString(letter) + year + QStringLiteral(".csv"));
}

ViisExportResult BuildViisFiles(kv::db::Transaction& tr, const ViisInput& in)
{
    ViisExportResult out;
    // One collection for all five files, so an owner met in several of them is listed once.
    CleanedValues cleaned;
    const QString r = ReadInstitution(tr).regNrEducation;
    // Used as it stands by the A, E and D files. P needs one more join and builds its own FROM,
    // but with the same placeholders, so these parameters fit it too.
    const Chosen chosen = ChosenStudents(in);

    // S: every semester from the first year the register takes, whatever was chosen
    {
        QStringList lines;
        // The years are compared as text, which sorts them by time as long as they are written
        // like 2018/2019; that is the first year taken. Rows with ISN 1 or lower are left out.
        Query q(tr, QStringLiteral("SELECT SM.ISN, SM.GNOS, SM.SEMESTRIS, SM.DATUMS_NO, SM.DATUMS_LIDZ, P.LICENCES_NR, "
                                   "SM.VALODA, SM.MACIBU_GADS FROM N_SEMESTRI SM JOIN N_STUDPROGR P ON P.ISN = SM.ISSTUDPROGR "
                                   "WHERE SM.ISN > 1 AND SM.MACIBU_GADS > '2017/2018' ORDER BY SM.ISN"));
        q.exec();
        while (q.next()) {
            Line l(cleaned, QStringLiteral("semester ") + Text(q, "ISN"), QStringLiteral("semestris ") + Text(q, "GNOS"));
            // Nine fields in a fixed order; add(QString()) holds the place of one that stays
            // empty.
            l.add(r, "R").add(Text(q, "GNOS"), "GNOS").add(Text(q, "SEMESTRIS"), "SEMESTRIS")
                .add(ViisDate(q.value(QStringLiteral("DATUMS_NO")).toDate()))
                .add(ViisDate(q.value(QStringLiteral("DATUMS_LIDZ")).toDate()))
                .add(Text(q, "LICENCES_NR"), "LICENCES_NR").add(QString()).add(Text(q, "VALODA"), "VALODA")
                .add(Text(q, "MACIBU_GADS"), "MACIBU_GADS");
            lines << l.text();
        }
        // The only file in code page 1257; the other four are UTF-8 with a mark.
        out.files << ViisFile{u'S', kv::cp1257::encode(Lines(lines))};
    }

    // P: the chosen students with a semester
    {
        // A copy, so that :SINCE is not handed to the other queries, which have no such
        // placeholder.
        QVariantMap params = chosen.params;
        params.insert(QStringLiteral("SINCE"), in.previousExport);
        // CHANGED tells of a programme change since the previous export. P26 is the latest signing
        // date among live orders of the kinds marked VIIS_P_26. P27 sums the invoices whose start
        // falls within the student's semester, P28 all live ones. The inner join on the semester
        // drops students without one.
        const QString sql = QStringLiteral("SELECT ") + StudentColumns()
            + QStringLiteral(", S.DZIM_DAT, S.DZIMUMS, S.PASE_VALSTS, S.ARZEMNIEKS, S.ERASMUS, S.ERASMUS_VALSTS, "
                             "S.MAC_GADS, S.STUDIJU_FINANSEJUMS, S.STUDIJU_VEIDS, S.STUDIJU_FORMA, S.EKSMATRIK_NR, "
                             "S.DIPL_NR, S.KOPMITNE, S.IMATRIK_DAT, S.EKSMATRIK_DAT, S.IEPR_VALSTS, "
                             "SM.VALODA AS SEM_VALODA, SM.SEMESTRIS AS SEM_NR, SM.DATUMS_NO AS SEM_NO, "
                             "CASE WHEN ")
            + ProgrammeChangeExists(QStringLiteral("S.ISN"))
            + QStringLiteral(" THEN 1 ELSE 0 END AS CHANGED, "
                             "(SELECT MAX(HD.DATUMS_PARAKSTS) FROM O_PAVELE_HD HD JOIN N_PAVELES K ON K.ISN = HD.ISPAVELE "
                             "JOIN O_PAVELE_DT DT ON DT.ISPAVELE_HD = HD.ISN WHERE K.VIIS_P_26 = 'T' AND DT.ISSTUDENTS = S.ISN AND ")
            + LiveOrderCondition() + QStringLiteral(") AS P26, ")
            + InvoiceTotal(QStringLiteral(" AND A.DAT_NO BETWEEN SM.DATUMS_NO AND SM.DATUMS_LIDZ")) + QStringLiteral(" AS P27, ")
            + InvoiceTotal(QString()) + QStringLiteral(" AS P28")
            + ChosenStudents(in, QStringLiteral("JOIN N_SEMESTRI SM ON SM.ISN = S.ISSEMESTRIS")).from
            + QStringLiteral(" ORDER BY S.ISN");
        Query q(tr, sql);
        q.bind(params);
        q.exec();
        QStringList lines;
        while (q.next()) {
            Line l = StudentLine(cleaned, q);
            const bool foreign = Text(q, "ARZEMNIEKS") == QStringLiteral("1");
            // Birth date, gender and passport country are written only for a student without a
            // personal code or marked as foreign; for the others these fields stay empty.
            const bool personal = Empty(Text(q, "PERS_KODS")) || foreign;
            const QVariant gender = q.value(QStringLiteral("DZIMUMS"));
            // Needs both marks. The E file asks only for ERASMUS = 1, so a student who isn't
            // marked as foreign can be listed there and still have "N" here.
            const bool exchange = q.value(QStringLiteral("ERASMUS")).toInt() == 1 && foreign;
            const QVariant fin = q.value(QStringLiteral("STUDIJU_FINANSEJUMS"));
            const QVariant mode = q.value(QStringLiteral("STUDIJU_VEIDS"));
            const QVariant form = q.value(QStringLiteral("STUDIJU_FORMA"));
            QString status;
            // The exmatriculation number decides first. Without it the status is MP after a
            // programme change, else ST; with it, EA if there is a diploma number, else EB. For an
            // exmatriculated student with a diploma a programme change plays no part: the result
            // is EA.
            if (Empty(Text(q, "EKSMATRIK_NR")))
                status = q.value(QStringLiteral("CHANGED")).toInt() == 1 ? QStringLiteral("MP") : QStringLiteral("ST");
            else
                status = Empty(Text(q, "DIPL_NR")) ? QStringLiteral("EB") : QStringLiteral("EA");
            const QString language = Text(q, "SEM_VALODA");
            const QString previous = Text(q, "IEPR_VALSTS");
            // Twenty-eight fields, and the order of the calls is the order in the record; P26, P27
            // and P28 are named after their places. Null codes fall to a default: gender V,
            // financing V, mode P, form K. A form other than 0, 1 or 2 gives an empty field. Names
            // are trimmed before add(), so that blanks around them don't count as cleaning, and a
            // missing sum is written as zero.
            l.add(Text(q, "PERS_KODS"), "PERS_KODS").add(Text(q, "STUDAPL_NR"), "STUDAPL_NR")
                .add(Text(q, "VARDS").trimmed(), "VARDS").add(Text(q, "UZVARDS").trimmed(), "UZVARDS")
                .add(personal ? ViisDate(q.value(QStringLiteral("DZIM_DAT")).toDate()) : QString())
                .add(personal ? (!gender.isValid() || gender.toInt() == 0 ? QStringLiteral("V") : QStringLiteral("S")) : QString())
                .add(personal ? Text(q, "PASE_VALSTS") : QString(), "PASE_VALSTS")
                .add(Empty(language) ? QStringLiteral("LV") : language, "VALODA")
                .add(r, "R")
                .add(exchange ? QStringLiteral("J") : QStringLiteral("N"))
                .add(exchange ? Text(q, "ERASMUS_VALSTS") : QString(), "ERASMUS_VALSTS")
                .add(Text(q, "SEM_NR"), "SEMESTRIS").add(Text(q, "LICENCES_NR"), "LICENCES_NR").add(QString())
                .add(Text(q, "MAC_GADS"), "MAC_GADS").add(ViisDate(q.value(QStringLiteral("SEM_NO")).toDate())).add(QString())
                .add(fin.isValid() && fin.toInt() == 1 ? QStringLiteral("M")
                         : fin.isValid() && fin.toInt() == 2 ? QStringLiteral("E") : QStringLiteral("V"))
                .add(!mode.isValid() || mode.toInt() == 0 ? QStringLiteral("P") : QStringLiteral("N"))
                .add(!form.isValid() || form.toInt() == 0 ? QStringLiteral("K")
                         : form.toInt() == 1 ? QStringLiteral("N")
                         : form.toInt() == 2 ? QStringLiteral("V") : QString())
                .add(status)
                .add(Text(q, "KOPMITNE") == QStringLiteral("1") ? QStringLiteral("J") : QStringLiteral("N"))
                .add(ViisDate(q.value(QStringLiteral("IMATRIK_DAT")).toDate()))
                .add(ViisDateWhenSet(q.value(QStringLiteral("EKSMATRIK_DAT")).toDate()))
                .add(Empty(previous) ? QStringLiteral("LV") : previous, "IEPR_VALSTS")
                .add(ViisDateWhenSet(q.value(QStringLiteral("P26")).toDate()))
                .add(ViisAmount(q.scaledValue(QStringLiteral("P27"), 2).value_or(0)))
                .add(ViisAmount(q.scaledValue(QStringLiteral("P28"), 2).value_or(0)));
            lines << l.text();
        }
        out.files << ViisFile{u'P', Utf8WithMark(lines)};
    }

    // A: the chosen students on academic leave, with their latest live leave order
    {
        QVariantMap params = chosen.params;
        params.insert(QStringLiteral("SIGNED_AFTER"), QDate(2000, 1, 1));
        // A template used twice, %1 being the column and %2 its alias. Both uses have the same
        // filter and order, so the two dates come from the same order. Of two orders signed on one
        // day, the one with the higher ISN wins.
        const QString leave = QStringLiteral("(SELECT FIRST 1 HD.%1 FROM O_PAVELE_HD HD JOIN N_PAVELES K ON K.ISN = HD.ISPAVELE "
                                             "JOIN O_PAVELE_DT DT ON DT.ISPAVELE_HD = HD.ISN WHERE K.AKADEMATVALIN_UZ = 'T' "
                                             "AND HD.DATUMS_PARAKSTS > :SIGNED_AFTER AND DT.ISSTUDENTS = S.ISN AND ")
            + LiveOrderCondition() + QStringLiteral(" ORDER BY HD.DATUMS_PARAKSTS DESC, HD.ISN DESC) AS %2");
        // COALESCE makes a null exmatriculation number count as an empty one. A student on leave
        // without a matching order still gets a record, with both dates empty.
        Query q(tr, QStringLiteral("SELECT ") + StudentColumns() + u',' + leave.arg(QStringLiteral("DAT_NO"), QStringLiteral("LEAVE_NO"))
                        + u',' + leave.arg(QStringLiteral("DAT_LIDZ"), QStringLiteral("LEAVE_LIDZ")) + chosen.from
                        + QStringLiteral(" AND COALESCE(S.EKSMATRIK_NR, '') = '' AND S.AKAD_ATV = 1 ORDER BY S.ISN"));
        q.bind(params);
        q.exec();
        QStringList lines;
        while (q.next()) {
            Line l = StudentLine(cleaned, q);
            // The last of the seven fields is two apostrophes as text, not an empty field.
            l.add(Text(q, "PERS_KODS"), "PERS_KODS").add(Text(q, "STUDAPL_NR"), "STUDAPL_NR").add(r, "R")
                .add(ViisDate(q.value(QStringLiteral("LEAVE_NO")).toDate()))
                .add(ViisDate(q.value(QStringLiteral("LEAVE_LIDZ")).toDate()))
                .add(Text(q, "LICENCES_NR"), "LICENCES_NR").add(QStringLiteral("''"));
            lines << l.text();
        }
        out.files << ViisFile{u'A', Utf8WithMark(lines)};
    }

    // E: the chosen exchange students
    {
        // Each chosen student marked for exchange is taken, whether foreign or not and whether
        // exmatriculated or not.
        Query q(tr, QStringLiteral("SELECT ") + StudentColumns()
                        + QStringLiteral(", S.ERASMUS_SAK, S.ERASMUS_BEIG, S.ERASMUS_VALSTS_UZ, S.ERASMUS_MOBILIT, "
                                         "S.ERASMUS_VEIDS, S.ERASMUS_KP")
                        + chosen.from + QStringLiteral(" AND S.ERASMUS = 1 ORDER BY S.ISN"));
        q.bind(chosen.params);
        q.exec();
        QStringList lines;
        while (q.next()) {
            Line l = StudentLine(cleaned, q);
            // Eleven fields. The exchange dates go through ViisDate, so only a missing date is
            // left empty, not an early one.
            l.add(Text(q, "PERS_KODS"), "PERS_KODS").add(Text(q, "STUDAPL_NR"), "STUDAPL_NR").add(r, "R")
                .add(Text(q, "LICENCES_NR"), "LICENCES_NR").add(QString())
                .add(ViisDate(q.value(QStringLiteral("ERASMUS_SAK")).toDate()))
                .add(ViisDate(q.value(QStringLiteral("ERASMUS_BEIG")).toDate()))
                .add(Text(q, "ERASMUS_VALSTS_UZ"), "ERASMUS_VALSTS_UZ").add(Text(q, "ERASMUS_MOBILIT"), "ERASMUS_MOBILIT")
                .add(Text(q, "ERASMUS_VEIDS"), "ERASMUS_VEIDS").add(Text(q, "ERASMUS_KP"), "ERASMUS_KP");
            lines << l.text();
        }
        out.files << ViisFile{u'E', Utf8WithMark(lines)};
    }

    // D: the chosen students with a diploma number
    {
        // The diploma number alone decides; a null one counts as empty, and the exmatriculation
        // number is not asked for.
        Query q(tr, QStringLiteral("SELECT ") + StudentColumns()
                        + QStringLiteral(", S.DIPL_NR, S.DIPL_IZSN_DATUMS, P.STUD_LIMENIS, P.KLASIFNOS")
                        + chosen.from + QStringLiteral(" AND COALESCE(S.DIPL_NR, '') <> '' ORDER BY S.ISN"));
        q.bind(chosen.params);
        q.exec();
        QStringList lines;
        while (q.next()) {
            Line l = StudentLine(cleaned, q);
            const QString nr = Text(q, "DIPL_NR");
            const QString qualification = Text(q, "KLASIFNOS");
            // The diploma number is split into its first three characters and up to six after
            // them: "ABC 12345" gives "ABC" and "12345". Anything past the ninth character is
            // dropped, and a number of three characters or fewer leaves the second field empty.
            l.add(Text(q, "PERS_KODS"), "PERS_KODS").add(Text(q, "STUDAPL_NR"), "STUDAPL_NR").add(r, "R")
                .add(nr.left(3), "DIPL_NR").add(nr.mid(3, 6).trimmed(), "DIPL_NR")
                .add(ViisDate(q.value(QStringLiteral("DIPL_IZSN_DATUMS")).toDate()))
                .add(Text(q, "STUD_LIMENIS"), "STUD_LIMENIS").add(Text(q, "LICENCES_NR"), "LICENCES_NR").add(QString())
                .add(QStringLiteral("I"));
            // Six empty fields keep the qualification in seventeenth place of eighteen.
            for (int i = 0; i < 6; ++i)
                l.add(QString());
            l.add(Empty(qualification) ? QStringLiteral("nav") : qualification, "KLASIFNOS").add(QStringLiteral("''"));
            lines << l.text();
        }
        out.files << ViisFile{u'D', Utf8WithMark(lines)};
    }
    out.cleaned = cleaned.lines();
    return out;
}

// Returns an empty text when all the files are in place, otherwise the message for the user. The
// folder must exist already; it is checked before any work file is made.
QString WriteViisFiles(const QString& folder, const QString& studyYear, const QList<ViisFile>& files)
{
    if (folder.trimmed().isEmpty() || !QDir(folder).exists())
        return QStringLiteral("Katalogs \"%1\" nav atrasts.").arg(folder);
    // Each file is written whole in the user's private folder, where nobody
    // else can swap or read it, and only when all are written are they put in
    // their places in the (maybe shared) folder.
    QStringList work;
    // Removes the work files listed so far; every return on an error calls it, so none stay
    // behind.
    auto dropWork = [&work] {
        for (const QString& w : work)
            QFile::remove(w);
    };
    for (const ViisFile& f : files) {
        const QString target = ViisFileName(folder, f.letter, studyYear);
        int notMade = 0;
        const QString workFile = kv::settings::newPrivateWorkFile({}, &notMade);
        if (workFile.isEmpty()) {
            dropWork();
            // The settings code may have its own words for the error; if it returns none, the
            // general message is used.
            return kv::settings::workFileNotMadeText(target, {}, notMade)
                .value_or(QStringLiteral("Fails %1 nav izveidots: privātajā pagaidu mapē nevar izveidot failu.")
                              .arg(QDir::toNativeSeparators(target)));
        }
        // Listed before it is written, so that dropWork() also removes a file whose writing failed
        // halfway.
        work << workFile;
        // a full disk is met here, in the private folder: that folder is
        // named (not the run's work file), with the system's words
        int failed = 0;
        if (!kv::settings::writePrivateFile(workFile, f.bytes, nullptr, &failed)) {
            dropWork();
            return kv::settings::workFileNotWrittenText(target, QFileInfo(workFile).absolutePath(), failed);
        }
    }
    // The files take their places one by one: one refused there ends the
    // run, and the message says which files the run has already put in
    // place (an earlier export's replaced) and which it has not.
    for (int i = 0; i < files.size(); ++i) {
        // work[i] belongs to files[i]: the first loop added exactly one work file per file or
        // returned.
        const QString target = ViisFileName(folder, files[i].letter, studyYear);
        int failed = 0;
        if (!kv::settings::placePrivateFile(work[i], target, nullptr, &failed)) {
            // Only the files not yet tried are left to remove. If the third of five fails (i = 2),
            // the first two are in place and the list keeps the last two; after the last file it
            // is empty.
            work = work.mid(i + 1); // the one that failed is gone already
            dropWork();
            QString text = kv::settings::notWrittenText(target, failed);
            // With i = 0 nothing was put in place, and the message about the failed file is
            // enough. With i = 2 and files in the order S, P, A, E, D, the text names S and P as
            // written and A, E and D as not.
            if (i > 0) {
                QStringList placed, notPlaced;
                for (int j = 0; j < files.size(); ++j)
                    (j < i ? placed : notPlaced) << QFileInfo(ViisFileName(folder, files[j].letter, studyYear)).fileName();
                text += QStringLiteral("\nJau ierakstīti faili: %1.\nNav ierakstīti: %2.")
                            .arg(placed.join(QStringLiteral(", ")), notPlaced.join(QStringLiteral(", ")));
            }
            return text;
        }
    }
    return {};
}

} // namespace kv::statereports
