/*
 * Runs one test attempt at a time, with m_answering telling whether one is under way. btStartClick
 * opens the attempt in the database, keeps its questions in m_attempt and starts the ticker;
 * ShowCurrentQuestion shows the question at m_current, answer stores the reply and moves on, and
 * FinishAttempt returns the window to choosing a test. The attempt ends past the last question or
 * when tmrLaiksTimer finds no time left. The start, each answer and each minute are separate units
 * of work, so what was committed earlier stays when a later step fails.
 */
#include "elearning/TTestsProcess.h"

#include "core/MyProcAccess.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/admin/PickCombo.h"
#include "core/ui/WriteFailure.h"
#include "elearning/ElearningRights.h"
#include "elearning/Grants.h"
#include "elearning/Widgets.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Ticker.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace kv::elearning {

TTestsProcess::TTestsProcess(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TTestsProcess"));
    setWindowTitle(QStringLiteral("Testēšanas process"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Izvēlaties testu :"), this));
    cmbTestaIzvele = new kv::core::PickCombo(this);
    cmbTestaIzvele->setObjectName(QStringLiteral("cmbTestaIzvele"));
    top->addWidget(cmbTestaIzvele, 1);
    btStart = new QPushButton(QStringLiteral("Sākt pildīt"), this);
    btStart->setObjectName(QStringLiteral("btStart"));
    auto* btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    top->addWidget(btStart);
    top->addWidget(btClose);
    v->addLayout(top);
    shAtlikLaiks = new QLabel(QStringLiteral("Atlikušais laiks : 0 min (0/0)"), this);
    shAtlikLaiks->setObjectName(QStringLiteral("shAtlikLaiks"));
    shAtlikLaiks->hide();
    v->addWidget(shAtlikLaiks);
    grpJautajumi = new QGroupBox(this);
    grpJautajumi->setObjectName(QStringLiteral("grpJautajumi"));
    auto* g = new QVBoxLayout(grpJautajumi);
    g->addWidget(new QLabel(QStringLiteral("Jautājums :"), grpJautajumi));
    edJautajums = new QLineEdit(grpJautajumi);
    edJautajums->setReadOnly(true);
    g->addWidget(edJautajums);
    rdAtbildes = new QGroupBox(QStringLiteral("Atbildes :"), grpJautajumi);
    rdLayout = new QVBoxLayout(rdAtbildes);
    g->addWidget(rdAtbildes, 1);
    auto* btAtbildet = new QPushButton(QStringLiteral("Atbildēt"), grpJautajumi);
    btAtbildet->setObjectName(QStringLiteral("btAtbildet"));
    g->addWidget(btAtbildet);
    v->addWidget(grpJautajumi, 1);
    grpJautajumi->hide();
    m_options = new QButtonGroup(this);
    tmrLaiks = new kv::clock::Ticker(std::chrono::minutes(1), this);
    connect(tmrLaiks, &kv::clock::Ticker::timeout, this, &TTestsProcess::tmrLaiksTimer);
    connect(btStart, &QPushButton::clicked, this, &TTestsProcess::btStartClick);
    connect(btAtbildet, &QPushButton::clicked, this, &TTestsProcess::btAtbildetClick);
    // Closing only hides the window, so an attempt in progress and its ticker carry on, and the
    // same question is there when the window is shown again.
    connect(btClose, &QPushButton::clicked, this, &QWidget::hide);
    resize(600, 111);
}

void TTestsProcess::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!kv::core::AllowShowing(this, QString::fromLatin1(rights::TestTaking)))
        return;
    // during an attempt the chosen test stays: the list follows afterwards
    if (!m_answering)
        LoadAccessibleTests();
}

