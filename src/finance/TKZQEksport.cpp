#include "finance/TKZQEksport.h"

#include "finance/FinanceWindows.h"

#include "core/MyProcDates.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace kv::finance {

namespace {

const QString kGroup = QStringLiteral("KzqExp/");

} // namespace

TKZQEksport::TKZQEksport(QWidget* owner) : AdminWindow(QString::fromLatin1(kAccountingExportRight), owner)
{
    setWindowTitle(QStringLiteral("Kolvara uz Kontiro"));
    const auto dateEdit = [this](const char* name, const QDate& date) {
        auto* e = new QDateEdit(date, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return e;
    };
    const QDate today = kv::clock::today();
    DatumsNo = dateEdit("DatumsNo", kv::core::FirstDayOfMonth(today));
    DatumsLidz = dateEdit("DatumsLidz", kv::core::LastDayOfMonth(today));
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("Periods:"), this));
    period->addWidget(DatumsNo);
    period->addWidget(new QLabel(QStringLiteral("-"), this));
    period->addWidget(DatumsLidz);
    period->addStretch();

    const char* names[] = {"edRekiniDebets",   "edRekiniKredits",   "edRekiniPVNDebets",   "edRekiniPVNKredits",
                           "edApmaksasDebets", "edApmaksasKredits", "edApmaksasPVNDebets", "edApmaksasPVNKredits",
                           "edOperacija",      "edPamatojums",      "edTips"};
    for (const char* n : names) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(n));
        fields << e;
    }
    auto* accounts = new QGroupBox(QStringLiteral("Konti"), this);
    auto* grid = new QGridLayout(accounts);
    grid->addWidget(new QLabel(QStringLiteral("D"), accounts), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("K"), accounts), 0, 2);
    const QString rows[] = {QStringLiteral("Rēķini"), QStringLiteral("Rēķini PVN"), QStringLiteral("Apmaksas"),
                            QStringLiteral("Apmaksas PVN")};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(rows[r], accounts), r + 1, 0);
        grid->addWidget(fields[r * 2], r + 1, 1);
        grid->addWidget(fields[r * 2 + 1], r + 1, 2);
    }
    auto* posting = new QGridLayout;
    const QString captions[] = {QStringLiteral("Operācija"), QStringLiteral("Pamatojums"), QStringLiteral("Tips")};
    for (int i = 0; i < 3; ++i) {
        posting->addWidget(new QLabel(captions[i], this), i, 0);
        posting->addWidget(fields[Operation + i], i, 1);
    }

    const auto s = kv::settings::kolvara();
    cbRekini = new QCheckBox(QStringLiteral("Sūtīt rēķinus"), this);
    cbRekini->setObjectName(QStringLiteral("cbRekini"));
    cbRekini->setChecked(s->value(kGroup + QStringLiteral("cbRekini")).toString() == QLatin1String("T"));
    cbApmaksas = new QCheckBox(QStringLiteral("Sūtīt apmaksas"), this);
    cbApmaksas->setObjectName(QStringLiteral("cbApmaksas"));
    cbApmaksas->setChecked(s->value(kGroup + QStringLiteral("cbApmaksas")).toString() == QLatin1String("T"));
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(cbRekini);
    kinds->addWidget(cbApmaksas);
    kinds->addStretch();

    edFails = new QLineEdit(s->value(kGroup + QStringLiteral("kzq_file")).toString(), this);
    edFails->setObjectName(QStringLiteral("edFails"));
    auto* choose = new QPushButton(QStringLiteral("Eksporta fails"), this);
    choose->setObjectName(QStringLiteral("btExpFails"));
    connect(choose, &QPushButton::clicked, this, &TKZQEksport::btExpFailsClick);
    auto* file = new QHBoxLayout;
    file->addWidget(choose);
    file->addWidget(edFails, 1);

    auto* send = new QPushButton(QStringLiteral("Sūtīt"), this);
    send->setObjectName(QStringLiteral("btSutit"));
    m_reset = new QPushButton(QStringLiteral("Atcelt sūtīšanu"), this);
    m_reset->setObjectName(QStringLiteral("btAtcelt"));
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("btClose"));
    connect(send, &QPushButton::clicked, this, &TKZQEksport::btSutitClick);
    connect(m_reset, &QPushButton::clicked, this, &TKZQEksport::btAtceltClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(send);
    buttons->addWidget(m_reset);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(period);
    layout->addWidget(accounts);
    layout->addLayout(posting);
    layout->addLayout(kinds);
    layout->addLayout(file);
    layout->addLayout(buttons);
}

