// A whole workbook of a large list (150,000 rows of 26 columns, every cell a
// text of its own): the time the workbook library takes to write it, the
// time and memory its read-back takes before it is placed (every part to its
// end, each XML part well-formed), and the peak of the whole process. The
// read-back's own peak is taken after the library has let go of its cells
// (given back to the system, and the kernel's peak reset), so it shows what
// reading the parts in pieces holds, whatever their size.
// Run by hand: kolvara_workbook_bench [--rows N] [--columns N]

#include "CollegeGenerator.h"

#include "platform/workbook/ReadBack.h"
#include "platform/workbook/XlsxWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <malloc.h>

namespace {

// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double statusMegabytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The kernel's peak of the resident set set back to what is resident now.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The largest part of a zip file as python's zipfile reads it: "name size".
QString largestPart(const QString& path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, zipfile\n"
                             "i = max(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda i: i.file_size)\n"
                             "print(i.filename, i.file_size)\n"),
              path});
    py.waitForFinished(120000);
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"rows", "Rows of the sheet.", "n", "150000"});
    cli.addOption({"columns", "Columns of the sheet.", "n", "26"});
    cli.process(app);
    const int rows = std::max(1, cli.value("rows").toInt());
    const int columns = std::max(1, cli.value("columns").toInt());

    kv::bench::BenchFolder dir;
    const QString path = dir.filePath(QStringLiteral("saraksts.xlsx"));
    QString error;
    const double written = kv::bench::Seconds([&] {
        kv::workbook::XlsxWriter w(path);
        const int sheet = w.addSheet(QStringLiteral("STUDENTI"));
        bool ok = sheet >= 0;
        for (int r = 0; ok && r < rows; ++r)
            for (int c = 0; ok && c < columns; ++c)
                ok = w.writeText(sheet, r, c, QStringLiteral("Ābele Jānis %1-%2").arg(r).arg(c));
        if (!ok || !w.close())
            error = w.errorText();
    });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "not written: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::printf("workbook of %d x %d texts written and placed in %.2f s: %lld bytes; largest part %s\n", rows,
                columns, written, QFileInfo(path).size(), qUtf8Printable(largestPart(path)));
    std::printf("peak resident memory while writing: %.1f MB\n", kv::bench::PeakResidentMegabytes());

    // the read-back alone, again, on the placed file
    const QString work = dir.filePath(QStringLiteral("darba"));
    QDir().mkpath(work);
    // what the library freed given back, so what the reading holds shows
    malloc_trim(0);
    const double before = statusMegabytes("VmRSS");
    if (!resetPeak()) {
        std::fprintf(stderr, "the kernel's peak cannot be reset here\n");
        return 1;
    }
    std::optional<QString> notWhole;
    const double read = kv::bench::Seconds([&] { notWhole = kv::workbook::notWholeText(path, path, work); });
    if (notWhole) {
        std::fprintf(stderr, "read back as not whole: %s\n", qUtf8Printable(*notWhole));
        return 1;
    }
    std::printf("read back whole in %.2f s; resident before %.1f MB, peak while reading %.1f MB\n", read, before,
                statusMegabytes("VmHWM"));
    return 0;
}
