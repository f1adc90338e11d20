// Every platform writer of files that name students, into a report folder
// that other users may write into (a shared REPORT_OUT), with no file-creation
// mask: nothing of the file is ever in that folder under a name another user
// could swap while the library opens it again, the file there is owner-only,
// ours, and the one written (an independent reader finds its content).
#include "platform/settings/Settings.h"
#include "platform/word/Package.h"
#include "platform/workbook/XlsWriter.h"
#include "platform/workbook/XlsxWriter.h"
#include "platform/zip/Zip.h"
#include "support/FolderWatch.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/Python3.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kv::test::FolderWatch;

const QString kCode = QStringLiteral("Ābele Jānis 010101-12345");

// A minimal Word document holding one paragraph.
void writeDocx(const QString& path)
{
    kv::word::Package p;
    p.set(QStringLiteral("[Content_Types].xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
          "content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
          "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/"
          "document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+"
          "xml\"/></Types>");
    p.set(QStringLiteral("_rels/.rels"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
          "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    p.set(QStringLiteral("word/document.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
          "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>"
          + kCode.toUtf8() + "</w:t></w:r></w:p></w:body></w:document>");
    p.write(path);
}

struct Road {
    const char* name;
    const char* file;
    bool byName; // the library opens the file again by its name while it writes
    std::function<bool(const QString& path)> write;
    const char* reader; // python3 printing what the file holds; the file is sys.argv[1]
};

const Road kRoads[] = {
    {"xlsx workbook", "saraksts.xlsx", true,
     [](const QString& path) {
         kv::workbook::XlsxWriter w(path);
         const int sheet = w.addSheet(QStringLiteral("STUDENTI"));
         return w.writeText(sheet, 0, 0, kCode) && w.close();
     },
     "import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).active['A1'].value)"},
    {"xls workbook", "KzqExp.xls", false,
     [](const QString& path) {
         kv::workbook::XlsWriter w(path);
         return w.writeText(0, 0, kCode) && w.close();
     },
     "import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).cell_value(0, 0))"},
    {"zip archive", "kopija.zip", true,
     [](const QString& path) {
         kv::zip::ZipWriter w(path);
         return w.addData(QStringLiteral("personas.txt"), kCode.toUtf8()) && w.close();
     },
     "import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).read('personas.txt').decode())"},
    {"Word document", "Ligums.docx", true,
     [](const QString& path) {
         try {
             writeDocx(path);
             return true;
         } catch (const kv::word::WordError&) {
             return false;
         }
     },
     "import sys, docx\nprint(docx.Document(sys.argv[1]).paragraphs[0].text)"},
    {"bytes (CSV)", "NODARBIBAS.CSV", false,
     [](const QString& path) { return kv::settings::writePrivateFile(path, kCode.toUtf8()); },
     "import sys\nprint(open(sys.argv[1], encoding='utf-8').read())"},
};

class PrivateWriters : public kv::test::SettingsTest {
protected:
    // `folder` shared with everyone; the road's file written there and checked.
    void writeInto(const QString& folder, const Road& road, bool otherDisk)
    {
        SCOPED_TRACE(std::string(road.name) + (otherDisk ? " (another disk)" : ""));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString path = QDir(folder).filePath(QString::fromLatin1(road.file));
        FolderWatch watch(folder);
        ASSERT_TRUE(watch.isWatching());
        kv::test::NoFileMask noMask;
        ASSERT_TRUE(road.write(path));

        // In the shared folder only the file's own name appears where a library
        // writes by name; bytes written at once (and a finished file from
        // another disk) go first to the private-file road's new file beside
        // it, owner-only from the call that creates it and written through
        // that call's own handle, never opened again by name.
        static const QRegularExpression beside(QStringLiteral("^\\..+\\.kvtmp$"));
        for (const QString& name : watch.names())
            EXPECT_TRUE(name == QLatin1String(road.file) || ((otherDisk || !road.byName) && beside.match(name).hasMatch()))
                << name.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(road.file)});
        EXPECT_EQ(kv::test::FileMode(path), 0600);
        EXPECT_EQ(QFileInfo(path).ownerId(), ::getuid());
        EXPECT_EQ(kv::test::RunPython3(QString::fromLatin1(road.reader), {path}), QStringList{kCode});
        QFile::remove(path);
    }
};

