/*
 * Collects the definition of a banded report and turns it into pages on request. The setters and
 * add methods only store what they are given; layout() passes the whole report to a fresh runner
 * each time, then titles the document and numbers its pages.
 */
#include "platform/report/Report.h"

#include "platform/report/ReportRunner.h"

#include <QPageSize>

namespace kv::report {

QSizeF PageSetup::paperSize() const
{
    const QSizeF a4 = QPageSize::size(QPageSize::A4, QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? a4.transposed() : a4;
}

Report::Report() = default;
Report::~Report() = default;

void Report::setLandscape(bool on)
{
    m_page.orientation = on ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void Report::setMargins(double left, double top, double right, double bottom)
{
    m_page.margins = QMarginsF(left, top, right, bottom);
}

void Report::setRows(const kv::db::RowSet& rows)
{
    m_scope.source = rowsFrom(rows);
}

void Report::addCalcField(const QString& name, Expr expr)
{
    // Appends without looking for the same name, so add a field once and not in a hook that runs
    // at every layout.
    m_scope.calcFields.append({name.toUpper(), std::move(expr)});
}

Group& Report::addGroup(Expr key)
{
    // Each group has its own heap block, so the returned reference stays valid when the vector
    // grows.
    m_groups.push_back(std::make_unique<Group>(std::move(key)));
    return *m_groups.back();
}

Group& Report::addGroup(const QString& fieldName)
{
    return addGroup(field(fieldName));
}

SubDetail& Report::addSubDetail()
{
    m_subDetails.push_back(std::make_unique<SubDetail>());
    return *m_subDetails.back();
}

int Report::groupLevel(const Group* group) const
{
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].get() == group)
            return static_cast<int>(i);
    return -1;
}

void Report::addSum(const QString& name, Expr value, const Group* resetAt)
{
    // The level is fixed here, so the group must be added before its sum. With no group, or one
    // not in this report, it is -1.
    m_aggregates.append({name, std::move(value), groupLevel(resetAt)});
}

void Report::addSum(const QString& name, const QString& fieldName, const Group* resetAt)
{
    addSum(name, field(fieldName), resetAt);
}

void Report::addCount(const QString& name, const Group* resetAt)
{
    m_aggregates.append({name, Expr(), groupLevel(resetAt)});
}

LayoutResult Report::layout()
{
    ReportRunner runner(*this);
    LayoutResult result = runner.run();
    if (result.status == LayoutResult::Status::Cancelled)
        notifyDrawCancelled();
    result.document.title = m_title;
    result.document.numberPages();
    return result;
}

} // namespace kv::report
