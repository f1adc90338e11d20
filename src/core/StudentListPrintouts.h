#pragma once

#include "core/Registry.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <functional>

namespace kv::core {

// Adds the printout items of the student list's "Atskaites" menu, in menu
// order, with the finance submenu "Finansu atsakites" whose two items are
// enabled when tuition finance registers them. `current` tells, when an item is
// chosen, what the list holds then: the selected students in list order,
// the selection dialog's keys, the sort and the status. Header only, like
// the openers, so the student list needs no link to the printouts.
inline QList<QAction*> AddStudentListPrintoutItems(QMenu* menu, std::function<PrintoutRequest()> current)
{
    namespace ids = printout_ids;
    const struct {
        const char* name;
        const char* text;
        const char* id;
    } items[] = {
        {"sTUDENTUSARAKSTS1", "Studentu saraksts", ids::StudentList},
        {"Studentukarte1", "Studiju karte", ids::StudyCard},
        {"StudijukarteVLB1", "Studiju karte (VLB)", ids::StudyCardBySemester},
        {"Izzia1", "Izziņa (tikai nokārtotie studiju kursi)", ids::CertificatePassed},
        {"Izziavisistudijukursi1", "Izziņa (visi studiju kursi)", ids::CertificateAll},
        {"AkadmiskizziaVLB1", "Akadēmiskā izziņa (VLB)", ids::AcademicVLB},
        {"AkadmiskizziaPLOVU1", "Akadēmiskā izziņa (PLOVU)", ids::AcademicPLOVU},
        {"Studijugaita1", "Studiju gaita", ids::StudyProgress},
        {"Studentaatzmjugrmatia1", "Studenta atzīmju grāmatiņa", ids::GradeBook},
        {"Individulaisstudijuplns1", "Individuālais studiju plāns", ids::IndividualPlan},
    };
    QList<QAction*> added;
    for (const auto& item : items) {
        QAction* a = menu->addAction(QString::fromUtf8(item.text));
        a->setObjectName(QString::fromLatin1(item.name));
        const QString id = QString::fromLatin1(item.id);
        a->setEnabled(Registry::instance().hasPrintout(id));
        QObject::connect(a, &QAction::triggered, menu, [id, current] { Registry::instance().openPrintout(id, current()); });
        added << a;
    }
    // the balance and the sums belong to tuition finance
    QMenu* finance = menu->addMenu(QStringLiteral("Finansu atsakites"));
    const struct {
        const char* name;
        const char* text;
        const char* id;
    } financeItems[] = {
        {"Studentabilancerini1", "Studenta bilance (rēķini)", ids::StudentStatement},
        {"Studentusummas1", "Summas par studentiem, grupām, studiju programmām, apmaksām", ids::StudentSums},
    };
    for (const auto& item : financeItems) {
        QAction* a = finance->addAction(QString::fromUtf8(item.text));
        a->setObjectName(QString::fromLatin1(item.name));
        const QString id = QString::fromLatin1(item.id);
        a->setEnabled(Registry::instance().hasPrintout(id));
        QObject::connect(a, &QAction::triggered, menu, [id, current] { Registry::instance().openPrintout(id, current()); });
        added << a;
    }
    return added;
}

// Adds the document items of the student list's "Atskaites" menu below a
// separator: the contract, the documents from templates, the submenu
// "Diploma pielikumi" and the final grades file. An item whose opener is not
// registered stays disabled.
inline QList<QAction*> AddStudentDocumentItems(QMenu* menu, std::function<PrintoutRequest()> current)
{
    namespace ids = printout_ids;
    struct Item {
        const char* name;
        const char* text;
        const char* id;
    };
    QList<QAction*> added;
    const auto add = [&](QMenu* into, const Item& item) {
        QAction* a = into->addAction(QString::fromUtf8(item.text));
        a->setObjectName(QString::fromLatin1(item.name));
        const QString id = QString::fromLatin1(item.id);
        a->setEnabled(Registry::instance().hasPrintout(id));
        QObject::connect(a, &QAction::triggered, menu, [id, current] { Registry::instance().openPrintout(id, current()); });
        added << a;
    };
    menu->addSeparator();
    const Item items[] = {
        {"Lgumsarstudjoo1", "Līgums ar studējošo (StudijuLigums.doc)", ids::ContractDocument},
        {"Lgumsarstudjooarfailaizvli1", "Līgums ar studējošo (ar faila izvēli)", ids::ContractDocumentChosen},
        {"Individulieskaiueksmenalapa1", "Individuālā ieskaišu-eksāmena lapa (IndividIeskLapa.doc)", ids::ExamSheetDocument},
        {"Individulaisgrafiks1", "Individuālais grafiks (IndividGrafiks.doc)", ids::ScheduleDocument},
        {"AkdmiskizziaAkademiskaIzzinadoc1", "Akdēmiskā izziņa /Atzīmju grāmatiņa (AkademiskaIzzina.doc)",
         ids::AcademicCertificateDocument},
        {"StudijukarteStudijuKartedoc1", "Studiju karte (StudijuKarte.doc)", ids::StudyCardDocument},
        {"StudijukarteStudijuKarte1docunStudijuKarte2doc1",
         "Studiju karte (StudijuKarte_1.doc un  StudijuKarte_2.doc)", ids::StudyCardTwoDocument},
        {"Studijukursuprskaitanasprotokols1", "Studiju kursu pārskaitīšanas protokols (ParskProtokols.doc)",
         ids::TransferProtocolDocument},
    };
    for (const Item& item : items)
        add(menu, item);
    QMenu* supplements = menu->addMenu(QStringLiteral("Diploma pielikumi"));
    supplements->setObjectName(QStringLiteral("Diplomapielikumi1"));
    add(supplements, {"Diplomapielikumsarkrtoanu1", "Diploma pielikums latviski", ids::SupplementLatvian});
    add(supplements, {"Diplomapielikumsangliskiarkrtoanu1", "Diploma pielikums angliski", ids::SupplementEnglish});
    add(supplements, {"Diplomapielikumsitliskiarfailaizvli1", "Diploma pielikums itāliski", ids::SupplementItalian});
    add(menu, {"Galaatzmesstudijukursos1", "Gala atzīmes studiju kursos", ids::FinalGrades});
    return added;
}

} // namespace kv::core
