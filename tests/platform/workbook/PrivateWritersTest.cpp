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
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FolderWatch.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/Python3.h"
#include "support/RefusedWrites.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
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

// Incompressible bytes, so an archive outgrows a small file-size limit.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->generate());
    return bytes;
}

// A workbook of `rows` rows of the same four texts: its sheet part is many
// times the size of the whole zipped file. Nothing when written, else what
// the writer says.
QString writeLargeWorkbook(const QString& path, int rows)
{
    kv::workbook::XlsxWriter w(path);
    const int sheet = w.addSheet(QStringLiteral("STUDENTI"));
    bool ok = sheet >= 0;
    for (int r = 0; ok && r < rows; ++r)
        for (int c = 0; ok && c < 4; ++c)
            ok = w.writeText(sheet, r, c, kCode);
    return ok && w.close() ? QString() : w.errorText();
}

struct Road {
    const char* name;
    const char* file;
    bool byName; // the library opens the file again by its name while it writes
    std::function<QString(const QString& path)> write; // nothing when written, else what the writer says
    const char* reader; // python3 printing what the file holds; the file is sys.argv[1]
};

const Road kRoads[] = {
    {"xlsx workbook", "saraksts.xlsx", true,
     [](const QString& path) {
         kv::workbook::XlsxWriter w(path);
         const int sheet = w.addSheet(QStringLiteral("STUDENTI"));
         return w.writeText(sheet, 0, 0, kCode) && w.close() ? QString() : w.errorText();
     },
     "import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).active['A1'].value)"},
    {"xls workbook", "KzqExp.xls", false,
     [](const QString& path) {
         kv::workbook::XlsWriter w(path);
         return w.writeText(0, 0, kCode) && w.close() ? QString() : w.errorText();
     },
     "import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).cell_value(0, 0))"},
    {"zip archive", "kopija.zip", true,
     [](const QString& path) {
         kv::zip::ZipWriter w(path);
         return w.addData(QStringLiteral("personas.txt"), kCode.toUtf8())
                 && w.addData(QStringLiteral("foto.bin"), noise(16 * 1024)) && w.close()
             ? QString()
             : w.errorString();
     },
     "import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).read('personas.txt').decode())"},
    {"Word document", "Ligums.docx", true,
     [](const QString& path) {
         try {
             writeDocx(path);
             return QString();
         } catch (const kv::word::WordError& e) {
             return e.text();
         }
     },
     "import sys, docx\nprint(docx.Document(sys.argv[1]).paragraphs[0].text)"},
    {"bytes (CSV)", "NODARBIBAS.CSV", false,
     [](const QString& path) {
         QString why;
         return kv::settings::writePrivateFile(path, kCode.toUtf8(), &why) ? QString() : why;
     },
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
        ASSERT_EQ(road.write(path), QString());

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

// A file its disk or its folder does not take is told by the system's
// reason, naming the file, or the private temporary folder when it is that
// folder's disk that is full or read-only (where the libraries write first).
// An earlier file the system will not let be replaced (its folder keeps it
// out, or it is another's in a folder all may write) is told as a file that
// may be open or protected; a new file its folder refuses, by the system's
// words. The earlier file stays as it was, and nothing is left beside it nor
// in the private folder. Written by a clerk when the test runs as root.
TEST_F(PrivateWriters, AFileTheSystemRefusesIsToldByItsReason)
{
    const bool root = ::getuid() == 0;
    constexpr uid_t kClerk = 61917; // no account's id
    const uid_t who = root ? kClerk : ::getuid();
    ASSERT_EQ(::chmod(QFile::encodeName(tempPath(QString())).constData(), 0755), 0);
    const QString tmp = tempPath(QStringLiteral("tmp"));
    const QString fullTmp = tempPath(QStringLiteral("pilns-tmp"));
    const QString out = tempPath(QStringLiteral("izvade"));
    for (const QString& own : {tmp, fullTmp, out}) {
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_TRUE(kv::test::chownAll(own, who, who));
    }
    std::optional<kv::test::SmallDisk> disk, tmpDisk;
    if (root) {
        disk.emplace(tempPath(QStringLiteral("pilns")), 256 * 1024, 0700, who, who);
        tmpDisk.emplace(fullTmp, 256 * 1024, 0700, who, who);
    }
    const QString notFolder = tempPath(QStringLiteral("fails.txt"));
    enum class Named { Target, PrivateFolder };
    enum class Setup { None, Closed, OthersInShared, FullDisk, Limit, FullTmp, ReadOnlyTmp };
    using kv::test::Target;
    const struct {
        const char* what;
        Setup setup;
        QString folder; // the target's
        QString tmp;    // the clerk's temporary folder
        int error;
        Named byLibrary; // what a road that writes a work file names
        Target target = Target::Earlier;
    } cases[] = {
        {"a folder that keeps it out", Setup::Closed, tempPath(QStringLiteral("slegta")), tmp, EACCES, Named::Target},
        {"a new file in a folder that keeps it out", Setup::Closed, tempPath(QStringLiteral("slegta-jauns")), tmp,
         EACCES, Named::Target, Target::New},
        {"another's file in a folder all may write", Setup::OthersInShared, tempPath(QStringLiteral("kopeja")), tmp,
         EPERM, Named::Target},
        {"a full disk", Setup::FullDisk, tempPath(QStringLiteral("pilns")), tmp, ENOSPC, Named::Target},
        {"a file-size limit", Setup::Limit, out, tmp, EFBIG, Named::Target},
        {"a folder that is a file", Setup::None, notFolder, tmp, ENOTDIR, Named::Target},
        {"a full private temporary folder", Setup::FullTmp, out, fullTmp, ENOSPC, Named::PrivateFolder},
        {"a private temporary folder on a disk mounted read-only", Setup::ReadOnlyTmp, out, fullTmp, EROFS,
         Named::PrivateFolder},
    };
    for (const auto& c : cases) {
        const bool onTmpDisk = c.setup == Setup::FullTmp || c.setup == Setup::ReadOnlyTmp;
        if ((c.setup == Setup::FullDisk || onTmpDisk) && !(disk && disk->isMounted())) {
            std::printf("[  NOTE    ] %s left out: a small disk needs root\n", c.what);
            continue;
        }
        if (c.setup == Setup::OthersInShared && !root) {
            std::printf("[  NOTE    ] %s left out: another user's file needs root\n", c.what);
            continue;
        }
        for (const Road& road : kRoads) {
            const QString name = QString::fromLatin1(road.name);
            if (name != u"xlsx workbook" && name != u"xls workbook" && name != u"zip archive")
                continue; // the Word document and the bytes' own writer are told by tests of their own
            SCOPED_TRACE(std::string(c.what) + ", " + road.name);
            if (onTmpDisk && !road.byName)
                continue; // written at once beside its target: no work file
            const QString target = QDir(c.folder).filePath(QString::fromLatin1(road.file));
            const QString earlier = c.folder == notFolder ? notFolder : target;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).path()));
            if (c.target == Target::Earlier) {
                QFile f(earlier);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("vecs");
            }
            if (c.setup == Setup::Closed) {
                // the folder is root's (the test's own, closed, when not run as root)
                ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), root ? 0755 : 0555), 0);
            } else if (c.setup == Setup::OthersInShared) {
                // root's file in a folder where everyone makes files but
                // replaces only their own (the sticky bit, as /tmp)
                ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), 01777), 0);
            } else {
                ASSERT_TRUE(kv::test::chownAll(earlier, who, who));
            }
            if (c.setup == Setup::FullDisk) {
                ASSERT_TRUE(disk->fill(0));
            }
            if (c.setup == Setup::FullTmp) {
                ASSERT_TRUE(tmpDisk->fill(0));
            }
            if (c.setup == Setup::ReadOnlyTmp) {
                // the user's private folder made there before the disk went read-only
                const QString own = QDir(c.tmp).filePath(QStringLiteral("kolvara-") + kv::test::loginName(who));
                ASSERT_TRUE(QDir().mkpath(own));
                ASSERT_TRUE(kv::test::chownAll(own, who, who));
                ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
                ASSERT_TRUE(tmpDisk->remount(true));
            }

            const std::optional<QString> said = kv::test::saidAs(who, [&] {
                ::setenv("TMPDIR", QFile::encodeName(c.tmp).constData(), 1);
                std::optional<kv::test::FileSizeLimit> limit;
                if (c.setup == Setup::Limit)
                    limit.emplace(1024);
                return road.write(target);
            });
            ASSERT_TRUE(said);
            if (road.byName && c.byLibrary == Named::PrivateFolder) {
                const QString own = QDir(c.tmp).filePath(QStringLiteral("kolvara-") + kv::test::loginName(who));
                EXPECT_EQ(*said, kv::test::folderRefusedText(own, c.error));
            } else {
                EXPECT_EQ(*said, kv::test::refusedText(target, c.error, c.target));
            }

            if (c.target == Target::New) {
                EXPECT_EQ(kv::test::SmallDisk::namesIn(c.folder), QStringList());
            } else {
                EXPECT_EQ(kv::test::fileBytes(earlier), QByteArray("vecs"));
                if (c.folder != notFolder) {
                    EXPECT_EQ(kv::test::SmallDisk::namesIn(c.folder), QStringList{QString::fromLatin1(road.file)});
                }
            }
            if (c.setup == Setup::FullDisk)
                disk->release();
            if (c.setup == Setup::FullTmp)
                tmpDisk->release();
            if (c.setup == Setup::ReadOnlyTmp) {
                ASSERT_TRUE(tmpDisk->remount(false));
            }
            QStringList work;
            for (QDirIterator it(c.tmp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
                 it.hasNext();)
                work << it.next();
            EXPECT_EQ(work, QStringList());
            ::chmod(QFile::encodeName(c.folder).constData(), 0755);
            QFile::remove(earlier);
        }
    }
}

