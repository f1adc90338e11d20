// The grade window's rows: the grid and the boxes of the current row, where
// marks and dates are typed and stored, and the operations that add, delete
// and import rows.

#include "teaching/TO_AtzimesEdit.h"

#include "core/DateFormat.h"
#include "core/MyProcTexts.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/StudentSelector.h"
#include "core/TeachingRights.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "core/ui/WindowParts.h"
#include "core/ui/WriteFailure.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "teaching/GradeImport.h"
#include "teaching/GradeWindowParts.h"
#include "core/ValueItems.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace kv::teaching {

namespace {

using kv::teaching::rights::GradeSheets;

// A date column missing from this list would fall through to the plain toString at the end of
// cellText and lose the program's date format.
bool isDateColumn(const QString& c)
{
    return c == QLatin1String("DATUMS") || c == QLatin1String("TERMINS") || c == QLatin1String("IESUT_DAT");
}

// Turns a stored value into the text shown, for the grid's cells and the row's boxes alike.
// rowFieldEdited compares typed text with its result, so changing a format here also changes what
// counts as an edit.
QString cellText(const QString& column, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (isDateColumn(column))
        return v.toDate().toString(kv::core::kDateFormat);
    if (column == QLatin1String("VEIDS"))
        return kv::core::AssessmentTypeText(v.toInt());
    // numbers with the workstation's separator, as the program shows every number
    if (column == QLatin1String("KREDITPUNKTI"))
        return kv::ui::FormatNumber(v.toDouble(), 2);
    if (column == QLatin1String("ECTS_PUNKTI"))
        return kv::ui::FormatNumber(v.toDouble(), 1);
    return v.toString();
}

// The grid's columns and whether a user may change them.
struct GridField {
    const char* title;
    // The name cellText chooses its format by and postField receives as the column, so it must
    // match the row data exactly.
    const char* field;
    // Opens the cell to typing; whether the typed value is stored is still decided by postField.
    bool editable;
    bool right;
};

// The rows carry more values than this table shows: ECTS_PUNKTI and ATZ_UZ_DIPLOMA are read from
// the grid without having a column here.
const GridField kColumns[] = {
    {"Uzvārds, vārds", "FIO", false, false},   {"Datums", "DATUMS", true, false},    {"Termiņš", "TERMINS", true, false},
    {"Iesūt.datums", "IESUT_DAT", true, false}, {"Vertejums", "ATZIME", true, true},  {"Veids", "VEIDS", false, false},
    {"Māc. gads", "MAC_GADS", true, false},     {"Semestris", "SEMESTRIS", false, true}, {"Stud.kurss", "STUDKURSS", false, false},
    {"Kredītp.", "KREDITPUNKTI", true, true},   {"Moodle kods", "MDL_ASSIGN", true, true},
};

} // namespace

void TO_AtzimesEdit::setUpGrid()
{
    QList<kv::ui::GridColumn> columns;
    QStringList editable;
    for (const GridField& g : kColumns) {
        const QString field = QString::fromLatin1(g.field);
        // The titles hold Latvian letters and are therefore decoded as UTF-8. The lambda keeps its
        // own copy of the field name because it is called long after this loop has ended.
        columns << kv::ui::GridColumn{QString::fromUtf8(g.title), field, g.right ? kv::ui::AlignRight : kv::ui::AlignLeft,
                                      kv::ui::CellFormat::Text, [field](const QVariant& v) { return cellText(field, v); }};
        if (g.editable)
            editable << field;
    }
    grdVertejumi->setColumns(columns);
    grdVertejumi->setEditableFields(editable);
    // a late hand-in paints its whole row red
    grdVertejumi->setItemDelegate(new kv::ui::RedRowsDelegate(
        [grid = grdVertejumi](const QModelIndex& i) {
            return IsLate(grid->rows()->valueOf(i, QStringLiteral("TERMINS")), grid->rows()->valueOf(i, QStringLiteral("IESUT_DAT")));
        },
        grdVertejumi));
    connect(grdVertejumi, &kv::ui::KeyedGrid::cellEdited, this, &TO_AtzimesEdit::cellEdited);
    // The boxes of the row are refreshed through this signal; AtlasitVertejumus does not fill them
    // itself.
    connect(grdVertejumi, &kv::ui::KeyedGrid::currentKeyChanged, this, [this] { showRowFields(); });
}

void TO_AtzimesEdit::AtlasitVertejumus()
{
    // the current row stays; the grid tells its row anew (showRowFields) when the rows stand
    grdVertejumi->setRows(GradeRows(kv::core::sessionTransaction(), filter()), grdVertejumi->currentKey());
}

