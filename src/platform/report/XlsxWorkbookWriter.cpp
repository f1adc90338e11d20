#include "platform/report/WorkbookExport.h"

#include "platform/workbook/XlsxWriter.h"

namespace kv::report {

namespace {

// The built-in writer: one sheet, on the workbook writer of the platform.
// Any export of a printout may hold personal codes, so the file is
// owner-only from its first byte and takes the place of an old one only
// when it is complete.
class XlsxWorkbookWriter : public WorkbookWriter {
public:
    bool open(const QString& path) override
    {
        m_writer.reset();
        m_error.clear();
        m_row = 0;
        auto writer = std::make_unique<kv::workbook::XlsxWriter>(path);
        m_sheet = writer->addSheet(QStringLiteral("Sheet1"));
        if (m_sheet < 0) {
            m_error = writer->errorText().isEmpty() ? QStringLiteral("Neizdevās izveidot darba burtnīcu %1").arg(path)
                                                    : writer->errorText();
            return false;
        }
        m_writer = std::move(writer);
        return true;
    }

    bool writeRow(const QVariantList& cells) override
    {
        if (!m_writer)
            return false;
        for (int c = 0; c < cells.size(); ++c) {
            const QVariant& v = cells.at(c);
            bool ok = true;
            if (v.typeId() == QMetaType::Double)
                ok = m_writer->writeNumber(m_sheet, m_row, c, v.toDouble());
            else if (v.isValid())
                ok = m_writer->writeText(m_sheet, m_row, c, v.toString());
            if (!ok) {
                m_error = m_writer->errorText();
                return false;
            }
        }
        ++m_row;
        return true;
    }

    bool close() override
    {
        if (!m_writer)
            return m_error.isEmpty();
        // a workbook a row of which failed is dropped, never put in place
        const bool ok = m_error.isEmpty() && m_writer->close();
        if (!ok && m_error.isEmpty())
            m_error = m_writer->errorText();
        m_writer.reset();
        return ok;
    }

    QString errorText() const override { return m_error; }

private:
    std::unique_ptr<kv::workbook::XlsxWriter> m_writer;
    int m_sheet = -1;
    int m_row = 0;
    QString m_error;
};

} // namespace

std::unique_ptr<WorkbookWriter> makeXlsxWriter()
{
    return std::make_unique<XlsxWorkbookWriter>();
}

} // namespace kv::report
