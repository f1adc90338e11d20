/*
 * Shows a student's orders, grades and study plan as three pages of the card. Each gets the
 * student through reload(), which reads the rows anew and settles which buttons are on. Orders and
 * the plan are plain widgets around a grid; grades is a StudentCardList, which brings the shared
 * list actions, with a filter, computed columns and a credit sum added. Further work is passed on:
 * an order opens in its own window through the Registry, a grade in the editor from
 * GradeEditors(), and marked plan rows go to GradesFromPlanRows().
 */
#include "masterdata/students/StudentRecordTabs.h"
#include "core/ui/WriteFailure.h"
#include "core/TeachingRights.h"

#include "core/GradeEditor.h"
#include "core/MyProcTexts.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/ui/GridColumns.h"
#include "core/ui/KeyedGrid.h"
#include "masterdata/students/StudentTabs.h"
#include "masterdata/students/StudentWidgets.h"
#include "platform/prompts/Prompts.h"

#include <QAction>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace kv::masterdata {

using kv::ui::AlignRight;
using kv::ui::CellFormat;
using kv::ui::GridColumn;

namespace {

// Cuts the two long order texts to 200 characters for their cells; a shorter or empty value comes
// through unchanged.
QString first200(const QVariant& v)
{
    return v.toString().left(200);
}

} // namespace

StudentOrdersTab::StudentOrdersTab(QWidget* parent)
    : QWidget(parent)
    , m_grid(new kv::ui::KeyedGrid(this))
{
    m_grid->setObjectName(QStringLiteral("grdN_STUDENTS_Paveles"));
    // openOrder() passes the current row's key on as the order, so StudentOrdersSql() has to
    // deliver ISPAVELE.
    m_grid->rows()->setKeyField(QStringLiteral("ISPAVELE"));
    m_grid->setColumns({
        {QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Spēkā no"), QStringLiteral("DATUMS_PARAKSTS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Numurs"), QStringLiteral("NUMURS")},
        {QStringLiteral("Kurss"), QStringLiteral("KURSS"), AlignRight},
        {QStringLiteral("Rīkojums"), QStringLiteral("PAVELES_VEIDS")},
        {QStringLiteral("Formulējums"), QStringLiteral("FORMULEJUMS"), kv::ui::AlignLeft, CellFormat::Text, &first200},
        {QStringLiteral("Pamatojums"), QStringLiteral("PAMATOJUMS"), kv::ui::AlignLeft, CellFormat::Text, &first200},
        {QStringLiteral("Pavēles ID"), QStringLiteral("ISPAVELE"), AlignRight},
    });
    auto* row = new QHBoxLayout;
    m_find = AddButton(row, "btMekletPaveli", QStringLiteral("Meklēt rīkojumu"));
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);
    connect(m_find, &QPushButton::clicked, this, &StudentOrdersTab::openOrder);
    connect(m_grid, &kv::ui::KeyedGrid::chosen, this, [this] { openOrder(); });
}

void StudentOrdersTab::reload(const CardStudent& student)
{
    LoadStudentRows(m_grid, StudentOrdersSql(), student.isn, this);
    // the orders window belongs to student affairs; until it exists the button stays off
    m_find->setEnabled(kv::core::Registry::instance().hasWindow(QString::fromLatin1(kv::ids::Orders)));
}

void StudentOrdersTab::openOrder()
{
    const int order = m_grid->currentKey();
    // A key of 0 means there is no order to open. The window is asked for again because a choice
    // in the grid gets here without the button that reload() switches off.
    if (order == 0 || !kv::core::Registry::instance().hasWindow(QString::fromLatin1(kv::ids::Orders)))
        return;
    // the orders window narrows its filter to this order's date and number
    kv::core::Registry::instance().openWindow(QString::fromLatin1(kv::ids::Orders), window(),
        {{QStringLiteral("OrderIsn"), order},
         {QStringLiteral("Date"), m_grid->currentValue(QStringLiteral("DATUMS"))},
         {QStringLiteral("Number"), m_grid->currentValue(QStringLiteral("NUMURS"))}});
}

// Called while the base constructor's arguments are being made, so it must not touch the object's
// members. StudentCardList then sets the embedded, quick search and close-on-choice options
// itself.
StudentGradesTab::Config StudentGradesTab::configuration()
{
    Config c;
    c.caption = QStringLiteral("Sekmes");
    c.rightsCode = kv::teaching::rights::GradeSheets;
    c.editAllowsView = true; // "Labot/Skatīt" opens for viewing with the view flag
    c.editCaption = QStringLiteral("Labot/Skatīt");
    c.table = QStringLiteral("O_ATZIMES");
    return c;
}

