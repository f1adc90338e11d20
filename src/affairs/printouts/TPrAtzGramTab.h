#pragma once

#include "affairs/printouts/SemesterGradePrintout.h"

namespace kv::affairs {

// The semester grade book (Veids 1) or the individual study plan (Veids 2)
// of one student and semester. Each printed row also becomes a line of the
// side file "IndividStudPlans.csv", written when the preview closes.
class TPrAtzGramTab : public SemesterGradePrintout {
public:
    TPrAtzGramTab();

    int Veids = 1;

    static QString sideFileName() { return QStringLiteral("IndividStudPlans.csv"); }
    // The lines of the last rendering.
    const QList<QStringList>& sideLines() const { return m_lines; }
    bool WriteSideFile() const;

protected:
    void afterPreview(kv::report::PreviewResult result) override;

private:
    bool beforePrint();

    QString m_orgName, m_header, m_signerName, m_signerTitle;
    QList<QStringList> m_lines;
};

} // namespace kv::affairs
