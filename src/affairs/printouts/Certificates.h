#pragma once

#include "affairs/printouts/CertificatePrintout.h"

namespace kv::affairs {

// "IZZIŅA par apgūto programmas daļu": Veids 1 passed courses only, 2 all.
class TPrIzzinaApgProgr : public CertificatePrintout {
public:
    TPrIzzinaApgProgr();
    int Veids = 1;

protected:
    bool passedOnly() const override { return Veids == 1; }
};

// "Ziņas par studiju gaitu pa semestriem": passed grades by semester number.
class TPrZinasParStudGaitu : public CertificatePrintout {
public:
    TPrZinasParStudGaitu();
};

// "AKADĒMISKĀ IZZIŅA" (landscape): passed grades of real semesters with the
// sums of each semester. Each printed row also becomes a line of the side
// file "AkademiskaIzzinaVLB.csv", written when the preview closes.
class TPrAkademIzzinaVLB : public CertificatePrintout {
public:
    TPrAkademIzzinaVLB();

    static QString sideFileName() { return QStringLiteral("AkademiskaIzzinaVLB.csv"); }
    const QList<QStringList>& sideLines() const { return m_lines; }

protected:
    void startRendering() override { m_lines.clear(); }
    void afterPreview(kv::report::PreviewResult result) override;

private:
    QList<QStringList> m_lines;
};

// "Certificato accademico": the Italian certificate of passed grades.
class TPrAkademIzzinaPLOVU : public CertificatePrintout {
public:
    TPrAkademIzzinaPLOVU();
};

} // namespace kv::affairs
