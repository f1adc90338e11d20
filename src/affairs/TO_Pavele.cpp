/*
 * Shows the orders list window with a second page for the current order's students, and starts the
 * work on them: editing, deleting, adding students, signing and printing. The SQL and the order
 * rules come from helper functions; this code supplies the current key, the filter and the sort,
 * and turns results and refusals into prompts. RefreshOrderList re-reads the list through listSql,
 * so m_filter and m_sort have to be set before it is called. Adding students and signing each run
 * in one UnitOfWork that is committed only on full success, while a deletion is handed over as a
 * DeleteRequest.
 */
#include "affairs/TO_Pavele.h"

#include "affairs/AffairsRights.h"
#include "affairs/OrderDialogs.h"
#include "affairs/OrderDocument.h"
#include "affairs/OrderHeaderEditor.h"
#include "affairs/OrderRules.h"
#include "affairs/OrderSigning.h"
#include "affairs/OrderStore.h"
#include "affairs/TPrRikojumi.h"
#include "core/MyProcKeys.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/StudentSelector.h"
#include "core/ui/Progress.h"
#include "core/ui/WriteFailure.h"
#include "documents/WordEngine.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QTabWidget>

namespace kv::affairs {

using kv::db::DbError;
using kv::db::Query;
using kv::ui::CellFormat;

namespace {

// Shown on the orders page, and on the students page too while no order is current.
const QString kOrdersCaption = QStringLiteral("Rīkojumi ");

// Keeps long order texts to their first 200 characters in the grid; a shorter text is shown whole
// and a null value as an empty cell.
QString first200(const QVariant& v)
{
    return v.toString().left(200);
}

// Asked again inside the click handlers, so a handler that gets called does not depend on the
// enabled state of its action.
bool mayDo(kv::core::RightFlag flag)
{
    return kv::core::HasRight(QString::fromLatin1(rights::Orders), flag);
}

} // namespace

// The order of the steps matters at the end: the stored sort is read, the filter is filled, and
// only then is the list loaded, because the load builds its SQL from both.
TO_Pavele::TO_Pavele(QWidget* parent)
    : ListWindow(parent)
    , m_filter(new TO_PaveleFiltrs(this))
    , m_signDate(new TGetApstiprDat(this))
{
    setObjectName(QStringLiteral("TO_Pavele"));
    Config c;
    c.caption = kOrdersCaption;
    c.rightsCode = QString::fromLatin1(rights::Orders);
    c.viewRight = c.rightsCode;
    c.editCaption = QStringLiteral("&Labot");
    c.quickSearch = false;
    c.closeOnChoice = false;
    c.deleteSelectsNeighbour = false; // after a delete the first row, as after "Atlasīt"
    c.table = QStringLiteral("O_PAVELE_HD");
    c.listCaption = QStringLiteral("Rīkojumu saraksts");
    setConfig(c);
    closeAction()->setText(QStringLiteral("A&izvērt"));
    copyAction()->setVisible(false);
    grid()->setObjectName(QStringLiteral("GridO_PAVELE_HD"));

    m_print = addToolAction("btPrintProjekts", QStringLiteral("&Projekts"));
    m_doc = addToolAction("btPrintDOC", QStringLiteral("Projekts DOC"));
    m_sign = addToolAction("btParakstit", QStringLiteral("&Parakstīt"));
    m_filterAct = addToolAction("BtFiltrs", QStringLiteral("Atlasīt"));
    connect(m_print, &QAction::triggered, this, &TO_Pavele::btPrintProjektsClick);
    connect(m_doc, &QAction::triggered, this, &TO_Pavele::btPrintDOCClick);
    connect(m_sign, &QAction::triggered, this, &TO_Pavele::btParakstitClick);
    connect(m_filterAct, &QAction::triggered, this, &TO_Pavele::BtFiltrsClick);

    // The field names are also used as keys elsewhere in this class: DATUMS, DATUMS_PARAKSTS,
    // NUMURS and PAVELE_NOS are looked up by markSort, currentOrderSigned, pageTurned and
    // deleteRequest, so a renamed field has to be changed there too.
    setColumns({
        {QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Spēkā no"), QStringLiteral("DATUMS_PARAKSTS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Numurs"), QStringLiteral("NUMURS")},
        {QStringLiteral("Skaits"), QStringLiteral("STUD_SKAITS"), kv::ui::AlignRight},
        {QStringLiteral("Rīkojums"), QStringLiteral("PAVELE_NOS")},
        {QStringLiteral("Formulējums"), QStringLiteral("FORMULEJUMS"), kv::ui::AlignLeft, CellFormat::Text, &first200},
        {QStringLiteral("Pamatojums"), QStringLiteral("PAMATOJUMS"), kv::ui::AlignLeft, CellFormat::Text, &first200},
        {QStringLiteral("Iekš.Nr"), QStringLiteral("ISN"), kv::ui::AlignRight},
    });
    grid()->horizontalHeader()->setSectionsClickable(true);
    connect(grid()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TO_Pavele::sortByColumn);

    m_students = addDetailList({QString(), QStringLiteral("GridO_PAVELE_DT"), QStringLiteral("O_PAVELE_DT"),
                                QStringLiteral("Sākumā jāizveido rīkojuma galva !!!"), 1, QStringLiteral("Studenti")});
    setListColumns(m_students, {{QStringLiteral("Students"), QStringLiteral("SH_UZVARDS")},
                                {QStringLiteral("Kurss/Grupa"), QStringLiteral("SH_GRUPA")}});
    // Several students can be marked at once; deleteRequest collects all the selected rows.
    studentGrid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pages()->setObjectName(QStringLiteral("SarakstsPage"));
    connect(pages(), &QTabWidget::currentChanged, this, &TO_Pavele::pageTurned);
    resize(1000, 700);

    // the sort kept from the last run, only one of the fixed ones
    {
        const auto s = kv::settings::kolvara(); // a refused file: the first sort
        m_sort = OrderSortFromText(s ? s->value(QStringLiteral("PaveleOrder/Kartiba")).toString() : QString());
    }
    markSort();
    m_filter->fillKinds();
    refreshRights();
    // Key 0 asks for no particular order, so the window opens on the first row.
    RefreshOrderList(0);
}

// Defined here, where TPrRikojumi is a complete type, which deleting m_printout needs.
TO_Pavele::~TO_Pavele() = default;

// Reads the orders grid whichever page is open, so on the students page it still gives the order
// whose students are shown. Callers treat 0 as no order.
int TO_Pavele::currentOrder() const
{
    return grid()->currentKey();
}

// Created at the first use and then reused; the window is its parent and deletes it. As its fields
// outlive a call, runEditor sets EditKey anew before each exec.
OrderHeaderEditor* TO_Pavele::headerEditor()
{
    if (!m_editor)
        m_editor = new OrderHeaderEditor(this);
    return m_editor;
}

QString TO_Pavele::listSql(QVariantMap& params) const
{
    return OrderListSql(m_filter->filter(), m_sort, params);
}

// Runs the filtered and sorted query; when the database refuses it, the user is told and gets the
// base list, without the chosen filter and sort. An error of that second query is not caught here
// and goes to the caller.
kv::db::RowSet TO_Pavele::listRows() const
{
    QVariantMap params;
    const QString sql = listSql(params);
    try {
        return Query::select(kv::core::sessionTransaction(), sql, params);
    } catch (const DbError& e) {
        // the filter or the sort was refused: every live order instead
        kv::prompts().message(QStringLiteral("Kaut kas nav kārtībā ar atlasi vai sakārtošanu !!!\n\n") + e.serverText(),
                              kv::Prompts::Icon::Warning, {}, const_cast<TO_Pavele*>(this));
        return Query::select(kv::core::sessionTransaction(), OrderListBaseSql());
    }
}

// The parameter name has to match the placeholder in the text of OrderLinesSql. The list number is
// ignored, as the students are the one detail list added here.
QString TO_Pavele::detailSql(int, int masterKey, QVariantMap& params) const
{
    params.insert(QStringLiteral("ISPAVELE_HD"), masterKey);
    return OrderLinesSql();
}

// Reloads and tries to stay on the given order. If, say, order 57 no longer passes the filter, the
// current key after the reload is not 57 and the first row is selected instead.
void TO_Pavele::RefreshOrderList(int orderIsn)
{
    refreshList(orderIsn);
    if (orderIsn == 0 || grid()->currentKey() != orderIsn)
        grid()->selectFirst();
}

// The filter is set before the page is changed, because leaving the students page makes pageTurned
// reload the list at once. The last refresh then selects the wanted order.
void TO_Pavele::showOrder(int orderIsn, const QDate& date, const QString& number)
{
    m_filter->setOrder(date, number);
    pages()->setCurrentIndex(0);
    RefreshOrderList(orderIsn);
}

// Judged from the row on the screen, which can be older than the database; signing and removing
// students therefore also handle a refusal that comes back from inside the transaction.
bool TO_Pavele::currentOrderSigned() const
{
    return IsOrderSigned(grid()->currentValue(QStringLiteral("DATUMS_PARAKSTS")));
}

// New and delete are combined with their present enabled state, so the conditions here can only
// switch them off further, never grant what was already denied.
void TO_Pavele::actionsUpdated()
{
    const bool order = currentOrder() > 0;
    const bool onStudents = currentList() == m_students;
    newAction()->setText(onStudents ? QStringLiteral("&Pievienot studentus") : QStringLiteral("&Jauns"));
    deleteAction()->setText(QStringLiteral("&Dzēst"));
    copyAction()->setEnabled(false);
    if (onStudents) {
        // a signed order keeps its students
        const bool open = order && !currentOrderSigned();
        newAction()->setEnabled(newAction()->isEnabled() && open && kv::core::HasStudentSelector());
        editAction()->setEnabled(false);
        deleteAction()->setEnabled(deleteAction()->isEnabled() && open && !studentGrid()->isEmpty());
    } else {
        deleteAction()->setEnabled(deleteAction()->isEnabled() && order);
    }
    // Depends on the right alone; btParakstitClick itself deals with an order that is already
    // signed or with none being current.
    m_sign->setEnabled(mayDo(kv::core::Edit));
    m_print->setEnabled(order);
    m_doc->setEnabled(order);
}

// Works back from the sort to a column: the first listed field that maps to m_sort gets the mark,
// so the order of the list decides if two fields share a sort. With no match the mark is left as
// it was.
void TO_Pavele::markSort()
{
    for (const char* field : {"NUMURS", "PAVELE_NOS", "DATUMS_PARAKSTS", "DATUMS"})
        if (OrderSortForColumn(QLatin1String(field)) == m_sort) {
            grid()->markSorted(QLatin1String(field));
            return;
        }
}

void TO_Pavele::sortByColumn(int column)
{
    // The header gives the logical section number, which is used as the index into the row set's
    // columns.
    const QString field = grid()->rows()->columns().value(column).field;
    m_sort = OrderSortForColumn(field);
    markSort();
    // Without the settings file the new sort still applies to this window; it is just not kept for
    // the next run.
    if (auto s = kv::settings::kolvara())
        s->setValue(QStringLiteral("PaveleOrder/Kartiba"), OrderSortText(m_sort));
    RefreshOrderList(currentOrder());
}

void TO_Pavele::pageTurned(int page)
{
    if (page == pageOfList(m_students)) {
        // the caption names the order whose students are shown
        setWindowTitle(currentOrder() == 0
                           ? kOrdersCaption
                           : QStringLiteral("%1 %2 %3")
                                 .arg(grid()->currentValue(QStringLiteral("DATUMS")).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                                      grid()->currentValue(QStringLiteral("NUMURS")).toString(),
                                      grid()->currentValue(QStringLiteral("PAVELE_NOS")).toString()));
    } else {
        setWindowTitle(kOrdersCaption);
        // Re-reads the orders on the way back, so that changes made on the students page show up,
        // and stays on the same order.
        RefreshOrderList(currentOrder());
    }
}

// The dialog's result is not looked at: the list is reloaded after a cancel as well, and the first
// row becomes current.
void TO_Pavele::BtFiltrsClick()
{
    m_filter->exec();
    RefreshOrderList(0);
}

// Key 0 means a new order, a positive key an edit and a negative one a copy. Returns the key of
// the order accepted in the dialog, or 0 when there is none; on the students page it adds students
// instead, and also returns 0.
int TO_Pavele::runEditor(int editKey)
{
    if (currentList() == m_students) {
        addStudents();
        return 0;
    }
    if (editKey < 0)
        return 0; // orders are not copied
    OrderHeaderEditor* e = headerEditor();
    if (editKey == 0) {
        // the number is used up at once, even when the order is not saved
        try {
            // Taken before the dialog opens, so that the editor has the number from the start; if
            // that fails, the dialog is not shown at all.
            e->NewNumber = TakeOrderNumber(kv::core::sessionConnection());
        } catch (const DbError& err) {
            kv::prompts().failure(QStringLiteral("Neizdevās paņemt nākamo rīkojuma numuru, mēģiniet vēlreiz !!!"),
                                  err.serverText(), this);
            return 0;
        }
    }
    e->EditKey = editKey;
    // EditKey is read back after the dialog, since for a new order it went in as 0.
    return e->exec() == QDialog::Accepted ? e->EditKey : 0;
}

// Only describes the deletion: the question to ask and the function to run later in the
// transaction it is given.
kv::ui::DeleteRequest TO_Pavele::deleteRequest(int key) const
{
    kv::ui::DeleteRequest d;
    d.key = key;
    if (currentList() == m_students) {
        QList<int> lines;
        for (const QModelIndex& i : studentGrid()->selectionModel()->selectedRows())
            lines << i.data(kv::ui::KeyRole).toInt();
        // With no row selected the list falls back to the key passed in, so it is never empty:
        // three selected rows give three line keys, none gives just this one.
        if (lines.isEmpty())
            lines << key;
        d.question = QStringLiteral("Vai vēlaties dzēst studentus no rīkojuma ? ");
        // The order and the lines are captured by value, so a later change of the selection cannot
        // alter what is removed.
        d.remove = [order = currentOrder(), lines](kv::db::Transaction& tr) {
            const QString refusal = RemoveStudentsFromOrder(tr, order, lines);
            if (!refusal.isEmpty())
                throw kv::ui::RemovalRefused{refusal}; // signed or deleted meanwhile by another workstation
            return true;
        };
        return d;
    }
    const QString number = grid()->currentValue(QStringLiteral("NUMURS")).toString();
    // a signed order's effects on the students stay: said before asking
    d.question = currentOrderSigned()
        ? QStringLiteral("Rīkojums %1 ir parakstīts. Dzēšot to, tā izmaiņas studentu datos NETIKS atceltas. "
                         "Vai tiešām dzēst ?").arg(number)
        : QStringLiteral("Vai vēlaties dzēst ievadīto pavēli %1 ?").arg(number);
    d.okCancel = true;
    d.remove = [key](kv::db::Transaction& tr) { return DeleteOrderHeader(tr, key); };
    return d;
}

// Checks the right and the order first, then lets the user pick students, and opens the
// transaction only after that, so nothing is held in the database while the selector is open.
void TO_Pavele::addStudents()
{
    // Read once and used to the end, so the students go to the order that was current when the
    // command started.
    const int key = currentOrder();
    if (!mayDo(kv::core::New))
        return;
    // refusals that need no dialog come first
    if (const QString refusal = key > 0 ? AddStudentsRefusal(kv::core::sessionTransaction(), key)
                                        : QStringLiteral("Sākumā jāizveido rīkojuma galva !!!");
        !refusal.isEmpty()) {
        kv::prompts().message(refusal, kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    // A list that cannot be parsed and an empty one both end here, before any transaction.
    const auto keys = kv::core::ParseKeyList(kv::core::SelectStudentKeys(this));
    if (!keys || keys->isEmpty())
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        kv::ui::DialogProgress progress(this, QStringLiteral("Studentu pievienošana"));
        // There are three outcomes: a refusal with its reason, a run that ended early, and a
        // finished run. Only the last is committed.
        const AddStudentsResult r = AddStudentsToOrder(uow.transaction(), key, *keys, progress);
        if (!r.refusal.isEmpty()) {
            uow.rollback(); // the order is not held while the user reads why
            kv::prompts().message(r.refusal, kv::Prompts::Icon::Warning, {}, this);
        } else if (r.end != kv::ui::RunEnd::Done) {
            // stopped: the additions are one, none of them stays
            uow.rollback();
            // Only a cancel by the user is reported here; any other early end is rolled back
            // without a message from this method.
            if (r.end == kv::ui::RunEnd::Cancelled)
                kv::prompts().message(
                    QStringLiteral("Studentu pievienošana pārtraukta, neviens students rīkojumam netika pievienots !!!"),
                    kv::Prompts::Icon::Warning, {}, this);
        } else {
            uow.commit();
        }
    } catch (const DbError& e) {
        // another workstation at the same order is no fault of the user's
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e), QStringLiteral("Studentus pievienot neizdevās !!!"));
    }
}

void TO_Pavele::btParakstitClick()
{
    const int key = currentOrder();
    if (!mayDo(kv::core::Edit))
        return;
    if (currentOrderSigned()) {
        kv::prompts().message(AlreadySignedText(), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (!m_signDate->ask() || key == 0)
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        // The signing gets the date from the dialog and runs in one unit of work, so a refusal or
        // a database error leaves none of its changes behind.
        const SignOutcome out = SignOrder(uow.transaction(), key, m_signDate->date());
        if (!out.done) {
            uow.rollback(); // the order is not held while the user reads why
            kv::prompts().message(out.refusal, kv::Prompts::Icon::Warning, {}, this);
        } else {
            uow.commit();
        }
    } catch (const DbError& e) {
        // another workstation at the same order is no fault of the user's
        if (e.isLockConflict())
            kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
        else
            kv::prompts().message(QStringLiteral("Nevaru veikt rīkojuma apstiprināšanu !!!\n") + e.serverText(),
                                  kv::Prompts::Icon::Error, {}, this);
    }
    // Done after success, refusal and error alike, so the row shows the stored state, for example
    // a signature made meanwhile at another workstation.
    RefreshOrderList(key);
}

void TO_Pavele::btPrintProjektsClick()
{
    const int key = currentOrder();
    if (key == 0)
        return;
    // The printout object is made at the first preview and kept for later ones, which is why
    // IsPavele is set again each time.
    if (!m_printout)
        m_printout = std::make_unique<TPrRikojumi>();
    m_printout->IsPavele = key;
    try {
        m_printout->Preview();
    } catch (const DbError& e) {
        kv::prompts().failure(QStringLiteral("Rīkojuma izdruku sagatavot neizdevās !!!"), e.serverText(), this);
    }
}

void TO_Pavele::btPrintDOCClick()
{
    const int key = currentOrder();
    if (key == 0)
        return;
    // Pavele.docx in the template folder is only the suggestion; the user may pick another file,
    // and an empty path means that none was chosen.
    const QString templ = kv::prompts().openFile(QStringLiteral("Izvēlaties pavēles šablona failu"),
                                                 QDir(kv::documents::TemplateFolder()).filePath(QStringLiteral("Pavele.docx")),
                                                 QStringLiteral("DOCX faili (*.docx)"), this);
    if (templ.isEmpty())
        return;
    MakeOrderDocument(templ, key);
}

} // namespace kv::affairs
