/*
 * Runs the student CSV and photo imports through their dialog entry points, with scripted prompts
 * standing in for the clerk. A test queues file answers in prompts.files, calls the import, then
 * checks the return value, the messages shown, the rows in N_STUDENTS and the remembered file or
 * folder. The fixture supplies the database, the rows an import needs and a way to change the
 * session's rights.
 */
#include "core/Session.h"
#include "masterdata/imports/StudentImportDialogs.h"
#include "masterdata/imports/StudentPhotoImport.h"
#include "platform/codepage/Cp1257.h"
#include "platform/settings/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace kv::masterdata;
using kv::test::DbTest;

namespace {

class StudentImportDialogs : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // the placeholder programme and district an imported line may take
        ensureRow("N_STUDPROGR", 1);
        ensureRow("N_RAJONS", 1);
    }
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion cannot be used in a function
    // that returns a value. The QFile closes on return, so the import finds the bytes flushed.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static void loginAs(const QString& rights)
    {
        kv::core::MainFormDati().UserName = QStringLiteral("LIETOTAJS");
        kv::core::MainFormDati().UserRights = rights;
    }
    static int students() { return scalar("SELECT COUNT(*) FROM N_STUDENTS").toInt(); }
};

TEST_F(StudentImportDialogs, CsvImportRemembersTheFileAndReportsRefusedLines)
{
    // The second line, with its stray x in the last field, is the refused one: hence one student,
    // a warning and "2. rinda" in the report.
    const QString path = write("s.csv", kv::cp1257::encode("123;Anna;Liepa\n456;Bad;Kurss;;;;;;;;;;;;;;;;x\n"));
    prompts.files = {path};
    EXPECT_TRUE(RunStudentCsvImport(nullptr));
    EXPECT_EQ(kv::settings::kolvara()->value("StudKlasif/StudentiCSV").toString(), path);
    EXPECT_EQ(students(), 1);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].icon, kv::Prompts::Icon::Warning); // a line was refused
    EXPECT_TRUE(prompts.messages[0].text.contains("Importēti studenti: 1"));
    EXPECT_TRUE(prompts.messages[0].text.contains("2. rinda: "));

    // a cancelled file dialog imports nothing and keeps the remembered file
    prompts.messages.clear();
    // The first run used up the only queued file, so this dialog gets no answer and counts as
    // cancelled.
    EXPECT_FALSE(RunStudentCsvImport(nullptr));
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(kv::settings::kolvara()->value("StudKlasif/StudentiCSV").toString(), path);
}

TEST_F(StudentImportDialogs, EachImportChecksItsOwnRight)
{
    const QString csv = write("s.csv", "1;A;B\n");
    // Of the four letters after the underscore, the third opens the CSV import and the second the
    // photo import; the first row has neither.
    struct Case {
        QString rights;
        bool csvAllowed;
        bool photoAllowed;
    } cases[] = {
        {"03_TFFF", false, false},
        {"03_TFTF", true, false}, // new: the CSV import only
        {"03_TTFF", false, true}, // edit: the photo import only
    };
    for (const Case& c : cases) {
        loginAs(c.rights);
        prompts.messages.clear();
        // Assigned afresh on each pass, so an answer left unused by a refused import cannot reach
        // the next dialog.
        prompts.files = {csv};
        EXPECT_EQ(RunStudentCsvImport(nullptr), c.csvAllowed) << c.rights.toStdString();
        if (!c.csvAllowed) {
            EXPECT_EQ(prompts.lastMessage(), "Jums nav tiesību pievienot studentus !!!");
        }
        prompts.messages.clear();
        prompts.files = {QString()}; // the folder dialog cancelled
        RunStudentPhotoImport(nullptr);
        // With the right, a cancelled dialog stays silent; without it the refusal leaves a
        // message. An empty list therefore means the right was accepted.
        EXPECT_EQ(prompts.messages.isEmpty(), c.photoAllowed) << c.rights.toStdString();
    }
    // Only the 03_TFTF pass gets through to the import, and its file holds one line.
    EXPECT_EQ(students(), 1);
}

TEST_F(StudentImportDialogs, PhotoImportTakesTheFolderOfThePickedFile)
{
    exec("INSERT INTO N_STUDENTS (ISN, PERS_KODS) VALUES (5, '010101-10101')");
    const QString folder = tempPath("bildes");
    QDir().mkpath(folder);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::gray);
    ASSERT_TRUE(img.save(QDir(folder).filePath("010101-10101.JPG"), "JPG"));
    // The explicit format overrides the extension, so this file holds PNG data under a .JPG name.
    ASSERT_TRUE(img.save(QDir(folder).filePath("020202-20202.JPG"), "PNG")); // not a JPEG: stops there
    prompts.files = {QDir(folder).filePath("010101-10101.JPG")};
    EXPECT_TRUE(RunStudentPhotoImport(nullptr));
    EXPECT_EQ(StudentPhotoFolder(), folder);
    EXPECT_FALSE(scalar("SELECT FOTO_SCAN FROM N_STUDENTS WHERE ISN = 5").toByteArray().isEmpty());
    ASSERT_EQ(prompts.messages.size(), 1);
    // The clerk picked the other file, so naming this one shows that the whole folder is worked
    // through. The call still returns true although the import stopped here.
    EXPECT_TRUE(prompts.messages[0].text.contains("020202-20202.JPG")) << prompts.messages[0].text.toStdString();
}

} // namespace
