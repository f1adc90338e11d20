/*
 * Narrows the students by programme, course, group, plan and status and lets the user tick some of
 * them. Changes run downwards: a new programme refills courses, groups and plans, a new course
 * refills groups and plans, a new group refills plans, and each then rebuilds the student list
 * through filter(). exec() and execFrom() first call activate(), which reloads the upper boxes and
 * resets the public results. collectSelection() fills those results just before accepting, so a
 * closed dialog leaves them at their reset values.
 */
#include "masterdata/students/TStudentuAtlase.h"

#include "core/MyProcLookups.h"
#include "core/PickerLists.h"
#include "core/Session.h"
#include "core/ValueItems.h"
#include "masterdata/students/StudentWidgets.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::masterdata {

namespace {
// Qt::UserRole itself is taken by the programme's key, which currentData() reads, so the short
// name sits one role higher.
constexpr int kShortNameRole = Qt::UserRole + 1;
}

namespace {
// The same number as the role above does no harm: this one is used on the items of the student
// list, the other on those of the programme box.
constexpr int KeyRole = Qt::UserRole + 1;
}

TStudentuAtlase::TStudentuAtlase(QWidget* parent)
    : QDialog(parent)
    , m_programme(new QComboBox(this))
    , m_course(new QComboBox(this))
    , m_group(new QComboBox(this))
    , m_plan(new QComboBox(this))
    , m_allProgrammes(new QCheckBox(QStringLiteral("Visas"), this))
    , m_allCourses(new QCheckBox(QStringLiteral("Visi"), this))
    , m_allGroups(new QCheckBox(QStringLiteral("Visi"), this))
    , m_status(new QButtonGroup(this))
    , m_students(new QListWidget(this))
{
    setObjectName(QStringLiteral("TStudentuAtlase"));
    setWindowTitle(QStringLiteral("Studentu atlase"));
    setModal(true);
    m_programme->setObjectName(QStringLiteral("cmbStudProgr"));
    m_course->setObjectName(QStringLiteral("cmbKurss"));
    m_group->setObjectName(QStringLiteral("cmbGrupa"));
    m_plan->setObjectName(QStringLiteral("cmbIndividPlans"));
    m_allProgrammes->setObjectName(QStringLiteral("chkVisasProgr"));
    m_allCourses->setObjectName(QStringLiteral("chkVisiKursi"));
    m_allGroups->setObjectName(QStringLiteral("chkVisasGrupas"));
    m_students->setObjectName(QStringLiteral("chkStudenti"));
    m_students->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The positions count, not the texts: filter() passes the index on, and SelectionSql reads 0
    // as any plan, 1 as no individual plan and 2 or more as a plan matched by its text.
    m_plan->addItems({QStringLiteral("Visi"), QStringLiteral("Bez ind.plana")});

    auto* form = new QFormLayout;
    // A null check box gives a row with the combo box alone, as the plan row has.
    auto boxRow = [&](QComboBox* box, QCheckBox* all) {
        auto* h = new QHBoxLayout;
        h->addWidget(box, 1);
        if (all)
            h->addWidget(all);
        return h;
    };
    form->addRow(QStringLiteral("Studiju programma :"), boxRow(m_programme, m_allProgrammes));
    form->addRow(QStringLiteral("Kurss :"), boxRow(m_course, m_allCourses));
    form->addRow(QStringLiteral("Grupa :"), boxRow(m_group, m_allGroups));
    form->addRow(QStringLiteral("Individuālie plāni :"), boxRow(m_plan, nullptr));
    auto* statusRow = new QHBoxLayout;
    AddStatusRadios(m_status, statusRow, this);
    form->addRow(statusRow);

    auto* buttons = new QHBoxLayout;
    QPushButton* select = AddButton(buttons, "btAtlasit", QStringLiteral("Atlasīt"), this);
    QPushButton* invert = AddButton(buttons, "btReverss", QStringLiteral("Reverss"), this);
    buttons->addStretch();
    QPushButton* close = AddButton(buttons, "btClose", QStringLiteral("Aizvērt"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_students, 1);
    layout->addLayout(buttons);
    resize(560, 620);

    connect(select, &QPushButton::clicked, this, &TStudentuAtlase::collectSelection);
    connect(invert, &QPushButton::clicked, this, &TStudentuAtlase::invertTicks);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // activated and clicked are sent for the user's actions only, not when code fills a box or
    // sets its index. The refills below therefore do not set off further handlers, and
    // presetFilter has to call the handlers itself.
    connect(m_programme, &QComboBox::activated, this, &TStudentuAtlase::programmeChanged);
    connect(m_allProgrammes, &QCheckBox::clicked, this, &TStudentuAtlase::programmeChanged);
    connect(m_course, &QComboBox::activated, this, &TStudentuAtlase::courseChanged);
    connect(m_allCourses, &QCheckBox::clicked, this, &TStudentuAtlase::courseChanged);
    connect(m_group, &QComboBox::activated, this, &TStudentuAtlase::groupChanged);
    // This box goes straight to the student list, since the plans are looked up by the group's
    // value and do not depend on whether all groups are ticked.
    connect(m_allGroups, &QCheckBox::clicked, this, &TStudentuAtlase::fillStudentList);
    connect(m_plan, &QComboBox::activated, this, &TStudentuAtlase::fillStudentList);
    connect(m_status, &QButtonGroup::idClicked, this, &TStudentuAtlase::fillStudentList);
}

// Only database errors are caught. The work stops at the failing statement, boxes filled before it
// keep their new content, and the caller carries on after the message.
void TStudentuAtlase::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Studentu sarakstu neizdevās nolasīt !!!"), e.serverText(), this);
    }
}