void TTestsProcess::LoadAccessibleTests()
{
    // the live tests the user may take, by name
    FillKeyedCombo(cmbTestaIzvele, LiveTitles(kv::core::sessionTransaction(), tables::Tests(),
                                              kv::core::AccessibleTestsOrMaterials(kv::core::AccessTests)));
    // The first test ends up selected even if FillKeyedCombo put an earlier choice back.
    if (cmbTestaIzvele->count() > 0)
        cmbTestaIzvele->setCurrentIndex(0);
}

void TTestsProcess::btStartClick()
{
    if (m_answering)
        return;
    const int test = cmbTestaIzvele->key();
    if (test < 1) {
        kv::prompts().message(QStringLiteral("Nav izvēlēts tests, ko pildīt !!!"), kv::Prompts::Icon::Warning, {}, this);
        cmbTestaIzvele->setFocus();
        return;
    }
    const int user = kv::core::MainFormDati().UserIsn;
    // a restricted user's attempt takes a grant of the test, its first minute charged at once
    const bool restricted = kv::core::IsAccessRestricted();
    // Declared outside the try block because the outcome is examined after the commit; NoGrant and
    // NoMinutes are ordinary results, not exceptions.
    StartedAttempt started;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        started = BeginAttempt(uow.transaction(), user, test, kv::clock::now(), restricted);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        if (e.isLockConflict()) {
            // another window or workstation is starting this test on the same grant right now
            kv::prompts().message(QStringLiteral("Šo testu ar jūsu piekļuvi tieši tagad sāk citā logā vai darbstacijā.\n"
                                                 "Tests netika sākts !!!"),
                                  kv::Prompts::Icon::Warning, {}, this);
            LoadAccessibleTests();
            return;
        }
        kv::prompts().failure(QStringLiteral("Testu neizdevās sākt !!!"), e.serverText(), this);
        return;
    }
    if (started.outcome == StartOutcome::NoGrant) {
        kv::prompts().message(QStringLiteral("Šo testu jūs vairs nevarat pildīt: piekļuve tam jau ir izmantota "
                                             "(tests, iespējams, ir sākts citā logā vai darbstacijā) !!!"),
                              kv::Prompts::Icon::Warning, {}, this);
        LoadAccessibleTests();
        return;
    }
    if (started.outcome == StartOutcome::NoMinutes) {
        kv::prompts().message(QStringLiteral("Testa pildīšanas laiks beidzies !!!"), kv::Prompts::Icon::Information, {}, this);
        LoadAccessibleTests();
        return;
    }
    // The members change only from here on, after every refusal has returned, so a failed start
    // leaves the window in its choosing state.
    m_attempt = started.attempt;
    m_test = test;
    m_grant = started.grant;
    m_current = 0;
    m_answering = true;
    // Only a start that already charged a minute has figures to show; otherwise the label stays
    // hidden until a tick brings them.
    if (started.charged) {
        TestCharge first;
        first.periods = started.periods;
        first.used = started.used;
        shAtlikLaiks->setText(first.label());
        shAtlikLaiks->show();
    }
    // every attempt is timed by its grants; an unrestricted user's first minute is charged by the first tick
    tmrLaiks->start();
    // This comes after the ticker's start because an attempt without questions finishes at once
    // inside this call; started afterwards, the ticker would keep running with no attempt.
    ShowCurrentQuestion();
}

QStringList TTestsProcess::currentOptions() const
{
    return m_answering && m_current < m_attempt.questions.size() ? m_attempt.questions.at(m_current).options : QStringList();
}

QString TTestsProcess::currentQuestion() const
{
    return m_answering && m_current < m_attempt.questions.size() ? m_attempt.questions.at(m_current).question : QString();
}

bool TTestsProcess::clockRunning() const
{
    return tmrLaiks->isActive();
}

QString TTestsProcess::timeLabel() const
{
    // isVisibleTo(this) looks at the label's own hidden state, so the time is still reported while
    // the whole window is hidden.
    return shAtlikLaiks->isVisibleTo(this) ? shAtlikLaiks->text() : QString();
}

