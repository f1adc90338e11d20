/*
 * Collects one row at a time in column slots and passes it to a workbook writer, which is created
 * on the first row that passes its checks. Columns of a sheet must be added before values are set
 * or rows written, and SetSheet decides which sheet those calls mean. WriteRow checks the values,
 * completes the heading through prepareSheet and then writes the cells. Close ends the work, and
 * its result is remembered. If the constructor finds that the target cannot be written, the object
 * stays usable but WriteRow and Close return false with that first error kept.
 */
#include "documents/TExcelExport.h"

#include "core/MyProcStrings.h"
#include "documents/Numbers.h"
#include "documents/ReportOutput.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"
#include "platform/workbook/XlsxWriter.h"

#include <QFileInfo>
#include <cerrno>
#include <utility>

namespace kv::documents {

namespace {

// Only the ending changes and its case does not matter: "Saraksts.XLS" becomes "Saraksts.xlsx".
// Other names pass through as they are.
QString xlsxName(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return fileName.left(fileName.size() - 4) + QStringLiteral(".xlsx");
    return fileName;
}

bool isNumeric(int typeCode)
{
    return typeCode == TExcelExport::ftFloat || typeCode == TExcelExport::ftInteger;
}

} // namespace

TExcelExport::TExcelExport(const QString& fileName)
{
    const kv::settings::Checked<QString> path = ReportOutputPath(xlsxName(fileName));
    // m_fileName stays empty in this case, so the message is built from the name the caller gave.
    if (!path) {
        m_cannotWrite = true;
        m_error = OutputRefusedText(QStringLiteral("Failu \"%1\" neizdevās izveidot !!!").arg(xlsxName(fileName)),
                                    path.refusal());
        return;
    }
    m_fileName = *path;
    // An earlier file is replaced only at the end, after every row: whether
    // it may be is asked first, of the system as the end asks it (a new
    // file made beside it; a folder standing under the name refuses the
    // replace itself), and its refusal told with the system's reason.
    const QFileInfo target(m_fileName);
    int refused = 0;
    if (target.isDir())
        refused = EISDIR; // what a file put over a folder meets
    else if (target.exists())
        kv::settings::canPlacePrivateFile(m_fileName, nullptr, &refused);
    if (refused != 0) {
        m_cannotWrite = true;
        m_error = kv::settings::notWrittenText(m_fileName, refused);
    }
}

TExcelExport::~TExcelExport()
{
    // The result is dropped here, so a caller who wants to show a failure has to call Close itself
    // beforehand.
    if (!m_closed)
        Close();
}

QString TExcelExport::NormalizeColumnName(const QString& name)
{
    // For example "Vid. atzīme (%)" becomes "VID__ATZĪME__PROC_". Different names can end up the
    // same, such as "A B" and "A-B", and then count as one column for SetValue.
    const QString cleaned = kv::core::TranslateChars(name, QStringLiteral(" .,-()\"'!/"), QStringLiteral("__________"));
    return kv::core::ReplaceAll(cleaned, QStringLiteral("%"), QStringLiteral("Proc")).toUpper();
}

bool TExcelExport::fail(const QString& text)
{
    m_error = text;
    return false;
}

QList<int> TExcelExport::slotsOf(const QString& sheet) const
{
    return m_sheetSlots.value(sheet);
}

// Returns a reference into m_normalized, so use it before another name is normalized: an insertion
// may move the entries.
const QString& TExcelExport::normalized(const QString& name)
{
    auto at = m_normalized.constFind(name);
    if (at == m_normalized.cend())
        at = m_normalized.insert(name, NormalizeColumnName(name));
    return *at;
}

namespace {
// The key of a (sheet, column) pair; the separator is a character no name holds.
QString slotKey(const QString& sheet, const QString& column)
{
    // Without a separator, sheet "A" with column "BC" and sheet "AB" with column "C" would share
    // one key.
    return sheet + QChar(0x1F) + column;
}
} // namespace

bool TExcelExport::AddColumn(const QString& name, int typeCode)
{
    if (m_sheetName.isEmpty())
        m_sheetName = QStringLiteral("Sheet");
    // The limit counts the columns of all sheets together, because m_slots holds them all.
    if (m_slots.size() >= kMaxColumns)
        return fail(QStringLiteral("Darbgrāmatā var būt ne vairāk kā %1 kolonnu; kolonna \"%2\" netika pievienota !!!")
                        .arg(kMaxColumns)
                        .arg(name));
    const QString& column = normalized(name);
    const int at = int(m_slots.size());
    m_slots.append({m_sheetName, column, {}, typeCode});
    // a name added twice keeps its first slot: SetValue fills that one
    const QString key = slotKey(m_sheetName, column);
    if (!m_firstSlot.contains(key))
        m_firstSlot.insert(key, at);
    m_sheetSlots[m_sheetName] << at;
    return true;
}

void TExcelExport::SetSheet(const QString& name)
{
    m_sheetName = name;
}

bool TExcelExport::SetValue(const QString& name, const QString& value)
{
    // Looks in the current sheet only. A miss returns false and leaves the error text unchanged.
    const auto at = m_firstSlot.constFind(slotKey(m_sheetName, normalized(name)));
    if (at == m_firstSlot.cend())
        return false;
    m_slots[*at].value = value;
    return true;
}

// Creates the sheet on its first row and writes the heading of every column
// it does not show yet.
bool TExcelExport::prepareSheet(const QList<int>& columns)
{
    if (!m_writer)
        m_writer = std::make_unique<kv::workbook::XlsxWriter>(m_fileName);
    SheetState& state = m_sheets[m_sheetName];
    if (state.index < 0) {
        state.index = m_writer->addSheet(m_sheetName);
        if (state.index < 0) {
            // An entry in m_sheets means that the sheet exists in the writer: Close takes an empty
            // map as nothing written, so a failed sheet must not stay in it.
            m_sheets.remove(m_sheetName);
            return fail(m_writer->errorText());
        }
    }
    // Starts behind the headings already written: with three shown and two columns added since,
    // only columns 3 and 4 are filled in.
    for (int c = state.headerColumns; c < columns.size(); ++c)
        if (!m_writer->writeText(state.index, 0, c, m_slots[columns[c]].column))
            return fail(m_writer->errorText());
    state.headerColumns = int(columns.size());
    return true;
}

bool TExcelExport::WriteRow()
{
    if (m_sheetName.isEmpty())
        m_sheetName = QStringLiteral("Sheet");
    if (m_cannotWrite)
        return false;
    if (m_closed)
        return fail(QStringLiteral("Darbgrāmata \"%1\" jau ir aizvērta !!!").arg(m_fileName));
    const QList<int> columns = slotsOf(m_sheetName);
    if (columns.isEmpty())
        return fail(QStringLiteral("Lapai \"%1\" nav nevienas kolonnas !!!").arg(m_sheetName));

    // the row's values leave their slots (the next row starts empty)
    QStringList values;
    values.reserve(columns.size());
    QString refusal;
    for (int i : columns) {
        // The loop runs to the end even after a refusal, so that every slot is emptied and a
        // refused row leaves nothing behind for the next one. Only the first refusal is kept for
        // the message.
        values << std::exchange(m_slots[i].value, QString());
        if (refusal.isEmpty() && isNumeric(m_slots[i].typeCode) && !values.last().trimmed().isEmpty()
            && !ReadNumber(values.last()))
            refusal = QStringLiteral("Kolonnas %1 vērtība \"%2\" nav skaitlis").arg(m_slots[i].column, values.last());
    }
    auto rowFailure = [&](const QString& why) {
        return fail(QStringLiteral("Kļūda ievietojot XLS failā !\nLapa: %1\nRinda: %2\n%3")
                        .arg(m_sheetName, values.join(QLatin1Char(';')), why));
    };
    if (!refusal.isEmpty())
        return rowFailure(refusal);
    if (!prepareSheet(columns))
        return false;

    SheetState& state = m_sheets[m_sheetName];
    // Row 0 holds the heading, so the first data row is 1. The number is used up even if a cell
    // fails afterwards, whereas m_rowCount grows only for complete rows.
    const int r = ++state.rowsWritten;
    for (int c = 0; c < columns.size(); ++c) {
        const int type = m_slots[columns[c]].typeCode;
        const QString& value = values[c];
        // Blanks alone leave a number cell empty but are written as text in a text column.
        if (value.trimmed().isEmpty() && (isNumeric(type) || value.isEmpty()))
            continue;
        // ReadNumber can be dereferenced here because the loop above has refused every non-blank
        // number value it cannot read.
        const bool ok = isNumeric(type) ? m_writer->writeNumber(state.index, r, c, *ReadNumber(value))
                                        : m_writer->writeText(state.index, r, c, value);
        if (!ok)
            return rowFailure(m_writer->errorText());
    }
    ++m_rowCount;
    return true;
}

bool TExcelExport::WriteRowToSheet(const QString& sheet)
{
    // The sheet stays current afterwards, so later AddColumn and SetValue calls go to it.
    SetSheet(sheet);
    return WriteRow();
}

bool TExcelExport::Close()
{
    if (m_closed)
        return m_closedOk;
    // Set before the work is done, so a failed close is not tried again: later calls, the
    // destructor included, do not reach the writer.
    m_closed = true;
    m_closedOk = false;
    if (m_cannotWrite)
        return false;
    if (m_sheets.isEmpty()) {
        m_writer.reset(); // nothing written: no file
    } else if (!m_writer->close()) {
        return fail(m_writer->errorText());
    }
    m_closedOk = true;
    return true;
}

} // namespace kv::documents
