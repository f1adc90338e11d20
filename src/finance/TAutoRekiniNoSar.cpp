/*
 * Turns the templates that match the chosen date, months and kind into invoices. Each change of
 * those inputs runs AtlasitSagataves, which refills m_rows; the grid, the total and the create
 * button all follow from that list. veidotRekinus hands the same m_rows to CreateAutoInvoices
 * inside one unit of work and commits only a run that reached its end. Because events are taken
 * during the run, m_running keeps a second run, a new listing and the closing of the window away
 * from the shared rows. The caller sets Series beforehand and reads Created and LastRunEnd
 * afterwards.
 */
#include "finance/TAutoRekiniNoSar.h"

#include "finance/FinanceWindows.h"

#include "core/FinanceRights.h"
#include "core/MyProcStrings.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/ListedResult.h"
#include "finance/DocKindBox.h"
#include "finance/Ledger.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kv::finance {

namespace {
// Indexed from 0, so entry m belongs to month m + 1; the constructor and AtlasitSagataves both
// rely on that shift.
const char* kMonthNames[12] = {"Janvāris", "Februāris", "Marts", "Aprīlis", "Maijs", "Jūnijs",
                               "Jūlijs", "Augusts", "Septembris", "Oktobris", "Novembris", "Decembris"};
const QString kGroup = QStringLiteral("AutoRekini");

// The run's progress shown in the status bar as well: the student being invoiced.
class StatusProgress : public kv::ui::Progress {
public:
    // Keeps a reference and a pointer and owns neither, so the wrapped progress and the bar must
    // outlive this object.
    StatusProgress(kv::ui::Progress& shown, QStatusBar* bar)
        : m_shown(shown)
        , m_bar(bar)
    {
    }
    void start(int total) override { m_shown.start(total); }
    bool step(const QString& text) override
    {
        // The bar is written first; the wrapped progress alone decides through its result whether
        // the run goes on.
        m_bar->showMessage(text);
        return m_shown.step(text);
    }

private:
    kv::ui::Progress& m_shown;
    QStatusBar* m_bar;
};
} // namespace

TAutoRekiniNoSar::TAutoRekiniNoSar(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TAutoRekiniNoSar"));
    setWindowTitle(QStringLiteral("Rēķinu noformēšana no automātiskajām sagatavēm"));
    resize(760, 560);
    m_list = new kv::ui::KeyedGrid(this);
    m_list->setObjectName(QStringLiteral("GridSagataves"));
    m_list->setColumns({
        {QStringLiteral("Uzvārds, Vārds"), QStringLiteral("SHFIO")},
        {QStringLiteral("Summa"), QStringLiteral("SUMMA"), kv::ui::AlignRight, kv::ui::CellFormat::Fixed2},
        {QStringLiteral("Prece"), QStringLiteral("PRECE")},
    });
    m_total = new QLineEdit(this);
    m_total->setObjectName(QStringLiteral("shKopSumma"));
    m_total->setReadOnly(true);
    m_date = new kv::ui::DateField(this);
    m_date->setObjectName(QStringLiteral("dtDatums"));
    m_fixed = new QLineEdit(this);
    m_fixed->setObjectName(QStringLiteral("edNemainigaDala"));
    m_fixed->setMaxLength(19);
    auto* monthsBox = new QGroupBox(QStringLiteral("Mēneši"), this);
    auto* monthsGrid = new QGridLayout(monthsBox);
    // Two columns of six: January (m = 0) lands in row 0, column 0, and July (m = 6) in row 0,
    // column 1.
    for (int m = 0; m < 12; ++m) {
        m_months[m] = new QCheckBox(QString::fromUtf8(kMonthNames[m]), monthsBox);
        m_months[m]->setObjectName(QStringLiteral("chkMen_%1").arg(m + 1));
        monthsGrid->addWidget(m_months[m], m % 6, m / 6);
        connect(m_months[m], &QCheckBox::toggled, this, &TAutoRekiniNoSar::AtlasitSagataves);
    }
    auto* kindBox = DocKindBox(this, QStringLiteral("Tips"), {}, Qt::Vertical, &m_student, &m_accounting);
    m_student->setChecked(true);
    // Listening to one of the two radio buttons is enough, since changing the choice toggles both;
    // listening to both would read the templates twice.
    connect(m_accounting, &QRadioButton::toggled, this, &TAutoRekiniNoSar::AtlasitSagataves);
    connect(m_date, &kv::ui::DateField::dateChanged, this, &TAutoRekiniNoSar::AtlasitSagataves);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Rēķina datums :"), this), 0, 0);
    fields->addWidget(m_date, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Rēķina Nr nemainīgā daļa"), this), 1, 0);
    fields->addWidget(m_fixed, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Kopējā summa"), this), 2, 0);
    fields->addWidget(m_total, 2, 1);
    m_side = new QWidget(this);
    auto* side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    side->addLayout(fields);
    side->addWidget(monthsBox);
    side->addWidget(kindBox);
    m_create = new QPushButton(QStringLiteral("Veidot rēķinus"), this);
    m_create->setObjectName(QStringLiteral("btVeidotRekinus"));
    m_create->setEnabled(false); // until templates are listed
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("btClose"));
    side->addWidget(m_create);
    side->addWidget(close);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addWidget(m_side);
    m_status = new QStatusBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status);
    connect(m_create, &QPushButton::clicked, this, &TAutoRekiniNoSar::veidotRekinus);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // a refused file: nothing remembered
    m_fixed->setText(m_settings.value(kGroup + QStringLiteral("/NemainigaDala")).toString());
    // A missing or unreadable date comes out invalid here and is replaced by today below.
    const QDate stored = m_settings.value(kGroup + QStringLiteral("/Datums")).toDate();
    {
        const QSignalBlocker once(m_date); // the templates are read once, below
        m_date->setDate(stored.isValid() ? stored : kv::clock::today());
    }
    m_settings.applied(settingsValues());
    // the templates of the date listed, and the run open for them
    AtlasitSagataves();
}

