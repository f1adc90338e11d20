/*
 * Collects an archive name, a target folder, a preparation line and e-mail recipients, and hands
 * them to a backup job as one request. The fields are filled from the stored settings on the first
 * permitted showing and written back when a backup starts, when it succeeds, on the close button
 * and on destruction. The job answers through signals: its progress lines go to a progress dialog,
 * and its end closes that dialog, re-enables the archive button and reports the result. Before the
 * first showing there is no settings object, so nothing is saved.
 */
#include "core/admin/TArhivesana.h"

#include "core/admin/BackupJob.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"
#include "core/RightCodes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::core {

TArhivesana::TArhivesana(QWidget* owner)
    : AdminWindow(rights::Backup, owner)
{
    setObjectName(QStringLiteral("TArhivesana"));
    setWindowTitle(QStringLiteral("Datu rezerves kopijas veidošana"));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("shArhivaVards"));
    m_fromDate = new QCheckBox(QStringLiteral("Arhīva vārdu veidot no datuma"), this);
    m_fromDate->setObjectName(QStringLiteral("chkVeidotNoDat"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("shArhivaKatalogs"));
    auto* chooseFolder = new QPushButton(QStringLiteral("Arhīva novietošanas katalogs un faila vārds :"), this);
    chooseFolder->setObjectName(QStringLiteral("BitBtn3"));
    m_prepare = new QLineEdit(this);
    m_prepare->setObjectName(QStringLiteral("shArhPrepare"));
    m_email = new QCheckBox(QStringLiteral("Datus nosūtīt pa e-mail :"), this);
    m_email->setObjectName(QStringLiteral("chkEMail"));
    m_recipients = new QLineEdit(this);
    m_recipients->setObjectName(QStringLiteral("shE_mail"));
    m_archive = new QPushButton(QStringLiteral("Arhivēt"), this);
    m_archive->setObjectName(QStringLiteral("btArhivet"));
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));

    connect(m_fromDate, &QCheckBox::clicked, this, &TArhivesana::chkVeidotNoDatClick);
    connect(m_email, &QCheckBox::clicked, this, &TArhivesana::chkEMailClick);
    connect(chooseFolder, &QPushButton::clicked, this, &TArhivesana::BitBtn3Click);
    connect(m_archive, &QPushButton::clicked, this, &TArhivesana::btArhivetClick);
    connect(close, &QPushButton::clicked, this, &TArhivesana::BitBtn2Click);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Arhīva vārds :"), m_name);
    form->addRow(QString(), m_fromDate);
    form->addRow(chooseFolder, m_folder);
    form->addRow(QStringLiteral("Arhīva sagatavošanas rinda :"), m_prepare);
    form->addRow(m_email, m_recipients);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_archive);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    m_job = new BackupJob(this);
    // The dialog exists only from the end of btArhivetClick to backupFinished, so a line that
    // arrives before it is made is dropped.
    connect(m_job, &BackupJob::progress, this, [this](const QString& line) {
        if (m_progress)
            m_progress->setLabelText(line);
    });
    connect(m_job, &BackupJob::finished, this, &TArhivesana::backupFinished);
}

TArhivesana::~TArhivesana()
{
    // Covers closing by other ways than the button. The child widgets still exist here, because
    // QWidget's destructor deletes them after this body, so current() can read the fields.
    SaveArchiveSettings();
}

void TArhivesana::shown()
{
    // m_settings doubles as the mark that the fields are filled; a later showing leaves them as
    // the user left them.
    if (m_settings)
        return;
    // the settings are read once per run, on the first showing the rights allow
    const ArchiveSettings a = LoadArchiveSettings(m_settings.emplace());
    m_folder->setText(a.folder);
    m_name->setText(a.name);
    m_fromDate->setChecked(a.nameFromDate);
    m_recipients->setText(a.email);
    // The e-mail choice is not among the stored settings, so it starts off. The recipients field
    // is disabled by hand because setChecked does not emit clicked, and chkEMailClick would not
    // run.
    m_email->setChecked(false);
    m_recipients->setEnabled(false);
    // Has to follow the stored name and the check box: with the box ticked, the name made from
    // today's date replaces the stored one.
    ArchiveNameFromDate();
    m_prepare->setText(ResolvePreparationLine(a.preparation));
    m_settings->applied(ArchiveSettingsValues(current()));
}

