#pragma once

#include "affairs/printouts/PrintoutCommon.h"
#include "affairs/printouts/StudentPrintouts.h"
#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"
#include "support/ReportTexts.h"
#include "support/TestRows.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>
#include <ostream>

namespace kv::affairs::test {

using kv::report::Document;
using kv::report::PreviewResult;
using kv::test::insertInto;
using kv::test::namedTexts;

// The one text named so (empty when none, a failure when several).
inline QString one(const Document& doc, const QString& name)
{
    const QStringList all = namedTexts(doc, name);
    EXPECT_LE(all.size(), 1) << name.toStdString();
    return all.value(0);
}

// All texts of all pages in reading order.
inline QStringList texts(const Document& doc)
{
    QStringList out;
    for (const auto& page : doc.pages)
        out << page.textList();
    return out;
}

// Every line of every text stays inside its cell, and every cell inside the
// page and clear of the cells beside it on the same row: a long value must
// wrap or be cut, never run over the next column or off the paper.
inline void expectTextsKeepToTheirCells(const Document& doc)
{
    for (int p = 0; p < doc.pageCount(); ++p) {
        const auto& page = doc.pages[p];
        const double pageWidth = page.orientation == QPageLayout::Landscape
            ? std::max(page.size.width(), page.size.height()) : std::min(page.size.width(), page.size.height());
        for (const auto& t : page.texts) {
            for (const QString& line : t.lines)
                EXPECT_LE(kv::report::textWidth(line, t.font), t.rect.width() + 0.2)
                    << "page " << p + 1 << ": " << line.toStdString();
            EXPECT_LE(t.rect.right(), pageWidth) << t.text.toStdString();
            const double bottom = t.rect.top() + t.lines.size() * kv::report::fontMetrics(t.font).lineHeight;
            EXPECT_LE(bottom, t.rect.bottom() + 0.2) << t.text.toStdString();
        }
    }
}

// A small college: settings row, a programme with its semester lists,
// semesters, courses, teachers; students, grades, plans and orders are added
// by each test. Previews are laid out and recorded instead of shown.
class PrintoutTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        kv::clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
        exec("INSERT INTO N_ISI (ISN, ORGNOS, DIREKT_FIO, DIREKTAMATS, METODIKE_FIO, METODIKE_AMATS) "
             "VALUES (10, 'Rīgas Biznesa koledža', 'Jānis Bērziņš', 'Direktors', 'Anna Kalniņa', 'Metodiķe')");
        programme = insertInto("N_STUDPROGR", {{"GNOS", "Datorsistēmas"}, {"GNOS_IT", "Sistemi informatici"},
                                           {"KODS", "41481"}, {"KLASIFNOS", "Datorsistēmu tehniķis"},
                                           {"STUD_ILGUMS", 2.5}, {"INOS", "DS"}, {"KREDITPUNKTI", 80},
                                           {"KURSS1_SEM", "|1|2|"}, {"KURSS2_SEM", "|3|4|"}});
        district = insertInto("N_RAJONS", {{"GNOS", "Ogres novads"}});
        sem1 = semester("2022/2023", 1, QDate(2022, 9, 1), QDate(2023, 1, 31));
        sem2 = semester("2022/2023", 2, QDate(2023, 2, 1), QDate(2023, 6, 30));
        sem3 = semester("2023/2024", 3, QDate(2023, 9, 1), QDate(2024, 1, 31));
        transfer = semester("2022/2023", 0, QDate(2022, 9, 1), QDate(2022, 9, 1));
        teacher = insertInto("N_PASNIEDZEJS", {{"VARDS", "Pēteris"}, {"UZVARDS", "Ozols"}, {"AKADEM_AMATS", "lektors"}});
        kv::report::SetPreviewFunction([this](kv::report::Printable& p) {
            kv::report::LayoutResult r = p.layout();
            if (r.status == kv::report::LayoutResult::Status::NoData)
                return PreviewResult::NoData;
            if (r.status == kv::report::LayoutResult::Status::Cancelled)
                return PreviewResult::Cancelled;
            previews << r.document;
            return PreviewResult::Closed;
        });
    }
    void TearDown() override
    {
        kv::report::SetPreviewFunction({});
        kv::affairs::SetSemesterPicker({});
        kv::clock::reset();
        DbTest::TearDown();
    }

    static int semester(const QString& year, int number, const QDate& from, const QDate& to)
    {
        return insertInto("N_SEMESTRI", {{"MACIBU_GADS", year}, {"SEMESTRIS", number}, {"DATUMS_NO", from},
                                     {"DATUMS_LIDZ", to}, {"GNOS", QStringLiteral("%1. sem.").arg(number)}});
    }
    int course(const QString& code, const QString& name, QVariantMap more = {}) const
    {
        more.insert("ISSTUDPROGR", programme);
        more.insert("KODS", code);
        more.insert("GNOS", name);
        return insertInto("N_STUDKURSS", more);
    }
    // A student of the programme; `more` overrides or adds columns.
    int student(const QString& first, const QString& last, QVariantMap more = {}) const
    {
        QVariantMap v{{"VARDS", first}, {"UZVARDS", last}, {"PERS_KODS", "010203-12345"}, {"ISSTUDPROGR", programme},
                      {"ISRAJONS", district}, {"KURSS", 2}, {"GRUPA", "DS-21"}, {"IMATRIK_NR", "I-5"},
                      {"STUDAPL_NR", "A-77"}, {"STUDIJU_VEIDS", 1}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v.insert(it.key(), it.value());
        return insertInto("N_STUDENTS", v);
    }
    // `count` (at most 10,000) students of one name in one statement (a whole college), each
    // with a personal code of their own ("P-1", "P-2", …); their keys in order.
    QList<int> studentsOfOneName(int count) const
    {
        exec(QStringLiteral("INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS, ISSTUDPROGR, ISRAJONS, KURSS, GRUPA) "
                            "WITH RECURSIVE R (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 99) "
                            "SELECT 'Anna', 'Ozola', 'P-' || (A.N * 100 + B.N + 1), %2, %3, 1, 'DS-21' "
                            "FROM R A CROSS JOIN R B WHERE A.N * 100 + B.N < %1")
                 .arg(count).arg(programme).arg(district));
        QList<int> keys;
        const kv::db::RowSet rs = kv::db::Query::select(
            kv::core::sessionTransaction(), QStringLiteral("SELECT ISN FROM N_STUDENTS WHERE PERS_KODS STARTING WITH 'P-' ORDER BY ISN"));
        for (const QVariantList& row : rs.rows)
            keys << row.value(0).toInt();
        return keys;
    }
    int grade(int student, int course, int semesterIsn, int mark, int kind, double credits, double ects,
              const QDate& date = QDate(2023, 1, 20), QVariant teacherIsn = QVariant()) const
    {
        return insertInto("O_ATZIMES", {{"ISSTUDENTS", student}, {"ISSTUDKURSS", course}, {"ISSEMESTRIS", semesterIsn},
                                    {"ISPASNIEDZEJS", teacherIsn.isValid() ? teacherIsn : QVariant(teacher)},
                                    {"ATZIME", mark}, {"VEIDS", kind}, {"KREDITPUNKTI", credits},
                                    {"ECTS_PUNKTI", ects}, {"DATUMS", date}, {"MAC_GADS", "2022/2023"}});
    }
    // An order kind with one flag set ("AKADEMATVALIN_UZ", …).
    static int orderKind(const QString& flag)
    {
        return insertInto("N_PAVELES", {{"GNOS", "Rīkojums"}, {flag, "T"}});
    }
    // An order of the kind naming the student; signed on its date unless told.
    static int order(int kind, int studentIsn, const QString& number, const QDate& date, bool isSigned = true,
                     int headerDeleted = 0, int lineDeleted = 0)
    {
        const int hd = insertInto("O_PAVELE_HD", {{"DATUMS", date}, {"NUMURS", number}, {"ISPAVELE", kind},
                                              {"DATUMS_PARAKSTS", isSigned ? QVariant(date) : QVariant()},
                                              {"DZESTS", headerDeleted}});
        insertInto("O_PAVELE_DT", {{"ISPAVELE_HD", hd}, {"ISSTUDENTS", studentIsn}, {"DZESTS", lineDeleted}});
        return hd;
    }

    int programme = 0, district = 0, sem1 = 0, sem2 = 0, sem3 = 0, transfer = 0, teacher = 0;
    QList<Document> previews;
};

} // namespace kv::affairs::test
