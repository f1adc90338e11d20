/*
 * Runs the dialog in which an order's header is entered or changed. The constructor builds the
 * form and ties its controls to columns through the binder. exec() then reads the kinds,
 * programmes and semesters, prepares the record and turns away a deleted order before the window
 * opens. The lists and the new number sit in one Shared object that the save rules also hold, so
 * they see what exec() has read. The kind box steers the rest: showKindFields() shows the fields
 * its kind uses, and kindPicked() also proposes dates when the user chooses.
 */
#include "affairs/OrderHeaderEditor.h"

#include "affairs/AffairsRights.h"
#include "affairs/OrderList.h"
#include "affairs/OrderRules.h"
#include "affairs/OrderStore.h"
#include "core/LiveRows.h"
#include "core/Session.h"
#include "core/ValueItems.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include "core/ui/DateField.h"

#include "ui_OrderHeaderEditor.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QPalette>
#include <QRadioButton>

namespace kv::affairs {

using kv::db::Query;

// What the editor and its save rules share: the kinds read at each opening
// and the number taken for a new order.
struct OrderHeaderEditor::Shared {
    // The save rules are given this same pointer, so a new reading has to be written into the
    // object it points to; replacing the pointer would leave them with the old kinds.
    std::shared_ptr<OrderKinds> kinds = std::make_shared<OrderKinds>();
    QString number;
    kv::db::RowSet programmes, semesters;
};

// The shared state is made here first, because the base class takes save rules that need it and is
// built before any member of this class.
OrderHeaderEditor::OrderHeaderEditor(QWidget* parent)
    : OrderHeaderEditor(std::make_shared<Shared>(), parent)
{
}

// The lambda keeps its own hold on the shared state and reads the number when it is called, so a
// number set after construction still reaches the save rules.
OrderHeaderEditor::OrderHeaderEditor(std::shared_ptr<Shared> shared, QWidget* parent)
    : RecordEditor(OrderHeaderSpec(shared->kinds, [shared] { return shared->number; }), QString::fromLatin1(rights::Orders),
                   parent)
    , m_shared(std::move(shared))
    , m_ui(std::make_unique<Ui::OrderHeaderEditor>())
    , m_reasons(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("TO_PaveleEdit"));
    setWindowTitle(QStringLiteral("Rīkojums"));
    Ui::OrderHeaderEditor& f = *m_ui;
    // Creates the controls inside the editor's body; the lines below work on them, so this has to
    // come first.
    f.setupUi(body());
    // the seven exmatriculation reasons in two columns
    auto* grid = static_cast<QGridLayout*>(f.EXMATRIKUL_VEIDS->layout());
    for (int i = 0; i < ExmatriculationReasons().size(); ++i) {
        auto* r = new QRadioButton(ExmatriculationReasons()[i], f.EXMATRIKUL_VEIDS);
        // The reason's place in the list is its button id and also sets its cell: number 5 goes to
        // row 5 / 2 = 2, column 5 % 2 = 1.
        m_reasons->addButton(r, i);
        grid->addWidget(r, i / 2, i % 2);
    }
    f.KURSS_UZ->setValidator(new QIntValidator(1, 99, f.KURSS_UZ));
    // a short field keeps its caption beside it
    for (QWidget* box : {f.kfImatrikDat, f.kfPeriod, f.kfCourse, f.kfStudyYear})
        static_cast<QHBoxLayout*>(box->layout())->addStretch();
    // Sizes the kind box by a fixed 40 characters instead of its entries, so a long kind name does
    // not widen the dialog.
    f.ISPAVELE->setMinimumContentsLength(40);
    f.ISPAVELE->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    auto& b = binder();
    b.date(f.dtDatums, QStringLiteral("DATUMS"));
    b.text(f.NUMURS, QStringLiteral("NUMURS"), 30);
    b.date(f.DATUMS_PARAKSTS, QStringLiteral("DATUMS_PARAKSTS")); // only signing sets it
    b.comboKey(f.ISPAVELE, QStringLiteral("ISPAVELE"));
    b.memo(f.FORMULEJUMS, QStringLiteral("FORMULEJUMS"));
    b.memo(f.PAMATOJUMS, QStringLiteral("PAMATOJUMS"));
    b.date(f.IMATRIK_DAT, QStringLiteral("IMATRIK_DAT"));
    b.date(f.DAT_NO, QStringLiteral("DAT_NO"));
    b.date(f.DAT_LIDZ, QStringLiteral("DAT_LIDZ"));
    b.text(f.UZVARDS_NEW, QStringLiteral("UZVARDS_NEW"), 50);
    b.comboKey(f.ISSTUDPROGR_UZ, QStringLiteral("ISSTUDPROGR_UZ"));
    b.integer(f.KURSS_UZ, QStringLiteral("KURSS_UZ"), QStringLiteral("Uz kursu"));
    b.text(f.GRUPA_UZ, QStringLiteral("GRUPA_UZ"), 20);
    b.text(f.DIPLOMD_TEMA, QStringLiteral("DIPLOMD_TEMA"), 250);
    b.text(f.DIPLOMD_RECENZ, QStringLiteral("DIPLOMD_RECENZ"), 250);
    b.choice(m_reasons, QStringLiteral("EXMATRIKUL_VEIDS"));
    b.comboKey(f.ISSEMESTRIS_UZ, QStringLiteral("ISSEMESTRIS_UZ"));
    b.text(f.MAC_GADS_UZ, QStringLiteral("MAC_GADS_UZ"), 9);
    b.text(f.DIPLOMD_VADITAJS, QStringLiteral("DIPLOMD_VADITAJS"), 250);

