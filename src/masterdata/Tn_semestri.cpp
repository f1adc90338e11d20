/*
 * Builds the semester form and binds its inputs to the columns. Choices that can change between
 * openings, the study years and the programmes, are loaded anew in beforeFill, while the fixed
 * ones are added once in the constructor. The period dates are bound too, but fillExtra sets them
 * again so that an empty one shows a usable day.
 */
#include "masterdata/Tn_semestri.h"

#include "core/PickerLists.h"
#include "core/ui/DateField.h"

#include "core/MyProcDates.h"
#include "core/Session.h"
#include "masterdata/ClassifierRules.h"
#include "masterdata/MasterTables.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "masterdata/MasterRights.h"
#include "core/ValueItems.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace kv::masterdata {

using kv::core::Record;

namespace {
// The object name is set at creation because the fields are made in the constructor's initializer
// list.
kv::ui::DateField* datePicker(const QString& name)
{
    auto* d = new kv::ui::DateField;
    d->setObjectName(name);
    return d;
}
} // namespace

Tn_semestri::Tn_semestri(QWidget* parent)
    : RecordEditor(SemesterEditorSpec(), rights::Semesters, parent)
    , m_year(new QComboBox)
    , m_programme(new QComboBox)
    , m_from(datePicker(QStringLiteral("DatNo")))
    , m_to(datePicker(QStringLiteral("DatLidz")))
{
    setObjectName(QStringLiteral("Tn_semestri"));
    setWindowTitle(QStringLiteral("Semestris"));
    const auto& t = tables::N_SEMESTRI();
    auto* form = new QFormLayout(body());

    m_year->setEditable(true);
    binder().comboText(m_year, QStringLiteral("MACIBU_GADS"), t.width(QStringLiteral("MACIBU_GADS")));
    form->addRow(QStringLiteral("Mācību gads"), m_year);

    auto* number = new QComboBox;
    number->setEditable(true);
    // Offers 0 to 11 and then an empty entry, so that the number can also be cleared from the
    // list.
    for (int i = 0; i <= 11; ++i)
        number->addItem(QString::number(i));
    number->addItem(QString());
    binder().comboInteger(number, QStringLiteral("SEMESTRIS"), QStringLiteral("Semestris"));
    form->addRow(QStringLiteral("Semestris"), number);

    auto* period = new QHBoxLayout;
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("-")));
    period->addWidget(m_to);
    period->addStretch();
    binder().date(m_from, QStringLiteral("DATUMS_NO"));
    binder().date(m_to, QStringLiteral("DATUMS_LIDZ"));
    // Registers the first date under the name DatNo as well, since it is bound under its column
    // name DATUMS_NO.
    binder().focusTarget(m_from, QStringLiteral("DatNo"));
    form->addRow(QStringLiteral("Semestra periods"), period);

    form->addRow(QStringLiteral("Nosaukums"), textField(QStringLiteral("GNOS")));

    auto* language = new QComboBox;
    language->setEditable(true);
    language->addItems({"LV", "EN", "RU", "DE", "IT", "BL", "ML"});
    binder().comboText(language, QStringLiteral("VALODA"), t.width(QStringLiteral("VALODA")));
    form->addRow(QStringLiteral("Valoda"), language);

    binder().comboKey(m_programme, QStringLiteral("ISSTUDPROGR"));
    form->addRow(QStringLiteral("Studiju progr.:"), m_programme);
}

void Tn_semestri::beforeFill()
{
    // the study years reach up to the year after today's; programmes added meanwhile are offered
    m_year->clear();
    // The years arrive as one text with a line for each, hence the split.
    m_year->addItems(kv::core::StudyYearList().split(u'\n'));
    m_programme->clear();
    // Unlike a picker, the placeholder programme is a choice here: a semester
    // of no one programme, offered to the students of every programme.
    const kv::db::RowSet rs = kv::core::ProgrammeChoices(kv::core::sessionTransaction(), kv::core::ProgrammeOrder::ByName,
                                                         kv::core::ProgrammeSet::AllAndPlaceholder); // ISN, INOS, GNOS
    for (const QVariantList& r : rs.rows) {
        const QString shortName = r.value(1).toString();
        // A short name "IT" with the name "Datorika" reads "IT - Datorika"; without a short name
        // the label is just "Datorika". The ISN goes along as the item's value, which is what the
        // key binding needs.
        kv::core::AddValueItem(m_programme, shortName.isEmpty() ? r.value(2).toString() : shortName + QStringLiteral(" - ") + r.value(2).toString(),
                             r.value(0).toInt());
    }
}

void Tn_semestri::fillExtra(const Record& record)
{
    // a row without a period starts on today, never on a zero date
    auto dateOf = [](const QVariant& v) {
        // The column may arrive as a date with time or as a plain date; both are reduced to the
        // day. A null gives an invalid date and so becomes today.
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return d.isValid() ? d : kv::clock::today();
    };
    // Each end is handled by itself: with only DATUMS_NO stored, the start keeps its day and the
    // end shows today.
    m_from->setDate(dateOf(record.value(QStringLiteral("DATUMS_NO"))));
    m_to->setDate(dateOf(record.value(QStringLiteral("DATUMS_LIDZ"))));
}

} // namespace kv::masterdata
