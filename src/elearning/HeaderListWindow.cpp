/*
 * Shows a filtered, sorted list of rows in a grid and edits the header fields of the current row
 * in place, with a dialog that builds the filter. One state (browsing, new or editing) steers it:
 * newRow and editRow leave browsing, saveRow and settleEdits return to it, and refreshButtons
 * turns it into enabled widgets. LoadList is the path that reloads the grid; it then refills the
 * header, tells the subclass and refreshes the buttons. The row as read stays in m_loaded, and
 * saving an existing row writes just the differences from it. Whatever would replace the header
 * settles open edits first.
 */
#include "elearning/HeaderListWindow.h"

#include "core/GridLayouts.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/admin/PickCombo.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WriteFailure.h"
#include "elearning/Widgets.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using kv::core::Record;
using kv::db::Query;

namespace kv::elearning {

// The filter dialog ("Materiālu atlase", "Testu atlase").
class TListFiltrs : public QDialog {
public:
    // Builds the widgets with the widest date range and leaves the three combos empty; run() fills
    // them each time the dialog is shown.
    TListFiltrs(const QString& caption, const kv::core::TableDef& table, QWidget* owner)
        : QDialog(owner)
        , m_table(table)
    {
        setWindowTitle(caption);
        auto* form = new QFormLayout(this);
        auto* dates = new QHBoxLayout;
        from = new kv::ui::DateField(this);
        to = new kv::ui::DateField(this);
        from->setDate(QDate(1900, 1, 1));
        to->setDate(QDate(3000, 12, 31));
        dates->addWidget(from);
        dates->addWidget(new QLabel(QStringLiteral("-"), this));
        dates->addWidget(to);
        form->addRow(QStringLiteral("Datums :"), dates);
        number = new QLineEdit(this);
        form->addRow(QStringLiteral("Numurs :"), number);
        // Takes the member pointers by reference, so one call both creates a combo with its "Visi"
        // box and stores the two in the class.
        auto pick = [&](const QString& label, kv::core::PickCombo*& combo, QCheckBox*& all) {
            auto* row = new QHBoxLayout;
            combo = new kv::core::PickCombo(this);
            all = new QCheckBox(QStringLiteral("Visi"), this);
            row->addWidget(combo, 1);
            row->addWidget(all);
            form->addRow(label, row);
        };
        pick(QStringLiteral("Autors :"), author, allAuthors);
        pick(QStringLiteral("Priekšmets / Kurss :"), course, allCourses);
        pick(QStringLiteral("Tēma :"), topic, allTopics);
        auto* ok = new QPushButton(QStringLiteral("Atlasīt"), this);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        form->addRow(ok);
    }

