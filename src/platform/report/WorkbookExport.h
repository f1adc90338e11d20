#pragma once

#include "platform/report/PageModel.h"

#include <QVariantList>
#include <functional>
#include <memory>

namespace kv::report {

// What the report engine needs of a workbook writer. The built-in one
// writes .xlsx; the program may install another (say, the document
// subsystem's) through setWorkbookWriterFactory.
class WorkbookWriter {
public:
    virtual ~WorkbookWriter() = default;
    virtual bool open(const QString& path) = 0;
    // One row, left to right; an invalid QVariant leaves its cell empty,
    // numbers are written as numbers.
    virtual bool writeRow(const QVariantList& cells) = 0;
    virtual bool close() = 0;
    virtual QString errorText() const = 0;
};

using WorkbookWriterFactory = std::function<std::unique_ptr<WorkbookWriter>()>;
// nullptr restores the built-in .xlsx writer.
void setWorkbookWriterFactory(WorkbookWriterFactory factory);
std::unique_ptr<WorkbookWriter> makeWorkbookWriter();
std::unique_ptr<WorkbookWriter> makeXlsxWriter();

// The pages as rows and columns: texts at the same height form a row, texts
// starting at the same distance from the left edge a column. A report with
// detail rows gives a table: one row of column captions, then the detail
// rows and the rows of its bands of sums (Band::setSums), without page
// headers, titles or columns left empty.
QList<QVariantList> documentToGrid(const Document& document);
bool exportWorkbook(const Document& document, const QString& path, QString* error = nullptr);
bool exportWorkbook(const Document& document, WorkbookWriter& writer, const QString& path, QString* error = nullptr);

} // namespace kv::report
