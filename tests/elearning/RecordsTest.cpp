/*
 * Checks the rules by which materials, tests and questions are stored and listed: the text forms
 * of attachments and answer options, the checks before a save, the save and delete with their log
 * rows, and the filtered list of headers. The text checks need no database, the settings test
 * works on a settings file of its own, and the others use the fixture. Saving takes a record with
 * the changed columns only, and the list takes its filter and the keys the user may see
 * separately, so both have to hold for a row to appear.
 */
#include "ElearningFixture.h"

#include "core/MyProcAccess.h"
#include "elearning/Records.h"
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/QStringPrinting.h"

#include <QDir>
#include <QFile>

using namespace kv::elearning;
using kv::core::Record;

TEST(ElearningTexts, AttachmentsAndOptions)
{
    // Each stored path is closed by a bar, the last one too, so another path can be added by plain
    // concatenation. Reading also takes a list whose last bar is absent.
    EXPECT_EQ(JoinAttachments({}), "");
    EXPECT_EQ(JoinAttachments({"/a/x.pdf"}), "/a/x.pdf|");
    EXPECT_EQ(JoinAttachments({"/a/x.pdf", "C:\\d\\y.doc"}), "/a/x.pdf|C:\\d\\y.doc|");
    EXPECT_EQ(SplitAttachments("/a/x.pdf|C:\\d\\y.doc|"), QStringList({"/a/x.pdf", "C:\\d\\y.doc"}));
    EXPECT_EQ(SplitAttachments("/a/x.pdf|/b/last.pdf"), QStringList({"/a/x.pdf", "/b/last.pdf"})); // no closing bar
    EXPECT_EQ(SplitAttachments(""), QStringList());

    // A line break at the very end closes the last option and adds no empty one: "a\r\nb\r\nc\r\n"
    // gives three options, the same as without it. CR LF and LF may be mixed in one text.
    struct Case {
        const char* stored;
        QStringList options;
    } cases[] = {
        {"a\r\nb\r\nc", {"a", "b", "c"}},
        {"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"a\nb\nc", {"a", "b", "c"}},       // LF alone keeps every letter
        {"a\nb\r\nc\n", {"a", "b", "c"}},
        {"", {}},
        {"vienīgā", {"vienīgā"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitOptions(c.stored), c.options) << c.stored;
}

// It adds nothing to its base; TEST_F takes the suite name from the class, so the test gets a name
// of its own.
class ReadmeSettings : public kv::test::SettingsTest {};

// The lines of Kolvara.ini that README.md shows for the folders of the
// materials' files and of the templates, put into the file as they stand
// there: each setting reads back as meant, a file stored under the other
// system's folder is found in this workstation's, and a save of another
// setting keeps every one of those lines as it was.
TEST_F(ReadmeSettings, TheFolderLinesReadBackAsMeantAndStay)
{
    QFile readme(kv::test::sourcePath(QStringLiteral("README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << readme.errorString().toStdString();
    const QByteArray text = readme.readAll();
    // The fence and the section name are looked up together, so a different ini block in README.md
    // is passed over. The match needs plain LF line ends and [Materiali] directly under the fence.
    const qsizetype at = text.indexOf("```ini\n[Materiali]\n");
    ASSERT_GE(at, 0) << "README.md shows no lines of Kolvara.ini for the materials' folders";
    // sizeof counts the closing zero of the literal, hence the minus 1: seven characters are
    // skipped and the text starts at "[Materiali]".
    const qsizetype from = at + qsizetype(sizeof "```ini\n" - 1);
    const qsizetype to = text.indexOf("```", from);
    ASSERT_GT(to, from);
    const QByteArray lines = text.mid(from, to - from);

    // The folder has to be there first, as the file is written into it before the settings are
    // opened.
    ASSERT_TRUE(kv::settings::makePrivateFolder(kv::settings::root()));
    const QString file = QDir(kv::settings::root()).filePath(QStringLiteral("Kolvara.ini"));
    ASSERT_TRUE(kv::settings::writePrivateFile(file, lines));
    // An ASSERT inside the lambda leaves only the lambda, which therefore returns nothing; the
    // test itself goes on after it.
    const auto readAsMeant = [] {
        const kv::settings::Store s = kv::settings::kolvara();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->value(QStringLiteral("Materiali/CelsNo")).toString(), QStringLiteral("\\\\serveris\\materiali\\"));
        EXPECT_EQ(s->value(QStringLiteral("Materiali/CelsUz")).toString(), QStringLiteral("/srv/materiali/"));
        EXPECT_EQ(s->value(QStringLiteral("Sabloni/Katalogs")).toString(), QStringLiteral("/srv/koledza/sabloni"));
        // The stored path starts with CelsNo, which is exchanged for CelsUz, and the backslashes
        // in the rest become slashes: 2024\Lekcija 1.pdf turns into 2024/Lekcija 1.pdf under
        // /srv/materiali/.
        EXPECT_EQ(LocalAttachmentPath(QStringLiteral("\\\\serveris\\materiali\\2024\\Lekcija 1.pdf")),
                  QStringLiteral("/srv/materiali/2024/Lekcija 1.pdf"));
    };
    readAsMeant();
    {
        kv::settings::Store s = kv::settings::kolvara();
        s->setValue(QStringLiteral("Password/LastUser"), QStringLiteral("ANNA"));
        // Checked because a save that did not happen would leave the file unchanged, and the
        // comparison below would then prove nothing.
        ASSERT_TRUE(s.sync());
    }
    const QByteArray after = kv::test::fileBytes(file);
    for (const QByteArray& line : lines.split('\n')) {
        if (!line.isEmpty()) {
            // The line is searched together with its line end, so it does not count as kept when
            // something was added behind it.
            EXPECT_TRUE(after.contains(line + '\n')) << line.toStdString() << " is gone from:\n" << after.toStdString();
        }
    }
    readAsMeant();
}

TEST(ElearningTexts, SaveChecksInTheirOrder)
{
    // The topic is checked before the title: an empty record lacks both and is refused for the
    // topic. A title of blanks alone counts as not entered.
    struct Case {
        Record values;
        QString message;
        QString field;
    } cases[] = {
        {{}, "Nav izvēlēta mācību tēma !!!", "ISTEMA"},
        {{{"GNOS", "Virsraksts"}}, "Nav izvēlēta mācību tēma !!!", "ISTEMA"},
        {{{"ISTEMA", 5}, {"GNOS", "  "}}, "Nav ievadīts materiāla nosaukums !!!", "GNOS"},
        {{{"ISTEMA", 5}, {"GNOS", "Ievads"}}, "", ""},
    };
    for (const Case& c : cases) {
        const Refusal r = CheckMaterial(c.values);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.field, c.field);
    }
    EXPECT_EQ(CheckTest({{"ISTEMA", 5}}).message, "Nav ievadīts testa nosaukums !!!");

    // The order is question text, a number given at all, options, then the range of the number.
    // With the number 2 and no options the refusal therefore names ATBILDES, while 5 with three
    // options names PAREIZAATBILDE.
    struct QCase {
        Record values;
        QString field;
    } qcases[] = {
        {{{"PAREIZAATBILDE", 1}, {"ATBILDES", "a"}}, "JAUTAJUMS"},
        {{{"JAUTAJUMS", "2+2?"}, {"ATBILDES", "3\r\n4"}}, "PAREIZAATBILDE"},
        {{{"JAUTAJUMS", "2+2?"}, {"PAREIZAATBILDE", 2}, {"ATBILDES", ""}}, "ATBILDES"},
        {{{"JAUTAJUMS", "2+2?"}, {"PAREIZAATBILDE", 5}, {"ATBILDES", "3\r\n4\r\n5"}}, "PAREIZAATBILDE"}, // no option 5
        {{{"JAUTAJUMS", "2+2?"}, {"PAREIZAATBILDE", -1}, {"ATBILDES", "3\r\n4"}}, "PAREIZAATBILDE"},
        {{{"JAUTAJUMS", "2+2?"}, {"PAREIZAATBILDE", 3}, {"ATBILDES", "3\r\n4\r\n5\r\n"}}, ""},
    };
    for (const QCase& c : qcases)
        EXPECT_EQ(CheckQuestion(c.values).field, c.field) << c.values.value("PAREIZAATBILDE").toInt();
    // Index 3 is the case with answer 5 of three options. A case put in before it would move the
    // index.
    EXPECT_EQ(CheckQuestion(qcases[3].values).message,
              "Pareizās atbildes numuram jābūt no 1 līdz 3 (atbilžu variantu skaits) !!!");
}

TEST_F(ElearningTest, SaveWritesOnlyTheChangedColumnsAndLogsTheRealKey)
{
    const int author = logIn("SKOLOTĀJS", 3);
    const int key = committed([&](kv::db::Transaction& tr) {
        // A key of 0 makes a new row, and the return value is the key it got.
        return SaveElearningRow(tr, tables::Materials(), 0,
                                {{"ISTEMA", topic}, {"DATUMS", QDate(2026, 3, 2)}, {"GNOS", "Ievads"},
                                 {"ATTACH_FILE", JoinAttachments({"/m/a.pdf", "/m/b.pdf"})}});
    });
    // The record above names neither ISUSER_NEW nor DZESTS; the save fills in the logged-in user
    // and 0 by itself.
    EXPECT_EQ(scalar("SELECT ISUSER_NEW FROM O_MATERIALS WHERE ISN = :K", {{"K", key}}).toInt(), author);
    EXPECT_EQ(scalar("SELECT DZESTS FROM O_MATERIALS WHERE ISN = :K", {{"K", key}}).toInt(), 0);

    // another workstation changes the text meanwhile; our title edit keeps it
    exec("UPDATE O_MATERIALS SET TEKSTS = 'cits apraksts' WHERE ISN = :K", {{"K", key}});
    committed([&](kv::db::Transaction& tr) {
        // The record holds only the title and the files. TEKSTS is not among them, so the other
        // workstation's text survives.
        SaveElearningRow(tr, tables::Materials(), key,
                         {{"GNOS", "Ievads (2)"}, {"ATTACH_FILE", JoinAttachments({"/m/b.pdf"})}});
    });
    EXPECT_EQ(scalar("SELECT TEKSTS FROM O_MATERIALS WHERE ISN = :K", {{"K", key}}).toString(), "cits apraksts");
    EXPECT_EQ(scalar("SELECT ATTACH_FILE FROM O_MATERIALS WHERE ISN = :K", {{"K", key}}).toString(), "/m/b.pdf|");

    committed([&](kv::db::Transaction& tr) { EXPECT_TRUE(DeleteElearningRow(tr, tables::Materials(), key)); });
    EXPECT_EQ(scalar("SELECT DZESTS FROM O_MATERIALS WHERE ISN = :K", {{"K", key}}).toInt(), 1);
    const QString k = QString::number(key);
    // J, L and D are the insert, the change and the delete, each with the material's date and key.
    // The direct update in between went past the save and has no row here.
    EXPECT_EQ(logRows("O_MATERIALS"), QStringList({"J:02.03.2026:" + k, "L:02.03.2026:" + k, "D:02.03.2026:" + k}));

    // a question logs with its test's date
    const int test = addTest("Tests");
    // The stored time of day is there to show that the log row takes over the date alone.
    exec("UPDATE O_TEST_HD SET DATUMS = '2026-04-05 10:30:00' WHERE ISN = :K", {{"K", test}});
    const int q = committed([&](kv::db::Transaction& tr) {
        return SaveElearningRow(tr, tables::Questions(), 0,
                                {{"ISTESTS_HD", test}, {"JAUTAJUMS", "?"}, {"ATBILDES", "a"}, {"PAREIZAATBILDE", 1}});
    });
    EXPECT_EQ(logRows("O_TEST_DT"), QStringList({"J:05.04.2026:" + QString::number(q)}));
}

TEST_F(ElearningTest, MaterialListFiltersAndAccess)
{
    const int student = logIn("JĀNIS");
    const int m1 = addMaterial("Pirmais");
    const int m2 = addMaterial("Otrais", otherTopic);
    const int gone = addMaterial("Dzēstais");
    exec("UPDATE O_MATERIALS SET DZESTS = 1 WHERE ISN = :K", {{"K", gone}});
    exec("UPDATE O_MATERIALS SET NUMURS = 'M-7' WHERE ISN = :K", {{"K", m2}});
    const int emptyCourse = insertRow("INSERT INTO N_STUDKURSS (GNOS) VALUES ('Bez tēmām') RETURNING ISN");

    auto list = [&](const ListFilter& f, const QString& access) {
        QVariantMap p;
        // HeaderListSql fills p while it builds the text, so it has to finish before select reads
        // p; as two arguments of one call their order would not be certain.
        const QString sql = HeaderListSql(tables::Materials(), f, "O_MATERIALS.GNOS", access, p);
        return keysOf(kv::db::Query::select(kv::core::sessionTransaction(), sql, p));
    };
    const QString s1 = QString::number(m1), s2 = QString::number(m2);
    ListFilter all;
    ListFilter byNumber;
    byNumber.number = "M-7";
    ListFilter byTopic;
    byTopic.topic = otherTopic;
    ListFilter noTopics;
    // A course without topics has to give an empty list, not one where the topic filter has
    // dropped out.
    noTopics.course = emptyCourse;
    ListFilter placeholderCourse;
    // Course 1 narrows nothing: both materials are expected although they belong to topics of the
    // fixture's own course.
    placeholderCourse.course = 1;
    ListFilter yesterday;
    // The materials are dated today, so a list that ends yesterday has none of them.
    yesterday.to = today.addDays(-1);
    EXPECT_EQ(list(all, "-1"), QStringList({s2, s1})); // by title: Otrais, Pirmais
    EXPECT_EQ(list(byNumber, "-1"), QStringList({s2}));
    EXPECT_EQ(list(byTopic, "-1"), QStringList({s2}));
    EXPECT_EQ(list(noTopics, "-1"), QStringList());
    EXPECT_EQ(list(placeholderCourse, "-1"), QStringList({s2, s1}));
    EXPECT_EQ(list(yesterday, "-1"), QStringList());

    // the student sees what a current grant opens, and no more
    struct Case {
        const char* what;
        int from, to;
        QVariant minutes, used;
        bool listed;
    } cases[] = {
        {"before the period", 1, 3, 30, {}, false},
        {"during", -1, 1, 30, 29, true},
        {"on its only day", 0, 0, 30, {}, true},
        {"after the period", -3, -1, 30, {}, false},
        {"minutes used up", -1, 1, 30, 30, false},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM O_ACCESS_TESTMAT");
        grant(student, 0, m1, c.from, c.to, c.minutes, c.used);
        EXPECT_EQ(list(all, kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials)),
                  c.listed ? QStringList({s1}) : QStringList())
            << c.what;
    }
    // a teacher is not restricted
    kv::core::MainFormDati().UserLecturerIsn = 3;
    EXPECT_EQ(list(all, kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials)), QStringList({s2, s1}));
}