    // Read the three lists again and show the dialog; the filter after it.
    ListFilter run(const ListFilter& current)
    {
        // The choices are noted before the lists are refilled, because clear() loses them. A combo
        // with key 0, as on the first run, falls back to the filter passed in: key 0 with
        // current.author 7 selects 7.
        const int a = author->key() ? author->key() : current.author;
        const int c = course->key() ? course->key() : current.course;
        const int t = topic->key() ? topic->key() : current.topic;
        author->clear();
        for (const auto& [key, name] : Authors(kv::core::sessionTransaction(), m_table))
            author->addItem(name, key);
        FillKeyedCombo(course, QStringLiteral("SELECT ISN, GNOS FROM N_STUDKURSS ORDER BY GNOS COLLATE WIN1257_LV"));
        FillKeyedCombo(topic, QStringLiteral("SELECT ISN, GNOS FROM N_TEMA ORDER BY GNOS COLLATE WIN1257_LV"));
        author->setKey(a);
        course->setKey(c);
        topic->setKey(t);
        exec(); // however it is closed, the list follows it
        ListFilter f;
        // A date field left invalid falls back to the same outer bound the constructor sets, so
        // the range has two valid ends.
        f.from = from->date().isValid() ? from->date() : QDate(1900, 1, 1);
        f.to = to->date().isValid() ? to->date() : QDate(3000, 12, 31);
        f.number = number->text();
        // A ticked "Visi" overrides the combo and puts key 1 in the filter: author 7 with the box
        // ticked gives 1, unticked gives 7.
        f.author = allAuthors->isChecked() ? 1 : author->key();
        f.course = allCourses->isChecked() ? 1 : course->key();
        f.topic = allTopics->isChecked() ? 1 : topic->key();
        return f;
    }

private:
    // Held by reference, so the table description must outlive the dialog.
    const kv::core::TableDef& m_table;
    kv::ui::DateField* from;
    kv::ui::DateField* to;
    QLineEdit* number;
    kv::core::PickCombo* author;
    kv::core::PickCombo* course;
    kv::core::PickCombo* topic;
    QCheckBox* allAuthors;
    QCheckBox* allCourses;
    QCheckBox* allTopics;
};

// Rights and the stored sort are read once, here. build() must run before the column layout is
// loaded, since it creates the grid and sets the object name the layout is looked up by.
HeaderListWindow::HeaderListWindow(const HeaderWindowSpec& spec, QWidget* owner)
    : QWidget(owner, Qt::Window)
    , m_spec(spec)
{
    setWindowTitle(spec.caption);
    for (int flag = 0; flag < 4; ++flag)
        m_rights[flag] = kv::core::HasRight(spec.rightCode, flag);
    const QString stored = kv::settings::kolvara()->value(spec.orderKey + QStringLiteral("/Kartiba")).toString();
    // The sort comes from the settings as free text and goes into the list query, so a value that
    // is not a known sort of this table is dropped for an empty one.
    m_sort = IsKnownSort(*spec.table, stored) ? stored : QString();
    build();
    kv::core::LoadGridColumns(m_grid, objectName());
}

// Sort and column layout are written here while the grid still exists; as a child widget it is
// deleted by the QWidget destructor, which runs after this body.
HeaderListWindow::~HeaderListWindow()
{
    kv::settings::kolvara()->setValue(m_spec.orderKey + QStringLiteral("/Kartiba"), m_sort);
    kv::core::SaveGridColumns(m_grid, objectName());
}

// A flag outside 0 to 3 answers false instead of reading past the array.
bool HeaderListWindow::allowed(int flag) const
{
    return flag >= 0 && flag < 4 && m_rights[flag];
}

// Creates the list page, its buttons, the header fields and the grid, and wires them. No rows are
// read here; that waits for showEvent.
void HeaderListWindow::build()
{
    auto* outer = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    outer->addWidget(m_pages);
    auto* list = new QWidget(m_pages);
    m_listLayout = new QVBoxLayout(list);
    m_pages->addTab(list, m_spec.firstPage);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, list);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    btNew = button(QStringLiteral("&Jauns"), "btJauns");
    btEdit = button(QStringLiteral("&Labot"), "btLabot");
    btDelete = button(QStringLiteral("&Dzēst"), "btDzest");
    btSave = button(QStringLiteral("&Saglabāt"), "btSaglabat");
    QPushButton* btFilter = button(QStringLiteral("Atlasīt"), "btAtlasit");
    QPushButton* btClose = button(QStringLiteral("A&izvērt"), "btAizvert");
    buttons->addStretch();
    m_listLayout->addLayout(buttons);
    connect(btNew, &QPushButton::clicked, this, &HeaderListWindow::newRow);
    connect(btEdit, &QPushButton::clicked, this, &HeaderListWindow::editRow);
    connect(btSave, &QPushButton::clicked, this, [this] { saveRow(); });
    connect(btDelete, &QPushButton::clicked, this, &HeaderListWindow::deleteRow);
    // Closing by this button only hides the window, so the filter, the sort and even a row being
    // edited are still there when it is shown again.
    connect(btClose, &QPushButton::clicked, this, &QWidget::hide);
    connect(btFilter, &QPushButton::clicked, this, [this] {
        // Edits are settled before the dialog opens, so a cancelled question leaves filter and
        // list as they were.
        if (!settleEdits())
            return;
        // Created on first use and then kept, so its dates, number and ticks carry over to the
        // next run.
        if (!m_filterDialog)
            m_filterDialog = new TListFiltrs(m_spec.filterCaption, *m_spec.table, this);
        m_filter = m_filterDialog->run(m_filter);
        // Key 0 asks for no particular row, as the earlier one may not pass the new filter.
        LoadList(0);
    });

