#pragma once

// Reads an .xls workbook back with Debian's python3-xlrd, a reader written
// independently of ours. Header only: only the tests that need it pay for it.

#include "ProgramWait.h"
#include "Python3.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace kv::test {

// The first sheet as lines: "sheet:<name>", then one line per row with the
// cells joined by "|": text as Python's repr, numbers as repr of the float,
// dates "date:YYYY-MM-DD", empty cells empty. Nothing when xlrd is not
// installed (said loudly on stderr); a failure of the reader fails the test
// through the returned lines' first entry "error:...".
inline std::optional<QStringList> ReadXlsWithXlrd(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    if (!WaitFinished(probe) || probe.exitCode() != 0) {
        std::fprintf(stderr, "\n*** WARNING: python3-xlrd is not installed: the .xls file is NOT checked by an "
                             "independent reader (scripts/install-deps installs it) ***\n\n");
        return std::nullopt;
    }
    return RunPython3(QStringLiteral("import sys, xlrd\n"
                      "b = xlrd.open_workbook(sys.argv[1])\n"
                      "s = b.sheet_by_index(0)\n"
                      "print('sheet:' + s.name)\n"
                      "def show(c):\n"
                      "    if c.ctype == xlrd.XL_CELL_EMPTY: return ''\n"
                      "    if c.ctype == xlrd.XL_CELL_DATE:\n"
                      "        y, m, d = xlrd.xldate_as_tuple(c.value, b.datemode)[:3]\n"
                      "        return 'date:%04d-%02d-%02d' % (y, m, d)\n"
                      "    return repr(c.value)\n"
                      "for r in range(s.nrows): print('|'.join(show(c) for c in s.row(r)))\n"),
                      {path});
}

} // namespace kv::test