void TArhivesana::ArchiveNameFromDate()
{
    // An unticked box leaves the name alone. The call below is qualified because the plain name
    // would find this member, which takes no argument.
    if (m_fromDate->isChecked())
        m_name->setText(kv::core::ArchiveNameFromDate(kv::clock::today()));
}

ArchiveSettings TArhivesana::current() const
{
    ArchiveSettings a;
    a.folder = m_folder->text();
    a.name = m_name->text();
    a.nameFromDate = m_fromDate->isChecked();
    a.preparation = CleanPreparationLine(m_prepare->text());
    a.email = m_recipients->text();
    return a;
}

void TArhivesana::SaveArchiveSettings()
{
    if (m_settings)
        m_settings->save(ArchiveSettingsValues(current()));
}

void TArhivesana::chkVeidotNoDatClick()
{
    ArchiveNameFromDate();
}

void TArhivesana::chkEMailClick()
{
    m_recipients->setEnabled(m_email->isChecked());
}

void TArhivesana::BitBtn3Click()
{
    // The dialog asks for a file, so the field may end up holding a whole ZIP file name. A
    // cancelled dialog returns an empty string and the old text stays.
    const QString chosen = kv::prompts().saveFile(QStringLiteral("Kur novietot arhīvu ?"), m_folder->text(),
                                                  QStringLiteral("ZIP faili (*.zip *.ZIP)"), this);
    if (!chosen.isEmpty())
        m_folder->setText(chosen);
}

void TArhivesana::btArhivetClick()
{
    if (!allowed(0) || m_job->isRunning())
        return;
    // The name is made again in case the window stayed open past midnight, and before saving, so
    // that the settings and the request carry the same name.
    ArchiveNameFromDate();
    SaveArchiveSettings();

    BackupRequest request;
    request.databasePath = DatabasePath;
    // The field can hold a file name chosen in BitBtn3Click, so it passes through ArchiveFolderOf
    // instead of going to the job as it stands.
    request.folder = ArchiveFolderOf(m_folder->text());
    request.name = m_name->text();
    request.preparation = m_prepare->text();
    request.email = m_email->isChecked();
    request.recipients = m_recipients->text();
    // An empty string means the job accepted the request; other text is the reason for refusing,
    // and the window stays ready for another try.
    const QString refusal = m_job->start(request);
    if (!refusal.isEmpty()) {
        kv::prompts().message(refusal, kv::Prompts::Icon::Warning, QString(), this);
        return;
    }
    // If the job ended inside start(), backupFinished has already run. A dialog made now would
    // stay open, since no further signal would come to close it.
    if (!m_job->isRunning())
        return; // finished at once (reported already)
    m_archive->setEnabled(false);
    // The range 0 to 0 makes Qt show a busy bar without a percentage.
    m_progress = new QProgressDialog(QStringLiteral("Datu bāzes kopēšana ..."), QString(), 0, 0, this);
    m_progress->setWindowTitle(windowTitle());
    m_progress->setCancelButton(nullptr);
    m_progress->setMinimumDuration(0);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->show();
}

void TArhivesana::backupFinished(bool ok, const QString& message, const QString& detail)
{
    // Null when the job finished before the dialog was made. Otherwise the dialog goes first, so
    // that it does not stand over the message, and the pointer is cleared so that progress lines
    // no longer reach it.
    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    m_archive->setEnabled(true);
    if (ok) {
        SaveArchiveSettings();
        kv::prompts().message(message, kv::Prompts::Icon::Information, QString(), this);
    } else {
        kv::prompts().failure(message, detail, this);
    }
}

void TArhivesana::BitBtn2Click()
{
    SaveArchiveSettings();
    close();
}

} // namespace kv::core
