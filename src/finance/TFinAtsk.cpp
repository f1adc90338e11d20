/*
 * Collects two date ranges, a report kind and an invoice kind, and turns them into a print preview
 * or a file. A click on the run button checks the right and the dates, stores the dates and passes
 * the two chosen button ids to runReport, which branches on them. The preview forms are made on
 * first use and kept, so their inputs are set anew before each preview. The file kinds settle the
 * target path first, build the whole content in memory and only then write it. The owner fills in
 * Students, StatusIndex and the programme, course and group texts from outside.
 */
#include "finance/TFinAtsk.h"

#include "core/FileViewing.h"
#include "core/Amounts.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/ui/DateField.h"
#include "documents/ReportOutput.h"
#include "finance/DebtCsv.h"
#include "finance/TPrKlBilanceSum.h"
#include "finance/TPrSummas.h"
#include "finance/TaxXml.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

namespace kv::finance {

namespace {

const QString kGroup = QStringLiteral("FinansuAtskaites");

} // namespace

// The object name doubles as the settings key, for example FinansuAtskaites/Sem_1_DatNo.
// datesValues builds its keys from the same name, so renaming a field loses the date stored for
// it.
kv::ui::DateField* TFinAtsk::dateEdit(const QString& name, const QDate& fallback)
{
    auto* e = new kv::ui::DateField(this);
    e->setObjectName(name);
    const QDate saved = m_settings.value(kGroup + u'/' + name).toDate();
    e->setDate(saved.isValid() ? saved : fallback);
    return e;
}

TFinAtsk::TFinAtsk(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Finansu atskaites"));
    // These dates count only until a valid one is stored under the field's name.
    Sem_1_DatNo = dateEdit(QStringLiteral("Sem_1_DatNo"), QDate(2008, 1, 1));
    Sem_1_DatLidz = dateEdit(QStringLiteral("Sem_1_DatLidz"), QDate(2008, 12, 31));
    Sem_2_DatNo = dateEdit(QStringLiteral("Sem_2_DatNo"), QDate(2009, 1, 1));
    Sem_2_DatLidz = dateEdit(QStringLiteral("Sem_2_DatLidz"), QDate(2010, 12, 31));
    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(QStringLiteral("1. semestris"), this), 0, 0);
    dates->addWidget(Sem_1_DatNo, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("-"), this), 0, 2);
    dates->addWidget(Sem_1_DatLidz, 0, 3);
    dates->addWidget(new QLabel(QStringLiteral("2. semestris"), this), 1, 0);
    dates->addWidget(Sem_2_DatNo, 1, 1);
    dates->addWidget(new QLabel(QStringLiteral("-"), this), 1, 2);
    dates->addWidget(Sem_2_DatLidz, 1, 3);

    // Builds a box of radio buttons whose ids are the positions in `items`, and checks the first
    // one so that checkedId() has an answer from the start. The group is handed back through the
    // pointer because it is a member that other methods ask later.
    auto radios = [this](const QString& title, const QStringList& items, QButtonGroup** group) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(box);
        *group = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], box);
            (*group)->addButton(b, i);
            l->addWidget(b);
        }
        (*group)->button(0)->setChecked(true);
        return box;
    };
    // The order of these texts is fixed by runReport: 0 and 1 are the balances, 2 to 4 the sums, 5
    // the CSV file and 6 the XML file. A text inserted in the middle would shift every report
    // after it.
    QGroupBox* kinds = radios(QStringLiteral("Atskaites veids"),
                              {QStringLiteral("Studentu bilance (summārā)"),
                               QStringLiteral("Studentu bilance (summārā) - tikai parādnieki"),
                               QStringLiteral("Summas par studentiem"), QStringLiteral("Summas par grupām"),
                               QStringLiteral("Summas par studiju programmām"),
                               QStringLiteral("Parādu atskaite CSV failā"),
                               QStringLiteral("Apmaksas uz EDS XML formātā - gads  no 1. sem. datuma")},
                              &rgAtskVeids);
    QGroupBox* types = radios(QStringLiteral("Rēķinu/Apmaksu tips"),
                              {QStringLiteral("Studentam"), QStringLiteral("Grāmatvedībai")}, &rdTips);
    auto* run = new QPushButton(QStringLiteral("Atskaite"), this);
    run->setObjectName(QStringLiteral("btAtskaite"));
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("btClose"));
    connect(run, &QPushButton::clicked, this, &TFinAtsk::btAtskaiteClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(kinds);
    layout->addWidget(types);
    layout->addLayout(buttons);
    // Must follow the creation of all four date fields, since datesValues reads each of them.
    m_settings.applied(datesValues());
}