TKZQEksport::~TKZQEksport() = default;

void TKZQEksport::shown()
{
    m_loaded = ReadKzqSettings(kv::core::sessionTransaction());
    // the accounts are the whole installation's: only the edit right changes them
    const bool canEdit = allowed(kv::core::Edit);
    for (int i = 0; i < fields.size(); ++i) {
        fields[i]->setText(m_loaded[i]);
        fields[i]->setReadOnly(!canEdit);
    }
    m_reset->setEnabled(canEdit);
}

KzqSettings TKZQEksport::current() const
{
    KzqSettings s;
    for (int i = 0; i < fields.size(); ++i)
        s[i] = fields[i]->text().trimmed();
    return s;
}

bool TKZQEksport::saveAccounts()
{
    const KzqSettings now = current();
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
    m_loaded = now;
    return true;
}

void TKZQEksport::saveChoices()
{
    const auto s = kv::settings::kolvara();
    s->setValue(kGroup + QStringLiteral("cbRekini"), cbRekini->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    s->setValue(kGroup + QStringLiteral("cbApmaksas"), cbApmaksas->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    s->setValue(kGroup + QStringLiteral("kzq_file"), edFails->text());
}

void TKZQEksport::closeEvent(QCloseEvent* e)
{
    saveChoices();
    saveAccounts();
    AdminWindow::closeEvent(e);
}

void TKZQEksport::btExpFailsClick()
{
    const QString chosen = kv::prompts().saveFile(QStringLiteral("Eksporta fails"), edFails->text(),
                                                  QStringLiteral("XLS faili (*.xls)"), this);
    if (!chosen.isEmpty())
        edFails->setText(QDir::toNativeSeparators(chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)
                                                      ? chosen
                                                      : chosen + QStringLiteral(".xls")));
}

void TKZQEksport::btSutitClick()
{
    const KzqSettings s = current();
    const KzqCheck check = CheckKzqExport(s, edFails->text());
    if (!check.message.isEmpty()) {
        kv::prompts().message(check.message, kv::Prompts::Icon::Warning, {}, this);
        (check.field >= 0 ? fields[check.field] : edFails)->setFocus();
        return;
    }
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
            uow.rollback(); // nothing marked, and nothing held while the user reads why
            kv::prompts().failure(result.error, {}, this);
            return;
        }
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
    kv::prompts().message(QStringLiteral("Dati veiksmīgi eksportēti\n%1").arg(QDir::toNativeSeparators(path)),
                          kv::Prompts::Icon::Information, {}, this);
}

void TKZQEksport::btAtceltClick()
{
    if (!allowed(kv::core::Edit)) {
        kv::prompts().message(QStringLiteral("Jums nav tiesību atcelt datu sūtīšanu !!!"), kv::Prompts::Icon::Warning,
                              {}, this);
        return;
    }
    if (!cbRekini->isChecked() && !cbApmaksas->isChecked())
        return;
    const QString what = cbRekini->isChecked() && cbApmaksas->isChecked() ? QStringLiteral("rēķinus un apmaksas")
                         : cbRekini->isChecked()                          ? QStringLiteral("rēķinus")
                                                                          : QStringLiteral("apmaksas");
    const QString question = QStringLiteral("Atcelt sūtīšanu periodā %1 - %2 (%3)? Tie tiks eksportēti atkārtoti.")
                                 .arg(DatumsNo->date().toString(QStringLiteral("dd.MM.yyyy")),
                                      DatumsLidz->date().toString(QStringLiteral("dd.MM.yyyy")), what);
    if (kv::prompts().ask(question, kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question, this,
                          kv::Prompts::Answer::No)
        != kv::Prompts::Answer::Yes)
        return;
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
