#include "masterdata/Tn_studkurssEdit.h"

#include "ui_Tn_studkurssEdit.h"

#include "core/PickerLists.h"
#include "core/Session.h"
#include "core/ui/RecordBinder.h"
#include "masterdata/MasterRights.h"
#include "masterdata/MasterTables.h"
#include "masterdata/ProgrammeRules.h"
#include "platform/db/Query.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

namespace kv::masterdata {

namespace {
// The radio buttons of a group box of the form, one for each item, in a
// group whose ids are the items' codes (0, 1, …).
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
    , ui(std::make_unique<Ui::Tn_studkurssEdit>())
{
    setObjectName(QStringLiteral("Tn_studkurssEdit"));
    setWindowTitle(QStringLiteral("Studiju kurss"));
    auto* form = new QWidget(body());
    ui->setupUi(form);
    (new QVBoxLayout(body()))->addWidget(form);
    const auto& t = tables::N_STUDKURSS();
    auto text = [&](QLineEdit* e) { binder().text(e, e->objectName(), t.width(e->objectName())); };
    for (QLineEdit* e : {ui->KODS, ui->GNOS, ui->GNOS_EN, ui->GNOS_IT})
        text(e);
    binder().number(ui->KREDITPUNKTI, QStringLiteral("KREDITPUNKTI"), QStringLiteral("Kredītpunkti"), 2);
    binder().number(ui->ECTS_PUNKTI, QStringLiteral("ECTS_PUNKTI"), QStringLiteral("ECTS punkti"), 2);
    binder().integer(ui->SEMESTRIS, QStringLiteral("SEMESTRIS"), QStringLiteral("Semestris"));
    ui->KREDITPUNKTI->installEventFilter(this);
    binder().number(ui->STUNDAS, QStringLiteral("STUNDAS"), QStringLiteral("Stundas"), 1);
    binder().flag(ui->NAVUZDIPLOMA, QStringLiteral("NAVUZDIPLOMA"));
    binder().comboText(ui->cmbPasniedzeji, QStringLiteral("PASNIEDZEJI"), t.width(QStringLiteral("PASNIEDZEJI")));
    binder().choice(radioGroup(this, ui->IZVELE, CourseStatusItems()), QStringLiteral("IZVELE"));
    binder().flag(ui->VALSTSPARBAUD, QStringLiteral("VALSTSPARBAUD"));
    binder().choice(radioGroup(this, ui->KONTR_VEIDS, ControlTypeItems()), QStringLiteral("KONTR_VEIDS"));
    text(ui->DIPL_ORDER_BY);
    text(ui->DIPL_ORDER_BY_EN);
}

Tn_studkurssEdit::~Tn_studkurssEdit() = default;

void Tn_studkurssEdit::beforeFill()
{
    // the row's own text first, then every teacher as the grade sheets look
    // them up: surname, blank, first name
    ui->cmbPasniedzeji->clear();
    kv::core::AddValueItem(ui->cmbPasniedzeji, editing().record().value(QStringLiteral("PASNIEDZEJI")).toString());
    const kv::db::RowSet rs = kv::core::TeacherChoices(kv::core::sessionTransaction());
    for (int i = 0; i < rs.size(); ++i)
        kv::core::AddValueItem(ui->cmbPasniedzeji, rs.value(i, QStringLiteral("FIO")).toString());
}

void Tn_studkurssEdit::afterPrepare()
{
    binder().focus(QStringLiteral("KODS"));
}

void Tn_studkurssEdit::deriveFromCredits()
{
    // an empty field counts as empty; a text that does not read is neither
    // derived from nor written over: it stays as typed for the save to name
    auto read = [](QLineEdit* e, int decimals) -> std::optional<QVariant> {
        if (e->text().trimmed().isEmpty())
            return QVariant();
        double d = 0;
        if (!kv::ui::RecordBinder::readNumber(e->text(), kv::core::NumberField(QString(), decimals, true), &d))
            return std::nullopt;
        return QVariant(d);
    };
    const std::optional<QVariant> credits = read(ui->KREDITPUNKTI, 2);
    if (!credits)
        return;
    const std::optional<QVariant> ects = read(ui->ECTS_PUNKTI, 2), hours = read(ui->STUNDAS, 1);
    QVariant derivedEcts = ects.value_or(QVariant()), derivedHours = hours.value_or(QVariant());
    DeriveFromCredits(*credits, derivedEcts, derivedHours);
    if (ects)
        ui->ECTS_PUNKTI->setText(kv::ui::RecordBinder::numberText(derivedEcts, 2));
    if (hours)
        ui->STUNDAS->setText(kv::ui::RecordBinder::numberText(derivedHours, 1));
}

bool Tn_studkurssEdit::eventFilter(QObject* watched, QEvent* event)
{
    // every time the focus leaves the credit points, changed or not
    if (watched == ui->KREDITPUNKTI && event->type() == QEvent::FocusOut)
        deriveFromCredits();
    return RecordEditor::eventFilter(watched, event);
}

} // namespace kv::masterdata
