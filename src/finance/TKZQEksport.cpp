/*
 * Runs the accounting export window: it collects a period, the accounts and posting texts, two
 * ticks and a file path, and hands them to ExportToKontiro, or the period and ticks alone to
 * ResetKzqMarks. The accounts live in the database and are compared with m_loaded, the copy last
 * read or written, while the ticks and the path go through m_settings. shown() fills both m_loaded
 * and the fields, so it has to run before current() is compared with that copy. Sending stores
 * changed accounts and exports in one unit of work, so an export that fails takes the account
 * changes back with it.
 */
#include "finance/TKZQEksport.h"

#include "core/FileViewing.h"
#include "finance/FinanceWindows.h"

#include "core/MyProcDates.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "ui_TKZQEksport.h"

#include <QCloseEvent>
#include <QDir>
#include <QSettings>

namespace kv::finance {

namespace {

const QString kGroup = QStringLiteral("KzqExp/");

} // namespace

TKZQEksport::TKZQEksport(QWidget* owner)
    : AdminWindow(QString::fromLatin1(kAccountingExportRight), owner)
    , ui(std::make_unique<Ui::TKZQEksport>())
{
    ui->setupUi(this);
    // The public pointers alias widgets of the generated form, which exist only after setupUi().
    DatumsNo = ui->DatumsNo;
    DatumsLidz = ui->DatumsLidz;
    // The period starts as the whole current month, for example 1 to 31 March when opened on 15
    // March.
    const QDate today = kv::clock::today();
    DatumsNo->setDate(kv::core::FirstDayOfMonth(today));
    DatumsLidz->setDate(kv::core::LastDayOfMonth(today));
    // in KzqSetting order
    fields = {ui->edRekiniDebets,   ui->edRekiniKredits,   ui->edRekiniPVNDebets,   ui->edRekiniPVNKredits,
              ui->edApmaksasDebets, ui->edApmaksasKredits, ui->edApmaksasPVNDebets, ui->edApmaksasPVNKredits,
              ui->edOperacija,      ui->edPamatojums,      ui->edTips};
    cbRekini = ui->cbRekini;
    cbApmaksas = ui->cbApmaksas;
    edFails = ui->edFails;
    // a refused file: nothing remembered
    cbRekini->setChecked(m_settings.value(kGroup + QStringLiteral("cbRekini")).toString() == QLatin1String("T"));
    // Only a stored T ticks a box; a missing value reads as an empty string and leaves it clear.
    cbApmaksas->setChecked(m_settings.value(kGroup + QStringLiteral("cbApmaksas")).toString() == QLatin1String("T"));
    edFails->setText(m_settings.value(kGroup + QStringLiteral("kzq_file")).toString());
    // Has to follow the three fills above, since choicesValues() reads the widgets and not the
    // stored settings.
    m_settings.applied(choicesValues());
    connect(ui->btExpFails, &QPushButton::clicked, this, &TKZQEksport::btExpFailsClick);
    connect(ui->btSutit, &QPushButton::clicked, this, &TKZQEksport::btSutitClick);
    connect(ui->btAtcelt, &QPushButton::clicked, this, &TKZQEksport::btAtceltClick);
    connect(ui->btClose, &QPushButton::clicked, this, &QWidget::close);
}

TKZQEksport::~TKZQEksport() = default;

void TKZQEksport::shown()
{
    // One read gives both the text of the fields and the baseline that later saves compare with.
    m_loaded = ReadKzqSettings(kv::core::sessionTransaction());
    // the accounts are the whole installation's: only the edit right changes them
    const bool canEdit = allowed(kv::core::Edit);
    for (int i = 0; i < fields.size(); ++i) {
        fields[i]->setText(m_loaded[i]);
        fields[i]->setReadOnly(!canEdit);
    }
    ui->btAtcelt->setEnabled(canEdit);
}

KzqSettings TKZQEksport::current() const
{
    // Trimming makes blanks around a stored text count as a change: a loaded " 5310" comes back as
    // "5310" and differs from m_loaded.
    KzqSettings s;
    for (int i = 0; i < fields.size(); ++i)
        s[i] = fields[i]->text().trimmed();
    return s;
}

bool TKZQEksport::saveAccounts()
{
    const KzqSettings now = current();
    // True here means there is nothing to store: either no text differs from the baseline or the
    // user may not change it.
    if (now == m_loaded || !allowed(kv::core::Edit))
        return true;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        SaveKzqSettings(uow.transaction(), m_loaded, now);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Kontu iestatījumus saglabāt neizdevās !!!"), e);
        return false;
    }
    // Moves only after the commit; a failed write keeps the old baseline, so the next attempt
    // still sees the difference.
    m_loaded = now;
    return true;
}

QVariantMap TKZQEksport::choicesValues() const
{
    return {{kGroup + QStringLiteral("cbRekini"), cbRekini->isChecked() ? QStringLiteral("T") : QStringLiteral("F")},
            {kGroup + QStringLiteral("cbApmaksas"), cbApmaksas->isChecked() ? QStringLiteral("T") : QStringLiteral("F")},
            {kGroup + QStringLiteral("kzq_file"), edFails->text()}};
}

