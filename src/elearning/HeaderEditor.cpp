#include "elearning/HeaderEditor.h"

#include "ui_HeaderEditor.h"

#include "core/Session.h"
#include "elearning/Lookups.h"
#include "elearning/Widgets.h"
#include "platform/clock/Clock.h"

#include <QVBoxLayout>

namespace kv::elearning {

HeaderEditor::HeaderEditor(const HeaderEditorSpec& spec, QWidget* parent)
    : RecordEditor(spec.rules, spec.rightsCode, parent)
    , ui(std::make_unique<Ui::HeaderEditor>())
    , m_dayOnly(spec.dayOnly)
{
    setWindowTitle(spec.caption);
    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(body());
    ui->setupUi(form);
    v->addWidget(form);
    ui->lblGnos->setText(spec.titleLabel);
    const kv::core::TableDef& table = *spec.rules.table;
    binder().date(ui->DATUMS, QStringLiteral("DATUMS"));
    binder().text(ui->NUMURS, QStringLiteral("NUMURS"), table.width(QStringLiteral("NUMURS")));
    binder().comboKey(ui->ISTEMA, QStringLiteral("ISTEMA"));
    binder().text(ui->GNOS, QStringLiteral("GNOS"), table.width(QStringLiteral("GNOS")));
    if (spec.description)
        binder().memo(ui->TEKSTS, QStringLiteral("TEKSTS"));
    ui->lblTeksts->setVisible(spec.description);
    ui->TEKSTS->setVisible(spec.description);
    // a course chosen offers its own topics; the topic is chosen anew
    connect(ui->cmbKurss, &QComboBox::activated, this, [this] { chooseCourse(ui->cmbKurss->key()); });
    resize(spec.description ? 560 : 520, spec.description ? 420 : 220);
}

HeaderEditor::~HeaderEditor() = default;

void HeaderEditor::chooseCourse(int course)
{
    ui->cmbKurss->setKey(course);
    FillKeyedCombo(ui->ISTEMA, Topics(kv::core::sessionTransaction(), course));
    ui->ISTEMA->setCurrentIndex(-1);
}

void HeaderEditor::beforeFill()
{
    // the lists are read anew at each opening; the topic's list is its course's
    auto& tr = kv::core::sessionTransaction();
    FillKeyedCombo(ui->cmbKurss, Courses(tr));
    const int topic = editing().record().value(QStringLiteral("ISTEMA")).toInt();
    const int course = topic > 0 ? CourseOfTopic(tr, topic) : 1; // a new row shows the placeholder course
    ui->cmbKurss->setKey(course);
    FillKeyedCombo(ui->ISTEMA, Topics(tr, course));
}

void HeaderEditor::fillExtra(const kv::core::Record& record)
{
    m_filledDate = record.value(QStringLiteral("DATUMS"));
}

void HeaderEditor::collectExtra(kv::core::Record& record)
{
    // a topic the chosen course does not offer is no topic
    if (ui->ISTEMA->currentIndex() < 0)
        record[QStringLiteral("ISTEMA")] = QVariant();
    if (m_dayOnly)
        return;
    const QDate day = record.value(QStringLiteral("DATUMS")).toDate();
    const QDateTime filled = m_filledDate.toDateTime();
    if (!day.isValid())
        return;
    record[QStringLiteral("DATUMS")] = filled.date() == day ? filled : QDateTime(day, kv::clock::now().time());
}

void HeaderEditor::afterPrepare()
{
    // the course list is not bound: it follows the rights like the rest
    ui->cmbKurss->setEnabled(saveAllowed());
    ui->DATUMS->setFocus(Qt::OtherFocusReason);
}

} // namespace kv::elearning