    // the kind's fields follow the kind box; picking a kind (the same one
    // again too) proposes its dates anew
    connect(f.ISPAVELE, &QComboBox::activated, this, &OrderHeaderEditor::kindPicked);
    resize(820, 420);
}

// Defined here, where the generated form class is complete, because the unique_ptr to it must be
// able to delete it.
OrderHeaderEditor::~OrderHeaderEditor() = default;

// NewNumber is copied at this point, so the opener has to set it before exec(); a later change is
// not seen until the next opening.
void OrderHeaderEditor::readLists()
{
    // read before the record is prepared: a new order's kind comes from them
    m_shared->number = NewNumber;
    auto& tr = kv::core::sessionTransaction();
    *m_shared->kinds = OrderKinds::read(tr);
    m_shared->programmes = Query::select(tr, OrderProgrammesSql());
    m_shared->semesters = Query::select(tr, OrderSemestersSql());
}

// Refills the three boxes from what readLists() left in the shared state, clearing each first so
// that a second opening does not double the entries.
void OrderHeaderEditor::beforeFill()
{
    Ui::OrderHeaderEditor& f = *m_ui;
    f.ISPAVELE->clear();
    for (int kind : m_shared->kinds->keys)
        kv::core::AddValueItem(f.ISPAVELE, m_shared->kinds->names.value(kind), kind);

    // The empty first entry carries no key and lets the order name no programme; the semester box
    // gets one too.
    f.ISSTUDPROGR_UZ->clear();
    f.ISSTUDPROGR_UZ->addItem(QString());
    const kv::db::RowSet& programmes = m_shared->programmes;
    for (int r = 0; r < programmes.size(); ++r)
        kv::core::AddValueItem(f.ISSTUDPROGR_UZ, programmes.value(r, QStringLiteral("INOS")).toString() + QStringLiteral("  ")
                                      + programmes.value(r, QStringLiteral("GNOS")).toString(),
                                  programmes.value(r, QStringLiteral("ISN")).toInt());

    f.ISSEMESTRIS_UZ->clear();
    f.ISSEMESTRIS_UZ->addItem(QString());
    const kv::db::RowSet& semesters = m_shared->semesters;
    // The joined text is cut to 50 characters; the key is kept apart from the text, so the cut
    // does not touch it.
    for (int r = 0; r < semesters.size(); ++r)
        kv::core::AddValueItem(f.ISSEMESTRIS_UZ, (semesters.value(r, QStringLiteral("SEMESTRIS")).toString() + u'-'
                                   + semesters.value(r, QStringLiteral("MACIBU_GADS")).toString() + u'-'
                                   + semesters.value(r, QStringLiteral("GNOS")).toString())
                                      .left(50),
                                  semesters.value(r, QStringLiteral("ISN")).toInt());
}