// Defined here because the header only declares TPrKlBilanceSum and TPrSummas, and deleting them
// through unique_ptr needs their full types.
TFinAtsk::~TFinAtsk() = default;

void TFinAtsk::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // the student list's menu follows the right too; the window checks it itself
    kv::core::AllowShowing(this, QString::fromLatin1(kFinanceReportsRight));
}

// Both files hold personal codes: they go to the user's report output
// folder, owner-only from the first byte.
kv::settings::Checked<QString> TFinAtsk::debtFilePath()
{
    return kv::documents::ReportOutputPath(QString::fromLatin1(kDebtCsvFileName));
}

kv::settings::Checked<QString> TFinAtsk::taxFilePath()
{
    return kv::documents::ReportOutputPath(QString::fromLatin1(kTaxXmlFileName));
}

QVariantMap TFinAtsk::datesValues() const
{
    QVariantMap values;
    // The list has to name every field made by dateEdit; one left out would be read at the start
    // but never stored.
    for (const kv::ui::DateField* e : {Sem_1_DatNo, Sem_1_DatLidz, Sem_2_DatNo, Sem_2_DatLidz})
        values.insert(kGroup + u'/' + e->objectName(), e->date());
    return values;
}

void TFinAtsk::saveDates()
{
    m_settings.save(datesValues());
}

bool TFinAtsk::outputRefused(const kv::settings::Checked<QString>& path, const char* fileName)
{
    // The result is true for a refusal, the reverse of writeFile: callers stop on true here and go
    // on to their success message on true there.
    if (path)
        return false;
    kv::prompts().failure(
        kv::documents::OutputRefusedText(QStringLiteral("Failu \"%1\" neizdevās ierakstīt !!!").arg(QLatin1String(fileName)),
                                         path.refusal()),
        {}, this);
    return true;
}

bool TFinAtsk::writeFile(const QString& path, const QByteArray& bytes)
{
    // written whole or not at all (an earlier file stays until then), readable by its owner only
    if (const auto why = kv::settings::privateFileNotWritten(path, bytes)) {
        kv::prompts().failure(*why, {}, this);
        return false;
    }
    return true;
}

