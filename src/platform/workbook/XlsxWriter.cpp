#include "platform/workbook/XlsxWriter.h"

#include "platform/codepage/Cp1257.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"
#include "platform/workbook/ReadBack.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <optional>
#include <xlsxwriter.h>

namespace kv::workbook {

struct XlsxWriter::Impl {
    lxw_workbook* workbook = nullptr;
    QList<lxw_worksheet*> sheets;
    QString temporary;
    QString folder; // the temporary's: the private folder
};

XlsxWriter::XlsxWriter(const QString& path) : d(std::make_unique<Impl>()), m_path(path)
{
    int notMade = 0;
    d->temporary = kv::settings::newPrivateWorkFile({}, &notMade);
    if (d->temporary.isEmpty()) {
        m_error = kv::settings::workFileNotMadeText(path, {}, notMade)
                      .value_or(QStringLiteral("Darbgrāmatu \"%1\" nevar izveidot !!!").arg(path));
        return;
    }
    // The library writes each part to a file of its own before it zips them:
    // in the same private folder, so a disk that takes no more is the one
    // told, and what names students is nobody else's to see.
    d->folder = QFileInfo(d->temporary).absolutePath();
    QByteArray folder = QFile::encodeName(d->folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = folder.data();
    options.use_zip64 = LXW_FALSE;
    d->workbook = workbook_new_opt(QFile::encodeName(d->temporary).constData(), &options);
    if (!d->workbook) {
        QFile::remove(d->temporary);
        m_error = QStringLiteral("Darbgrāmatu \"%1\" nevar izveidot !!!").arg(path);
    }
}

XlsxWriter::~XlsxWriter()
{
    if (d->workbook) {
        // Abandoned without close(): write nothing under the target name.
        workbook_close(d->workbook);
        QFile::remove(d->temporary);
    }
}

bool XlsxWriter::check(int result, const QString& what)
{
    if (result == LXW_NO_ERROR)
        return true;
    m_error = QStringLiteral("%1: %2 !!!").arg(what, QString::fromUtf8(lxw_strerror(lxw_error(result))));
    return false;
}

int XlsxWriter::addSheet(const QString& name)
{
    if (!d->workbook)
        return -1;
    const QByteArray utf8 = name.toUtf8();
    if (!check(workbook_validate_sheet_name(d->workbook, utf8.constData()),
               QStringLiteral("Lapas nosaukums \"%1\" nav derīgs").arg(name)))
        return -1;
    lxw_worksheet* sheet = workbook_add_worksheet(d->workbook, utf8.constData());
    if (!sheet) {
        m_error = QStringLiteral("Lapu \"%1\" nevar pievienot darbgrāmatai !!!").arg(name);
        return -1;
    }
    d->sheets << sheet;
    return int(d->sheets.size()) - 1;
}

bool XlsxWriter::writeText(int sheet, int row, int column, const QString& text)
{
    if (sheet < 0 || sheet >= d->sheets.size())
        return false;
    // a cell holds one value: a tab or line break from the data is a blank
    const QByteArray value = kv::cp1257::blankControls(text).toUtf8();
    return check(worksheet_write_string(d->sheets[sheet], lxw_row_t(row), lxw_col_t(column), value.constData(), nullptr),
                 QStringLiteral("Šūnā %1:%2 nevar ierakstīt tekstu").arg(row + 1).arg(column + 1));
}

bool XlsxWriter::writeNumber(int sheet, int row, int column, double value)
{
    if (sheet < 0 || sheet >= d->sheets.size())
        return false;
    return check(worksheet_write_number(d->sheets[sheet], lxw_row_t(row), lxw_col_t(column), value, nullptr),
                 QStringLiteral("Šūnā %1:%2 nevar ierakstīt skaitli").arg(row + 1).arg(column + 1));
}

bool XlsxWriter::close()
{
    if (!d->workbook)
        return false;
    errno = 0;
    const lxw_error result = workbook_close(d->workbook);
    // The library tells a refused write of its files by these codes (or
    // another, with a disk that takes no more met on the way), and leaves
    // the system's error number of that write: told naming the private
    // temporary folder, as it is that folder's disk that refused it.
    const int failed = errno;
    d->workbook = nullptr;
    if (result != LXW_NO_ERROR
        && (result == LXW_ERROR_ZIP_FILE_OPERATION || result == LXW_ERROR_CREATING_XLSX_FILE
            || result == LXW_ERROR_CREATING_TMPFILE || kv::settings::diskRefusesWrites(failed))) {
        QFile::remove(d->temporary);
        m_error = kv::settings::workFileNotWrittenText(m_path, d->folder, failed);
        return false;
    }
    if (!check(result, QStringLiteral("Darbgrāmatu \"%1\" neizdevās ierakstīt").arg(m_path))) {
        QFile::remove(d->temporary);
        return false;
    }
    // The library goes on past a write of a part's file that the system
    // refused and zips what the file holds, saying nothing: the workbook is
    // read back whole before it takes any place.
    if (const std::optional<QString> notWhole = notWholeText(d->temporary, m_path, d->folder)) {
        QFile::remove(d->temporary);
        m_error = *notWhole;
        return false;
    }
    int refused = 0;
    if (!kv::settings::placePrivateFile(d->temporary, m_path, nullptr, &refused)) {
        m_error = kv::settings::notWrittenText(m_path, refused);
        return false;
    }
    return true;
}

} // namespace kv::workbook
