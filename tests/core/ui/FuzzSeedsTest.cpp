// The seed files of the fuzz targets (fuzz/corpus), fed through the same
// checks as the fuzzers, built with the normal compiler: every seed a case.

#include "fuzz/FuzzChecks.h"
#include "platform/clock/Clock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTime>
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
// A two-digit year depends on today: the seeds are read on the real day and
// on days that put their short years on both edges of the hundred years a
// typed year may mean (from 1947 to 2046, and from 2006 to 2105 across a
// century), so a reference that completes the year otherwise fails here.
TEST(FuzzSeeds, Dates)
{
    struct RealClockAgain {
        ~RealClockAgain() { kv::clock::reset(); }
    } again;
    for (const QDate& day : {QDate(), QDate(2026, 6, 15), QDate(2085, 1, 1)}) {
        SCOPED_TRACE(day.isValid() ? day.toString(kv::core::kDateFormat).toStdString() : "today");
        kv::clock::setFixed(day.isValid() ? QDateTime(day, QTime(12, 0)) : QDateTime()); // none: the real clock
        runSeeds("dates", kv::fuzz::CheckDate);
    }
}
TEST(FuzzSeeds, ImportLinesAndFields) { runSeeds("csv", kv::fuzz::CheckImportText); }
// the same seeds read as the program's own files are
TEST(FuzzSeeds, DefinitionText) { runSeeds("csv", kv::fuzz::CheckDefinitionText); }