    auto* header = new QFormLayout;
    edDatums = new kv::ui::DateField(list);
    edDatums->setObjectName(QStringLiteral("edDatums"));
    edNumurs = new QLineEdit(list);
    edNumurs->setObjectName(QStringLiteral("edNumurs"));
    edNumurs->setMaxLength(30);
    cmbKurss = new kv::core::PickCombo(list);
    cmbKurss->setObjectName(QStringLiteral("cmbKurss"));
    cmbTema = new kv::core::PickCombo(list);
    cmbTema->setObjectName(QStringLiteral("cmbTema"));
    edGnos = new QLineEdit(list);
    edGnos->setObjectName(QStringLiteral("edGnos"));
    edGnos->setMaxLength(m_spec.table->width(QStringLiteral("GNOS")));
    header->addRow(QStringLiteral("Datums"), edDatums);
    header->addRow(QStringLiteral("Numurs :"), edNumurs);
    header->addRow(QStringLiteral("Priekšm. / Stud.kurss"), cmbKurss);
    header->addRow(QStringLiteral("Tēma"), cmbTema);
    header->addRow(m_spec.titleLabel, edGnos);
    m_listLayout->addLayout(header);
    // The topics depend on the course, so picking another course while a row is edited reloads
    // them and drops the chosen topic.
    connect(cmbKurss, &kv::core::PickCombo::closedUp, this, [this] {
        if (m_state != State::Browsing)
            fillTopics(cmbKurss->key(), 0);
    });

    m_grid = new kv::ui::KeyedGrid(list);
    m_grid->setObjectName(m_spec.table->name == QLatin1String("O_MATERIALS") ? QStringLiteral("grdMateriali")
                                                                              : QStringLiteral("grdTesti"));
    m_grid->setColumns({{QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                        {QStringLiteral("Numurs"), QStringLiteral("NUMURS")},
                        {QStringLiteral("Mācību priekšmets / Studiju kurss"), QStringLiteral("PRIEKSMETS")},
                        {QStringLiteral("Tēma"), QStringLiteral("TEMA")},
                        {QStringLiteral("Nosaukums"), QStringLiteral("GNOS")}});
    m_listLayout->addWidget(m_grid, 1);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The order must match setColumns below the header fields: section 3 sorts by TEMA because
        // TEMA is the fourth column there.
        static const QStringList fields = {QStringLiteral("DATUMS"), QStringLiteral("NUMURS"), QStringLiteral("PRIEKSMETS"),
                                           QStringLiteral("TEMA"), QStringLiteral("GNOS")};
        sortBy(fields.value(section));
    });
    connect(m_grid, &kv::ui::KeyedGrid::currentKeyChanged, this, [this](int key) {
        // LoadList fills the header and tells the subclass itself once the reload is over; without
        // this check the row changes during a reload would do it as well.
        if (m_loading)
            return;
        fillHeader();
        currentChanged(key);
    });
    // moving to the grid ends editing, but never drops edits unasked
    connect(m_grid, &kv::ui::KeyedGrid::focusEntered, this, [this] {
        if (m_state == State::Browsing)
            return;
        // currentKey() is read after the edits are settled. By then the state is browsing, so it
        // gives the grid's row, even if a new row was just dropped.
        if (settleEdits())
            LoadList(currentKey());
        else
            edGnos->setFocus();
    });
    // The column layout is loaded and saved under this name, so changing it loses the widths users
    // have stored.
    setObjectName(m_spec.table->name == QLatin1String("O_MATERIALS") ? QStringLiteral("TO_Materiali")
                                                                      : QStringLiteral("TO_Tests"));
    resize(900, 600);
}

// The list is read again at each showing, but not when showing is refused, and not while a row is
// being edited, so hiding and showing keeps unsaved input.
void HeaderListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!kv::core::AllowShowing(this, m_spec.rightCode))
        return;
    if (m_state == State::Browsing)
        LoadList(currentKey());
}

// The grid still has its earlier row current while a new one is typed, so that row's key must not
// be given out as the new row's.
int HeaderListWindow::currentKey() const
{
    return m_state == State::New ? 0 : m_grid->currentKey();
}

// If the user answers Yes in settleEdits, saveRow has already reloaded the list once; this call
// then reloads it with its own key, which decides the current row.
bool HeaderListWindow::LoadList(int key)
{
    if (m_state != State::Browsing && !settleEdits())
        return false;
    m_state = State::Browsing;
    QVariantMap params;
    const QString sql = HeaderListSql(*m_spec.table, m_filter, m_sort, access(), params);
    m_loading = true;
    try {
        m_grid->reload(sql, params, key);
    } catch (const kv::db::DbError&) {
        // a refused filter or order: the live rows alone, access kept
        QVariantMap plain;
        // m_filter and m_sort are left as they are, so the next load tries them again.
        m_grid->reload(HeaderListSql(*m_spec.table, {}, {}, access(), plain), plain, key);
    }
    m_loading = false;
    fillHeader();
    currentChanged(m_grid->currentKey());
    refreshButtons();
    return true;
}

