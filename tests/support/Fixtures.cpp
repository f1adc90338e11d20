#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

// The folders are found when the tests run, from where the test binary
// lies, never compiled in: a compile that names this checkout's folders
// misses the compiler cache in every other checkout.
namespace {

// The build folder: the nearest folder above the running binary that holds
// CMakeCache.txt.
QString buildRoot()
{
    static const QString root = [] {
        QDir dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
        do {
            if (dir.exists(QStringLiteral("CMakeCache.txt")))
                return dir.absolutePath();
        } while (dir.cdUp());
        throw std::runtime_error("no CMakeCache.txt above the test binary");
    }();
    return root;
}

// The source tree the build folder was configured from (CMAKE_HOME_DIRECTORY).
QString sourceRoot()
{
    static const QString root = [] {
        QFile cache(QDir(buildRoot()).filePath(QStringLiteral("CMakeCache.txt")));
        if (cache.open(QIODevice::ReadOnly)) {
            const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
            while (!cache.atEnd()) {
                const QByteArray line = cache.readLine().trimmed();
                if (line.startsWith(key))
                    return QString::fromUtf8(line.mid(key.size()));
            }
        }
        throw std::runtime_error("CMakeCache.txt names no source folder");
    }();
    return root;
}

} // namespace

QString kv::test::sourcePath(const QString& relative)
{
    return QDir(sourceRoot()).filePath(relative);
}

QString kv::test::buildPath(const QString& relative)
{
    return QDir(buildRoot()).filePath(relative);
}

QString kv::test::fixturePath(const QString& relative)
{
    return sourcePath(QStringLiteral("tests/fixtures/") + relative);
}
