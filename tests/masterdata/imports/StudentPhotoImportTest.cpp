/*
 * Checks the photo import below its dialogs: a file's name gives a personal code, and its bytes go
 * into FOTO_SCAN of the students with that code. The fixture creates a fresh folder and four
 * students; tests fill the folder with put, run ImportStudentPhotos, and compare the report and
 * the stored bytes read by photo. Files are handled in name order and committed one by one, so
 * file names decide what is already stored when a bad file stops the run.
 */
#include "core/ui/ImportLines.h"
#include "core/Session.h"
#include "core/ui/Progress.h"
#include "masterdata/imports/StudentPhotoImport.h"
#include "platform/db/Query.h"
#include "masterdata/CommittedOps.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace kv::masterdata;
using kv::test::DbTest;

namespace {

// Encodes a small picture in memory. The same bytes serve as file content and as the expected
// column value, so the comparisons hold only while the import stores files without re-encoding
// them.
QByteArray jpeg(QColor colour)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return bytes;
}

class StudentPhotoImport : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_folder = tempPath("foto");
        QDir().mkpath(m_folder);
        // Students 10 and 11 share a code, so one file must update both. Student 12 has a dot in
        // the code and an old photo to replace; 13 matches the file that is made read-only.
        exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS) VALUES (10, 'A', 'A', '010101-11111')");
        exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS) VALUES (11, 'B', 'B', '010101-11111')");
        exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS, FOTO_SCAN) VALUES (12, 'C', 'C', 'ab.cd', 'vecs')");
        exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS) VALUES (13, 'D', 'D', '020202-22222')");
    }
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(m_folder).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A NULL column comes back as an empty array, which is how a student without a photo is
    // recognised.
    static QByteArray photo(int isn)
    {
        return scalar("SELECT FOTO_SCAN FROM N_STUDENTS WHERE ISN = :ISN", {{"ISN", isn}}).toByteArray();
    }
    QString m_folder;
};

TEST_F(StudentPhotoImport, CodeIsTheNameUpToTheLastDot)
{
    const struct {
        const char* file;
        // Cutting at the last dot keeps "ab.cd" whole, where the first dot would leave "ab".
        // Directories are dropped, and a name without a dot gives an empty code.
        const char* code;
    } cases[] = {{"010101-11111.JPG", "010101-11111"}, {"ab.cd.jpg", "ab.cd"}, {"/x/y/z.JPG", "z"}, {"nopoint", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(PersonalCodeOfPhotoFile(QString::fromUtf8(c.file)), QString::fromUtf8(c.code)) << c.file;
}

TEST_F(StudentPhotoImport, EveryStudentWithTheCodeGetsThePhoto)
{
    const QByteArray red = jpeg(Qt::red), blue = jpeg(Qt::blue);
    put("010101-11111.JPG", red);
    put("ab.cd.jpg", blue);                  // two dots: replaces the old photo
    put("999999-99999.JPG", jpeg(Qt::green)); // nobody has this code
    const QString ro = put("020202-22222.JPG", red);
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ReadGroup); // read-only: left alone
    put(".hidden.JPG", red);
    put("readme.txt", "x");

    const PhotoFolderContents listed = ListPhotoFiles(m_folder);
    // The list is sorted by name, not by creation: ab.cd.jpg was written before 999999-99999.JPG
    // but comes after it. Both spellings of the extension are taken, while readme.txt appears in
    // neither list.
    EXPECT_EQ(listed.taken, (QStringList{"010101-11111.JPG", "999999-99999.JPG", "ab.cd.jpg"}));
    EXPECT_EQ(listed.skipped, (QStringList{".hidden.JPG", "020202-22222.JPG"}));

    kv::ui::NullProgress progress;
    const PhotoImportReport r = ImportStudentPhotos(m_folder, progress);
    EXPECT_TRUE(r.failedFile.isEmpty()) << r.error.toStdString();
    // Three files were taken, but one has no student, leaving two stored. They update three rows:
    // 10 and 11 from the first, 12 from the other.
    EXPECT_EQ(r.filesStored, 2);
    EXPECT_EQ(r.studentsUpdated, 3);
    // A code nobody has is reported without stopping the run, since ab.cd.jpg comes later and is
    // still stored.
    EXPECT_EQ(r.withoutStudent, QStringList{"999999-99999"});
    EXPECT_EQ(photo(10), red); // the file's own JPEG bytes
    EXPECT_EQ(photo(11), red);
    EXPECT_EQ(photo(12), blue);
    // The code matches student 13, so only the skipping of the read-only file keeps this empty.
    EXPECT_TRUE(photo(13).isEmpty());
    // committed file by file
    kv::core::sessionTransaction().rollback(); // what was committed stays
    EXPECT_EQ(photo(10), red);
}

TEST_F(StudentPhotoImport, AFileThatIsNoJpegStopsTheImportKeepingWhatCameBefore)
{
    const QByteArray red = jpeg(Qt::red);
    put("010101-11111.jpg", red);
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::white);
    // The name places it between the other two: "01" sorts before "02", and digits before "ab".
    // One photo is therefore stored before the failure and one file is never reached.
    png.save(QDir(m_folder).filePath("02-png.jpg"), "PNG"); // a picture, but not a JPEG
    put("ab.cd.jpg", red);

    kv::ui::NullProgress progress;
    const PhotoImportReport r = ImportStudentPhotos(m_folder, progress);
    EXPECT_EQ(r.failedFile, "02-png.jpg");
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.filesStored, 1);
    EXPECT_EQ(photo(10), red);
    EXPECT_EQ(photo(12), QByteArray("vecs")); // after the failure: untouched
}

TEST_F(StudentPhotoImport, AFileAboveThePictureLimitIsRefusedUnread)
{
    const QByteArray red = jpeg(Qt::red);
    put("010101-11111.jpg", red);
    put("02-huge.jpg", red);
    {
        // The inner block closes the file before the import opens it. Growing a real JPEG by
        // resize keeps its valid start, so the size alone is the reason for refusal.
        QFile f(QDir(m_folder).filePath("02-huge.jpg"));
        ASSERT_TRUE(f.resize(kv::ui::MaxPictureFileBytes + 1)); // sparse: a JPEG start, then nothing
    }
    kv::ui::NullProgress progress;
    const PhotoImportReport r = ImportStudentPhotos(m_folder, progress);
    EXPECT_EQ(r.failedFile, "02-huge.jpg");
    // Matching the text tells the size refusal apart from the one for a file that is no JPEG.
    EXPECT_TRUE(r.error.contains("ir pārāk liels")) << r.error.toStdString();
    EXPECT_EQ(r.filesStored, 1);
    EXPECT_EQ(photo(10), red);
}

TEST_F(StudentPhotoImport, PhotoFolderIsRemembered)
{
    // Needs settings that start empty for this test; a folder remembered by an earlier one would
    // fail here.
    EXPECT_TRUE(StudentPhotoFolder().isEmpty());
    SetStudentPhotoFolder(m_folder);
    EXPECT_EQ(StudentPhotoFolder(), m_folder);
}

} // namespace
