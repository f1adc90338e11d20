/*
 * Builds the order header panel in code and moves values between its controls and maps keyed by
 * column name. The constructor registers the editable controls in m_controls; apply(), values()
 * and setEditing() go through that table and treat a control by its widget type. The kind box
 * decides which target fields show, using the flags that setKinds() keeps for each kind. The three
 * lists have to be filled before load(), since a key can be selected only if its entry exists.
 */
#include "affairs/OrderHeaderForm.h"

#include "affairs/OrderStore.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace kv::affairs {

namespace {

// Has to lie below any real date, because a date equal to it is read back as empty. It is also the
// minimum of the optional fields, which is what makes them show blank.
const QDate kNoDate(1800, 1, 1);

QDateEdit* dateEdit(QWidget* parent, const QString& name, bool optional)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    d->setMaximumDate(QDate(3000, 12, 31));
    if (optional) {
        // the lowest date stands for "no date" and shows as blank
        d->setMinimumDate(kNoDate);
        // A space and not an empty text, because Qt takes an empty special text as none and would
        // show 01.01.1800.
        d->setSpecialValueText(QStringLiteral(" "));
        d->setDate(kNoDate);
    }
    return d;
}

// The reverse of setDateValue(): 01.01.1800 comes back as null, any other date as itself.
QVariant dateValue(const QDateEdit* d)
{
    return d->date() == kNoDate ? QVariant() : QVariant(d->date());
}