void TO_AtzimesEdit::cellEdited(int key, const QString& column, const QString& typed)
{
    // The trimmed text is what gets checked and stored, while `typed` stays as entered for
    // reopening the cell.
    const FieldPost outcome = postField(key, column, typed.trimmed());
    if (outcome == FieldPost::Stored) {
        AtlasitVertejumus();
        return;
    }
    // the cell still shows the stored value
    m_typedNotStored = true;
    // A refusal of the text itself reopens the cell; after a missing right, a failed write or a
    // row changed meanwhile, correcting the text would not help. The cell is looked up by key and
    // column when the queued call runs, not by its present position.
    if (outcome == FieldPost::TextRefused) {
        // once the grid has closed the editor: the cell opens again with what was typed
        QMetaObject::invokeMethod(
            this, [this, key, column, typed] { kv::ui::EditCellAgain(grdVertejumi, grdVertejumi->cellOf(key, column), typed); },
            Qt::QueuedConnection);
    }
}

// Shared by the cells and the boxes: right, text, then write. Each exit that stores nothing has
// already shown its message, so callers must not add another. After Stored the caller rereads the
// rows.
TO_AtzimesEdit::FieldPost TO_AtzimesEdit::postField(int key, const QString& name, const QString& text)
{
    auto refuse = [this](const QString& message, FieldPost outcome = FieldPost::NotStored) {
        kv::prompts().message(message, kv::Prompts::Icon::Warning, {}, this);
        return outcome;
    };
    // Both the right as last read and the one asked for now must allow the change. The text is not
    // at fault here, so the outcome is NotStored and no editor is reopened.
    if (!m_canEdit || !kv::core::HasRight(GradeSheets, kv::core::Edit))
        return refuse(QStringLiteral("Jums nav tiesību labot vērtējumus !!!"));
    const GradeCellValue cell = ReadGradeCell(name, text);
    if (!cell.ok)
        return refuse(cell.message, FieldPost::TextRefused);
    GradePost outcome = GradePost::Stored;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        // The value the grid still holds goes along as the expected old one. If the grid shows 7
        // while another user has stored 8, typing 9 ends as Changed instead of overwriting the 8.
        outcome = PostGradeChange(uow.transaction(), key, {{name, cell.value}}, {{name, grdVertejumi->value(key, name)}});
        if (outcome == GradePost::Stored)
            uow.commit();
    } catch (const kv::db::DbError& e) {
        // the unit of work took the log row with it
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Vērtējumu neizdevās saglabāt !!!"));
        return FieldPost::NotStored;
    }
    if (outcome == GradePost::Stored)
        return FieldPost::Stored;
    // the user sees what is stored now
    refuse(outcome == GradePost::Changed ? GradeChangedMeanwhileMessage : kv::ui::RowGoneMessage);
    // Needed for the next attempt as well: the expected old value comes from the grid, so without
    // fresh rows a retry would be refused again.
    AtlasitVertejumus();
    return FieldPost::NotStored;
}

void TO_AtzimesEdit::showRowFields()
{
    // Filling the boxes must not look like an edit by the user, so signals are blocked here and
    // for each box below.
    const QSignalBlocker diploma(chkATZ_UZ_DIPLOMA);
    // The flag is stored as text: "T" ticks the box, while NULL, another text or no current row
    // clears it.
    chkATZ_UZ_DIPLOMA->setChecked(grdVertejumi->currentValue(QStringLiteral("ATZ_UZ_DIPLOMA")).toString() == QLatin1String("T"));
    // A refused text belongs to the row it was typed for. If it were kept, the same text in the
    // same box on another row would be dropped without being checked.
    m_refusedBox = nullptr;
    const bool has = grdVertejumi->currentKey() > 0;
    for (QLineEdit* e : {KREDITPUNKTI, ECTS_PUNKTI, TERMINS, IESUT_DAT}) {
        const QSignalBlocker b(e);
        // Each box's objectName has to be its column name: it finds the value and format here, and
        // rowFieldEdited stores under it. Renaming a box in the form breaks both.
        e->setText(has ? cellText(e->objectName(), grdVertejumi->currentValue(e->objectName())) : QString());
    }
    allowRowFields();
}

void TO_AtzimesEdit::allowRowFields()
{
    const bool has = grdVertejumi->currentKey() > 0;
    // Read-only also decides storing, as rowFieldEdited returns at once for such a box.
    for (QLineEdit* e : {KREDITPUNKTI, ECTS_PUNKTI, TERMINS, IESUT_DAT})
        e->setReadOnly(!has || !m_canEdit);
}

