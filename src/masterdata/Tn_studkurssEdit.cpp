#include "masterdata/Tn_studkurssEdit.h"

#include "core/PickerLists.h"
#include "core/Session.h"
#include "core/ui/RecordBinder.h"
#include "masterdata/MasterRights.h"
#include "masterdata/MasterTables.h"
#include "masterdata/ProgrammeRules.h"
#include "platform/db/Query.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::masterdata {


namespace {
QButtonGroup* radioGroup(QWidget* owner, QGroupBox* box, const QList<QString>& items)
{
    auto* group = new QButtonGroup(owner);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    return group;
}
} // namespace

Tn_studkurssEdit::Tn_studkurssEdit(QWidget* parent)
    : RecordEditor(CourseEditorSpec([this] { return ProgrammeIsn; }), rights::Programmes, parent)
    , m_credits(new QLineEdit)
    , m_ects(new QLineEdit)
    , m_hours(new QLineEdit)
    , m_teachers(new QComboBox)
{
    setObjectName(QStringLiteral("Tn_studkurssEdit"));
    setWindowTitle(QStringLiteral("Studiju kurss"));
    const auto& t = tables::N_STUDKURSS();
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabPamatdati"));
    tabs->addTab(page, QStringLiteral("Pamatdati"));
    (new QVBoxLayout(body()))->addWidget(tabs);
    auto* form = new QFormLayout(page);
    auto text = [&](const char* column, const char* label) { form->addRow(QString::fromUtf8(label), textField(QLatin1String(column))); };
    text("KODS", "Kods");
    text("GNOS", "Nosaukums");
    text("GNOS_EN", "Angliski");
    text("GNOS_IT", "Itāliski");

    binder().number(m_credits, QStringLiteral("KREDITPUNKTI"), 2);
    binder().number(m_ects, QStringLiteral("ECTS_PUNKTI"), 2);
    auto* semester = new QLineEdit;
    binder().integer(semester, QStringLiteral("SEMESTRIS"));
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(m_credits);
    numbers->addWidget(new QLabel(QStringLiteral("ECTS punkti")));
    numbers->addWidget(m_ects);
    numbers->addWidget(new QLabel(QStringLiteral("Semestris")));
    numbers->addWidget(semester);
    form->addRow(QStringLiteral("Kredītpunkti"), numbers);
    m_credits->installEventFilter(this);

    binder().number(m_hours, QStringLiteral("STUNDAS"), 1);
    auto* notOnDiploma = new QCheckBox(QStringLiteral("Neiekļaut uz diploma"));
    binder().flag(notOnDiploma, QStringLiteral("NAVUZDIPLOMA"));
    auto* hours = new QHBoxLayout;
    hours->addWidget(m_hours);
    hours->addWidget(notOnDiploma);
    form->addRow(QStringLiteral("Stundas"), hours);

    m_teachers->setObjectName(QStringLiteral("cmbPasniedzeji"));
    m_teachers->setEditable(true);
    m_teachers->setMaxVisibleItems(15);
    binder().comboText(m_teachers, QStringLiteral("PASNIEDZEJI"), t.width(QStringLiteral("PASNIEDZEJI")));
    form->addRow(QStringLiteral("Pasniedzēji"), m_teachers);

    auto* status = new QGroupBox(QStringLiteral("Kursa statuss :"));
    status->setObjectName(QStringLiteral("IZVELE"));
    binder().choice(radioGroup(this, status, CourseStatusItems()), QStringLiteral("IZVELE"));
    form->addRow(status);
    auto* state = new QCheckBox(QStringLiteral("Valsts pārbaudījums"));
    binder().flag(state, QStringLiteral("VALSTSPARBAUD"));
    form->addRow(state);
    auto* control = new QGroupBox(QStringLiteral("Kontroles veids :"));
    control->setObjectName(QStringLiteral("KONTR_VEIDS"));
    binder().choice(radioGroup(this, control, ControlTypeItems()), QStringLiteral("KONTR_VEIDS"));
    form->addRow(control);
    text("DIPL_ORDER_BY", "Grupēšana latviešu diplomā");
    text("DIPL_ORDER_BY_EN", "Grupēšana angļu diplomā");
}

void Tn_studkurssEdit::beforeFill()
{
    // the row's own text first, then every teacher as the grade sheets look
    // them up: surname, blank, first name
    m_teachers->clear();
    m_teachers->addItem(editing().record().value(QStringLiteral("PASNIEDZEJI")).toString());
    const kv::db::RowSet rs = kv::core::TeacherChoices(kv::core::sessionTransaction());
    for (int i = 0; i < rs.size(); ++i)
        m_teachers->addItem(rs.value(i, QStringLiteral("FIO")).toString());
}

void Tn_studkurssEdit::afterPrepare()
{
    binder().focus(QStringLiteral("KODS"));
}

void Tn_studkurssEdit::deriveFromCredits()
{
    auto value = [](QLineEdit* e) {
        double d = 0;
        return kv::ui::RecordBinder::readNumber(e->text(), &d) ? QVariant(d) : QVariant();
    };
    QVariant ects = value(m_ects), hours = value(m_hours);
    DeriveFromCredits(value(m_credits), ects, hours);
    m_ects->setText(kv::ui::RecordBinder::numberText(ects, 2));
    m_hours->setText(kv::ui::RecordBinder::numberText(hours, 1));
}

bool Tn_studkurssEdit::eventFilter(QObject* watched, QEvent* event)
{
    // every time the focus leaves the credit points, changed or not
    if (watched == m_credits && event->type() == QEvent::FocusOut)
        deriveFromCredits();
    return RecordEditor::eventFilter(watched, event);
}

} // namespace kv::masterdata
