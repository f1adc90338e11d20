/*
 * Lets the user narrow the invoice list by dates, number, student, paid state and document kind,
 * and hands the choice out as an InvoiceFilter. The widgets hold the state, except for the
 * student, who is kept in m_studentIsn; filter() and settingsValues() read both afresh at each
 * call. The constructor fills the fields from the settings and the destructor saves them, so a
 * change made in code, as by moveToDate(), is remembered like one typed in.
 */
#include "finance/TIzrakstisanaFiltrs.h"

#include "ui_TIzrakstisanaFiltrs.h"

#include "core/StudentSelector.h"
#include "core/ui/DateField.h"
#include "finance/TApmFiltrs.h"

namespace kv::finance {

namespace {
const QString kGroup = QStringLiteral("IzrakstisanaFiltrs");
}

TIzrakstisanaFiltrs::TIzrakstisanaFiltrs(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TIzrakstisanaFiltrs>())
{
    ui->setupUi(this);
    // an end left empty is open
    ui->F0Datums->setOptional(true);
    ui->F1Datums->setOptional(true);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] {
        if (kv::ui::VerifyDates({ui->F0Datums, ui->F1Datums}))
            accept();
    });
    connect(ui->BtKlients, &QPushButton::clicked, this, &TIzrakstisanaFiltrs::pickStudent);
    // setStudent() sets this box in turn, but toggled fires only on a change, so the two don't
    // loop; unticking leaves m_studentIsn alone.
    connect(ui->CheckKlienti, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            setStudent(0);
    });

    // a refused file: nothing remembered
    const auto stored = [&](const char* key) { return m_settings.value(kGroup + QLatin1String(key)); };
    const QDate from = stored("/F0Datums").toDate();
    const QDate to = stored("/F1Datums").toDate();
    ui->F0Datums->setDate(from.isValid() ? from : QDate(1900, 1, 1));
    ui->F1Datums->setDate(to.isValid() ? to : QDate(3000, 1, 1));
    ui->F0NrPavadz->setText(stored("/F0NrPavadz").toString());
    bool ok = false;
    int paid = stored("/Apmaksats").toInt(&ok);
    // A missing or non-numeric value leaves ok false, and a number such as 5 has no button; both
    // fall back to 0, rbVisas.
    if (!ok || paid < 0 || paid > 2)
        paid = 0;
    (paid == 1 ? ui->rbNeapmaksatas : paid == 2 ? ui->rbApmaksatas : ui->rbVisas)->setChecked(true);
    // Must follow the filling of the fields, since settingsValues() reads the widgets: a missing
    // start date is passed on as 1900-01-01.
    m_settings.applied(settingsValues());
}

TIzrakstisanaFiltrs::~TIzrakstisanaFiltrs()
{
    m_settings.save(settingsValues());
}

QVariantMap TIzrakstisanaFiltrs::settingsValues() const
{
    QVariantMap values{{kGroup + QStringLiteral("/F0NrPavadz"), ui->F0NrPavadz->text()},
                       {kGroup + QStringLiteral("/Apmaksats"), paidChoice()}};
    // a text that is no date keeps the date stored
    if (ui->F0Datums->date().isValid())
        values.insert(kGroup + QStringLiteral("/F0Datums"), ui->F0Datums->date());
    if (ui->F1Datums->date().isValid())
        values.insert(kGroup + QStringLiteral("/F1Datums"), ui->F1Datums->date());
    return values;
}

int TIzrakstisanaFiltrs::paidChoice() const
{
    // These numbers are stored and decoded again in the constructor, so renumbering them would
    // change the meaning of saved choices.
    return ui->rbNeapmaksatas->isChecked() ? 1 : ui->rbApmaksatas->isChecked() ? 2 : 0;
}

InvoiceFilter TIzrakstisanaFiltrs::filter() const
{
    InvoiceFilter f;
    if (ui->F0Datums->date().isValid())
        f.from = ui->F0Datums->date();
    if (ui->F1Datums->date().isValid())
        f.to = ui->F1Datums->date();
    f.number = ui->F0NrPavadz->text();
    f.student = m_studentIsn;
    const int paid = paidChoice();
    f.paid = paid == 1 ? PaidFilter::Unpaid : paid == 2 ? PaidFilter::Paid : PaidFilter::All;
    f.kind = ui->rbGramatvedibai->isChecked() ? AccountingDocs : StudentDocs;
    return f;
}

void TIzrakstisanaFiltrs::moveToDate(const QDate& date)
{
    // The student and the kind stay as set, and filter() still carries them.
    ui->F0Datums->setDate(date);
    ui->F1Datums->setDate(date);
    ui->rbVisas->setChecked(true);
    ui->F0NrPavadz->clear();
}

void TIzrakstisanaFiltrs::setStudent(int student)
{
    m_studentIsn = student;
    ui->shKlients->setText(student > 0 ? StudentName(student) : QString());
    ui->CheckKlienti->setChecked(student == 0);
}

void TIzrakstisanaFiltrs::setKind(int kind) { (kind == AccountingDocs ? ui->rbGramatvedibai : ui->rbStudentam)->setChecked(true); }

void TIzrakstisanaFiltrs::pickStudent()
{
    const int isn = kv::core::PickStudent(this, m_studentIsn);
    // Zero or less keeps the current student; CheckKlienti is the way to drop one.
    if (isn > 0 && isn != m_studentIsn)
        setStudent(isn);
}

} // namespace kv::finance