void HeaderListWindow::fillTopics(int course, int topic)
{
    FillKeyedCombo(cmbTema, QStringLiteral("SELECT ISN, GNOS FROM N_TEMA WHERE ISSTUDKURSS = :K ORDER BY GNOS COLLATE WIN1257_LV"),
                   {{QStringLiteral("K"), course}});
    cmbTema->setKey(topic);
}

// Copies the grid's current row into m_loaded and the fields. changedValues compares against that
// copy, so the two must be filled together. With no current row m_loaded stays empty and the
// fields are filled from empty values.
void HeaderListWindow::fillHeader()
{
    m_loaded.clear();
    const int key = m_grid->currentKey();
    if (key > 0)
        for (const QString& c : m_spec.table->columnNames())
            m_loaded.insert(c, m_grid->currentValue(c));
    // The course list is read only when the combo is empty, which saves a query at each row
    // change; newRow clears it to have it read afresh.
    if (cmbKurss->count() == 0)
        FillKeyedCombo(cmbKurss, QStringLiteral("SELECT ISN, GNOS FROM N_STUDKURSS ORDER BY GNOS COLLATE WIN1257_LV"));
    // The column can arrive as a date-time or as a plain date, and either is reduced to its day.
    const QVariant d = m_grid->currentValue(QStringLiteral("DATUMS"));
    edDatums->setDate(d.typeId() == QMetaType::QDateTime ? d.toDateTime().date() : d.toDate());
    edNumurs->setText(m_loaded.value(QStringLiteral("NUMURS")).toString());
    const int course = m_grid->currentValue(QStringLiteral("ISSTUDKURSS")).toInt();
    cmbKurss->setKey(course);
    // The topics of the row's course have to be loaded before its topic can be selected among
    // them.
    fillTopics(course, m_loaded.value(QStringLiteral("ISTEMA")).toInt());
    edGnos->setText(m_loaded.value(QStringLiteral("GNOS")).toString());
}

// Rights 1, 2 and 3 open edit, new and delete. Save needs no check of its own, because editing
// starts only through newRow or editRow, which test theirs.
void HeaderListWindow::refreshButtons()
{
    const bool browsing = m_state == State::Browsing;
    btNew->setEnabled(browsing && m_rights[2]);
    btEdit->setEnabled(browsing && m_rights[1]);
    btDelete->setEnabled(browsing && m_rights[3]);
    btSave->setEnabled(!browsing);
    for (QWidget* w : std::initializer_list<QWidget*>{edDatums, edNumurs, cmbKurss, cmbTema, edGnos})
        w->setEnabled(!browsing);
    editingChanged(!browsing);
}

// Opens an empty header with today's date, course 1 and no topic. Nothing is written until
// saveRow.
void HeaderListWindow::newRow()
{
    if (!m_rights[2] || !settleEdits())
        return;
    cmbKurss->clear(); // the course list is read again
    FillKeyedCombo(cmbKurss, QStringLiteral("SELECT ISN, GNOS FROM N_STUDKURSS ORDER BY GNOS COLLATE WIN1257_LV"));
    m_state = State::New;
    // Without this the previous row's DATUMS would still be found by headerValues, which could
    // then give its time to the new row.
    m_loaded.clear();
    edDatums->setDate(kv::clock::today());
    edNumurs->clear();
    cmbKurss->setKey(1);
    fillTopics(1, 0);
    cmbTema->setCurrentIndex(-1);
    edGnos->clear();
    // Key 0 tells the subclass that no stored row is current.
    currentChanged(0);
    refreshButtons();
    edDatums->setFocus();
}

void HeaderListWindow::editRow()
{
    if (!m_rights[1] || m_grid->currentKey() < 1)
        return;
    m_state = State::Editing;
    refreshButtons();
    edDatums->setFocus();
}

// Starts from the subclass's values and adds the header columns, which win if a name occurs in
// both.
Record HeaderListWindow::headerValues() const
{
    Record r = extraValues();
    const QDate day = edDatums->date();
    QDateTime when(day, m_spec.dayOnly ? QTime(0, 0) : kv::clock::now().time());
    // With times kept, a row stored as 5 March 14:20 and still showing 5 March keeps 14:20; moved
    // to 6 March it gets the present time of day.
    if (!m_spec.dayOnly && m_loaded.value(QStringLiteral("DATUMS")).toDateTime().date() == day)
        when = m_loaded.value(QStringLiteral("DATUMS")).toDateTime(); // the day kept: its time too
    r.insert(QStringLiteral("DATUMS"), m_spec.dayOnly ? QVariant(day) : QVariant(when));
    r.insert(QStringLiteral("NUMURS"), edNumurs->text());
    r.insert(QStringLiteral("ISTEMA"), cmbTema->key());
    r.insert(QStringLiteral("GNOS"), edGnos->text());
    return r;
}