// The workbook library writes each part of a workbook to a file of its own
// before it zips them, and goes on past a write the system refused there.
// A part cut so (a file-size limit above the finished file's size but below
// the part's) is told by the system's reason as any refused file, naming
// the file; the private folder's disk with room for the finished file but
// not for the part names that folder. The earlier file stays as it was, and
// nothing is left beside it nor in the private folder. The parts are
// written in the private folder: a shared temporary folder on a full disk of
// its own cuts nothing. Written by root and by a clerk (by the test's own
// user when not run as root).
TEST_F(PrivateWriters, AWorkbookWhosePartTheSystemCutIsToldAndNotPlaced)
{
    constexpr int kRows = 3000;
    const QString good = tempPath(QStringLiteral("liels.xlsx"));
    ASSERT_EQ(writeLargeWorkbook(good, kRows), QString());
    const QStringList rows = kv::test::WorkbookRows(good);
    ASSERT_EQ(rows.size(), kRows);
    const QString lastRow = QStringList(4, QStringLiteral("str:") + kCode).join(u'|');
    EXPECT_EQ(rows.last(), lastRow);
    const qint64 limit = kv::test::LimitBetweenFileAndPart(good);
    ASSERT_GT(limit, 0);

    const bool root = ::getuid() == 0;
    constexpr uid_t kClerk = 61917; // no account's id
    QList<uid_t> users{::getuid()};
    if (root)
        users << kClerk;
    ASSERT_EQ(::chmod(QFile::encodeName(tempPath(QString())).constData(), 0755), 0);
    enum class Cut { Limit, SmallPrivate, FullShared };
    const struct {
        const char* what;
        Cut cut;
    } cases[] = {
        {"a file-size limit between the workbook's size and its sheet's", Cut::Limit},
        {"a private folder whose disk holds the workbook but not its sheet", Cut::SmallPrivate},
        {"a full shared temporary folder, the private folder on a disk of its own", Cut::FullShared},
    };
    for (const uid_t who : users) {
        for (const auto& c : cases) {
            const QString name = QStringLiteral("%1-%2").arg(who).arg(int(c.cut));
            SCOPED_TRACE(std::string(c.what) + ", user " + std::to_string(who));
            const QString out = tempPath(QStringLiteral("izvade-") + name);
            const QString tmp = tempPath(QStringLiteral("tmp-") + name);
            const QString own = QDir(tmp).filePath(QStringLiteral("kolvara-") + kv::test::loginName(who));
            std::optional<kv::test::SmallDisk> shared, private_;
            if (c.cut == Cut::SmallPrivate) {
                private_.emplace(own, limit, 0700, who, who);
            } else if (c.cut == Cut::FullShared) {
                shared.emplace(tmp, 64 * 1024, 0700, who, who);
                private_.emplace(own, 4 * 1024 * 1024, 0700, who, who);
            }
            if (private_ && !private_->isMounted()) {
                std::printf("[  NOTE    ] %s left out: a small disk needs root\n", c.what);
                continue;
            }
            for (const QString& folder : {out, tmp}) {
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_TRUE(kv::test::chownAll(folder, who, who));
            }
            const QString target = QDir(out).filePath(QStringLiteral("saraksts.xlsx"));
            {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("vecs");
            }
            ASSERT_TRUE(kv::test::chownAll(target, who, who));
            if (shared) {
                ASSERT_TRUE(shared->fill(0));
            }

            const std::optional<QString> said = kv::test::saidAs(who, [&] {
                ::setenv("TMPDIR", QFile::encodeName(tmp).constData(), 1);
                std::optional<kv::test::FileSizeLimit> limited;
                if (c.cut == Cut::Limit)
                    limited.emplace(rlim_t(limit));
                return writeLargeWorkbook(target, kRows);
            });
            ASSERT_TRUE(said);
            if (c.cut == Cut::FullShared) {
                EXPECT_EQ(*said, QString());
                const QStringList written = kv::test::WorkbookRows(target);
                EXPECT_EQ(written.size(), kRows);
                EXPECT_EQ(written.value(kRows - 1), lastRow);
            } else {
                EXPECT_EQ(*said, c.cut == Cut::Limit ? kv::test::refusedText(target, EFBIG)
                                                     : kv::test::folderRefusedText(own, ENOSPC));
                EXPECT_EQ(kv::test::fileBytes(target), QByteArray("vecs"));
            }
            EXPECT_EQ(kv::test::SmallDisk::namesIn(out), QStringList{QStringLiteral("saraksts.xlsx")});
            QStringList work;
            for (QDirIterator it(own, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
                 it.hasNext();)
                work << it.next();
            EXPECT_EQ(work, QStringList());
        }
    }
}

} // namespace
