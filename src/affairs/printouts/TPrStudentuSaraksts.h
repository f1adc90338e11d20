#pragma once

#include "core/MyProcStatus.h"

#include <memory>

#include "affairs/printouts/PrintoutCommon.h"

#include <memory>

namespace kv::documents {
class TExcelExport;
}

namespace kv::affairs {

// "Studentu saraksts" (landscape): the students of the list window's filter,
// status and sort, also written to the workbook "StudentuSaraksts.xlsx" in
// the report output folder while they print.
class TPrStudentuSaraksts : public kv::report::Printout {
public:
    TPrStudentuSaraksts();
    ~TPrStudentuSaraksts() override;

    QString FilterIsnList;
    QString SortOrder;
    int StatusIndex = 0;

    // The file's one name, in the box too: the workbook is an .xlsx file.
    static QString workbookName() { return QStringLiteral("StudentuSaraksts.xlsx"); }
    // Finishes the workbook of the last rendering; false (and the user told)
    // when it could not be written.
    bool CloseWorkbook();

protected:
    QString noDataText() const override;
    void afterPreview(kv::report::PreviewResult result) override;

private:
    bool beforePrint();
    void writeRow(const kv::report::Context& c);

    QString m_orgName;
    std::unique_ptr<kv::core::StudentStatusMatcher> m_status; // read anew at every layout
    std::unique_ptr<kv::documents::TExcelExport> m_xls;
    QString m_xlsError;
};

} // namespace kv::affairs