// A new row gives all its values, an edited one only the columns that differ from m_loaded. DATUMS
// is compared by day, as the field shows no time. The others are compared as text, so a null and
// an empty number count as equal.
Record HeaderListWindow::changedValues() const
{
    const Record now = headerValues();
    if (m_state == State::New)
        return now;
    Record changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QVariant was = m_loaded.value(it.key());
        const bool same = it.key() == QLatin1String("DATUMS")
            ? (was.typeId() == QMetaType::QDateTime ? was.toDateTime().date() : was.toDate()) == edDatums->date()
            : was.toString() == it.value().toString();
        if (!same)
            changed.insert(it.key(), it.value());
    }
    return changed;
}

// Checks, writes and reloads, in that order. A refused check or a database error leaves the state
// alone, so the typed values stay open for another try.
bool HeaderListWindow::saveRow()
{
    if (m_state == State::Browsing)
        return false;
    const Record values = headerValues();
    const Refusal r = m_spec.table->name == QLatin1String("O_MATERIALS") ? CheckMaterial(values) : CheckTest(values);
    if (r.refused()) {
        kv::prompts().message(r.message, kv::Prompts::Icon::Warning, {}, this);
        (r.field == QLatin1String("ISTEMA") ? static_cast<QWidget*>(cmbTema) : edGnos)->setFocus();
        return false;
    }
    // Key 0 stands for a new row; the key returned by the save is the one made current afterwards.
    int key = m_state == State::New ? 0 : m_grid->currentKey();
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        key = SaveElearningRow(uow.transaction(), *m_spec.table, key, changedValues());
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
        return false;
    }
    // Must come before LoadList, which would otherwise take the row as unsaved and ask about it
    // again.
    m_state = State::Browsing;
    LoadList(key);
    return true;
}

// Works only while browsing, so the title in the question, taken from m_loaded, belongs to the row
// whose key is deleted.
void HeaderListWindow::deleteRow()
{
    const int key = m_grid->currentKey();
    if (!m_rights[3] || m_state != State::Browsing || key < 1)
        return;
    if (kv::prompts().ask(m_spec.deleteAsk + m_loaded.value(QStringLiteral("GNOS")).toString() + QStringLiteral(" ?"),
                          kv::Prompts::Buttons::OkCancel, {}, kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Ok)
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        DeleteElearningRow(uow.transaction(), *m_spec.table, key);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Delete, kv::ui::DescribeFailure(e));
        return;
    }
    // The neighbour is looked up before the reload, while the deleted row is still in the grid.
    LoadList(m_grid->neighbourKey());
}

void HeaderListWindow::sortBy(const QString& field)
{
    if (!settleEdits())
        return;
    // Replaced only once edits are settled, so a cancelled click keeps the old order.
    m_sort = SortExpression(*m_spec.table, field);
    LoadList(m_grid->currentKey());
}

// A true result means the state is browsing again and the caller may move on.
bool HeaderListWindow::settleEdits()
{
    if (m_state == State::Browsing)
        return true;
    // An edit without differences ends silently. A new row is always asked about, even untouched,
    // because changedValues returns all its values.
    if (changedValues().isEmpty() && !extraChanged() && m_state == State::Editing) {
        m_state = State::Browsing;
        refreshButtons();
        return true;
    }
    switch (kv::prompts().ask(QStringLiteral("Vai saglabāt izmaiņas ?"), kv::Prompts::Buttons::YesNoCancel, {},
                              kv::Prompts::Icon::Question, this)) {
    case kv::Prompts::Answer::Yes:
        // A refused or failed save returns false too, which keeps the caller from leaving the row.
        return saveRow();
    case kv::Prompts::Answer::No:
        m_state = State::Browsing;
        // The grid kept its current row throughout, so the header goes back to that row, also
        // after a dropped new one.
        fillHeader();
        currentChanged(m_grid->currentKey());
        refreshButtons();
        return true;
    default:
        return false;
    }
}

} // namespace kv::elearning