void OrderHeaderEditor::afterPrepare()
{
    Ui::OrderHeaderEditor& f = *m_ui;
    // a signed order keeps its date, number and kind
    const bool isSigned = IsOrderSigned(editing().record().value(QStringLiteral("DATUMS_PARAKSTS")));
    const bool canWrite = saveAllowed();
    // a field that cannot be changed looks so
    const auto lock = [](QLineEdit* e, bool locked) {
        e->setReadOnly(locked);
        // A field that is not locked gets a default palette, which also removes the grey left by
        // an earlier opening.
        QPalette p;
        if (locked)
            p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
    };
    lock(f.dtDatums, isSigned || !canWrite);
    lock(f.NUMURS, isSigned || !canWrite);
    lock(f.DATUMS_PARAKSTS, true);
    f.ISPAVELE->setEnabled(!isSigned && canWrite);
    showKindFields();
    // Signing locks the date, so typing starts in the wording instead.
    if (isSigned)
        f.FORMULEJUMS->setFocus(Qt::OtherFocusReason);
    else
        f.dtDatums->setFocus(Qt::OtherFocusReason);
}

// The order of steps matters: beforeFill() needs the lists, and the deletion mark can be read only
// from the prepared record. Returns Rejected without opening the window when preparing fails or
// the order is deleted.
int OrderHeaderEditor::exec()
{
    readLists();
    if (!prepare())
        return QDialog::Rejected;
    if (!kv::core::IsLiveMark(editing().record().value(QStringLiteral("DZESTS")))) {
        kv::prompts().message(DeletedOrderText(), kv::Prompts::Icon::Warning, {}, this);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

// A field's box holds its caption and controls together, so one call hides both. Hidden controls
// keep their values.
void OrderHeaderEditor::showKindFields()
{
    Ui::OrderHeaderEditor& f = *m_ui;
    const QList<QPair<KindField, QWidget*>> boxes = {
        {KindField::ImatrikDat, f.kfImatrikDat}, {KindField::Period, f.kfPeriod},
        {KindField::Surname, f.kfSurname},       {KindField::Programme, f.kfProgramme},
        {KindField::Course, f.kfCourse},         {KindField::Group, f.kfGroup},
        {KindField::Topic, f.kfTopic},           {KindField::Reviewer, f.kfReviewer},
        {KindField::ExmatReason, f.EXMATRIKUL_VEIDS}, {KindField::Semester, f.kfSemester},
        {KindField::StudyYear, f.kfStudyYear},   {KindField::Supervisor, f.kfSupervisor},
    };
    const QList<KindField> shown = ShownKindFields(m_shared->kinds->of(f.ISPAVELE->currentData().toInt()));
    for (const auto& [field, box] : boxes)
        box->setVisible(shown.contains(field));
}

// Runs on the user's choice, not when code sets the box. Without the right to save, the fields
// still follow the kind but no date is proposed.
void OrderHeaderEditor::kindPicked()
{
    showKindFields();
    if (!saveAllowed())
        return;
    Ui::OrderHeaderEditor& f = *m_ui;
    const QVariantMap defaults = KindFieldDefaults(m_shared->kinds->of(f.ISPAVELE->currentData().toInt()),
                                                   f.dtDatums->date(), kv::clock::today());
    // Replaces whatever dates the proposed columns held before. A default whose column is not
    // bound to a date field is skipped.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        if (auto* field = qobject_cast<kv::ui::DateField*>(binder().widget(it.key())))
            field->setDate(it.value().toDate());
}

} // namespace kv::affairs