void TFinAtsk::btAtskaiteClick()
{
    // Asked again on every click, apart from the check made when the window is shown.
    if (!kv::core::HasRight(QString::fromLatin1(kFinanceReportsRight), kv::core::View)) {
        kv::prompts().message(kv::core::NoRightMessage(), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (!kv::ui::VerifyDates({Sem_1_DatNo, Sem_1_DatLidz, Sem_2_DatNo, Sem_2_DatLidz}))
        return;
    // Stored after the dates have passed the check and before the report runs, so the dates are
    // kept even when the report itself fails.
    saveDates();
    try {
        runReport(rgAtskVeids->checkedId(), rdTips->checkedId());
    } catch (const kv::db::DbError& e) {
        // nothing is written before the whole report is read
        kv::prompts().failure(QStringLiteral("Atskaiti sagatavot neizdevās !!!"), e.serverText(), this);
    }
}

void TFinAtsk::runReport(int report, int kind)
{
    auto& tr = kv::core::sessionTransaction();
    // An id outside 0 to 6 matches no branch and does nothing.
    if (report == 0 || report == 1) {
        if (!m_balance)
            m_balance = std::make_unique<TPrKlBilanceSum>();
        // The balance covers one period from the earlier date of the first semester to the later
        // date of the second. With the default dates that is 01.01.2008 to 31.12.2010. Taking min
        // and max lets the two dates of a semester stand in either order.
        m_balance->DatNo = std::min(Sem_1_DatNo->date(), Sem_1_DatLidz->date());
        m_balance->DatLidz = std::max(Sem_2_DatNo->date(), Sem_2_DatLidz->date());
        // The id goes on as the mode: 0 is the balance of all students, 1 that of debtors only.
        m_balance->ReportMode = report;
        m_balance->InvoiceKind = kind;
        m_balance->Students = Students;
        m_balance->Status = StatusIndex;
        m_balance->ProgrammeText = ProgrammeText;
        m_balance->CourseText = CourseText;
        m_balance->GroupText = GroupText;
        m_balance->Preview();
    } else if (report >= 2 && report <= 4) {
        // Reports 2, 3 and 4 use slots 0, 1 and 2. The reference makes the assignments below fill
        // the member itself, so the next preview of that kind finds its form ready.
        auto& form = m_sums[report - 2];
        if (!form) {
            if (report == 2)
                form = std::make_unique<TPrSummasParStud>();
            else if (report == 3)
                form = std::make_unique<TPrSummasParGrupa>();
            else
                form = std::make_unique<TPrSummasParProgr>();
        }
        // Unlike the balance, the four dates are passed as entered, each semester as its own from
        // and to.
        form->Period = {Sem_1_DatNo->date(), Sem_1_DatLidz->date(), Sem_2_DatNo->date(), Sem_2_DatLidz->date()};
        form->InvoiceKind = kind;
        form->Students = Students;
        form->StatusIndex = StatusIndex;
        form->ProgrammeText = ProgrammeText;
        form->CourseText = CourseText;
        form->GroupText = GroupText;
        form->Preview();
    } else if (report == 5) {
        // The folder is settled before the data is read, so a refused one ends the report without
        // the work of building it.
        const kv::settings::Checked<QString> path = debtFilePath();
        if (outputRefused(path, kDebtCsvFileName))
            return;
        // Runs from the start of the first semester to the end of the second; the two inner dates
        // play no part. The CSV is an argument and so is complete before writeFile starts: a
        // database failure while building it leaves an earlier file untouched.
        if (writeFile(*path, DebtReportCsv(tr, Sem_1_DatNo->date(), Sem_2_DatLidz->date(), kind, Students, StatusIndex)))
            kv::prompts().message(QStringLiteral("CSV faila veidošana pabeigta. \n Izveidots fails :") + kv::core::FullPath(*path),
                                  kv::Prompts::Icon::Information, {}, this);
    } else if (report == 6) {
        // The row with the lowest ISN gives the registration number; an empty table gives an empty
        // string, which is passed on to TaxPaymentsXml.
        const kv::db::RowSet isi =
            kv::db::Query::select(tr, QStringLiteral("SELECT FIRST 1 REG_NR FROM N_ISI ORDER BY ISN"));
        const QString regNr = isi.isEmpty() ? QString() : isi.value(0, QStringLiteral("REG_NR")).toString();
        const kv::settings::Checked<QString> path = taxFilePath();
        if (outputRefused(path, kTaxXmlFileName))
            return;
        // Only the year of the first date counts: 01.01.2008 asks for 2008. The other dates, the
        // invoice kind and the picked students do not narrow this file.
        const TaxXmlResult xml =
            TaxPaymentsXml(tr, Sem_1_DatNo->date().year(), regNr, kv::core::WorkstationDecimalPoint());
        // A refusal is told before writeFile is reached, so nothing is written in that case.
        if (!xml.ok()) {
            kv::prompts().message(xml.refusal, kv::Prompts::Icon::Warning, {}, this);
            return;
        }
        if (writeFile(*path, xml.bytes))
            kv::prompts().message(QStringLiteral("XML faila veidošana pabeigta. \n Izveidots fails :") + kv::core::FullPath(*path),
                                  kv::Prompts::Icon::Information, {}, this);
    }
}

} // namespace kv::finance
