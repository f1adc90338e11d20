/*
 * Keeps the payment list's filter in the dialog's own widgets: the constructor fills them from the
 * stored settings, filter() reads them into a PaymentFilter at the moment of the call, and
 * settingsValues() reads them for saving. Since nothing is copied on acceptance, a change counts
 * however the dialog is closed. The chosen student is the exception: its key lives in
 * m_studentIsn, and the text shown for it is display alone.
 */
#include "finance/TApmFiltrs.h"

#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/StudentSelector.h"
#include "core/ui/DateField.h"
#include "ui_TApmFiltrs.h"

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
    , ui(std::make_unique<Ui::TApmFiltrs>())
{
    ui->setupUi(this);
    kv::core::FillPaymentTypeCombo(ui->ApmVeids);
    ui->ApmVeids->setCurrentIndex(0);
    // activated comes from the user's choice, not from setCurrentIndex(), so the index set above
    // leaves this box as it was.
    connect(ui->ApmVeids, &QComboBox::activated, this, [this] { ui->chkVisiApmVeidi->setChecked(false); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TApmFiltrs::pickStudent);
    connect(ui->chkVisiStudenti, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            m_studentIsn = 0;
            ui->shStudents->clear();
        }
    });
    connect(ui->btClose, &QPushButton::clicked, this, [this] {
        if (kv::ui::VerifyDates({ui->F0Datums, ui->F1Datums}))
            accept();
    });

    // The widest range stands until the stored dates are read: each field's own date is the
    // fallback in the two reads below.
    ui->F0Datums->setDate(QDate(1900, 1, 1));
    ui->F1Datums->setDate(QDate(3000, 1, 1));
    // a refused file: nothing remembered
    const auto stored = [&](const char* key, const QVariant& fallback = {}) {
        return m_settings.value(kGroup + u'/' + QLatin1String(key), fallback);
    };
    ui->F0Datums->setDate(stored("F0Datums", ui->F0Datums->date()).toDate());
    ui->F1Datums->setDate(stored("F1Datums", ui->F1Datums->date()).toDate());
    ui->F0NrPavadz->setText(stored("F0NrPavadz").toString());
    (stored("Parpalik").toInt() == 1 ? ui->rbParpalikums : ui->rbVisasApmaksas)->setChecked(true);
    ui->chkVisiDatumi->setChecked(stored("VisiDatumi", false).toBool());
    // Comes after the fields are filled, since settingsValues() reads the widgets.
    m_settings.applied(settingsValues());
    connect(this, &QDialog::finished, this, [this] { save(); });
}

TApmFiltrs::~TApmFiltrs()
{
    save();
}

// The dates are stored under the fields' object names, which must stay equal to the keys the
// constructor reads.
QVariantMap TApmFiltrs::settingsValues() const
{
    QVariantMap values{{kGroup + QStringLiteral("/F0NrPavadz"), ui->F0NrPavadz->text()},
                       {kGroup + QStringLiteral("/Parpalik"), ui->rbParpalikums->isChecked() ? 1 : 0},
                       {kGroup + QStringLiteral("/VisiDatumi"), ui->chkVisiDatumi->isChecked()}};
    // a text that is no date keeps the date stored
    for (const kv::ui::DateField* d : {ui->F0Datums, ui->F1Datums})
        if (d->date().isValid())
            values.insert(kGroup + u'/' + d->objectName(), d->date());
    return values;
}

void TApmFiltrs::save()
{
    m_settings.save(settingsValues());
}

PaymentFilter TApmFiltrs::filter() const
{
    PaymentFilter f;
    f.allDates = ui->chkVisiDatumi->isChecked();
    f.from = ui->F0Datums->date();
    f.to = ui->F1Datums->date();
    f.number = ui->F0NrPavadz->text();
    f.onlyUnplaced = ui->rbParpalikums->isChecked();
    // An index of -1 means no type is current, so the list is then not narrowed by type.
    f.allTypes = ui->chkVisiApmVeidi->isChecked() || ui->ApmVeids->currentIndex() < 0;
    f.type = ui->ApmVeids->currentIndex();
    f.allStudents = ui->chkVisiStudenti->isChecked();
    f.student = m_studentIsn;
    f.kind = ui->rbGramatvedibai->isChecked() ? 1 : 0;
    return f;
}

void TApmFiltrs::moveToDate(const QDate& date)
{
    // Unticked so that the one-day range counts; the type, the kind and the unplaced choice are
    // left as they are.
    ui->chkVisiDatumi->setChecked(false);
    ui->F0Datums->setDate(date);
    ui->F1Datums->setDate(date);
    ui->F0NrPavadz->clear();
    m_studentIsn = 0;
}

void TApmFiltrs::pickStudent()
{
    const int isn = kv::core::PickStudent(this, m_studentIsn);
    ui->chkVisiStudenti->setChecked(false);
    m_studentIsn = isn;
    ui->shStudents->setText(StudentName(isn));
}

} // namespace kv::finance
