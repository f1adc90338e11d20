#include "platform/report/WorkbookExport.h"

#include <xlsxwriter.h>

namespace kv::report {

namespace {

class XlsxWorkbookWriter : public WorkbookWriter {
public:
    ~XlsxWorkbookWriter() override { close(); }

    bool open(const QString& path) override
    {
        close();
        m_error.clear();
        m_workbook = workbook_new(path.toUtf8().constData());
        m_sheet = m_workbook ? workbook_add_worksheet(m_workbook, nullptr) : nullptr;
        m_row = 0;
        if (!m_sheet)
            m_error = QStringLiteral("Neizdevās izveidot darba burtnīcu %1").arg(path);
        return m_sheet != nullptr;
    }

    bool writeRow(const QVariantList& cells) override
    {
        if (!m_sheet)
            return false;
        for (int c = 0; c < cells.size(); ++c) {
            const QVariant& v = cells.at(c);
            lxw_error e = LXW_NO_ERROR;
            if (v.typeId() == QMetaType::Double)
                e = worksheet_write_number(m_sheet, m_row, static_cast<lxw_col_t>(c), v.toDouble(), nullptr);
            else if (v.isValid())
                e = worksheet_write_string(m_sheet, m_row, static_cast<lxw_col_t>(c), v.toString().toUtf8().constData(), nullptr);
            if (e != LXW_NO_ERROR) {
                m_error = QString::fromUtf8(lxw_strerror(e));
                return false;
            }
        }
        ++m_row;
        return true;
    }

    bool close() override
    {
        if (!m_workbook)
            return m_error.isEmpty();
        const lxw_error e = workbook_close(m_workbook);
        m_workbook = nullptr;
        m_sheet = nullptr;
        if (e != LXW_NO_ERROR)
            m_error = QString::fromUtf8(lxw_strerror(e));
        return e == LXW_NO_ERROR;
    }

    QString errorText() const override { return m_error; }

private:
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_row_t m_row = 0;
    QString m_error;
};

} // namespace

std::unique_ptr<WorkbookWriter> makeXlsxWriter()
{
    return std::make_unique<XlsxWorkbookWriter>();
}

} // namespace kv::report
