#pragma once

#include "statereports/AgeTables.h"
#include "statereports/StatPage.h"

namespace kv::statereports {

// Tables 4, 5 and 6 (two pages) of the form: the age rows in two parts,
// all students and the mobile ones.
class TPrAgeTable : public StatPage {
public:
    TPrAgeTable(AgeSelection selection, int page);

    const AgeTable& table() const { return m_table; }

private:
    bool prepare();
    AgeSelection m_selection;
    int m_page;
    QList<AgeColumn> m_columns;
    AgeTable m_table;
};

} // namespace kv::statereports
