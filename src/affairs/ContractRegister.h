#pragma once

// The study contracts register "STUDIJU LĪGUMU REĢISTRĀCIJAS žURNĀLS": the
// filter of the window "Studentu atskaites", the statement it builds and the
// print form TPrLigumi.

#include "platform/report/Printout.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace kv::affairs {

// What the window hands the register: each "all" box, and the value it
// stands for when not ticked.
struct ContractFilter {
    bool VisasProgr = true;
    int StudProgrIsn = 0;
    QString StudProgrNosaukums;
    bool VisiKursi = true;
    QString KurssText; // read only when VisiKursi is off
    bool VisasGrupas = true;
    QString Grupa;
};

// The course of a filter as a number; nullopt when the course is used and
// its text is not a whole number (the caller says so and shows nothing).
std::optional<int> FilterCourse(const ContractFilter& filter);

// The register's statement with its parameters: students with a contract
// number (never the placeholder student), by contract date, surname and
// first name. The course must have been checked with FilterCourse.
QString ContractRegisterSql(const ContractFilter& filter, QVariantMap& params);

// "Visas"/"Visi" or the chosen value, as the heading prints them.
QString ProgrammeCaption(const ContractFilter& filter);
QString CourseCaption(const ContractFilter& filter);
QString GroupCaption(const ContractFilter& filter);

// "01.09.2023-30.06.2025"; a missing date prints as nothing beside the hyphen.
QString ContractTermText(const QVariant& from, const QVariant& to);

class TPrLigumi : public kv::report::Printout {
public:
    TPrLigumi();

    ContractFilter Filter;

protected:
    QString noDataText() const override;

private:
    QString m_orgName;
};

} // namespace kv::affairs