void TO_AtzimesEdit::rowFieldEdited(QLineEdit* box)
{
    const int key = grdVertejumi->currentKey();
    if (key <= 0 || box->isReadOnly())
        return;
    if (m_telling)
        return; // the box lost the focus to our own message, or to the box a refusal put it back into
    const QString name = box->objectName();
    const QString text = box->text().trimmed();
    // Texts are compared, not values, so the same number or date written differently from
    // cellText's form counts as a change and goes on to postField.
    if (text == cellText(name, grdVertejumi->value(key, name)))
        return; // nothing changed: nothing is written
    // Without this exit a text that cannot be stored would bring the same message each time the
    // box is left. A refused TERMINS text stays for correction; left again unaltered, it gives way
    // to the stored date; altered, it is checked anew.
    if (box == m_refusedBox && text == m_refusedText) {
        // left again as it was refused (and told): the stored value shows
        showRowFields();
        return;
    }
    FieldPost outcome = FieldPost::NotStored;
    {
        // The message inside postField and the setFocus below both move the focus and can call
        // this method again. The flag therefore spans both and falls back at the closing brace,
        // even on an exception.
        const QScopedValueRollback telling(m_telling, true);
        outcome = postField(key, name, text);
        if (outcome == FieldPost::TextRefused) {
            // the box keeps what was typed, ready to be corrected
            box->setFocus();
            box->selectAll();
        }
    }
    switch (outcome) {
    case FieldPost::Stored:
        break;
    case FieldPost::TextRefused:
        // showRowFields is not called here: it would overwrite the typed text and forget the
        // refused box.
        m_typedNotStored = true;
        m_refusedBox = box;
        m_refusedText = text;
        return;
    case FieldPost::NotStored:
        m_typedNotStored = true;
        showRowFields();
        return;
    }
    // Fresh rows give the next edit its expected old value and let the late-row colouring follow a
    // changed deadline or hand-in date.
    AtlasitVertejumus();
}

std::optional<NewGradeRow> TO_AtzimesEdit::checkedNewRow(bool withSheetNo)
{
    if (!kv::core::HasRight(GradeSheets, kv::core::New))
        return std::nullopt;
    // Read once, then checked and returned as the same copy, so later changes in the window cannot
    // slip past the checks.
    const NewGradeRow row = newRow();
    if (const auto refusal = CheckNewRows(row, m_filters.choices.sheetText, withSheetNo)) {
        kv::prompts().message(refusal->message, kv::Prompts::Icon::Warning, {}, this);
        focusField(refusal->field);
        return std::nullopt;
    }
    if (!shDatums->verify())
        return std::nullopt;
    return row;
}

void TO_AtzimesEdit::addSheet()
{
    const std::optional<NewGradeRow> checked = checkedNewRow(true);
    if (!checked)
        return;
    const NewGradeRow& row = *checked;
    const GradeFilter f = m_filters.filter();
    // a sheet with nobody to add is said at once, never asked about first
    SheetPlan plan;
    try {
        // A look ahead in the session's transaction, which writes nothing through addRows yet.
        // CreateSheet runs later in its own unit of work and can still refuse.
        plan = PlanSheet(kv::core::sessionTransaction(), f, row);
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Vērtējumus neizdevās nolasīt !!!"), e.serverText(), this);
        return;
    }
    if (plan.refusal) {
        kv::prompts().message(plan.refusal->message, kv::Prompts::Icon::Warning, {}, this);
        return focusField(plan.refusal->field);
    }
    if (!askYes(QStringLiteral("Vai tiešām vēlaties pievienot jaunu lapu ?")))
        return;
    // f and row are the copies the plan was made from, so the sheet created is the one the user
    // agreed to.
    if (!addRows([&](kv::db::Transaction& tr) { return CreateSheet(tr, f, row); }, QStringLiteral("Lapu neizdevās pievienot !!!"),
                 QStringLiteral("Lapai netika pievienoti:\n"), true))
        return;
    rowsAdded(row.sheetNo);
}

void TO_AtzimesEdit::rowsAdded(int sheetNo)
{
    // the number as it was stored ("01" is sheet 1), the next free one listed after it
    takeChoices();
    // Must follow takeChoices, which copies the boxes into the model and would otherwise put the
    // typed text back over the stored number.
    m_filters.choices.sheetText = QString::number(sheetNo);
    filtersChanged(GradeSheetFilters::Change::RowsStored);
}