TAutoRekiniNoSar::~TAutoRekiniNoSar()
{
    m_settings.save(settingsValues());
}

QVariantMap TAutoRekiniNoSar::settingsValues() const
{
    QVariantMap values{{kGroup + QStringLiteral("/NemainigaDala"), m_fixed->text()}};
    if (m_date->date().isValid()) // a text that is no date keeps the one stored
        values.insert(kGroup + QStringLiteral("/Datums"), m_date->date());
    return values;
}

void TAutoRekiniNoSar::AtlasitSagataves()
{
    if (m_running) // the run goes through these rows
        return;
    // Emptied before anything can fail: an invalid date or a failed read then goes on with no
    // rows, which gives an empty grid, the total of an empty list and a disabled create button
    // instead of the previous date's templates.
    m_rows.clear();
    const QDate d = m_date->date();
    if (d.isValid()) {
        // Month numbers from 1 to 12; with January and March ticked the list is {1, 3}, and with
        // no box ticked it is passed on empty.
        QList<int> months;
        for (int m = 0; m < 12; ++m)
            if (m_months[m]->isChecked())
                months << m + 1;
        try {
            m_rows = SelectTemplates(kv::core::sessionTransaction(), d, months,
                                     m_accounting->isChecked() ? AccountingDocs : StudentDocs);
        } catch (const kv::db::DbError& e) {
            kv::prompts().failure(QStringLiteral("Sagataves nevarēja atlasīt !!! "), e.serverText(), this);
        }
    }
    kv::db::RowSet rs;
    rs.columns = {QStringLiteral("ISN"), QStringLiteral("SHFIO"), QStringLiteral("SUMMA"), QStringLiteral("PRECE")};
    // The values must stand in the order of rs.columns above, because a row carries no names of
    // its own.
    for (const TemplateRow& r : m_rows)
        rs.rows << QVariantList{r.isn, r.shFio(), kv::core::ToDouble(r.summa), r.prece};
    m_list->setRows(rs);
    m_total->setText(FormatAmount(TemplatesTotal(m_rows)));
    m_create->setEnabled(!m_rows.isEmpty()
                         && kv::core::HasRight(kv::finance::rights::Invoices, kv::core::New));
}

void TAutoRekiniNoSar::reject()
{
    // Closing is ignored while a run goes, as the run still uses this window's rows, status bar
    // and progress.
    if (!m_running)
        QDialog::reject();
}

