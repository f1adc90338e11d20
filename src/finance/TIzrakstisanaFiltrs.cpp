#include "finance/TIzrakstisanaFiltrs.h"

#include "core/ui/DateField.h"
#include "finance/DocKindBox.h"
#include "finance/TApmFiltrs.h"
#include "core/StudentSelector.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::finance {

namespace {
const QString kGroup = QStringLiteral("IzrakstisanaFiltrs");
}

TIzrakstisanaFiltrs::TIzrakstisanaFiltrs(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TIzrakstisanaFiltrs"));
    setWindowTitle(QStringLiteral("Izrakstīto pavadzīmju atlase"));
    m_from = new kv::ui::DateField(this);
    m_from->setObjectName(QStringLiteral("F0Datums"));
    m_to = new kv::ui::DateField(this);
    m_to->setObjectName(QStringLiteral("F1Datums"));
    // an end left empty is open
    m_from->setOptional(true);
    m_to->setOptional(true);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("F0NrPavadz"));
    m_number->setMaxLength(20);
    auto* pick = new QPushButton(QStringLiteral("Students"), this);
    pick->setObjectName(QStringLiteral("BtKlients"));
    m_studentName = new QLineEdit(this);
    m_studentName->setObjectName(QStringLiteral("shKlients"));
    m_studentName->setReadOnly(true);
    m_allStudents = new QCheckBox(QStringLiteral("Visi"), this);
    m_allStudents->setObjectName(QStringLiteral("CheckKlienti"));
    m_allStudents->setChecked(true);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Rēķina datums"), this), 0, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("-"), this));
    dates->addWidget(m_to);
    grid->addLayout(dates, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Rēķina Nr."), this), 1, 0);
    grid->addWidget(m_number, 1, 1);
    grid->addWidget(pick, 2, 0);
    grid->addWidget(m_studentName, 2, 1);
    grid->addWidget(m_allStudents, 2, 2);
    auto* paidBox = new QGroupBox(QStringLiteral("Apmaksāts/Neapmaksāts"), this);
    paidBox->setObjectName(QStringLiteral("rdbApmaksa"));
    auto* paidLayout = new QVBoxLayout(paidBox);
    const char* paidNames[3] = {"Visas", "Tikai neapmaksātās", "Tikai apmaksātās"};
    for (int i = 0; i < 3; ++i) {
        m_paid[i] = new QRadioButton(QString::fromUtf8(paidNames[i]), paidBox);
        paidLayout->addWidget(m_paid[i]);
    }
    auto* kindBox = DocKindBox(this, QStringLiteral("Tips"), QStringLiteral("rdTips"), Qt::Vertical, &m_student, &m_accounting);
    m_student->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("Apstiprināt atlasi"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(paidBox);
    boxes->addWidget(kindBox);
    layout->addLayout(boxes);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (kv::ui::VerifyDates({m_from, m_to}))
            accept();
    });
    connect(pick, &QPushButton::clicked, this, &TIzrakstisanaFiltrs::pickStudent);
    connect(m_allStudents, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            setStudent(0);
    });

    auto s = kv::settings::kolvara();
    const QDate from = s->value(kGroup + QStringLiteral("/F0Datums")).toDate();
    const QDate to = s->value(kGroup + QStringLiteral("/F1Datums")).toDate();
    m_from->setDate(from.isValid() ? from : QDate(1900, 1, 1));
    m_to->setDate(to.isValid() ? to : QDate(3000, 1, 1));
    m_number->setText(s->value(kGroup + QStringLiteral("/F0NrPavadz")).toString());
    bool ok2 = false;
    int paid = s->value(kGroup + QStringLiteral("/Apmaksats")).toInt(&ok2);
    if (!ok2 || paid < 0 || paid > 2)
        paid = 0;
    m_paid[paid]->setChecked(true);
}

TIzrakstisanaFiltrs::~TIzrakstisanaFiltrs()
{
    auto s = kv::settings::kolvara();
    // a text that is no date keeps the date stored
    if (m_from->date().isValid())
        s->setValue(kGroup + QStringLiteral("/F0Datums"), m_from->date());
    if (m_to->date().isValid())
        s->setValue(kGroup + QStringLiteral("/F1Datums"), m_to->date());
    s->setValue(kGroup + QStringLiteral("/F0NrPavadz"), m_number->text());
    int paid = 0;
    for (int i = 0; i < 3; ++i)
        if (m_paid[i]->isChecked())
            paid = i;
    s->setValue(kGroup + QStringLiteral("/Apmaksats"), paid);
}

InvoiceFilter TIzrakstisanaFiltrs::filter() const
{
    InvoiceFilter f;
    if (m_from->date().isValid())
        f.from = m_from->date();
    if (m_to->date().isValid())
        f.to = m_to->date();
    f.number = m_number->text();
    f.student = m_studentIsn;
    f.paid = m_paid[1]->isChecked() ? PaidFilter::Unpaid : m_paid[2]->isChecked() ? PaidFilter::Paid : PaidFilter::All;
    f.kind = m_accounting->isChecked() ? AccountingDocs : StudentDocs;
    return f;
}

void TIzrakstisanaFiltrs::moveToDate(const QDate& date)
{
    m_from->setDate(date);
    m_to->setDate(date);
    m_paid[0]->setChecked(true);
    m_number->clear();
}

void TIzrakstisanaFiltrs::setStudent(int student)
{
    m_studentIsn = student;
    m_studentName->setText(student > 0 ? StudentName(student) : QString());
    m_allStudents->setChecked(student == 0);
}

void TIzrakstisanaFiltrs::setKind(int kind) { (kind == AccountingDocs ? m_accounting : m_student)->setChecked(true); }

void TIzrakstisanaFiltrs::pickStudent()
{
    const int isn = kv::core::PickStudent(this, m_studentIsn);
    if (isn > 0 && isn != m_studentIsn)
        setStudent(isn);
}

} // namespace kv::finance
