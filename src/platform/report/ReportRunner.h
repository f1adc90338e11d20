#pragma once

#include "platform/report/PageWriter.h"
#include "platform/report/Report.h"

#include <QHash>
#include <QSet>

namespace kv::report {

// One layout of a report: walks the rows, fires the groups and hooks, keeps
// the sums and puts the bands on pages. Made afresh for every layout.
class ReportRunner final : public Context {
public:
    explicit ReportRunner(Report& report);
    LayoutResult run();

    QVariant value(const QString& field) const override;
    int row() const override;
    int pageNumber() const override { return m_writer.pageNumber(); }
    QDateTime printTime() const override { return m_now; }
    double aggregate(const QString& name) const override { return m_sums.value(name); }

private:
    struct ScopeState {
        const DataScope* scope = nullptr;
        std::shared_ptr<DataSource> source;
        int row = -1;
        mutable QHash<int, QHash<QString, QVariant>> calculated;
        mutable QSet<QString> computing;
    };
    enum class Role { Body, Furniture, Detail };

    bool lookup(const ScopeState& state, const QString& upperField, QVariant& out) const;
    QStringList groupKeys() const;
    void resetSums(int level);
    void accumulate();
    bool printBand(Band* band, Role role);
    void printSubDetail(const SubDetail& sub);
    void startPage(bool first);
    void finishPage();

    Report& m_report;
    Document m_document;
    PageWriter m_writer;
    QDateTime m_now;
    ScopeState m_master;
    ScopeState* m_sub = nullptr;
    QHash<QString, double> m_sums;
    int m_openGroups = 0; // groups whose header has printed and whose footer has not
};

} // namespace kv::report
