/*
 * Edits the Moodle account name and password kept in the settings. The first permitted showing
 * reads them into both the fields and m_shown, and m_shown then serves as the baseline of a save.
 * Both buttons go through SaveMoodleCredentials() and do their own work only when it returns true.
 * After a save or a clash with another user the stored values are read again, so that fields and
 * baseline move together.
 */
#include "elearning/TMoodleExchange.h"

#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/ui/WriteFailure.h"
#include "elearning/ElearningRights.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kv::elearning {

TMoodleExchange::TMoodleExchange(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TMoodleExchange"));
    setWindowTitle(QStringLiteral("Datu apmaiņa ar Moodle Web sistēmu"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edMoodleSQLUserName = new QLineEdit(this);
    edMoodleSQLUserName->setMaxLength(100);
    edMoodleSQLParole = new QLineEdit(this);
    edMoodleSQLParole->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Moodle SQL Lietot.vārds :"), edMoodleSQLUserName);
    form->addRow(QStringLiteral("Parole :"), edMoodleSQLParole);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* btExchange = new QPushButton(QStringLiteral("Datu apmaiņa"), this);
    auto* btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    buttons->addWidget(btExchange);
    buttons->addStretch();
    buttons->addWidget(btClose);
    v->addLayout(buttons);
    v->addWidget(new QLabel(QStringLiteral("Procesa protokols :"), this));
    lstLog = new QListWidget(this);
    v->addWidget(lstLog, 1);
    auto* status = new QStatusBar(this);
    status->addWidget(new QLabel(this), 1);
    status->addWidget(new QLabel(this), 1);
    v->addWidget(status);
    connect(btExchange, &QPushButton::clicked, this, &TMoodleExchange::btExchangeClick);
    connect(btClose, &QPushButton::clicked, this, &TMoodleExchange::btCloseClick);
    resize(520, 360);
}

void TMoodleExchange::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The right is checked on each showing, but the values are read only once, so text typed
    // before the window was hidden is still there afterwards. A refused showing leaves m_read
    // false and the read is made at the first permitted one.
    if (!kv::core::AllowShowing(this, QString::fromLatin1(rights::MoodleSettings)) || m_read)
        return;
    m_read = true;
    showStored();
    if (!m_shown.passwordReadable)
        kv::prompts().message(QStringLiteral("Moodle paroli šajā darbstacijā nevar nolasīt (nav instalācijas atslēgas) !!!\n"
                                             "Saglabātā parole paliek nemainīta, ja vien neievadīsiet jaunu."),
                              kv::Prompts::Icon::Warning, {}, this);
}

void TMoodleExchange::showStored()
{
    // The fields must be filled from the same read that sets m_shown. If one were renewed without
    // the other, the next save would take the difference for a change made by the user.
    m_shown = ReadMoodleCredentials(kv::core::sessionTransaction());
    edMoodleSQLUserName->setText(m_shown.userName);
    edMoodleSQLParole->setText(m_shown.password);
    // an empty field must not look like no password at all
    edMoodleSQLParole->setPlaceholderText(m_shown.passwordReadable ? QString()
                                                                   : QStringLiteral("saglabātā parole nav nolasāma"));
}

bool TMoodleExchange::SaveMoodleCredentials()
{
    // Declared outside the try block so that the outcome outlives the unit of work: the messages
    // below come after it has ended, and no transaction waits for the user to close a box.
    MoodleSave result = MoodleSave::Unchanged;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        result = SaveMoodleChanges(uow.transaction(), m_shown, edMoodleSQLUserName->text(), edMoodleSQLParole->text());
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
        return false;
    }
    switch (result) {
    case MoodleSave::NoKey:
        kv::prompts().message(QStringLiteral("Paroli nevar saglabāt: nav instalācijas atslēgas !!!"),
                              kv::Prompts::Icon::Error, {}, this);
        return false;
    case MoodleSave::ChangedMeanwhile:
        kv::prompts().message(QStringLiteral("Kamēr labojāt, Moodle iestatījumus saglabāja cits lietotājs.\n"
                                             "Logā tagad redzamas viņa saglabātās vērtības; ievadiet savas izmaiņas vēlreiz."),
                              kv::Prompts::Icon::Warning, {}, this);
        // This replaces what the user typed and makes the other user's values the new baseline.
        // Returning false keeps the window open for another try.
        showStored();
        return false;
    case MoodleSave::Saved:
        showStored();
        return true;
    case MoodleSave::Unchanged:
        // Nothing to write counts as success, otherwise the window could not be closed without an
        // edit.
        break;
    }
    return true;
}

void TMoodleExchange::btExchangeClick()
{
    if (SaveMoodleCredentials())
        RunMoodleExchange();
}

void TMoodleExchange::btCloseClick()
{
    // A failed save leaves the window open with the typed text. hide() keeps the object, its
    // fields and m_read for the next showing.
    if (SaveMoodleCredentials())
        hide();
}

} // namespace kv::elearning