TEST_F(PrivateWriters, TheFileNeverStandsInASharedFolderUnderAnotherNameAndEndsOwnerOnly)
{
    for (const Road& road : kRoads)
        writeInto(tempPath(QStringLiteral("REPORT_OUT")), road, false);
}

TEST_F(PrivateWriters, AReportFolderOnAnotherDiskGetsTheFileTheSameWay)
{
    struct stat tmp {}, shm {};
    const auto own = kv::settings::privateTempFolder();
    ASSERT_TRUE(own);
    if (::stat(QFile::encodeName(*own).constData(), &tmp) != 0
        || ::stat("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev)
        GTEST_SKIP() << "no folder on another disk than the private folder";
    QTemporaryDir other(QStringLiteral("/dev/shm/kolvara-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    for (const Road& road : kRoads)
        writeInto(other.filePath(QStringLiteral("REPORT_OUT")), road, true);
}

// A workbook its folder does not take is told by the system's reason for
// it: a full disk in the system's own words; a folder that keeps the file
// out as a file that may be open or protected. Nothing is left behind.
// Written by a clerk when the test runs as root.
TEST_F(PrivateWriters, AWorkbookNotPutInPlaceIsToldByTheSystemsReason)
{
    const bool root = ::getuid() == 0;
    constexpr uid_t kClerk = 61917; // no account's id
    const uid_t who = root ? kClerk : ::getuid();
    const QString tmp = tempPath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(kv::test::chownAll(tmp, who, who));
    ASSERT_EQ(::chmod(QFile::encodeName(tempPath(QString())).constData(), 0755), 0);
    std::optional<kv::test::SmallDisk> disk;
    if (root)
        disk.emplace(tempPath(QStringLiteral("pilns")), 64 * 1024, 0700, who, who);
    const struct {
        const char* what;
        QString folder;
        bool full;
        QString said; // %1 the file
    } cases[] = {
        {"a folder that keeps it out", tempPath(QStringLiteral("slegta")), false,
         QStringLiteral("Failu \"%1\" neizdevās aizstāt (tas varbūt ir atvērts vai aizsargāts) !!!")},
        {"a full disk", tempPath(QStringLiteral("pilns")), true,
         QStringLiteral("Failu \"%1\" neizdevās ierakstīt (") + QString::fromLocal8Bit(std::strerror(ENOSPC))
             + QStringLiteral(") !!!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.full && !(disk && disk->isMounted())) {
            std::printf("[  NOTE    ] %s left out: a small disk needs root\n", c.what);
            continue;
        }
        if (c.full) {
            ASSERT_TRUE(disk->fill(0));
        } else {
            // the folder is root's (the test's own, closed, when not run as root)
            ASSERT_TRUE(QDir().mkpath(c.folder));
            ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), root ? 0755 : 0555), 0);
        }
        const QString target = QDir(c.folder).filePath(QStringLiteral("saraksts.xlsx"));
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const int written = kv::test::forkAs(who, [&] {
            ::close(told[0]);
            ::setenv("TMPDIR", QFile::encodeName(tmp).constData(), 1);
            kv::workbook::XlsxWriter w(target);
            const int sheet = w.addSheet(QStringLiteral("STUDENTI"));
            const QByteArray said =
                (w.writeText(sheet, 0, 0, kCode) && w.close() ? QStringLiteral("written") : w.errorText()).toUtf8();
            return ::write(told[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 1;
        });
        ::close(told[1]);
        EXPECT_EQ(written, 0);
        QFile heard;
        ASSERT_TRUE(heard.open(told[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        EXPECT_EQ(QString::fromUtf8(heard.readAll()), c.said.arg(target));
        QStringList left = QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral(".kolvara-test-filler"));
        EXPECT_EQ(left, QStringList());
        ::chmod(QFile::encodeName(c.folder).constData(), 0755);
    }
}

} // namespace
