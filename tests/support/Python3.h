#pragma once

// Runs a short script with the system's python3, for tests that read our
// files back with an independent reader (xlrd, expat). Header only.

#include "ProgramWait.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kv::test {

// The script's standard output as lines (UTF-8, the last newline dropped);
// when python3 fails, a single line "error:" followed by its standard error,
// so that the comparison of the lines fails the test and shows why.
inline QStringList RunPython3(const QString& script, const QStringList& args)
{
    QProcess py;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    py.setProcessEnvironment(env);
    py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!WaitFinished(py) || py.exitCode() != 0)
        return {QStringLiteral("error:") + QString::fromUtf8(py.readAllStandardError())};
    QString out = QString::fromUtf8(py.readAllStandardOutput());
    if (out.endsWith(u'\n'))
        out.chop(1);
    return out.split(u'\n');
}

// The rows of a workbook's first sheet as openpyxl reads them: each cell as
// its type and value ("str:Kopā", "float:2.5", "int:40"), an empty cell
// empty, the cells of a row joined by "|".
inline QStringList WorkbookRows(const QString& path)
{
    return RunPython3(QStringLiteral(
                          "import sys, openpyxl\n"
                          "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
                          "    print('|'.join('' if v is None else '%s:%s' % (type(v).__name__, v) for v in row))\n"),
                      {path});
}

// A file-size limit between a zip file's (a workbook's) own size and the
// unpacked size of its largest part, as python's zipfile reads them, on a
// page's bound: a writer that writes each part to a file of its own before
// it zips them meets it, the finished file does not. 0 when the part is not
// by far the larger, or the file cannot be read.
inline qint64 LimitBetweenFileAndPart(const QString& path)
{
    const QStringList sizes = RunPython3(QStringLiteral("import sys, os, zipfile\n"
                                                        "print(os.path.getsize(sys.argv[1]))\n"
                                                        "print(max(i.file_size for i in zipfile.ZipFile(sys.argv[1]).infolist()))\n"),
                                         {path});
    if (sizes.size() != 2)
        return 0;
    const qint64 file = sizes[0].toLongLong();
    const qint64 part = sizes[1].toLongLong();
    if (file <= 0 || part < 4 * file)
        return 0;
    return (file + part) / 2 / 4096 * 4096;
}

} // namespace kv::test