int TStudentuAtlase::exec()
{
    activate();
    return QDialog::exec();
}

int TStudentuAtlase::execFrom(int programme, const QString& courseYear, const QString& group)
{
    // The boxes must be filled first, because presetFilter can only choose among the items they
    // hold.
    activate();
    presetFilter(programme, courseYear, group);
    return QDialog::exec();
}

// Works from programme to course to group, because each handler refills the boxes below it. With
// course "2" and group "B", B is looked up only after the groups of course 2 are loaded; the other
// way round, the refill could discard it. A value that is not found leaves the box at its present
// choice.
void TStudentuAtlase::presetFilter(int programme, const QString& courseYear, const QString& group)
{
    // Zero or a negative key means no preset. When the programme is already current, the handler
    // is skipped and the lists from activate() stand.
    if (const int i = m_programme->findData(programme); programme > 0 && i >= 0 && i != m_programme->currentIndex()) {
        m_programme->setCurrentIndex(i);
        programmeChanged();
    }
    // The blank test is separate from the search, so a blank course asks for nothing even if the
    // box has an empty item.
    if (const int i = kv::core::FindValue(m_course, courseYear.trimmed()); !courseYear.trimmed().isEmpty() && i >= 0
                                                                  && i != m_course->currentIndex()) {
        m_course->setCurrentIndex(i);
        courseChanged();
    }
    if (const int i = kv::core::FindValue(m_group, group.trimmed()); !group.trimmed().isEmpty() && i >= 0
                                                            && i != m_group->currentIndex()) {
        m_group->setCurrentIndex(i);
        groupChanged();
    }
}

void TStudentuAtlase::activate()
{
    guarded([this] {
        // The box is emptied before the query, so a failed read leaves no programmes from an
        // earlier showing.
        m_programme->clear();
        const kv::db::RowSet rs = kv::core::ProgrammeChoices(kv::core::sessionTransaction(),
                                                             kv::core::ProgrammeOrder::ByShortName);
        // the short name and the full name, as one item; the result text is the short name
        for (const QVariantList& r : rs.rows) { // ISN, INOS, GNOS
            const QString shortName = r.value(1).toString();
            const QString fullName = r.value(2).toString();
            kv::core::AddValueItem(m_programme,
                                   fullName.isEmpty() ? shortName : shortName + QStringLiteral("  –  ") + fullName,
                                   r.value(0).toInt());
            // The visible text may also contain the full name, so collectSelection reads the short
            // name from this role.
            m_programme->setItemData(m_programme->count() - 1, shortName, kShortNameRole);
            m_programme->setItemData(m_programme->count() - 1, kv::core::ShownText(fullName), Qt::ToolTipRole);
        }
        // Without programmes the index is -1; currentData() is then invalid and the key below
        // becomes 0.
        m_programme->setCurrentIndex(m_programme->count() > 0 ? 0 : -1);
        const int programme = m_programme->currentData().toInt();
        kv::core::FillCourseCombo(m_course, programme, false);
        kv::core::FillGroupCombo(m_group, programme, kv::core::CurrentValue(m_course), false, false);
    });
    // Called outside guarded() because it guards itself, and it runs even when filling the boxes
    // failed.
    fillStudentList();
    // A dialog object shown again would otherwise hand back the previous ticks after being closed
    // without a choice.
    IsnList.clear();
    ProgrammeText = QStringLiteral("Visas");
    CourseText = QStringLiteral("Visi");
    GroupText = QStringLiteral("Visas");
}

