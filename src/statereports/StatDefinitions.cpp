/*
 * Builds the SQL conditions, row codes, date windows and texts the state-report pages share, and
 * reads the institution row and the printed settings. The programme-code group table is the root
 * of the programme part: the group expression is made from its conditions, and the row codes are
 * worked out from the same flag2 numbers. The conditions are text to be put into a larger
 * statement, so they rely on the table aliases P and S and on parameters the caller binds. Lengths
 * are handled as whole hundredths, which keeps the later decimal steps in integer arithmetic.
 */
#include "statereports/StatDefinitions.h"

#include "core/Amounts.h"
#include "core/LiveRows.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QSettings>
#include <cmath>

namespace kv::statereports {

namespace {

ProgrammeCodeGroup group(int flag2, int flag1, const char* codeText, const char* level, const char* continuation = "")
{
    // The values follow the field order of ProgrammeCodeGroup, so reordering that struct would mix
    // them up. The texts hold Latvian letters and are therefore decoded as UTF-8.
    return {flag2, flag1, QString::fromUtf8(codeText), QString::fromUtf8(level), QString::fromUtf8(continuation)};
}

} // namespace

const QList<ProgrammeCodeGroup>& ProgrammeCodeGroups()
{
    // Built once, on the first call, and handed out by reference, so callers share one list for
    // the life of the program. Codes 421 and 422 share the digits 42 and are told apart by length
    // in condition().
    static const QList<ProgrammeCodeGroup> groups = {
        group(410, 1, "41....",
              "1.līmeņa profesionālās augstākā (koledžas) izglītība (4.līmeņa profesionālā kvalifikācija), "
              "īstenojama pēc vispārējas vai profesionālās vidējās izglītības ieguves. Studiju ilgums pilna "
              "laika studijās 2-3 gadi."),
        group(421, 1, "42(1)..",
              "2.līmeņa profesionālā augstākā izglītība(5.līmeņa profesionālā kvalifikācija un profesionālā "
              "bakalaura grāds) vai 2.līmeņa profesionālā augstākā izglītība(5.līmeņa profesionālā kvalifikācija), "
              "īstenojama pēc vispārējas vai profesionālās vidējās izglītības",
              "ieguves. Studiju ilgums 4 gadi."),
        group(422, 1, "42(2)..",
              "2.līmeņa profesionālā augstākā izglītība (5.līmeņa profesionālā kvalifikācija un profesionālā "
              "bakalaura grāds) vai 2.līmeņa profesionālā augstākā izglītība (5.līmeņa profesionālā "
              "kvalifikācija), īstenojama pēc vispārējās vai profesionālās vidējās",
              "izglītības ieguves. Studiju ilgums pilna laika studijās - vairāk nekā 4 gadi."),
        group(430, 1, "43....",
              "Akadēmiskā izglītība (bakalaura grāds), īstenojama pēc vispārējas vai profesionālās vidējās "
              "izglītības ieguves. Studiju laiks pilna laika studijās 3-4 gadi."),
        group(440, 2, "44....",
              "2.līmeņa profesionālā augstākā izglītība (5.līmeņa profesionālā kvalifikācija), turpinājums "
              "izglītības programmai ar kodu 41. Studiju ilgums pilna laika studijās - vismaz 4 gadi."),
        group(450, 2, "45....",
              "Akadēmiskā izglītība (maģistra grāds), īstenojama pēc bakalaura vai profesionālā bakalaura grāda "
              "ieguves. Studiju ilgums pilna laika studijās 1-2 gadi. Kopējais pilna laika studiju ilgums vismaz "
              "5 gadi."),
        group(460, 2, "46....",
              "2.līmeņa profesionālā augstākā izglītība (5.līmeņa profesionālā kvalifikācija), īstenojama pēc "
              "bakalaura, profesionālā bakalaura grāda vai 5.līmeņa profesionālās kvalifikācijas ieguves. "
              "Studiju ilgums pilna laika studijās - vismaz gads. Kopējais pilna",
              "laika studiju ilgums - vismaz 4 gadi."),
        group(470, 2, "47....",
              "2.līmeņa profesionālā augstākā izglītība (profesionālā maģistra grāds vai 5.līmeņa profesionālā "
              "kvalifikācija un profesionālais maģistra grāds), īstenojama pēc bakalaura grāda vai 5.līmeņa "
              "profesionālās kvalifikācijas ieguves. Studiju ilgums pilna laika",
              "studijās - vismaz gads. Kopējais pilna laika studiju ilgums - 5 gadi."),
        group(480, 2, "48....",
              "2.līmeņa profesionālā augstākā izglītība (5.līmeņa profesionālā kvalifikācija), īstenojama pēc "
              "vispārējās vai profesionālās vidējās izglītības ieguves. Studiju ilgums pilna laika studijās - "
              "vismaz 5 gadi."),
        group(510, 2, "51....",
              "Doktora studijas (doktora grāds), īstenojamas pēc maģistra vai profesionālās maģistra grāda "
              "ieguves vai turpinājums izglītības programmai ar kodu 49. Studiju ilgums pilna laika studijās "
              "3-4 gadi."),
    };
    return groups;
}

QString ProgrammeCodeGroup::condition() const
{
    // fixed texts only: the two digits come from the group table in code
    const QString like = QStringLiteral("P.KODS LIKE '%1%'").arg(flag2 / 10);
    // Integer division has cut 421 and 422 both to 42, so the study length decides: 4 years falls
    // in 421, 4.5 in 422. With a NULL length neither comparison is true and the programme matches
    // neither group.
    if (flag2 == 421)
        return like + QStringLiteral(" AND P.STUD_ILGUMS <= 4");
    if (flag2 == 422)
        return like + QStringLiteral(" AND P.STUD_ILGUMS > 4");
    return like;
}

QString ProgrammeGroupExpression()
{
    // The conditions exclude one another, so the order of the WHEN branches does not change the
    // result. Chaining the two arg() calls works because the % inside a condition is followed by a
    // quote, not a digit, and so is not taken for a place marker.
    QString e = QStringLiteral("CASE");
    for (const ProgrammeCodeGroup& g : ProgrammeCodeGroups())
        e += QStringLiteral(" WHEN %1 THEN %2").arg(g.condition()).arg(g.flag2);
    return e + QStringLiteral(" ELSE 0 END");
}

int GroupRowCode(int table, int flag2)
{
    // 510 is set apart below because the formula gives 1100, which in table 1 would make 2100, a
    // code of table 2; with 900 it becomes 1900. Likewise 460 in table 1 gives 1600, and 422 in
    // table 3 gives 3250.
    const int within = flag2 == 422 ? 250 : (flag2 / 10 - 40) * 100; // 41 → 100, 42 → 200, 51 → 1100
    return table * 1000 + (flag2 == 510 ? 900 : within);
}

int DetailPrefix(int table, int flag2)
{
    // The two 42 groups keep three digits, since 1200 and 1250 would both shorten to 12 and their
    // detail rows would share codes. So 1200 gives 120, 1250 gives 125 and 1100 gives 11.
    const int code = GroupRowCode(table, flag2);
    return flag2 == 421 || flag2 == 422 ? code / 10 : code / 100;
}

QString RowCode(int prefix, int number)
{
    // Prefix 11 gives 1101 for number 1 and 1110 for number 10; prefix 120 gives 1203 for number
    // 3. A three-digit prefix with number 10 makes five digits, 12010.
    const QString p = QString::number(prefix);
    return p + (number < 10 && p.size() == 2 ? QStringLiteral("0") : QString()) + QString::number(number);
}

QString ActiveStudentCondition()
{
    // The caller binds :D, which occurs twice, and :F. A student exmatriculated on day :D itself
    // no longer counts, because the comparison is strict. The aliases HD and DT in the subquery
    // must stay as they are, since LiveOrderCondition() is called with its defaults; the last
    // character closes the EXISTS.
    return QStringLiteral(
        "S.IMATRIK_DAT <= :D AND (S.EKSMATRIK_DAT > :D OR S.EKSMATRIK_DAT IS NULL) "
        "AND S.STUDIJU_FINANSEJUMS = :F AND EXISTS (SELECT 1 FROM O_PAVELE_DT DT "
        "JOIN O_PAVELE_HD HD ON HD.ISN = DT.ISPAVELE_HD JOIN N_PAVELES K ON K.ISN = HD.ISPAVELE "
        "WHERE DT.ISSTUDENTS = S.ISN AND K.IMATRIKULACIJA = 'T' AND ") + LiveOrderCondition() + u')';
}

QString LiveOrderCondition(const QString& header, const QString& line)
{
    return kv::core::LiveOrderLineSql(header, line);
}

DateWindow AdmissionWindow(int year)
{
    return {QDate(year - 1, 10, 2), QDate(year, 10, 1)};
}

DateWindow LeavingWindow(int year)
{
    // Consecutive windows meet without gap or overlap: a student who leaves on 1 September 2026
    // belongs to report year 2027, not 2026.
    return {QDate(year - 1, 9, 1), QDate(year, 8, 31)};
}

QString WindowText(const DateWindow& w, const QString& separator)
{
    return w.from.toString(QStringLiteral("dd.MM.yyyy.")) + separator + w.to.toString(QStringLiteral("dd.MM.yyyy."));
}

qint64 LengthHundredths(double length)
{
    // A length that cannot be turned into units counts as 0.
    return kv::core::UnitsOf(length, 2).value_or(0);
}

QString LengthText(qint64 hundredths)
{
    // Rounds to tenths, halves away from zero: 344 gives 34 and prints 3.4, 345 gives 35 and
    // prints 3.5. The absolute value of the remainder keeps a minus sign from appearing twice.
    const qint64 tenths = (hundredths + (hundredths >= 0 ? 5 : -5)) / 10;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(std::abs(tenths % 10));
}

QString StudyEndText(int startYear, qint64 lengthHundredths)
{
    // Indexed by the first decimal of the length, 0 to 9, with an empty text for 0. The length
    // must not be negative, or the index would leave the array.
    static const char* const months[] = {"", " Sep", " Okt", " Nov", " Dec", " Jan", " Feb", " Mar", " Apr", " Mai"};
    const qint64 n = lengthHundredths / 100;
    if (lengthHundredths % 100 == 0)
        return QString::number(startYear + n) + QStringLiteral(" Jūn");
    // The second decimal is ignored. Start 2012 with length 350 has n = 3 and k = 5, which gives
    // 2016 Jan; with length 205, k is 0 and 2014 stands alone.
    const int k = static_cast<int>((lengthHundredths / 10) % 10);
    return QString::number(startYear + n + (k > 0 ? 1 : 0)) + QString::fromUtf8(months[k]);
}

QString CountText(qint64 n)
{
    return QString::number(n) + u' ';
}

QString CountOrEmpty(qint64 n)
{
    // Negative counts are left empty too, while CountText prints a zero as a figure.
    return n < 1 ? QString() : QString::number(n);
}

Institution ReadInstitution(kv::db::Transaction& tr)
{
    // If the table holds several rows, the one with the lowest ISN is used, so repeated reads
    // agree.
    const kv::db::RowSet r = kv::db::Query::select(tr,
        QStringLiteral("SELECT FIRST 1 ORGNOS, ORGADR, REG_NR, REG_NR_IZGLIT, DIREKT_FIO, DIREKT_TEL, USER_MAIL "
                       "FROM N_ISI ORDER BY ISN"));
    Institution i;
    // Without a settings row all fields stay empty and the pages print blanks instead of failing.
    if (r.isEmpty())
        return i;
    i.orgName = r.value(0, QStringLiteral("ORGNOS")).toString();
    i.address = r.value(0, QStringLiteral("ORGADR")).toString();
    i.regNr = r.value(0, QStringLiteral("REG_NR")).toString();
    i.regNrEducation = r.value(0, QStringLiteral("REG_NR_IZGLIT")).toString();
    i.directorName = r.value(0, QStringLiteral("DIREKT_FIO")).toString();
    i.directorPhone = r.value(0, QStringLiteral("DIREKT_TEL")).toString();
    i.mail = r.value(0, QStringLiteral("USER_MAIL")).toString();
    return i;
}

namespace {

QString setting(const char* key, const QString& fallback)
{
    // The fallback serves twice: when there is no settings object, and when the object lacks the
    // key. A key that is present but empty yields the empty text, not the fallback.
    const auto s = kv::settings::kolvara();
    return s ? s->value(QStringLiteral("StateReports/") + QLatin1String(key), fallback).toString() : fallback;
}

} // namespace

QString MinistryPhone()
{
    return setting("MinistryPhone", QString());
}

QString StatisticsOfficeContact()
{
    return setting("StatisticsOfficeContact",
                   QStringLiteral("Lāčplēša ielā 1, Rīgā, LV-1301, fakss 67366658, www.csb.gov.lv"));
}

QString StatisticsPortal()
{
    return setting("StatisticsPortal", QStringLiteral("https://e.csb.gov.lv"));
}

QStringList EuCountries()
{
    static const QString defaults = QStringLiteral(
        "Austrija,Beļģija,Bulgārija,Čehija,Dānija,Francija,Grieķija,Horvātija,Igaunija,Itālija,Īrija,Kipra,"
        "Latvija,Lietuva,Luksemburga,Malta,Nīderlande,Polija,Portugāle,Rumānija,Slovākija,Slovēnija,Somija,"
        "Spānija,Ungārija,Vācija,Zviedrija");
    // A setting replaces the whole default list; it is not merged with it. Empty parts are
    // dropped, so an empty setting gives an empty list and not one nameless country. Blanks around
    // a name are kept, so the setting should have none after its commas.
    return setting("EuCountries", defaults).split(u',', Qt::SkipEmptyParts);
}

} // namespace kv::statereports
