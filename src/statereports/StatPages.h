#pragma once

// The pages of the statistics office's form.

#include "statereports/OtherTables.h"
#include "statereports/ProgrammeTables.h"
#include "statereports/StatPage.h"

#include <QMap>
#include <functional>
#include <memory>

namespace kv::statereports {

// The pages the statistics window can open, by button name.
QMap<QString, std::function<std::unique_ptr<StatPage>()>> StatPageFactories();

// The title page.
class TPrParskats : public StatPage {
public:
    TPrParskats();

private:
    QString m_org, m_address, m_phone, m_mail, m_regNr;
    int m_year = 0;
};

// The layout the two programme tables share: headings (the table's own),
// the letter row, the two totals rows, group, "tai skaitā" and programme rows.
class ProgrammeTablePage : public StatPage {
protected:
    struct Spec {
        int table;                        // 1 or 3: the first digit of the row codes
        QList<double> countWidths;        // mm
        QMap<int, QPair<int, int>> heights; // flag2 → (level-text cell, band) in pixels
        int longName;                     // a name longer than this gets the double row
        QString totalCode, totalName, mobileCode, mobileName;
        double totalsHeightPx;
        // Pages that carry the row codes and counts only (no columns B and C).
        bool withNames = true;
        double codeWidth = 14;            // mm, column A when there are no names
        int firstNumber = 1;              // the number of the first count column
        QList<int> emptyColumns;          // count columns left empty on every row (0 the first)
        QMap<int, QString> mobileFixed;   // count columns with a fixed text on the mobile row
    };
    void build(const Spec& spec, const std::function<void(kv::report::Band&, const QList<double>& lefts)>& headings,
               double headingHeight);
    // Fills m_table for the current fields.
    virtual void compute() = 0;
    ProgrammeTable m_table;
    int m_year = 0;
};

// Table 1, page 1: students by programme and study year.
class TPrParskatsTabula1 : public ProgrammeTablePage {
public:
    TPrParskatsTabula1();

protected:
    void compute() override;
};

// Table 1, page 2: the students by sex, mobility and financing, and those
// who left in the report year; row codes and counts only.
class TPrParskatsTabula2 : public ProgrammeTablePage {
public:
    TPrParskatsTabula2();

protected:
    void compute() override;
};

// Table 2, page 1: admission results by programme.
class TPrParskatsTabula3 : public ProgrammeTablePage {
public:
    TPrParskatsTabula3();

protected:
    void compute() override;
};

// Table 2, page 2: the admitted students by previous education.
class TPrParskatsTabula4 : public ProgrammeTablePage {
public:
    TPrParskatsTabula4();

protected:
    void compute() override;
};

// Table 3: graduates by programme.
class TPrParskatsTabula13 : public ProgrammeTablePage {
public:
    TPrParskatsTabula13();

protected:
    void compute() override;
};

// Tables 7 and 8: staff and floor space, blank grids filled in by hand.
class TPrParskatsTabula8 : public StatPage {
public:
    TPrParskatsTabula8();
};
class TPrParskatsTabula9 : public StatPage {
public:
    TPrParskatsTabula9();
};

// Tables 9 and 10: income and expenses, blank grids filled in by hand.
class TPrParskatsTabula10 : public StatPage {
public:
    TPrParskatsTabula10();

private:
    int m_year = 0;
};

// Tables 11 and 12: dormitory residents and the language of study.
class TPrParskatsTabula11 : public StatPage {
public:
    TPrParskatsTabula11();

private:
    DormitoryAndLanguage m_counts;
};

// Tables 14 and 15: mobile students and mobile graduates by country.
class TPrParskatsTabula12 : public StatPage {
public:
    TPrParskatsTabula12();

private:
    QList<CountryRow> m_students, m_graduates;
};

// Table 13: admitted students by region of residence.
class TPrParskatsTabula14 : public StatPage {
public:
    TPrParskatsTabula14();

private:
    ResidenceTable m_table;
};

} // namespace kv::statereports