void TTestsProcess::ShowCurrentQuestion()
{
    // An index equal to the number of questions means that all are answered; an attempt with none
    // gets here on its first call.
    if (m_current >= m_attempt.questions.size()) {
        FinishAttempt();
        return;
    }
    resize(width(), 306);
    btStart->setEnabled(false);
    cmbTestaIzvele->setEnabled(false);
    grpJautajumi->show();
    const AttemptQuestion& q = m_attempt.questions.at(m_current);
    edJautajums->setText(q.question);
    // buttons() returns a list of its own, so taking buttons out of the group does not upset the
    // loop. Deleting a button also takes it out of rdLayout.
    for (QAbstractButton* b : m_options->buttons()) {
        m_options->removeButton(b);
        delete b;
    }
    // Ids start at 1 to match the option number that answer expects. Three options get 1, 2 and 3,
    // which leaves 0 for no choice.
    int id = 1;
    for (const QString& option : q.options) {
        auto* r = new QRadioButton(option, rdAtbildes);
        rdLayout->addWidget(r);
        m_options->addButton(r, id++);
    }
}

// The reply goes to the row named by the question's resultKey. m_current moves only after the
// commit, so a failed write can be repeated for the same question.
void TTestsProcess::answer(int option)
{
    if (!m_answering || m_current >= m_attempt.questions.size())
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        StoreAnswer(uow.transaction(), kv::core::MainFormDati().UserIsn, m_attempt.questions.at(m_current).resultKey, option);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
        return; // the question stays, to be answered again
    }
    ++m_current;
    ShowCurrentQuestion();
}

void TTestsProcess::btAtbildetClick()
{
    // checkedId() gives -1 when nothing is chosen, and qMax turns that into 0.
    answer(qMax(0, m_options->checkedId()));
}

void TTestsProcess::tmrLaiksTimer()
{
    // a window hidden or minimised is no pause: the attempt's time runs on
    if (m_ticking || !m_answering)
        return;
    // A prompt opened further down may let the ticker fire again before this call returns; the
    // flag drops that inner tick, and the scope guard clears it on every way out.
    m_ticking = true;
    const auto done = qScopeGuard([this] { m_ticking = false; });
    TestCharge charge;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        charge = ChargeTestMinute(uow.transaction(), kv::core::MainFormDati().UserIsn, m_test, m_grant);
        uow.commit();
        // The charge may come back with another grant than the one passed in, so the next minute
        // goes to whichever was returned, taken over only after the commit.
        m_grant = charge.grant;
        // A success re-arms the error message, so a later failure is told again.
        m_clockErrorShown = false;
    } catch (const kv::db::DbError& e) {
        // the attempt goes on; a grant another workstation is charging this
        // very moment is no fault (this minute is left to it), anything else
        // is told once
        if (!e.isLockConflict() && !m_clockErrorShown) {
            m_clockErrorShown = true;
            kv::prompts().failure(QStringLiteral("Testa laika uzskaite neizdevās !!!"), e.serverText(), this);
        }
        return;
    }
    if (charge.timeLeft) {
        shAtlikLaiks->setText(charge.label());
        shAtlikLaiks->show();
        return;
    }
    // The attempt is closed before the message appears, so the clock is already stopped while the
    // user reads it.
    FinishAttempt();
    kv::prompts().message(QStringLiteral("Testa pildīšanas laiks beidzies !!!"), kv::Prompts::Icon::Information, {}, this);
}

void TTestsProcess::FinishAttempt()
{
    m_answering = false;
    m_grant = 0;
    tmrLaiks->stop();
    btStart->setEnabled(true);
    cmbTestaIzvele->setEnabled(true);
    grpJautajumi->hide();
    shAtlikLaiks->hide();
    layout()->activate(); // the questions' room goes now, so the window can shrink
    resize(width(), 111);
    m_attempt = {};
    // The attempt may have changed which tests are still open, and showEvent left the list alone
    // while it ran.
    LoadAccessibleTests();
}

} // namespace kv::elearning