SelectionFilter TStudentuAtlase::filter() const
{
    SelectionFilter f;
    f.allProgrammes = m_allProgrammes->isChecked();
    f.programmeIsn = m_programme->currentData().toInt();
    f.allCourses = m_allCourses->isChecked();
    f.course = kv::core::CurrentValue(m_course);
    f.allGroups = m_allGroups->isChecked();
    f.group = kv::core::CurrentValue(m_group);
    // A combo box with nothing chosen reports -1, which becomes 0 and so means any plan.
    f.planIndex = std::max(0, m_plan->currentIndex());
    f.planText = kv::core::CurrentValue(m_plan);
    f.status = StatusOf(m_status);
    return f;
}

// Reads the course box's current value, so after a programme change it must run once the courses
// have been refilled.
void TStudentuAtlase::refillGroups()
{
    kv::core::FillGroupCombo(m_group, m_programme->currentData().toInt(), kv::core::CurrentValue(m_course),
                             m_allProgrammes->isChecked(), m_allCourses->isChecked());
}

void TStudentuAtlase::refillPlans()
{
    kv::core::FillIndividualPlanCombo(m_plan, m_programme->currentData().toInt(), kv::core::CurrentValue(m_course),
                                      kv::core::CurrentValue(m_group));
}

void TStudentuAtlase::programmeChanged()
{
    guarded([this] {
        // The order of the three refills is fixed: groups are looked up by the course just filled
        // in, and plans by both course and group.
        kv::core::FillCourseCombo(m_course, m_programme->currentData().toInt(), m_allProgrammes->isChecked());
        refillGroups();
        refillPlans();
    });
    fillStudentList();
}

void TStudentuAtlase::courseChanged()
{
    guarded([this] {
        refillGroups();
        refillPlans();
    });
    fillStudentList();
}

void TStudentuAtlase::groupChanged()
{
    guarded([this] { refillPlans(); });
    fillStudentList();
}

// Every rebuild starts with no ticks, so changing any filter drops those already made. The list is
// cleared outside the guarded part, and the students are read in full before the first item is
// added, so a database error leaves it empty, not half filled.
void TStudentuAtlase::fillStudentList()
{
    m_students->clear();
    guarded([this] {
        for (const SelectableStudent& s : SelectableStudents(filter())) {
            QListWidgetItem* item = kv::core::AddValueItem(m_students, s.text);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // The key travels with the item, since two students can have the same name.
            item->setData(KeyRole, s.isn);
        }
    });
}

// With the first and third of three students ticked, only the second is ticked afterwards. Nothing
// is read from the database again.
void TStudentuAtlase::invertTicks()
{
    for (int i = 0; i < m_students->count(); ++i) {
        QListWidgetItem* item = m_students->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// A text is replaced only where its "all" box is off; the others keep the defaults set by
// activate(). The dialog is accepted even with no student ticked, so the caller has to look at
// IsnList to see whether any were chosen.
void TStudentuAtlase::collectSelection()
{
    if (!m_allProgrammes->isChecked())
        ProgrammeText = m_programme->currentData(kShortNameRole).toString();
    if (!m_allCourses->isChecked())
        CourseText = kv::core::CurrentValue(m_course);
    if (!m_allGroups->isChecked())
        GroupText = kv::core::CurrentValue(m_group);
    // The keys are gathered in the order of the list, which is by name and not by number.
    QList<int> keys;
    for (int i = 0; i < m_students->count(); ++i)
        if (m_students->item(i)->checkState() == Qt::Checked)
            keys << m_students->item(i)->data(KeyRole).toInt();
    IsnList = JoinKeys(keys);
    accept();
}

} // namespace kv::masterdata