StudentGradesTab::StudentGradesTab(QWidget* parent)
    : StudentCardList(QStringLiteral("StudentGradesTab"), configuration(), parent)
    , m_filter(new QButtonGroup(this))
    , m_sum(new QLineEdit(this))
{
    grid()->setObjectName(QStringLiteral("grdN_STUDENTSSekmes"));
    // GRADE_TEXT and TEACHER are filled by listRows(), so their names have to match the ones
    // appended there. An invalid VEIDS gives an empty cell, since toInt() would turn it into type
    // 0.
    setColumns({
        {QStringLiteral("Semestris"), QStringLiteral("SEMESTRIS"), AlignRight},
        {QStringLiteral("Māc. gads"), QStringLiteral("MAC_GADS")},
        {QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Atzīme"), QStringLiteral("GRADE_TEXT")},
        {QStringLiteral("Studiju kurss"), QStringLiteral("STUDKURSS")},
        {QStringLiteral("Vērt.veids"), QStringLiteral("VEIDS"), kv::ui::AlignLeft, CellFormat::Text,
         [](const QVariant& v) { return v.isValid() ? kv::core::AssessmentTypeText(v.toInt()) : QString(); }},
        {QStringLiteral("Docētājs"), QStringLiteral("TEACHER")},
        {QStringLiteral("Kredītp."), QStringLiteral("KREDITPUNKTI"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("ECTS"), QStringLiteral("ECTS_PUNKTI"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Eks.lp.Nr."), QStringLiteral("LAPAS_NR")},
    });
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Sekmju atlase"), this));
    const QStringList items = {QStringLiteral("Visas"), QStringLiteral("Nokārtotais"), QStringLiteral("Nenokārtotais")};
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], this);
        r->setObjectName(QStringLiteral("rdSekmjuAtlase_%1").arg(i));
        m_filter->addButton(r, i);
        filterRow->addWidget(r);
    }
    m_filter->button(0)->setChecked(true);
    filterRow->addStretch();
    m_sum->setObjectName(QStringLiteral("shKreditp"));
    m_sum->setReadOnly(true);
    m_sum->setMaximumWidth(80);
    filterRow->addWidget(new QLabel(QStringLiteral("Kredītpunkti :"), this));
    filterRow->addWidget(m_sum);
    filterArea()->addLayout(filterRow);
    // idClicked comes from a click and not from setChecked(), so checking the first button above
    // does not read the list before reload() has given a student.
    connect(m_filter, &QButtonGroup::idClicked, this, [this] { refreshList(); });
}

QString StudentGradesTab::studentSql() const
{
    // checkedId() is -1 when no button is checked; the lower bound turns that into 0, the entry
    // "Visas".
    return StudentGradesSql(std::max(0, m_filter->checkedId()));
}

kv::db::RowSet StudentGradesTab::listRows() const
{
    kv::db::RowSet rs = StudentCardList::listRows();
    // the grade in words and the teacher's name, made once per reading
    rs.columns << QStringLiteral("GRADE_TEXT") << QStringLiteral("TEACHER");
    // Appending at the end leaves the positions of the statement's own columns unchanged. Each row
    // must then get its two values in the order the names were added, grade text before teacher,
    // or the cells would be swapped.
    const int grade = rs.columnIndex(QStringLiteral("ATZIME")), kind = rs.columnIndex(QStringLiteral("VEIDS"));
    const int first = rs.columnIndex(QStringLiteral("VARDS")), last = rs.columnIndex(QStringLiteral("UZVARDS"));
    for (QVariantList& row : rs.rows) {
        // An invalid grade becomes an empty text; toInt() alone would pass it on as grade 0.
        const QVariant g = row.value(grade);
        row << (g.isValid() ? kv::core::GradeText(g.toInt(), row.value(kind).toInt(), kv::core::GradeLatvian) : QString())
            << row.value(first).toString() + u' ' + row.value(last).toString();
    }
    // Made from the rows just read, so the sum follows the filter and is renewed with each
    // reading.
    m_sum->setText(kv::ui::FormatNumber(CreditPointSum(rs), 1));
    return rs;
}

void StudentGradesTab::actionsUpdated()
{
    // The shared rule runs first and the step below only switches more off, so neither can undo
    // the other. Deleting is left as it is, because deleteRequest() does not use the grade editor.
    StudentCardList::actionsUpdated();
    // the one-grade editor belongs to the teaching process, which provides it
    if (!kv::core::GradeEditors())
        for (QAction* a : {newAction(), copyAction(), editAction()})
            a->setEnabled(false);
}

int StudentGradesTab::runEditor(int editKey)
{
    kv::core::GradeEditor* editor = kv::core::GradeEditors();
    const CardStudent& s = student();
    // Repeats the conditions of actionsUpdated(), so a call that does not come from an enabled
    // action ends with 0 instead of using a null editor or student key 0.
    if (!editor || s.isn <= 0)
        return 0;
    return editor->editGrade(this, editKey, s.programmeIsn, s.isn, s.name);
}

// The course name comes from the grid's current row while the key is passed in, so both have to
// mean the same row for the request to name the right course.
kv::ui::DeleteRequest StudentGradesTab::deleteRequest(int key) const
{
    // the usual refusals and question; the delete and its log row go together
    return GradeDeleteRequest(key, grid()->currentValue(QStringLiteral("STUDKURSS")).toString());
}

StudentPlanTab::StudentPlanTab(QWidget* parent)
    : QWidget(parent)
    , m_grid(new kv::ui::KeyedGrid(this))
{
    m_grid->setObjectName(QStringLiteral("grdO_STUDPLANI"));
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setColumns({
        {QStringLiteral("Māc.gads"), QStringLiteral("MAC_GADS")},
        {QStringLiteral("Sem."), QStringLiteral("SEMESTRIS"), AlignRight},
        {QStringLiteral("Studiju kurss"), QStringLiteral("STUDKURSS")},
        {QStringLiteral("Kontr.Veids"), QStringLiteral("KONTR_VEIDS"), kv::ui::AlignLeft, CellFormat::Text,
         [](const QVariant& v) { return v.isValid() ? kv::core::AssessmentTypeText(v.toInt()) : QString(); }},
        {QStringLiteral("Kredītp."), QStringLiteral("KREDITPUNKTI"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Ects punkti"), QStringLiteral("ECTS_PUNKTI"), AlignRight, CellFormat::Fixed1},
        {QStringLiteral("Stundas"), QStringLiteral("STUNDAS"), AlignRight},
        {QStringLiteral("Pārskaitīts - mācību iestāde"), QStringLiteral("PARS_SKOLA")},
        {QStringLiteral("Pārsk.dok.nr."), QStringLiteral("PARS_NR")},
        {QStringLiteral("Pārsk.dat."), QStringLiteral("PARS_DAT"), kv::ui::AlignLeft, CellFormat::Date},
    });
    auto* row = new QHBoxLayout;
    m_exam = AddButton(row, "btExamLapas", QStringLiteral("No iezīmētajiem veidot eksamenācijas lapas"));
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);
    connect(m_exam, &QPushButton::clicked, this, &StudentPlanTab::makeExamRows);
}

void StudentPlanTab::reload(const CardStudent& student)
{
    m_student = student;
    // The button needs a stored student as well as the right to add grade sheets. makeExamRows()
    // asks for the right again at the click, because this state is only as fresh as the last
    // reload().
    m_exam->setEnabled(student.isn > 0 && kv::core::HasRight(kv::teaching::rights::GradeSheets, kv::core::New));
    LoadStudentRows(m_grid, StudentPlanSql(), student.isn, this);
}

void StudentPlanTab::makeExamRows()
{
    if (!kv::core::HasRight(kv::teaching::rights::GradeSheets, kv::core::New))
        return;
    QList<int> keys;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        keys << m_grid->rows()->keyOf(index);
    // Rows without a key are dropped before the empty check: a selection giving 41, 0 and 57 goes
    // on as 41 and 57, while one giving only 0 ends in the message.
    keys.removeAll(0);
    if (keys.isEmpty()) {
        kv::prompts().message(QStringLiteral("Lūdzu atlasat vismaz vienu studiju kursu !!!"), kv::Prompts::Icon::Warning,
                              {}, this);
        return;
    }
    // Only database errors are reported here; any other exception passes through.
    try {
        GradesFromPlanRows(keys);
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e), QStringLiteral("Eksāmenu lapu ierakstus neizdevās izveidot !!!"));
    }
}

} // namespace kv::masterdata
