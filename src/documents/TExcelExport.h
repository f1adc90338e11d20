#pragma once

#include "platform/workbook/XlsxWriter.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

namespace kv::documents {

// Writes .xlsx workbooks sheet by sheet: the caller declares each sheet's
// columns with their types, then for each row sets values by column name
// and writes the row. The first row of a sheet holds the column names.
//
//   TExcelExport xls("StudentuSaraksts.xlsx");       // bare name: report folder
//   xls.SetSheet("STUDENTI");
//   xls.AddColumn("Uzvārds", TExcelExport::ftString);
//   xls.AddColumn("Vid. atzīme", TExcelExport::ftFloat);
//   for (...) { xls.SetValue("Uzvārds", …); xls.SetValue("Vid. atzīme", …);
//               if (!xls.WriteRow()) prompts().failure(xls.ErrorText()); }
//   if (!xls.Close()) prompts().failure(xls.ErrorText());
//
// Nothing is shown to the user here: every failure is returned (false) with
// ErrorText() for the caller to show. The file is written by Close(); an old
// file of that name is replaced only by the complete new workbook.
class TExcelExport {
public:
    // Type codes of the data-access layer that callers pass.
    enum FieldType { ftString = 1, ftInteger = 3, ftFloat = 6 };
    static constexpr int kMaxColumns = 2000;

    // A name without a folder lands in the report output folder; ".xls" is
    // written as ".xlsx". Every workbook names students: its file is
    // readable by its owner alone (kv::workbook::XlsxWriter).
    explicit TExcelExport(const QString& fileName);
    ~TExcelExport();
    TExcelExport(const TExcelExport&) = delete;
    TExcelExport& operator=(const TExcelExport&) = delete;

    // Adds a column to the current sheet. Type 6 is a number, 3 a whole
    // number, anything else text. A column added after rows were written is
    // added to the sheet's heading; earlier rows stay. False past kMaxColumns.
    bool AddColumn(const QString& name, int typeCode);
    void SetSheet(const QString& name);
    // Sets the value of a column of the current sheet for the next row;
    // false when the sheet has no such column.
    bool SetValue(const QString& name, const QString& value);
    // Writes the current sheet's row and empties its values. An empty value
    // leaves its cell empty; a number column refuses text that is no number
    // (the row is then not written).
    bool WriteRow();
    bool WriteRowToSheet(const QString& sheet);
    // Writes the workbook file (none when no row was written).
    bool Close();

    int RowCount() const { return m_rowCount; }
    bool CannotWrite() const { return m_cannotWrite; }
    const QString& SheetName() const { return m_sheetName; }
    const QString& FileName() const { return m_fileName; }
    const QString& ErrorText() const { return m_error; }

    // "APLIECĪBAS NR." → "APLIECĪBAS_NR_", "%" → "Proc", upper-cased.
    static QString NormalizeColumnName(const QString& name);

private:
    struct Slot {
        QString sheet;
        QString column;
        QString value;
        int typeCode = ftString;
    };
    struct SheetState {
        int index = -1;
        int rowsWritten = 0;
        int headerColumns = 0;
    };
    bool fail(const QString& text);
    QList<int> slotsOf(const QString& sheet) const;
    bool prepareSheet(const QList<int>& columns);

    QString m_fileName;
    QString m_sheetName;
    QString m_error;
    bool m_cannotWrite = false;
    bool m_closed = false;
    bool m_closedOk = false;
    int m_rowCount = 0;
    QList<Slot> m_slots;
    // Found by name without searching every slot: the first slot of each
    // (sheet, column), each sheet's slots in order, and names already
    // normalised (a workbook of thousands of rows sets the same few again).
    QHash<QString, int> m_firstSlot;
    QHash<QString, QList<int>> m_sheetSlots;
    QHash<QString, QString> m_normalized;
    const QString& normalized(const QString& name);
    QMap<QString, SheetState> m_sheets;
    std::unique_ptr<kv::workbook::XlsxWriter> m_writer;
};

} // namespace kv::documents
