/*
 * Packs text, random bytes and an empty entry with ZipWriter or ZipFiles and reads them back with
 * ZipReader, an outside unzip program or plain file access. Each archive sits in a temporary
 * folder that vanishes with its test. Success is asserted only after close(), and the reader opens
 * the archive after that. The failure cases look at both the reported error text and what is left
 * on disk.
 */
#include "platform/zip/Zip.h"
#include "support/ProgramWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::zip;

namespace {

class ZipTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString writeFile(const QString& name, const QByteArray& data) const
    {
        // The file closes when f goes out of scope on return, so its bytes are flushed before a
        // caller packs it.
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    }
    static QByteArray randomBytes(int size)
    {
        QByteArray b(size, Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator gen(42);
        for (char& c : b)
            c = char(gen.bounded(256));
        return b;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ZipTest, WrittenEntriesReadBackUnchangedAndDeflated)
{
    const QByteArray text = QString("Datu bāzes kopija — Čakste, Šmits, Zariņš\n").repeated(2000).toUtf8();
    // Random bytes hardly compress, so the size limit below allows all 307200 of them in full and
    // demands the shrinking from the text alone.
    const QByteArray binary = randomBytes(300 * 1024);
    const QString src = writeFile("source.bin", binary);

    {
        // The inner block destroys the writer before the reader opens the same path.
        ZipWriter w(path("a.zip"));
        ASSERT_TRUE(w.isOpen()) << w.errorString().toStdString();
        ASSERT_TRUE(w.addData("teksts.txt", text));
        ASSERT_TRUE(w.addData("tukšs.txt", QByteArray()));
        ASSERT_TRUE(w.addFile("dati/kopija.cpy", src));
        ASSERT_TRUE(w.close()) << w.errorString().toStdString();
    }

    ZipReader r(path("a.zip"));
    ASSERT_TRUE(r.isOpen()) << r.errorString().toStdString();
    EXPECT_EQ(r.entryNames(), (QStringList{"teksts.txt", "tukšs.txt", "dati/kopija.cpy"}));
    EXPECT_EQ(r.read("teksts.txt").value_or("x"), text);
    // The fallback "x" tells a failed read from an entry that is truly empty; an empty fallback
    // would hide the failure.
    EXPECT_EQ(r.read("tukšs.txt").value_or("x"), QByteArray());
    EXPECT_EQ(r.entrySize("dati/kopija.cpy"), binary.size());
    EXPECT_TRUE(r.isDeflated("teksts.txt"));
    EXPECT_TRUE(r.isDeflated("dati/kopija.cpy"));
    // repetitive text must actually shrink
    EXPECT_LT(QFileInfo(path("a.zip")).size(), text.size() / 10 + binary.size() + 4096);

    ASSERT_TRUE(r.extract("dati/kopija.cpy", path("out.bin"))) << r.errorString().toStdString();
    QFile out(path("out.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), binary);

    EXPECT_FALSE(r.read("nav.txt").has_value());
    // -1 marks a missing entry, since 0 is a valid size for an empty one.
    EXPECT_EQ(r.entrySize("nav.txt"), -1);
}

TEST_F(ZipTest, ArchiveIsReadableByStandardTools)
{
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip not installed";
    const QString a = writeFile("A.CPY", randomBytes(100 * 1024));
    const QString b = writeFile("b.txt", "ābols\n");
    QString error;
    ASSERT_TRUE(ZipFiles(path("std.zip"), {a, b}, &error)) << error.toStdString();

    QProcess p;
    // With -t, unzip unpacks the entries in memory and compares their checksums, writing no files.
    p.start(unzip, {"-t", path("std.zip")});
    ASSERT_TRUE(kv::test::WaitFinished(p));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    // entries go in under their bare names, without folders
    ZipReader r(path("std.zip"));
    EXPECT_EQ(r.entryNames(), (QStringList{"A.CPY", "b.txt"}));
}

TEST_F(ZipTest, UnreadableOrMissingFileFailsAndKeepsOlderArchive)
{
    const QString good = writeFile("good.txt", "vecais");
    ASSERT_TRUE(ZipFiles(path("keep.zip"), {good}));
    // The lambda closes the file before ZipFiles tries to replace it, and the bytes kept here are
    // the measure for both failures.
    const QByteArray before = [&] {
        QFile f(path("keep.zip"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    struct Case {
        const char* what;
        QString file;
    } cases[] = {
        {"missing file", path("nav.cpy")},
        {"folder instead of file", m_dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        // The readable file comes first, so one good entry must not turn the call into a success.
        EXPECT_FALSE(ZipFiles(path("keep.zip"), {good, c.file}, &error));
        EXPECT_FALSE(error.isEmpty());
        QFile f(path("keep.zip"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // nothing half-written is left beside it
    EXPECT_EQ(QDir(m_dir.path()).entryList({"keep.zip*"}, QDir::Files), QStringList{"keep.zip"});
}

TEST_F(ZipTest, FailuresAreReportedNotHidden)
{
    // a target folder that does not exist
    ZipWriter w(path("nav/a.zip"));
    // The writer may refuse at once or only in close(); both are accepted, as long as an error
    // text is set and no file appears.
    if (w.isOpen()) {
        EXPECT_TRUE(w.addData("x.txt", "x"));
        EXPECT_FALSE(w.close());
    }
    EXPECT_FALSE(w.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(path("nav/a.zip")));

    // a file that is not an archive
    const QString notZip = writeFile("plain.zip", "nav zip arhīvs");
    ZipReader r(notZip);
    EXPECT_FALSE(r.isOpen());
    EXPECT_FALSE(r.errorString().isEmpty());
    EXPECT_TRUE(r.entryNames().isEmpty());
}

TEST_F(ZipTest, ArchiveWithoutEntriesStillExists)
{
    ZipWriter w(path("empty.zip"));
    // close() without any addData() must still write an archive the reader accepts.
    ASSERT_TRUE(w.close());
    ZipReader r(path("empty.zip"));
    ASSERT_TRUE(r.isOpen()) << r.errorString().toStdString();
    EXPECT_TRUE(r.entryNames().isEmpty());
}

TEST(ZipWriterTest, OwnerOnlyArchiveIsNeverOpenToOthers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kopija.zip"));
    kv::zip::ZipWriter writer(path);
    ASSERT_TRUE(writer.addData(QStringLiteral("a.txt"), QByteArray("dati")));
    ASSERT_TRUE(writer.close()) << writer.errorString().toStdString();
    // Masking leaves just the group and other bits, which must all be off: mode 0600 passes, while
    // 0644 fails on ReadGroup and ReadOther. The owner's bits are not compared.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                          | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    kv::zip::ZipReader reader(path);
    EXPECT_EQ(reader.read(QStringLiteral("a.txt")).value_or(QByteArray()), QByteArray("dati"));
}
