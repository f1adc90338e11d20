/*
 * Shows recorded lesson changes in a table and mails the marked ones while the window stays
 * usable. reload fills m_changes and the table in the same order, so a row number is also an index
 * into m_changes. send checks its conditions, builds the messages and reads the mail settings, and
 * then starts a ChangeMailSending. m_sending points to that job until sent() reports the result
 * and lets go of it.
 */
#include "teaching/TLekcijuIzmainasE_mail.h"

#include "core/Rights.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "teaching/LessonTime.h"
#include "teaching/TimetableRights.h"
#include "core/ValueItems.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace kv::teaching {

TLekcijuIzmainasE_mail::TLekcijuIzmainasE_mail(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TLekcijuIzmainasE_mail"));
    setWindowTitle(QStringLiteral("Lekciju izmaiņu sūtīšana uz e-mail"));
    // The nine columns, the headings below and the cell list in reload have to agree in number and
    // order.
    grdIzmainas = new QTableWidget(0, 9);
    grdIzmainas->setObjectName(QStringLiteral("grdIzmainas"));
    grdIzmainas->setHorizontalHeaderLabels({QStringLiteral("Datums"), QStringLiteral("Operācija"),
                                            QStringLiteral("Stud.programma"), QStringLiteral("Stud.kurss"),
                                            QStringLiteral("Kurss"), QStringLiteral("Grupa"),
                                            QStringLiteral("Pasniedzēja vārds, uzvārds"), QStringLiteral("Telpa"),
                                            QStringLiteral("Lekcija")});
    grdIzmainas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // send asks for selectedRows, which reports rows that are selected in full; selecting by rows
    // makes a click on one cell mark its whole row.
    grdIzmainas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdIzmainas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdIzmainas->verticalHeader()->hide();
    btSend = new QPushButton(QStringLiteral("Sūtīt e-mail"));
    btSend->setObjectName(QStringLiteral("btSend"));
    btClose = new QPushButton(QStringLiteral("Aizvērt"));
    btClose->setObjectName(QStringLiteral("btClose"));
    prgSutisana = new QProgressBar;
    prgSutisana->setObjectName(QStringLiteral("prgSutisana"));
    shStatuss = new QLabel;
    shStatuss->setObjectName(QStringLiteral("shStatuss"));
    btPartraukt = new QPushButton(QStringLiteral("Pārtraukt"));
    btPartraukt->setObjectName(QStringLiteral("btPartraukt"));
    for (QWidget* w : std::initializer_list<QWidget*>{prgSutisana, shStatuss, btPartraukt})
        w->hide();
    connect(btSend, &QPushButton::clicked, this, &TLekcijuIzmainasE_mail::send);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // Cancelling is a request: the job stays in m_sending until it reports that it finished. The
    // button is switched off after one press, and send switches it on again.
    connect(btPartraukt, &QPushButton::clicked, this, [this] {
        if (m_sending) {
            m_sending->cancel();
            btPartraukt->setEnabled(false);
        }
    });
    auto* progress = new QHBoxLayout;
    progress->addWidget(shStatuss, 1);
    progress->addWidget(prgSutisana);
    progress->addWidget(btPartraukt);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btSend);
    buttons->addStretch();
    buttons->addWidget(btClose);
    // The widgets were made without a parent; installing the layout on the dialog makes it their
    // parent and owner.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdIzmainas);
    layout->addLayout(progress);
    layout->addLayout(buttons);
    resize(1000, 500);
}

void TLekcijuIzmainasE_mail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read at each showing: the right may have changed, and a window opened again during a sending
    // must keep the button off.
    btSend->setEnabled(!sending() && kv::core::HasRight(QString::fromLatin1(rights::Timetable), kv::core::Edit));
    reload();
}

void TLekcijuIzmainasE_mail::reload()
{
    m_changes = ReadLessonChanges(kv::core::sessionTransaction());
    grdIzmainas->clearContents();
    // The rows must exist before the loop, because setItem ignores a position outside the table.
    grdIzmainas->setRowCount(int(m_changes.size()));
    // send maps selected rows back to m_changes by number. Sorting the table would break that link
    // and mail the wrong changes.
    for (int r = 0; r < m_changes.size(); ++r) {
        const LessonChange& c = m_changes.at(r);
        const QStringList cells = {c.date.date().toString(QStringLiteral("dd.MM.yyyy")), OperationText(c.key),
                                   c.programmeName, c.courseName, QString::number(c.courseYear), c.group,
                                   c.teacherName, c.roomName, ChangeTimeText(c.from, c.to)};
        for (int col = 0; col < cells.size(); ++col)
            grdIzmainas->setItem(r, col, new QTableWidgetItem(kv::core::ShownText(cells.at(col))));
    }
    grdIzmainas->resizeColumnsToContents();
}

