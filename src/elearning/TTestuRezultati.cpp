/*
 * Gathers a period, a course and a topic and opens the result printouts chosen with the radio
 * buttons. Each button is enabled by its own right, read once when the window is built, while
 * showEvent asks for at least one of the three. Choosing a course reloads the topics and clears
 * the chosen one, so chooseCourse has to come before chooseTopic. BitBtnAtskaiteClick checks the
 * input and hands it to the printouts as a ResultQuery.
 */
#include "elearning/TTestuRezultati.h"

#include "ui_TTestuRezultati.h"

#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/admin/PickCombo.h"
#include "core/ui/DateField.h"
#include "elearning/ElearningRights.h"
#include "elearning/Widgets.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"

#include <QPushButton>
#include <QRadioButton>

namespace kv::elearning {

namespace {
bool anyResultRight()
{
    for (const char* code : {rights::ResultSummary, rights::ResultDetail, rights::ResultQuestions})
        if (kv::core::HasRight(QString::fromLatin1(code), 0))
            return true;
    return false;
}
} // namespace

TTestuRezultati::TTestuRezultati(QWidget* owner)
    : QWidget(owner, Qt::Window)
    , ui(std::make_unique<Ui::TTestuRezultati>())
{
    ui->setupUi(this);
    // the current month
    const QDate today = kv::clock::today();
    ui->DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    // daysInMonth() covers leap years too: on 14 February 2024 the period runs from 1 to 29
    // February.
    ui->DateTimePicker2->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    ui->rdSummara->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::ResultSummary), 0));
    ui->rdIzversta->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::ResultDetail), 0));
    ui->rdStatistika->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::ResultQuestions), 0));
    connect(ui->cmbPrieksmets, &kv::core::PickCombo::closedUp, this, [this] { chooseCourse(ui->cmbPrieksmets->key()); });
    connect(ui->BitBtnAtskaite, &QPushButton::clicked, this, &TTestuRezultati::BitBtnAtskaiteClick);
    connect(ui->BitBtnAizvert, &QPushButton::clicked, this, &QWidget::hide);
}

TTestuRezultati::~TTestuRezultati() = default;

QRadioButton* TTestuRezultati::summary() const { return ui->rdSummara; }
QRadioButton* TTestuRezultati::detail() const { return ui->rdIzversta; }
QRadioButton* TTestuRezultati::statistics() const { return ui->rdStatistika; }

void TTestuRezultati::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!anyResultRight()) {
        // With none of the three rights held the summary right is missing too, so asking for it
        // brings the refusal.
        kv::core::AllowShowing(this, QString::fromLatin1(rights::ResultSummary)); // hides and tells
        return;
    }
    // The key is read before the refill; when no course was chosen yet, 0 gives way to course 1.
    const int course = ui->cmbPrieksmets->key();
    FillKeyedCombo(ui->cmbPrieksmets, Courses(kv::core::sessionTransaction()));
    ui->cmbPrieksmets->setKey(course ? course : 1);
}

void TTestuRezultati::chooseCourse(int course)
{
    ui->cmbPrieksmets->setKey(course);
    FillKeyedCombo(ui->cmbTema, Topics(kv::core::sessionTransaction(), course));
    // Topics are listed per course, so a choice that FillKeyedCombo kept from the former list is
    // dropped.
    ui->cmbTema->setCurrentIndex(-1);
}

void TTestuRezultati::chooseTopic(int topic)
{
    ui->cmbTema->setKey(topic);
}

void TTestuRezultati::setPeriod(const QDate& from, const QDate& to)
{
    ui->DateTimePicker1->setDate(from);
    ui->DateTimePicker2->setDate(to);
}

void TTestuRezultati::BitBtnAtskaiteClick()
{
    // Keys 0 and 1 both count as no topic; the first key that passes is 2.
    if (ui->cmbTema->key() < 2) {
        kv::prompts().message(QStringLiteral("Nav izvēlēta tēma !!!"), kv::Prompts::Icon::Warning, {}, this);
        ui->cmbTema->setFocus();
        return;
    }
    if (!kv::ui::VerifyDates({ui->DateTimePicker1, ui->DateTimePicker2}))
        return;
    const ResultQuery q{ui->DateTimePicker1->date(), ui->DateTimePicker2->date(), ui->cmbTema->key()};
    // A button can be checked and yet disabled for lack of its right, so both states are tested.
    if (ui->rdSummara->isChecked() && ui->rdSummara->isEnabled()) {
        if (!m_summary)
            m_summary = std::make_unique<TPrTestuRezSummara>();
        // The printout object is made on first use and kept, so its query has to be set anew
        // before each preview.
        m_summary->Query = q;
        m_summary->Preview();
    }
    if (ui->rdIzversta->isChecked() && ui->rdIzversta->isEnabled()) {
        if (!m_detail)
            m_detail = std::make_unique<TPrTestuRezIzversta>();
        m_detail->Query = q;
        m_detail->Preview();
    }
    if (ui->rdStatistika->isChecked() && ui->rdStatistika->isEnabled()) {
        if (!m_stat)
            m_stat = std::make_unique<TPrTestuRezJautajumuStat>();
        m_stat->Query = q;
        m_stat->Preview();
    }
}

} // namespace kv::elearning