bool TO_AtzimesEdit::addRows(const std::function<AddRowsResult(kv::db::Transaction&)>& add, const QString& failure,
                             const QString& skippedHeading, bool busy)
{
    // the hourglass only while the rows are written, never over a message
    const auto endBusy = [&busy] {
        // busy also marks that the hourglass is still up: the first call restores the cursor and
        // clears it, the second does nothing. Qt keeps override cursors on a stack, so restoring
        // twice could remove one set elsewhere.
        if (busy)
            QApplication::restoreOverrideCursor();
        busy = false;
    };
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Covers exceptions other than DbError, which pass by the explicit endBusy below.
    const auto guard = qScopeGuard(endBusy);
    AddRowsResult result;
    // The failure is noted in the catch and told later, when the unit of work has ended and the
    // hourglass is gone, so no transaction waits behind an open message.
    std::optional<kv::ui::WriteFailure> failed;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        result = add(uow.transaction());
        if (!result.refusal)
            uow.commit();
    } catch (const kv::db::DbError& e) {
        failed = kv::ui::DescribeFailure(e);
    }
    endBusy();
    if (failed) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, *failed, failure);
        return false;
    }
    if (result.refusal) {
        kv::prompts().message(result.refusal->message, kv::Prompts::Icon::Warning, {}, this);
        focusField(result.refusal->field);
        return false;
    }
    // Students left out do not undo the rest: the other rows are already committed, so this is
    // information and the result stays true.
    if (!result.skipped.isEmpty())
        kv::prompts().message(skippedHeading + result.skipped.join(u'\n'), kv::Prompts::Icon::Information, {}, this);
    return true;
}

void TO_AtzimesEdit::addStudents()
{
    const std::optional<NewGradeRow> checked = checkedNewRow(false);
    if (!checked)
        return;
    const NewGradeRow& row = *checked;
    QList<int> keys;
    // The keys come back as one comma-separated text. "12, 15,,x" yields 12 and 15: the empty part
    // is skipped and "x" is dropped as no number.
    for (const QString& k : kv::core::SelectStudentKeys(this, {ComboKey(cmbStudijuProgramma), kv::core::CurrentValue(cmbKurss), kv::core::CurrentValue(cmbGrupa)})
                                  .split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int key = k.trimmed().toInt(&ok);
        if (ok)
            keys << key;
    }
    // With nobody picked nothing is added and the filters' choices stay as they are; the rows are
    // just read anew.
    if (keys.isEmpty())
        return AtlasitVertejumus();
    const GradeFilter f = m_filters.filter();
    if (!addRows([&](kv::db::Transaction& tr) { return AddPickedStudents(tr, keys, f, row); },
                 QStringLiteral("Studentus neizdevās pievienot !!!"), QStringLiteral("Netika pievienoti:\n")))
        return;
    rowsAdded(row.sheetNo);
}

void TO_AtzimesEdit::deleteSelected()
{
    if (!kv::core::HasRight(GradeSheets, kv::core::Delete))
        return;
    if (!askYes(QStringLiteral("Vai tiešām vēlaties dzēst iezīmētos no saraksta ?")))
        return;
    const QList<int> keys = grdVertejumi->selectedKeys();
    try {
        // The selected rows go in one unit of work, so a DbError on one of them leaves the others
        // in place too.
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        DeleteGradeRows(uow.transaction(), keys);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Delete, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Vērtējumus neizdevās dzēst !!!"));
    }
    // Also runs after a failed delete, so the grid shows what is really stored.
    AtlasitVertejumus();
}

void TO_AtzimesEdit::importCsv()
{
    if (!kv::core::HasRight(GradeSheets, kv::core::New))
        return;
    auto settings = kv::settings::kolvara();
    // Without a settings store the import still works; no folder is proposed and the path is not
    // remembered.
    const QString last = settings ? settings->value(QStringLiteral("Atzimes/AtzimesCSV")).toString() : QString();
    const QString path = kv::prompts().openFile(QStringLiteral("Izvelaties CSV failu, no kura  importet"),
                                                last.isEmpty() ? QString() : QFileInfo(last).absolutePath(),
                                                QStringLiteral("CSV faili (*.csv *.CSV)"), this);
    if (!path.isEmpty()) {
        // Stored before the import runs, so the folder is proposed next time even if the import
        // fails.
        if (settings)
            settings->setValue(QStringLiteral("Atzimes/AtzimesCSV"), path);
        kv::ui::ImportReport report;
        {
            // the progress goes before the result is shown
            kv::ui::DialogProgress progress(this, QStringLiteral("Vērtējumu imports"));
            report = ImportGradeFile(path, progress);
        }
        kv::ui::ShowImportResult(report, GradeImportWording(), this);
    }
    // Reached after a cancelled file dialog as well; after an import it brings in the new rows and
    // any sheet numbers that came with them.
    takeChoices();
    filtersChanged(GradeSheetFilters::Change::RowsStored);
}

} // namespace kv::teaching