// Each check returns before anything is started: a running job, the right, the selection, the
// recipients, the mail settings. Messages and settings are complete before the job is made, so
// reloading the list during a sending does not alter what goes out.
void TLekcijuIzmainasE_mail::send()
{
    if (sending())
        return;
    if (!kv::core::HasRight(QString::fromLatin1(rights::Timetable), kv::core::Edit)) {
        kv::prompts().message(QStringLiteral("Jums nav tiesību sūtīt lekciju izmaiņas !!!"), kv::Prompts::Icon::Warning,
                              QString(), this);
        return;
    }
    // The set puts the rows in table order whatever the order of marking: rows marked as 5, 2 are
    // taken as 2, 5.
    std::set<int> rows;
    for (const QModelIndex& i : grdIzmainas->selectionModel()->selectedRows())
        rows.insert(i.row());
    if (rows.empty()) {
        kv::prompts().message(QStringLiteral("Nav iezīmētas izmaiņas, ko sūtīt studentiem !!!"),
                              kv::Prompts::Icon::Information, QString(), this);
        return;
    }
    QList<LessonChange> marked;
    for (int r : rows)
        marked << m_changes.at(r);
    QList<ChangeMail> mails;
    try {
        mails = ChangeMails(kv::core::sessionTransaction(), marked, kv::core::MainFormDati().OrgName);
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Studentu sarakstu neizdevās nolasīt !!!"), e.serverText(), this);
        return;
    }
    if (mails.isEmpty()) {
        kv::prompts().message(QStringLiteral("Iezīmēto izmaiņu grupās nav neviena studenta ar e-pasta adresi !!!"),
                              kv::Prompts::Icon::Information, QString(), this);
        return;
    }
    // the settings are read here, where the database is; the worker only talks to the mail server
    kv::core::EmailSetup setup;
    try {
        setup = kv::core::ReadEmailSetup(kv::core::sessionTransaction());
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("E-pasta iestādījumus neizdevās nolasīt !!!"), e.serverText(), this);
        return;
    }
    if (!setup.ready()) {
        // The setup carries its own reason for not being ready, and that is what the user sees.
        kv::core::ShowEmailResult(setup.refusal, this);
        return;
    }
    // The signals are connected before start(), so that no early progress or end is missed.
    m_sending = new ChangeMailSending(mails, PreparedSender(setup), this);
    connect(m_sending, &ChangeMailSending::progressed, this, [this](int done, int total, const QString& text) {
        // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 is shown as
        // 0 to 1.
        prgSutisana->setRange(0, std::max(total, 1));
        prgSutisana->setValue(done);
        // The free text is filled in last, so a "%1" inside it is not taken for a placeholder.
        // With done 3 and total 10 the line begins "Sūta 3. no 10:".
        shStatuss->setText(QStringLiteral("Sūta %1. no %2: %3").arg(done).arg(total).arg(text));
    });
    connect(m_sending, &ChangeMailSending::finished, this, &TLekcijuIzmainasE_mail::sent);
    btSend->setEnabled(false);
    btPartraukt->setEnabled(true);
    prgSutisana->setRange(0, int(mails.size()));
    prgSutisana->setValue(0);
    shStatuss->setText(QStringLiteral("Sūta e-pastus ..."));
    for (QWidget* w : std::initializer_list<QWidget*>{prgSutisana, shStatuss, btPartraukt})
        w->show();
    m_sending->start();
}

// The pointer is null before the first sending and again after sent(), so it is tested before
// running() is asked.
bool TLekcijuIzmainasE_mail::sending() const
{
    return m_sending && m_sending->running();
}

void TLekcijuIzmainasE_mail::sent(const MailReport& report)
{
    // the progress goes before the report is shown
    for (QWidget* w : std::initializer_list<QWidget*>{prgSutisana, shStatuss, btPartraukt})
        w->hide();
    // This slot is called by a signal of the job itself; deleting it at once would destroy the
    // sender while it is still emitting.
    m_sending->deleteLater();
    // Cleared before the message opens, so sending() already answers false while the report is on
    // screen.
    m_sending = nullptr;
    btSend->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::Timetable), kv::core::Edit));
    const QString text = MailReportText(report);
    // One failed address or a cancelled sending is enough for the warning icon.
    kv::prompts().message(text,
                          report.failed.isEmpty() && !report.cancelled ? kv::Prompts::Icon::Information
                                                                        : kv::Prompts::Icon::Warning,
                          QString(), this);
    Q_EMIT sendingFinished(text);
}

} // namespace kv::teaching
