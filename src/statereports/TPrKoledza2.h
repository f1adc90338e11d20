/*
 * Declares the printed college report, whose public fields carry the period and financing into
 * both sections.
 */
#pragma once

#include "platform/report/CompositeReport.h"
#include "platform/report/Printout.h"
#include "statereports/Koledza2.h"

namespace kv::statereports {

// The printed college report: section 1 (groups) and section 2 (movement)
// in one preview. Each layout reads everything afresh.
class TPrKoledza2 {
public:
    TPrKoledza2();
    // Not copyable: the band lambdas hold `this`, so a copy would print the first object's data.
    TPrKoledza2(const TPrKoledza2&) = delete;
    TPrKoledza2& operator=(const TPrKoledza2&) = delete;

    QDate AtskDatNo;
    QDate AtskDatLidz;
    // 0 state budget, 1 paid, as TKoledza2::financing() gives it.
    int Finansejums = 0;

    kv::report::CompositeReport& report() { return m_all; }
    kv::report::LayoutResult layout() { return m_all.layout(); }
    kv::report::PreviewResult Preview();

private:
    void buildSection1();
    void buildSection2();
    // Built anew on each call, so it carries the fields' present values.
    Koledza2Request request() const { return {AtskDatNo, AtskDatLidz, Finansejums}; }

    kv::report::Report m_rep1;
    kv::report::Report m_rep2;
    kv::report::CompositeReport m_all;
    QList<Koledza2Group> m_groups;
    Koledza2Movement m_movement;
    QString m_orgName, m_regNr, m_director, m_phone;
};

} // namespace kv::statereports