void TKZQEksport::saveChoices()
{
    m_settings.save(choicesValues());
}

void TKZQEksport::closeEvent(QCloseEvent* e)
{
    // The callback of m_settingsAtEnd runs saveChoices() alone, so account edits that were never
    // sent depend on this close event to be stored.
    saveChoices();
    saveAccounts();
    AdminWindow::closeEvent(e);
}

void TKZQEksport::btExpFailsClick()
{
    // An empty answer keeps the present path. The suffix test ignores case, so report.XLS stays as
    // it is while report becomes report.xls.
    const QString chosen = kv::prompts().saveFile(QStringLiteral("Eksporta fails"), edFails->text(),
                                                  QStringLiteral("XLS faili (*.xls)"), this);
    if (!chosen.isEmpty())
        edFails->setText(QDir::toNativeSeparators(chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)
                                                      ? chosen
                                                      : chosen + QStringLiteral(".xls")));
}

void TKZQEksport::btSutitClick()
{
    if (!kv::ui::VerifyDates({DatumsNo, DatumsLidz}))
        return;
    const KzqSettings s = current();
    const KzqCheck check = CheckKzqExport(s, edFails->text());
    if (!check.message.isEmpty()) {
        // check.field is an index into fields; a negative one sends the focus to the file path
        // instead.
        kv::prompts().message(check.message, kv::Prompts::Icon::Warning, {}, this);
        (check.field >= 0 ? fields[check.field] : edFails)->setFocus();
        return;
    }
    // Kept even if the export below fails, as the choices are saved before its unit of work
    // begins.
    saveChoices();
    const QString path = KzqWorkbookPath(edFails->text());
    KzqExportResult result;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        if (allowed(kv::core::Edit))
            SaveKzqSettings(uow.transaction(), m_loaded, s);
        // without the edit right the stored accounts count, never the typed ones
        const KzqSettings used = allowed(kv::core::Edit) ? s : m_loaded;
        result = ExportToKontiro(uow.transaction(), DatumsNo->date(), DatumsLidz->date(), cbRekini->isChecked(),
                                 cbApmaksas->isChecked(), used, path);
        if (!result.error.isEmpty()) {
            // The rollback also takes back the accounts saved above, which is why m_loaded is left
            // alone on this path.
            uow.rollback(); // nothing marked, and nothing held while the user reads why
            kv::prompts().failure(result.error, {}, this);
            return;
        }
        // Reached also when no workbook was written, so changed accounts are kept even if the
        // period holds nothing new.
        uow.commit();
        if (allowed(kv::core::Edit))
            m_loaded = s;
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Datu eksports neizdevās, nekas netika atzīmēts kā nosūtīts !!!"), e);
        return;
    }
    if (!result.written) {
        kv::prompts().message(QStringLiteral("Periodā nav jaunu datu eksportam."), kv::Prompts::Icon::Information,
                              {}, this);
        return;
    }
    kv::prompts().message(kv::core::FileMadeText(QStringLiteral("Dati veiksmīgi eksportēti"), path),
                          kv::Prompts::Icon::Information, {}, this);
}

void TKZQEksport::btAtceltClick()
{
    // Repeats the test that disables the button in shown(), so a direct call is refused too.
    if (!allowed(kv::core::Edit)) {
        kv::prompts().message(QStringLiteral("Jums nav tiesību atcelt datu sūtīšanu !!!"), kv::Prompts::Icon::Warning,
                              {}, this);
        return;
    }
    // With neither tick there is nothing to reset. Past this point at least one is set, so the
    // last branch of the wording below can only mean payments alone.
    if (!cbRekini->isChecked() && !cbApmaksas->isChecked())
        return;
    if (!kv::ui::VerifyDates({DatumsNo, DatumsLidz}))
        return;
    const QString what = cbRekini->isChecked() && cbApmaksas->isChecked() ? QStringLiteral("rēķinus un apmaksas")
                         : cbRekini->isChecked()                          ? QStringLiteral("rēķinus")
                                                                          : QStringLiteral("apmaksas");
    const QString question = QStringLiteral("Atcelt sūtīšanu periodā %1 - %2 (%3)? Tie tiks eksportēti atkārtoti.")
                                 .arg(DatumsNo->date().toString(QStringLiteral("dd.MM.yyyy")),
                                      DatumsLidz->date().toString(QStringLiteral("dd.MM.yyyy")), what);
    // No is the default, and any answer but Yes leaves the marks untouched.
    if (kv::prompts().ask(question, kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question, this,
                          kv::Prompts::Answer::No)
        != kv::Prompts::Answer::Yes)
        return;
    // Both kinds are reset under a single commit, so an error on the way does not leave one kind
    // reset and the other not.
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        ResetKzqMarks(uow.transaction(), DatumsNo->date(), DatumsLidz->date(), cbRekini->isChecked(),
                      cbApmaksas->isChecked());
        uow.commit();
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Datu sūtīšanu atcelt neizdevās !!!"), e);
        return;
    }
    kv::prompts().message(QStringLiteral("Datu sūtīšana veiksmīgi atcelta"), kv::Prompts::Icon::Information, {}, this);
}

} // namespace kv::finance
