/*
 * Turns stored integer codes, grades and semester rows into the words shown to people. The plain
 * code tables are switches with a fall-back text. GradeText first settles the pass-or-fail kinds
 * through passWords and takes the other grades from the table kGradeWords. SemesterText is the one
 * function here that reads the database, through the session's transaction.
 */
#include "core/MyProcTexts.h"

#include "core/Session.h"
#include "platform/db/Query.h"

#include <QDate>

namespace kv::core {

QString EducationLevelText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("Vispārējā vidējā izglītība");
    case 1: return QStringLiteral("Profesionālā vidējā izglītība");
    case 2: return QStringLiteral("Augstākā izglītība");
    case 3: return QStringLiteral("1.līmeņa profesionālā augstākā (koledžas) izglītība (41)");
    case 4: return QStringLiteral("2.līmeņa profesionālā augstākā izglītība (42)");
    case 5: return QStringLiteral("Akadēmiskā izglītība (bakalaura grāds) (43)");
    case 6: return QStringLiteral("2.līmeņa profesionālā augstākā izglītība (44)");
    case 7: return QStringLiteral("Akadēmiskā izglītība (maģistra grāds) (45)");
    case 8: return QStringLiteral("2.līmeņa profesionālā augstākā izglītība (46)");
    case 9: return QStringLiteral("Doktora studijas (doktora grāds) (51)");
    default: return QStringLiteral("Izglītības nav...");
    }
}

QString StudyModeText(int code)
{
    return code == 1 ? QStringLiteral("Nepilna laika") : QStringLiteral("Pilna laika");
}

QString FundingText(int code)
{
    return code == 1 ? QStringLiteral("Par maksu") : QStringLiteral("Valsts budžeta");
}

QString StudyFormText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Neklātienes");
    case 2: return QStringLiteral("Vakara");
    default: return QStringLiteral("Klātienes");
    }
}

QString AssessmentTypeText(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("Eksāmens");
    case 1: return QStringLiteral("Iesk.ar atz.");
    case 2: return QStringLiteral("Kursa darbs");
    case 3: return QStringLiteral("Ieskaite");
    case 4: return QStringLiteral("Atzīts");
    default: return {};
    }
}

namespace {

// Grade words 0 to 10 by language (Latvian, Italian, English).
const char16_t* const kGradeWords[3][11] = {
    {u"0 (nulle)", u"1 (viens)", u"2 (divi)", u"3 (trīs)", u"4 (gandrīz viduvēji)", u"5 (viduvēji)",
     u"6 (gandrīz labi)", u"7 (labi)", u"8 (ļoti labi)", u"9 (teicami)", u"10 (izcili)"},
    {u"0(Nulle)", u"1(Viens)", u"2(Divi)", u"3(Trīs)", u"4(quasi sufficiente)", u"5(sufficiente)",
     u"6(quasi bene)", u"7(bene)", u"8(molto bene)", u"9(ottimo)", u"10(eccelente)"},
    {u"0 (zero)", u"1 (one)", u"2 (two)", u"3 (three)", u"4 (almost satisfactory)", u"5 (satisfactory)",
     u"6 (almost good)", u"7 (good)", u"8 (very good)", u"9 (excellent)", u"10 (with distinction)"},
};

QString passWords(int grade, int kind, int language)
{
    // Any grade other than 0 is a pass, so the number itself never appears in the words.
    const bool passed = grade != 0;
    switch (language) {
    case GradeLatvian:
        // Latvian alone words the two kinds differently: kind 3 gives "Ieskaitīts" and kind 4
        // "Atzīts". The other languages ignore the kind.
        if (kind == 3)
            return passed ? QStringLiteral("Ieskaitīts") : QStringLiteral("Neieskaitīts");
        return passed ? QStringLiteral("Atzīts") : QStringLiteral("Nav atzīts");
    case GradeItalian:
        return passed ? QStringLiteral("Approvato") : QStringLiteral("Unapprovato");
    case GradeEnglish:
        return passed ? QStringLiteral("Passed") : QStringLiteral("Failed");
    default:
        return {};
    }
}

} // namespace

QString GradeText(int grade, int kind, int language)
{
    // These kinds leave before the range check below, so a grade of 8 with kind 3 in Latvian
    // becomes "Ieskaitīts" and not "8 (ļoti labi)".
    if (kind == 3 || kind == 4)
        return passWords(grade, kind, language);
    // Kind 1 has a numeric grade, but its zero means not passed and must be caught before the
    // table would give "0 (nulle)". A 4 of this kind goes on to the table.
    if (kind == 1 && grade == 0)
        return QStringLiteral("neieskaitīts");
    // Keeps both indexes inside kGradeWords. The rows follow the values of GradeLanguage, so a new
    // language needs a new row as well as a wider check here.
    if (grade < 0 || grade > 10 || language < GradeLatvian || language > GradeEnglish)
        return {};
    return QString::fromUtf16(kGradeWords[language][grade]);
}

QString SemesterText(int semesterIsn)
{
    const kv::db::RowSet rs = kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN,
        QStringLiteral("SELECT MACIBU_GADS, SEMESTRIS, DATUMS_NO, DATUMS_LIDZ FROM N_SEMESTRI WHERE ISN = :ISN"),
        {{QStringLiteral("ISN"), semesterIsn}});
    if (rs.isEmpty())
        return {};
    const QString year = rs.value(0, QStringLiteral("MACIBU_GADS")).toString();
    // An empty SEMESTRIS reads as 0 and so gets the text of semester 0 below.
    const int number = rs.value(0, QStringLiteral("SEMESTRIS")).toInt();
    const QString format = QStringLiteral("dd.MM.yyyy");
    // An empty date becomes empty text, so a row without dates still gives "(-)".
    const QString period = u'(' + rs.value(0, QStringLiteral("DATUMS_NO")).toDate().toString(format) + u'-'
                           + rs.value(0, QStringLiteral("DATUMS_LIDZ")).toDate().toString(format) + u')';
    const QString semester = QString::number(number) + QStringLiteral(". semestris");
    const QString yearText = year + QStringLiteral(". mācību(akadēmiskais) gads, ");
    // Semester 0 stands for results brought from another institution, so neither year nor period
    // is shown.
    if (number == 0)
        return QStringLiteral("Pārskaitīšana no citas mācību iestādes");
    if (number == 1 || number == 2)
        return yearText + semester + u' ' + period;
    if (number >= 3 && number <= 10)
        return yearText + semester + period;
    // Numbers above 10, and negative ones, are shown without the study year: 11 gives "11.
    // semestris" followed directly by the period.
    return semester + period;
}

} // namespace kv::core
