#include "elearning/TTestuRezultati.h"

#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/admin/PickCombo.h"
#include "core/ui/DateField.h"
#include "elearning/ElearningRights.h"
#include "elearning/Widgets.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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
{
    setObjectName(QStringLiteral("TTestuRezultati"));
    setWindowTitle(QStringLiteral("Testu rezultati"));
    auto* g = new QGridLayout(this);
    DateTimePicker1 = new kv::ui::DateField(this);
    DateTimePicker2 = new kv::ui::DateField(this);
    // the current month
    const QDate today = kv::clock::today();
    DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    DateTimePicker2->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    auto* dates = new QHBoxLayout;
    dates->addWidget(DateTimePicker1);
    dates->addWidget(new QLabel(QStringLiteral("_"), this));
    dates->addWidget(DateTimePicker2);
    g->addWidget(new QLabel(QStringLiteral("Datums"), this), 0, 0);
    g->addLayout(dates, 0, 1);
    cmbPrieksmets = new kv::core::PickCombo(this);
    cmbTema = new kv::core::PickCombo(this);
    cmbPrieksmets->setObjectName(QStringLiteral("cmbPrieksmets"));
    cmbTema->setObjectName(QStringLiteral("cmbTema"));
    g->addWidget(new QLabel(QStringLiteral("Priekšmets / kurss"), this), 1, 0);
    g->addWidget(cmbPrieksmets, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Tēma"), this), 2, 0);
    g->addWidget(cmbTema, 2, 1);
    auto* box = new QGroupBox(QStringLiteral("Atskaites forma"), this);
    auto* bv = new QVBoxLayout(box);
    rdSummara = new QRadioButton(QStringLiteral("Summārā"), box);
    rdIzversta = new QRadioButton(QStringLiteral("Izvērstā"), box);
    rdStatistika = new QRadioButton(QStringLiteral("Jautājumu statistika"), box);
    bv->addWidget(rdSummara);
    bv->addWidget(rdIzversta);
    bv->addWidget(rdStatistika);
    g->addWidget(box, 3, 0, 1, 2);
    rdSummara->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::ResultSummary), 0));
    rdIzversta->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::ResultDetail), 0));
    rdStatistika->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::ResultQuestions), 0));
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Atskaite"), this);
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    g->addLayout(buttons, 4, 0, 1, 2);
    connect(cmbPrieksmets, &kv::core::PickCombo::closedUp, this, [this] { chooseCourse(cmbPrieksmets->key()); });
    connect(run, &QPushButton::clicked, this, &TTestuRezultati::BitBtnAtskaiteClick);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

TTestuRezultati::~TTestuRezultati() = default;

void TTestuRezultati::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!anyResultRight()) {
        kv::core::AllowShowing(this, QString::fromLatin1(rights::ResultSummary)); // hides and tells
        return;
    }
    const int course = cmbPrieksmets->key();
    FillKeyedCombo(cmbPrieksmets, Courses(kv::core::sessionTransaction()));
    cmbPrieksmets->setKey(course ? course : 1);
}

void TTestuRezultati::chooseCourse(int course)
{
    cmbPrieksmets->setKey(course);
    FillKeyedCombo(cmbTema, Topics(kv::core::sessionTransaction(), course));
    cmbTema->setCurrentIndex(-1);
}

void TTestuRezultati::chooseTopic(int topic)
{
    cmbTema->setKey(topic);
}

void TTestuRezultati::setPeriod(const QDate& from, const QDate& to)
{
    DateTimePicker1->setDate(from);
    DateTimePicker2->setDate(to);
}

void TTestuRezultati::BitBtnAtskaiteClick()
{
    if (cmbTema->key() < 2) {
        kv::prompts().message(QStringLiteral("Nav izvēlēta tēma !!!"), kv::Prompts::Icon::Warning, {}, this);
        cmbTema->setFocus();
        return;
    }
    if (!kv::ui::VerifyDates({DateTimePicker1, DateTimePicker2}))
        return;
    const ResultQuery q{DateTimePicker1->date(), DateTimePicker2->date(), cmbTema->key()};
    if (rdSummara->isChecked() && rdSummara->isEnabled()) {
        if (!m_summary)
            m_summary = std::make_unique<TPrTestuRezSummara>();
        m_summary->Query = q;
        m_summary->Preview();
    }
    if (rdIzversta->isChecked() && rdIzversta->isEnabled()) {
        if (!m_detail)
            m_detail = std::make_unique<TPrTestuRezIzversta>();
        m_detail->Query = q;
        m_detail->Preview();
    }
    if (rdStatistika->isChecked() && rdStatistika->isEnabled()) {
        if (!m_stat)
            m_stat = std::make_unique<TPrTestuRezJautajumuStat>();
        m_stat->Query = q;
        m_stat->Preview();
    }
}

} // namespace kv::elearning