// A null or unreadable date becomes the blank date, so setting an empty value clears the field
// instead of leaving the old date in it.
void setDateValue(QDateEdit* d, const QVariant& v)
{
    const QDate date = v.toDate();
    d->setDate(date.isValid() ? date : kNoDate);
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

// A null key reads as 0, the key of the blank first entry in the programme and semester boxes. A
// key that is not in the list falls back to that first entry too.
void selectData(QComboBox* box, const QVariant& key)
{
    const int i = box->findData(key.toInt());
    box->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

OrderHeaderForm::OrderHeaderForm(QWidget* parent)
    : QWidget(parent)
    , dtDatums(dateEdit(this, QStringLiteral("dtDatums"), false))
    , NUMURS(lineEdit(this, QStringLiteral("NUMURS"), 30))
    , DATUMS_PARAKSTS(lineEdit(this, QStringLiteral("DATUMS_PARAKSTS"), 10))
    , ISPAVELE(new QComboBox(this))
    , FORMULEJUMS(new QPlainTextEdit(this))
    , PAMATOJUMS(new QPlainTextEdit(this))
    , m_exmat(new QButtonGroup(this))
{
    // A higher floor than the optional dates have, so the order date can never equal the blank
    // date.
    dtDatums->setMinimumDate(QDate(1900, 1, 1));
    // only signing sets the signing date
    DATUMS_PARAKSTS->setReadOnly(true);
    DATUMS_PARAKSTS->setMaximumWidth(100);
    ISPAVELE->setObjectName(QStringLiteral("ISPAVELE"));
    ISPAVELE->setMaxVisibleItems(40);
    ISPAVELE->setMinimumContentsLength(40);
    ISPAVELE->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FORMULEJUMS->setObjectName(QStringLiteral("FORMULEJUMS"));
    PAMATOJUMS->setObjectName(QStringLiteral("PAMATOJUMS"));
    FORMULEJUMS->setMaximumHeight(70);
    PAMATOJUMS->setMaximumHeight(70);
    // Qt sends activated on the user's choice and not when code sets the index, so load() has to
    // call showKindFields() itself. The fields are switched before kindPicked goes out, so its
    // receiver finds them already in place.
    connect(ISPAVELE, &QComboBox::activated, this, [this] {
        showKindFields();
        Q_EMIT kindPicked();
    });
    // The signing date is not in this table, so setEditing() cannot unlock it and values() does
    // not return it.
    m_controls = {{QStringLiteral("NUMURS"), NUMURS},
                  {QStringLiteral("DATUMS"), dtDatums},
                  {QStringLiteral("ISPAVELE"), ISPAVELE},
                  {QStringLiteral("FORMULEJUMS"), FORMULEJUMS},
                  {QStringLiteral("PAMATOJUMS"), PAMATOJUMS}};

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Datums"), this), 0, 0);
    top->addWidget(dtDatums, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Numurs :"), this), 0, 2);
    top->addWidget(NUMURS, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Spēkā no :"), this), 0, 4);
    top->addWidget(DATUMS_PARAKSTS, 0, 5);
    top->addWidget(new QLabel(QStringLiteral("Rīkojums :"), this), 1, 0);
    top->addWidget(ISPAVELE, 1, 1, 1, 5);
    top->setColumnStretch(3, 1);

    // the kind fields, each a caption with its control, shown by the kind
    auto* kinds = new QGridLayout;
    // Numbers the boxes in the order they are added, three to a row: the course is slot 4 and
    // lands in row 4 / 3 = 1, column 4 % 3 = 1.
    int slot = 0;
    // Puts the caption and controls in one box, registers each control under its column and files
    // the box under its kind field, hidden until showKindFields() shows it. With an empty caption
    // no label is made, as for the reasons group, which carries its own title.
    const auto addField = [&](KindField field, const QString& caption, const QString& labelName,
                              const QList<QPair<QString, QWidget*>>& columns) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, box);
            label->setObjectName(labelName);
            row->addWidget(label);
        }
        for (const auto& [column, w] : columns) {
            w->setParent(box);
            row->addWidget(w, 1);
            m_controls.insert(column, w);
        }
        kinds->addWidget(box, slot / 3, slot % 3);
        ++slot;
        m_kindRows[static_cast<int>(field)] << box;
        box->hide();
    };
    addField(KindField::ImatrikDat, QStringLiteral("Imatrikulēt ar "), QStringLiteral("lbImatrikulacija"),
             {{QStringLiteral("IMATRIK_DAT"), dateEdit(this, QStringLiteral("IMATRIK_DAT"), true)}});
    auto* from = dateEdit(this, QStringLiteral("DAT_NO"), true);
    auto* to = dateEdit(this, QStringLiteral("DAT_LIDZ"), true);
    auto* toLabel = new QLabel(QStringLiteral("Līdz"), this);
    toLabel->setObjectName(QStringLiteral("lbLidz"));
    addField(KindField::Period, QStringLiteral("No"), QStringLiteral("lbNo"),
             {{QStringLiteral("DAT_NO"), from}, {QString(), toLabel}, {QStringLiteral("DAT_LIDZ"), to}});
    // The label between the two dates was registered under an empty column name along with them.
    // Left in the table, it would be greyed by setEditing() while browsing, as if it were a
    // control.
    m_controls.remove(QString());
    addField(KindField::Surname, QStringLiteral("Uzvārds"), QStringLiteral("lbUzvrards"),
             {{QStringLiteral("UZVARDS_NEW"), lineEdit(this, QStringLiteral("UZVARDS_NEW"), 50)}});
    auto* programme = new QComboBox(this);
    programme->setObjectName(QStringLiteral("ISSTUDPROGR_UZ"));
    addField(KindField::Programme, QStringLiteral("Programma uz"), QStringLiteral("lbProgramma"),
             {{QStringLiteral("ISSTUDPROGR_UZ"), programme}});
    auto* course = lineEdit(this, QStringLiteral("KURSS_UZ"), 2);
    // The validator acts on typed input only, so load() can still leave the course empty.
    course->setValidator(new QIntValidator(1, 99, course));
    addField(KindField::Course, QStringLiteral("Uz kursu"), QStringLiteral("lbKurss"), {{QStringLiteral("KURSS_UZ"), course}});
    addField(KindField::Group, QStringLiteral("Uz grupu"), QStringLiteral("lbGrupa"),
             {{QStringLiteral("GRUPA_UZ"), lineEdit(this, QStringLiteral("GRUPA_UZ"), 20)}});
    addField(KindField::Topic, QStringLiteral("Dipl.tēma"), QStringLiteral("lbDiplomdTema"),
             {{QStringLiteral("DIPLOMD_TEMA"), lineEdit(this, QStringLiteral("DIPLOMD_TEMA"), 250)}});
    addField(KindField::Reviewer, QStringLiteral("Recenzents"), QStringLiteral("lbDipomdRecenz"),
             {{QStringLiteral("DIPLOMD_RECENZ"), lineEdit(this, QStringLiteral("DIPLOMD_RECENZ"), 250)}});
    auto* semester = new QComboBox(this);
    semester->setObjectName(QStringLiteral("ISSEMESTRIS_UZ"));
    semester->setMaxVisibleItems(20);
    addField(KindField::Semester, QStringLiteral("Uz semestri"), QStringLiteral("lbSemestris"),
             {{QStringLiteral("ISSEMESTRIS_UZ"), semester}});
    addField(KindField::StudyYear, QStringLiteral("Uz māc.gadu"), QStringLiteral("lbMacGads"),
             {{QStringLiteral("MAC_GADS_UZ"), lineEdit(this, QStringLiteral("MAC_GADS_UZ"), 9)}});
    addField(KindField::Supervisor, QStringLiteral("Dipl.vadīt."), QStringLiteral("lbDiplomdVadit"),
             {{QStringLiteral("DIPLOMD_VADITAJS"), lineEdit(this, QStringLiteral("DIPLOMD_VADITAJS"), 250)}});
    // the exmatriculation reason: seven choices in two columns
    auto* reasons = new QGroupBox(QStringLiteral("Eksmatrikulācijas iemesls"), this);
    reasons->setObjectName(QStringLiteral("EXMATRIKUL_VEIDS"));
    auto* grid = new QGridLayout(reasons);
    for (int i = 0; i < ExmatriculationReasons().size(); ++i) {
        auto* r = new QRadioButton(ExmatriculationReasons()[i], reasons);
        // The button id, 0 for the first reason, is the number values() returns and apply()
        // expects, so reordering the list would change the meaning of numbers already saved.
        m_exmat->addButton(r, i);
        grid->addWidget(r, i / 2, i % 2);
    }
    addField(KindField::ExmatReason, QString(), QString(), {{QStringLiteral("EXMATRIKUL_VEIDS"), reasons}});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(kinds);
    layout->addWidget(new QLabel(QStringLiteral("Rīkojuma formulējums (galva):"), this));
    layout->addWidget(FORMULEJUMS);
    layout->addWidget(new QLabel(QStringLiteral("Rīkojuma pamatojums (kājas):"), this));
    layout->addWidget(PAMATOJUMS);
    // Starts in browsing mode. This has to follow the last addField(), since only controls
    // registered by then are reached.
    setEditing(false, false);
}

// Keeps each kind's flags under the same key as its entry in the box, so that switching kinds
// needs no further query. Rebuilding the entries loses the earlier selection, so the kind has to
// be set again afterwards.
void OrderHeaderForm::setKinds(const kv::db::RowSet& kinds)
{
    ISPAVELE->clear();
    m_kindFlags.clear();
    for (int r = 0; r < kinds.size(); ++r) {
        const int isn = kinds.value(r, QStringLiteral("ISN")).toInt();
        ISPAVELE->addItem(kinds.value(r, QStringLiteral("GNOS")).toString(), isn);
        QVariantMap flags;
        for (const QString& c : OrderKindFlagColumns())
            flags.insert(c, kinds.value(r, c));
        m_kindFlags.insert(isn, flags);
    }
}

// The cast holds because the constructor registers a combo box under this name. The blank entry
// with key 0 stands for no programme and has to stay first, as selectData() falls back to index 0.
void OrderHeaderForm::setProgrammes(const kv::db::RowSet& programmes)
{
    auto* box = static_cast<QComboBox*>(control(QStringLiteral("ISSTUDPROGR_UZ")));
    box->clear();
    box->addItem(QString(), 0);
    for (int r = 0; r < programmes.size(); ++r)
        box->addItem(programmes.value(r, QStringLiteral("INOS")).toString() + QStringLiteral("  ")
                         + programmes.value(r, QStringLiteral("GNOS")).toString(),
                     programmes.value(r, QStringLiteral("ISN")).toInt());
}

// Starts with the same blank entry as the programmes. The cut to 50 characters affects only the
// text shown, as the key sits in the entry's data.
void OrderHeaderForm::setSemesters(const kv::db::RowSet& semesters)
{
    auto* box = static_cast<QComboBox*>(control(QStringLiteral("ISSEMESTRIS_UZ")));
    box->clear();
    box->addItem(QString(), 0);
    for (int r = 0; r < semesters.size(); ++r)
        box->addItem((semesters.value(r, QStringLiteral("SEMESTRIS")).toString() + u'-'
                      + semesters.value(r, QStringLiteral("MACIBU_GADS")).toString() + u'-'
                      + semesters.value(r, QStringLiteral("GNOS")).toString())
                         .left(50),
                     semesters.value(r, QStringLiteral("ISN")).toInt());
}

// Columns the map lacks come back as null, and that is how an empty map clears the controls.
void OrderHeaderForm::load(const QVariantMap& h)
{
    const auto v = [&h](const char* c) { return h.value(QString::fromLatin1(c)); };
    const QDate date = v("DATUMS").toDate();
    // This field has no blank state, so a header without a valid date shows the field's minimum,
    // 01.01.1900.
    dtDatums->setDate(date.isValid() ? date : QDate(1900, 1, 1));
    NUMURS->setText(v("NUMURS").toString());
    const QDate signedOn = v("DATUMS_PARAKSTS").toDate();
    DATUMS_PARAKSTS->setText(signedOn.isValid() ? signedOn.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    // Has to come before showKindFields() below, which goes by the kind selected in the box.
    setKindIsn(v("ISPAVELE").toInt());
    FORMULEJUMS->setPlainText(v("FORMULEJUMS").toString());
    PAMATOJUMS->setPlainText(v("PAMATOJUMS").toString());
    QVariantMap targets;
    // Gathers the kind fields for apply(). The five common columns are already set above, and a
    // column with no control here is passed over.
    for (const QString& c : EditableOrderColumns())
        if (!m_controls.contains(c) || c == QLatin1String("DATUMS") || c == QLatin1String("NUMURS")
            || c == QLatin1String("ISPAVELE") || c == QLatin1String("FORMULEJUMS") || c == QLatin1String("PAMATOJUMS"))
            continue;
        else
            targets.insert(c, h.value(c));
    apply(targets);
    showKindFields();
}

// Touches only the columns in the map, so proposing a kind's defaults leaves the other fields
// alone. A column without a control fails every cast and is skipped. A null clears a date or text
// and picks the blank entry in the programme or semester box.
void OrderHeaderForm::apply(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QWidget* w = control(it.key());
        if (auto* d = qobject_cast<QDateEdit*>(w))
            setDateValue(d, it.value());
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(it.value().isValid() ? it.value().toString() : QString());
        else if (auto* b = qobject_cast<QComboBox*>(w))
            selectData(b, it.value());
        else if (it.key() == QLatin1String("EXMATRIKUL_VEIDS")) {
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted while the old choice is cleared.
            m_exmat->setExclusive(false);
            for (QAbstractButton* r : m_exmat->buttons())
                r->setChecked(false);
            m_exmat->setExclusive(true);
            // A null, or a number that has no button, leaves every reason unchecked.
            if (it.value().isValid() && m_exmat->button(it.value().toInt()))
                m_exmat->button(it.value().toInt())->setChecked(true);
        }
    }
}

// Fields hidden for the present kind are returned too, with whatever they hold. Empty looks
// different by type: null for an optional date or the reason, an empty string for a text, 0 for a
// programme, semester or kind.
QVariantMap OrderHeaderForm::values() const
{
    QVariantMap v;
    v.insert(QStringLiteral("DATUMS"), dtDatums->date());
    v.insert(QStringLiteral("NUMURS"), NUMURS->text());
    v.insert(QStringLiteral("ISPAVELE"), kindIsn());
    v.insert(QStringLiteral("FORMULEJUMS"), FORMULEJUMS->toPlainText());
    v.insert(QStringLiteral("PAMATOJUMS"), PAMATOJUMS->toPlainText());
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        if (v.contains(it.key()))
            continue;
        if (auto* d = qobject_cast<QDateEdit*>(it.value()))
            v.insert(it.key(), dateValue(d));
        else if (auto* e = qobject_cast<QLineEdit*>(it.value()))
            v.insert(it.key(), e->text());
        else if (auto* b = qobject_cast<QComboBox*>(it.value()))
            v.insert(it.key(), b->currentData().toInt());
    }
    // The reasons group matches none of the casts above, so its choice is added here; checkedId()
    // is -1 when nothing is picked.
    v.insert(QStringLiteral("EXMATRIKUL_VEIDS"), m_exmat->checkedId() >= 0 ? QVariant(m_exmat->checkedId()) : QVariant());
    return v;
}

