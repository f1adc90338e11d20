#pragma once

#include "listgen/ListChoices.h"
#include "platform/db/Query.h"
#include "platform/report/Printout.h"
#include "platform/report/Report.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kv::listgen {

// Where a column of the list prints (report pixels, 96 to the inch).
struct PrintColumn {
    int index = 0;          // result column
    QString title;
    double left = 0;
    double width = 0;
    bool number = false;
    QString mask;           // "#0", "#0.00" …; "dd.MM.yyyy" for dates
    bool summed = false;
};

struct PrintLayout {
    std::vector<PrintColumn> columns;
    QString warning;        // columns left out or narrowed to fit the page
};

inline constexpr double PrintBandWidth = 1047; // A4 landscape, 10 mm margins
inline constexpr double PrintFirstLeft = 39;
inline constexpr double PrintGap = 4;
inline constexpr int PrintMaxColumns = 31;
inline constexpr int PrintDefaultWidth = 80;

// Lays the chosen columns across the page: each as wide as the browse grid
// left it (a column never shown there gets a default width). When they do
// not fit, all are narrowed in proportion and the warning says so; more
// than 31 columns print the first 31 with a warning. Nothing is dropped
// silently.
PrintLayout LayoutPrintColumns(const ListChoices& choices, int resultColumns, int decimals);

// The filter line: "Atlase : " and the filter text without a leading " AND".
QString FilterLine(const QString& filterText);

// The key of a subtotal group: the tuple of the group columns' values (each
// value in its own slot), never a sum or a concatenation that two different
// tuples could share.
QString GroupKey(const QVariantList& values);

struct PrintInput {
    QString head1, head2, head3, foot, filterText;
    ListChoices choices;
    bool subtotals = false;
    int decimals = 0;
};

// The printout "BRĪVĀ ATSKAITE" over the rows read: headings, filter line,
// the columns, group subtotals ("Grupā") when asked for, totals ("Kopā") and
// the signature. Without rows its preview says "Nav datu !!!".
class ListPrintout : public kv::report::Printout {
public:
    ListPrintout(const PrintInput& input, const kv::db::RowSet& rows);
    const PrintLayout& columnLayout() const { return m_layout; }

protected:
    QString noDataText() const override;

private:
    PrintInput m_in;
    kv::db::RowSet m_rows;
    PrintLayout m_layout;
    int m_nr = 0;
};

} // namespace kv::listgen