void TAutoRekiniNoSar::veidotRekinus()
{
    if (m_running)
        return;
    // Reset before the first check that can return, so a run that never starts does not leave the
    // caller with the invoices of an earlier one.
    Created.clear();
    LastRunEnd = kv::ui::RunEnd::Done;
    if (m_rows.isEmpty() || !kv::core::HasRight(kv::finance::rights::Invoices, kv::core::New))
        return;
    // Date and kind are taken once, so the question, the count behind it and the invoices all
    // speak of the same values.
    const QDate d = m_date->date();
    const int kind = m_accounting->isChecked() ? AccountingDocs : StudentDocs;
    AutoInvoices run;
    try {
        // Counts students of these rows who already have invoices for this date and kind. A count
        // of 0 starts the run without a question; otherwise any answer but Yes ends here, with
        // nothing written and Created empty.
        const int before = StudentsAlreadyInvoiced(kv::core::sessionTransaction(), m_rows, d, kind);
        if (before > 0) {
            if (kv::prompts().ask(QStringLiteral("%1 %2 jau ir rēķini no šīm sagatavēm ar datumu %3.\n"
                                                 "Vai tiešām veidot rēķinus vēlreiz ?")
                                      .arg(before)
                                      .arg(kv::core::CountWord(before, QStringLiteral("studentam"),
                                                               QStringLiteral("studentiem")),
                                           d.toString(QStringLiteral("dd.MM.yyyy"))),
                                  kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question, this)
                != kv::Prompts::Answer::Yes)
                return;
            // the question's box is gone: the window draws itself again
            // where it stood before the run's first step lets it
            repaint();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // the run takes its events between students: nothing else in the
        // window may start or change the list meanwhile
        m_running = true;
        m_side->setEnabled(false);
        // Runs on every way out of the try block, a thrown DbError included, and before the catch
        // body. The window is therefore usable again by the time a message is shown, and m_running
        // is already false when accept() is called.
        const auto reopen = qScopeGuard([this] {
            m_running = false;
            m_side->setEnabled(true);
        });
        // One unit of work spans all students, so a stop halfway leaves no invoices of the first
        // ones behind.
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        kv::ui::DialogProgress shown(this, QStringLiteral("Rēķinu veidošana"));
        StatusProgress progress(shown, m_status);
        run = CreateAutoInvoices(uow.transaction(), m_rows, d, Series, m_fixed->text(), kind,
                                 kv::core::MainFormDati().UserIsn, progress);
        shown.finish();
        if (run.end == kv::ui::RunEnd::Done) {
            uow.commit();
            // Filled only after the commit has succeeded, so the caller never gets keys of
            // invoices that were not stored.
            Created = run.made;
        } else {
            uow.rollback();
        }
    } catch (const kv::db::DbError& e) {
        Created.clear();
        m_status->clearMessage();
        ReportWriteError(this, QStringLiteral("Rēķinus izveidot neizdevās, neviens rēķins netika saglabāts !!! "), e);
        return;
    }
    // Reached only without a database failure. After a failure LastRunEnd stays Done and Created
    // empty, which the invoices window takes as a reason to read its list again without moving to
    // a new invoice.
    LastRunEnd = run.end;
    m_status->clearMessage();
    // after the program's end nobody is left to read a word
    if (run.end == kv::ui::RunEnd::Ended)
        return;
    if (run.end == kv::ui::RunEnd::Cancelled) {
        kv::prompts().message(QStringLiteral("Rēķinu veidošana pārtraukta, neviens rēķins netika saglabāts !!!"),
                              kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (run.refused.isEmpty()) {
        kv::prompts().message(QStringLiteral("Rēķini izveidoti !!!"), kv::Prompts::Icon::Information, {}, this);
        accept();
        return;
    }
    // the students left out are named; a long list waits behind the box's details
    const kv::ui::ListedMessage told = kv::ui::ListedResult(
        QStringLiteral("Izveidoti rēķini: %1\nStudenti bez rēķina: %2").arg(run.made.size()).arg(run.refused.size()),
        {{QString(), run.refused}});
    kv::prompts().message(told.text, kv::Prompts::Icon::Warning, {}, this, told.detail);
    // With 3 invoices made and 2 students refused the dialog closes as accepted; with 0 made it
    // stays open, so the date, months or kind can be changed and tried again.
    if (!Created.isEmpty())
        accept();
}

} // namespace kv::finance