// A control is open only while editing and when signing does not lock its column; the wording and
// grounds follow editing alone. Combo boxes and the reasons group have no read-only mode, so they
// are disabled instead.
void OrderHeaderForm::setEditing(bool editing, bool signedOrder)
{
    m_editing = editing;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        QWidget* w = it.value();
        const bool locked = signedOrder && LockedWhenSigned().contains(it.key());
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(!editing || locked);
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->setReadOnly(!editing);
        else if (auto* d = qobject_cast<QDateEdit*>(w))
            d->setReadOnly(!editing || locked);
        else
            w->setEnabled(editing && !locked);
    }
}

// Gives 0 when no kind is selected, since empty data converts to 0.
int OrderHeaderForm::kindIsn() const
{
    return ISPAVELE->currentData().toInt();
}

// An unknown key gives index -1 and leaves no kind selected. It does not fall back to the first
// entry as selectData() does, because that entry is a real kind here and not a blank. The fields
// on show do not follow until showKindFields() is called.
void OrderHeaderForm::setKindIsn(int isn)
{
    const int i = ISPAVELE->findData(isn);
    ISPAVELE->setCurrentIndex(i);
}

// With no kind selected, or one that the last setKinds() did not bring, the flags are made from an
// empty map.
OrderKindFlags OrderHeaderForm::kindFlags() const
{
    return OrderKindFlags::fromValues(m_kindFlags.value(kindIsn()));
}

// Hides all the boxes first, so that none stays from the kind shown before. Only visibility
// changes; the values remain in the controls.
void OrderHeaderForm::showKindFields()
{
    for (const auto& widgets : m_kindRows)
        for (QWidget* w : widgets)
            w->hide();
    for (KindField f : ShownKindFields(kindFlags()))
        for (QWidget* w : m_kindRows.value(static_cast<int>(f)))
            w->show();
}

// Does nothing for a column that has no registered control, such as the signing date.
void OrderHeaderForm::focusColumn(const QString& column)
{
    if (QWidget* w = control(column))
        w->setFocus();
}

} // namespace kv::affairs
