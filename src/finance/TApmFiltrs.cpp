#include "finance/TApmFiltrs.h"

#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/ui/WindowParts.h"
#include "finance/DocKindBox.h"
#include "core/StudentSelector.h"
#include "platform/settings/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::finance {

namespace {
const QString kGroup = QStringLiteral("ApmaksFiltrs");
} // namespace

QString StudentName(int student)
{
    return student > 0 ? kv::core::StudentName(kv::core::sessionTransaction(), student) : QString();
}

TApmFiltrs::TApmFiltrs(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TApmFiltrs"));
    setWindowTitle(QStringLiteral("Apmaksu atlase"));
    auto* form = new QFormLayout;
    m_from = kv::ui::FilterDateEdit(this, QStringLiteral("F0Datums"));
    m_to = kv::ui::FilterDateEdit(this, QStringLiteral("F1Datums"));
    m_allDates = new QCheckBox(QStringLiteral("Visi datumi"), this);
    m_allDates->setObjectName(QStringLiteral("chkVisiDatumi"));
    auto* dates = new QHBoxLayout;
    dates->addWidget(m_from);
    dates->addWidget(m_to);
    dates->addWidget(m_allDates);
    form->addRow(QStringLiteral("Apmaksas dat."), dates);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("F0NrPavadz"));
    m_number->setMaxLength(20);
    form->addRow(QStringLiteral("Apmaksas Nr."), m_number);

    auto* unplacedBox = new QGroupBox(this);
    unplacedBox->setObjectName(QStringLiteral("Parpalikums"));
    m_all = new QRadioButton(QStringLiteral("Visas apmaksas"), unplacedBox);
    m_onlyUnplaced = new QRadioButton(QStringLiteral("Tikai ar pārpalikumu"), unplacedBox);
    auto* ub = new QHBoxLayout(unplacedBox);
    ub->addWidget(m_all);
    ub->addWidget(m_onlyUnplaced);
    m_all->setChecked(true);
    form->addRow(unplacedBox);

    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("ApmVeids"));
    kv::core::FillPaymentTypeCombo(m_type);
    m_type->setCurrentIndex(0);
    m_allTypes = new QCheckBox(QStringLiteral("Visi veidi"), this);
    m_allTypes->setObjectName(QStringLiteral("chkVisiApmVeidi"));
    m_allTypes->setChecked(true);
    auto* types = new QHBoxLayout;
    types->addWidget(m_type);
    types->addWidget(m_allTypes);
    form->addRow(QStringLiteral("Apmaksas veids :"), types);
    connect(m_type, &QComboBox::activated, this, [this] { m_allTypes->setChecked(false); });

    auto* studentButton = new QPushButton(QStringLiteral("Students"), this);
    studentButton->setObjectName(QStringLiteral("BitBtn2"));
    m_studentName = new QLineEdit(this);
    m_studentName->setObjectName(QStringLiteral("shStudents"));
    m_studentName->setReadOnly(true);
    m_allStudents = new QCheckBox(QStringLiteral("Visi"), this);
    m_allStudents->setObjectName(QStringLiteral("chkVisiStudenti"));
    m_allStudents->setChecked(true);
    auto* students = new QHBoxLayout;
    students->addWidget(studentButton);
    students->addWidget(m_studentName, 1);
    students->addWidget(m_allStudents);
    form->addRow(students);
    connect(studentButton, &QPushButton::clicked, this, &TApmFiltrs::pickStudent);
    connect(m_allStudents, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            m_studentIsn = 0;
            m_studentName->clear();
        }
    });

    auto* kindBox = DocKindBox(this, QStringLiteral("Tips"), QStringLiteral("rdTips"), Qt::Horizontal, &m_student, &m_accounting);
    m_student->setChecked(true);
    form->addRow(kindBox);

    auto* ok = new QPushButton(QStringLiteral("Apstiprināt atlasi"), this);
    ok->setObjectName(QStringLiteral("btClose"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ok, 0, Qt::AlignRight);

    m_from->setDate(QDate(1900, 1, 1));
    m_to->setDate(QDate(3000, 1, 1));
    auto s = kv::settings::kolvara();
    if (s->childGroups().contains(kGroup)) {
        s->beginGroup(kGroup);
        m_from->setDate(s->value(QStringLiteral("F0Datums"), m_from->date()).toDate());
        m_to->setDate(s->value(QStringLiteral("F1Datums"), m_to->date()).toDate());
        m_number->setText(s->value(QStringLiteral("F0NrPavadz")).toString());
        (s->value(QStringLiteral("Parpalik")).toInt() == 1 ? m_onlyUnplaced : m_all)->setChecked(true);
        m_allDates->setChecked(s->value(QStringLiteral("VisiDatumi"), false).toBool());
        s->endGroup();
    }
    connect(this, &QDialog::finished, this, [this] { save(); });
}

TApmFiltrs::~TApmFiltrs()
{
    save();
}

void TApmFiltrs::save() const
{
    auto s = kv::settings::kolvara();
    s->beginGroup(kGroup);
    s->setValue(QStringLiteral("F0Datums"), m_from->date());
    s->setValue(QStringLiteral("F1Datums"), m_to->date());
    s->setValue(QStringLiteral("F0NrPavadz"), m_number->text());
    s->setValue(QStringLiteral("Parpalik"), m_onlyUnplaced->isChecked() ? 1 : 0);
    s->setValue(QStringLiteral("VisiDatumi"), m_allDates->isChecked());
    s->endGroup();
}

PaymentFilter TApmFiltrs::filter() const
{
    PaymentFilter f;
    f.allDates = m_allDates->isChecked();
    f.from = m_from->date();
    f.to = m_to->date();
    f.number = m_number->text();
    f.onlyUnplaced = m_onlyUnplaced->isChecked();
    f.allTypes = m_allTypes->isChecked() || m_type->currentIndex() < 0;
    f.type = m_type->currentIndex();
    f.allStudents = m_allStudents->isChecked();
    f.student = m_studentIsn;
    f.kind = m_accounting->isChecked() ? 1 : 0;
    return f;
}

void TApmFiltrs::moveToDate(const QDate& date)
{
    m_allDates->setChecked(false);
    m_from->setDate(date);
    m_to->setDate(date);
    m_number->clear();
    m_studentIsn = 0;
}

void TApmFiltrs::pickStudent()
{
    const int isn = kv::core::PickStudent(this, m_studentIsn);
    m_allStudents->setChecked(false);
    m_studentIsn = isn;
    m_studentName->setText(StudentName(isn));
}

} // namespace kv::finance
