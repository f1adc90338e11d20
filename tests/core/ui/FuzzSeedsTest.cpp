// The seed files of the fuzz targets (fuzz/corpus), fed through the same
// checks as the fuzzers, built with the normal compiler: every seed a case.

#include "fuzz/FuzzChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void runSeeds(const char* folder, kv::fuzz::Problem (*check)(const uint8_t*, size_t))
{
    const QDir dir(kv::test::sourcePath(QStringLiteral("fuzz/corpus/") + QLatin1String(folder)));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 5) << dir.path().toStdString();
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        const kv::fuzz::Problem p = check(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        EXPECT_FALSE(p.has_value()) << folder << "/" << name.toStdString() << ": " << p.value_or("");
    }
}

} // namespace

TEST(FuzzSeeds, Amounts) { runSeeds("amounts", kv::fuzz::CheckAmount); }
TEST(FuzzSeeds, Dates) { runSeeds("dates", kv::fuzz::CheckDate); }
TEST(FuzzSeeds, ImportLinesAndFields) { runSeeds("csv", kv::fuzz::CheckImportText); }
