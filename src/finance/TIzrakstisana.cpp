/*
 * Shows invoices on one page and the lines of the current invoice on another, and starts
 * everything done with them: editing, copying, deleting, paying, printing, mailing, automatic
 * invoices and CSV import. The base ListWindow drives the lists and calls back into the overrides
 * here for the SQL, the start of an edit, the work after a save and deletions. Reads go through
 * the session transaction, while each write opens its own unit of work and commits only when no
 * refusal came back. Nearly every command starts from the grid's current key, and most of them end
 * by reading the list again, often through AtlasitRekinus. m_series0 carries the invoice series
 * from one new invoice to the next and into the automatic run.
 */
#include "finance/TIzrakstisana.h"

#include "core/FinanceRights.h"
#include "core/MyProcLookups.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "core/ui/WindowParts.h"
#include "finance/FinanceWindows.h"
#include "finance/InvoiceEditors.h"
#include "finance/InvoiceImport.h"
#include "finance/InvoiceNumbering.h"
#include "finance/TApmFiltrs.h"
#include "finance/TApmaksatPZ.h"
#include "finance/TAutoRekiniNoSar.h"
#include "finance/TIzrakstisanaFiltrs.h"
#include "finance/TPrKlBilance.h"
#include "finance/TPrRekinsForm.h"
#include "finance/TRekiniE_Mail.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::finance {

using kv::ui::AlignRight;
using kv::ui::CellFormat;
using kv::ui::DeleteOutcome;

namespace {

const QString kWindow = QStringLiteral("TIzrakstisana");
const QString kOrderGroup = QStringLiteral("IzrakstOrder");
const QString kRights = QString::fromLatin1(kv::finance::rights::Invoices);

// Used for reading; the writing methods open a UnitOfWork on the session connection instead.
kv::db::Transaction& session() { return kv::core::sessionTransaction(); }
int userIsn() { return kv::core::MainFormDati().UserIsn; }

// Unpaid invoices past their due date are drawn red.
bool overdue(const QModelIndex& index)
{
    // valueOf belongs to RowSetModel, so an index of some other model is simply not drawn red.
    const auto* model = qobject_cast<const kv::ui::RowSetModel*>(index.model());
    if (!model)
        return false;
    // Both amounts are turned into cents before they are compared, so rounding noise in the
    // doubles cannot make a paid invoice look unpaid.
    const Cents total = ToCents(model->valueOf(index, QStringLiteral("KOPSUMMA")).toDouble());
    const Cents paid = ToCents(model->valueOf(index, QStringLiteral("APMAKS_SUM")).toDouble());
    return InvoiceOverdue(total, paid, model->valueOf(index, QStringLiteral("APMAKS_LIDZ")).toDate(), kv::clock::today());
}

// Adds the caption and the red figure to the row and returns only the figure's label, which
// RaditSummas fills later.
QLabel* totalFigure(QWidget* parent, QHBoxLayout* row, const QString& caption, const char* name)
{
    row->addWidget(new QLabel(caption, parent));
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    row->addWidget(l);
    return l;
}

} // namespace

TIzrakstisana::TIzrakstisana(QWidget* parent)
    : ListWindow(parent)
{
    setObjectName(kWindow);
    Config c;
    c.caption = QStringLiteral("Rēķini par studijām");
    c.rightsCode = kRights;
    c.viewRight = kRights;
    c.turnAway = true;
    c.quickSearch = false;
    c.closeOnChoice = false;
    c.table = QStringLiteral("O_PAVOUT_HD");
    c.listCaption = QStringLiteral("Rēķinu saraksts");
    c.editCaption = QStringLiteral("&Labot");
    setConfig(c);
    newAction()->setText(QStringLiteral("&Jauns"));
    copyAction()->setText(QStringLiteral("&Kopēt"));
    deleteAction()->setText(QStringLiteral("&Dzēst"));
    closeAction()->setText(QStringLiteral("A&izvērt"));
    resize(1000, 680);

    // a refused file: the first orders, no series
    m_order = InvoiceOrderFromKey(m_settings.value(kOrderGroup + QStringLiteral("/Kartiba")).toString());
    m_lineOrder = LineOrderFromKey(m_settings.value(kOrderGroup + QStringLiteral("/KartibaO_PRECE")).toString());
    // The series that the next new invoice starts with; panelSaved replaces it by the one last
    // saved.
    m_series0 = m_settings.value(kOrderGroup + QStringLiteral("/Serija")).toString();
    // Has to come after the three members above are set, because settingsValues reads them.
    m_settings.applied(settingsValues());
    // Needed before the first read of the list, as listSql asks it for the filter.
    m_filter = new TIzrakstisanaFiltrs(this);

    grid()->setObjectName(QStringLiteral("GridO_PAVOUT"));
    // The returned number identifies the lines' list in every override that takes `list`; the
    // invoices are list 0.
    m_linesList = addDetailList({QString(), QStringLiteral("GridO_PRCOUT"), QStringLiteral("O_PAVOUT_DT"),
                                 QStringLiteral("Nav izvēlēts rēķins !!!"), 1, QStringLiteral("Izrakstītās pr&eces")});
    // Several lines can be marked at once, and deleteLines takes all of them.
    lineGrid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setListColumns(0, {
        {QStringLiteral("Rēķina datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Studenta uzvārds, vārds"), QStringLiteral("SHUZVARDSVARDS")},
        {QStringLiteral("Rēķina Nr."), QStringLiteral("NUMURS"), AlignRight},
        {QStringLiteral("Rēķina sērija"), QStringLiteral("SERIJA")},
        {QStringLiteral("Summa"), QStringLiteral("KOPSUMMA"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Apm. summa"), QStringLiteral("APMAKS_SUM"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Apm. Līdz."), QStringLiteral("APMAKS_LIDZ"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Apmaks.datums"), QStringLiteral("APMAKS_DAT"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Iekšējais Nr."), QStringLiteral("ISN"), AlignRight, CellFormat::Integer},
    });
    setListColumns(m_linesList, {
        {QStringLiteral("Preces nosaukums"), QStringLiteral("PRECE")},
        {QStringLiteral("Daudzums"), QStringLiteral("DAUDZUMS"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Summa ar PVN"), QStringLiteral("ARPVN"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Iekšējais Nr."), QStringLiteral("ISN"), AlignRight, CellFormat::Integer},
    });
    // The delegate calls overdue for the cells it draws, so the colour follows the row's current
    // values and today's date without being stored anywhere.
    grid()->setItemDelegate(new kv::ui::RedRowsDelegate(&overdue, grid()));
    for (kv::ui::KeyedGrid* g : {grid(), lineGrid()})
        g->horizontalHeader()->setSectionsClickable(true);
    // The field name of the clicked column decides the order, so the columns set above also define
    // what can be sorted by.
    connect(grid()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TIzrakstisana::sortList);
    connect(lineGrid()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TIzrakstisana::sortLines);

    // the header's fields under the invoices, the line's fields and the totals under the lines
    m_header = new InvoiceHeaderEditor(this);
    listArea(0)->addWidget(m_header);
    // Ties the header editor to list 0, as the line editor is tied to the lines' list below;
    // beginEditing and panelSaved tell the two apart by that number.
    useEditorPanel({0, m_header});
    m_line = new InvoiceLineEditor(this);
    listArea(m_linesList)->addWidget(m_line);
    useEditorPanel({m_linesList, m_line});
    auto* totals = new QHBoxLayout;
    totals->addStretch();
    m_net = totalFigure(this, totals, QStringLiteral("Summa bez PVN"), "shBezPVN");
    m_vat = totalFigure(this, totals, QStringLiteral("PVN"), "shPVN");
    m_total = totalFigure(this, totals, QStringLiteral("Kopā"), "shKopa");
    listArea(m_linesList)->addLayout(totals);
    // the totals are those of the lines shown, however the lines were read
    connect(lineGrid(), &kv::ui::KeyedGrid::rowsRead, this, &TIzrakstisana::RaditSummas);
    saveAction()->setText(QStringLiteral("Sa&glabāt"));

    // a copy is written at once, without an editor
    disconnect(copyAction(), &QAction::triggered, this, &ListWindow::copyRecord);
    connect(copyAction(), &QAction::triggered, this, &TIzrakstisana::copyInvoice);
    connect(addToolAction("BtInfo", QStringLiteral("Citas ziņas")), &QAction::triggered, this, &TIzrakstisana::showInfo);
    connect(addToolAction("BtFiltrs", QStringLiteral("Atlasīt")), &QAction::triggered, this, &TIzrakstisana::showFilter);
    connect(addToolAction("BtPrintBar", QStringLiteral("Drukāt")), &QAction::triggered, this, [this] { printInvoice(false); });

    auto* bar = new QMenuBar(this);
    QMenu* ops = bar->addMenu(QStringLiteral("Operācijas"));
    // actionsUpdated takes a null m_payAction to mean that the window is still being built, yet it
    // also uses m_autoAction and m_importAction. Nothing that leads to actionsUpdated may
    // therefore be put between the creation of these three.
    m_payAction = ops->addAction(QStringLiteral("Apmaksāt rēķinu"));
    m_payAction->setObjectName(QStringLiteral("Apmakstpavadzmi1"));
    m_payAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    m_autoAction = ops->addAction(QStringLiteral("Automātiskie rēķini no klientu sagatavju tabulas"));
    m_autoAction->setObjectName(QStringLiteral("Automtiskierininoklientusagatavjutabulas1"));
    m_importAction = ops->addAction(QStringLiteral("Rēķinu imports no CSV faila"));
    m_importAction->setObjectName(QStringLiteral("RinuimportsnoCSVfaila1"));
    connect(m_payAction, &QAction::triggered, this, &TIzrakstisana::payInvoice);
    connect(m_autoAction, &QAction::triggered, this, &TIzrakstisana::autoInvoices);
    connect(m_importAction, &QAction::triggered, this, &TIzrakstisana::importCsv);
    QMenu* reports = bar->addMenu(QStringLiteral("Atskaites"));
    QMenu* forms = reports->addMenu(QStringLiteral("Rēķina formas"));
    QAction* plain = forms->addAction(QStringLiteral("Rēķina druka"));
    plain->setObjectName(QStringLiteral("BtPrint"));
    plain->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* electronic = forms->addAction(QStringLiteral("Rēķins ar elektroniskā dokumenta paziņojumu"));
    electronic->setObjectName(QStringLiteral("Rinsarelektroniskdokumentapaziojumu1"));
    electronic->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Both print commands share one method; the flag alone selects the form with the electronic
    // document notice.
    connect(plain, &QAction::triggered, this, [this] { printInvoice(false); });
    connect(electronic, &QAction::triggered, this, [this] { printInvoice(true); });
    QAction* mail = forms->addAction(QStringLiteral("Rēķina ar el.dok. paziņojumu sūtīšana uz e-mail"));
    mail->setObjectName(QStringLiteral("Rinaareldokpaziojumustanastuktrvienbmpaemail1"));
    connect(mail, &QAction::triggered, this, &TIzrakstisana::mailInvoice);
    QAction* balance = reports->addAction(QStringLiteral("Studenta bilance"));
    balance->setObjectName(QStringLiteral("KlientaBilance1"));
    balance->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(balance, &QAction::triggered, this, &TIzrakstisana::studentStatement);
    layout()->setMenuBar(bar);
}

TIzrakstisana::~TIzrakstisana()
{
    // The orders and the series are stored here and not at each change, so the values written are
    // those in force when the window ends.
    m_settings.save(settingsValues());
}

QVariantMap TIzrakstisana::settingsValues() const
{
    return {{kOrderGroup + QStringLiteral("/Kartiba"), InvoiceOrderKey(m_order)},
            {kOrderGroup + QStringLiteral("/KartibaO_PRECE"), LineOrderKey(m_lineOrder)},
            {kOrderGroup + QStringLiteral("/Serija"), m_series0}};
}

void TIzrakstisana::showEvent(QShowEvent* event)
{
    // Kept from the first showing, because showLines later puts the invoice into the title. While
    // it is empty, neither showLines nor pageShown touches the title.
    if (m_caption.isEmpty())
        m_caption = windowTitle();
    ListWindow::showEvent(event);
}

QString TIzrakstisana::listSql(QVariantMap& params) const
{
    // The order and the filter are read at each call, so a changed order or filter takes effect
    // with the next refreshList.
    return InvoiceListSql(m_filter->filter(), m_order, params);
}

QString TIzrakstisana::detailSql(int, int masterKey, QVariantMap& params) const
{
    // Binds the invoice's key to the parameter H; the order comes from m_lineOrder, which
    // sortLines and panelSaved change.
    params.insert(QStringLiteral("H"), masterKey);
    return InvoiceLinesSql(m_lineOrder);
}

void TIzrakstisana::AtlasitRekinus(int key, bool moveFilter)
{
    // Without moveFilter the list is read under the filter as it stands, and the row with `key`
    // may not be among the results.
    if (!moveFilter) {
        refreshList(key);
        return;
    }
    // Gives the helper what it needs to bring the row into view: a way to find the invoice's date,
    // a way to move the filter to that date, and the text to tell the user.
    ShowRowMovingFilter(this, key, {
        .dateOf = [](int k) -> std::optional<QDate> {
            const InvoiceHeader h = ReadInvoice(session(), k);
            // No date is returned for an invoice that is not found or has no valid date, as the
            // filter could not be moved to it.
            return h.isn > 0 && h.datums.isValid() ? std::optional(h.datums) : std::nullopt;
        },
        .moveFilter = [this](const QDate& d) { m_filter->moveToDate(d); },
        .movedText = QStringLiteral("Esošais filtrs tiek pārlikts uz pavadzīmes datumu !!!"),
    });
}

void TIzrakstisana::actionsUpdated()
{
    using namespace kv::core;
    if (!m_payAction)
        return; // still being built
    // An open editor shuts all three menu commands, since each of them reads the list again or
    // changes the invoice being edited.
    const bool browsing = editingPanel() == nullptr;
    const bool canNew = HasRight(kRights, View) && HasRight(kRights, New);
    const bool invoice = grid()->currentKey() > 0;
    // lines are never copied; the menu's roads make invoices of their own
    if (currentList() == m_linesList)
        copyAction()->setEnabled(false);
    m_importAction->setEnabled(browsing && canNew);
    m_autoAction->setEnabled(browsing && canNew);
    // Paying also needs a current invoice, while the import and the automatic run do not depend on
    // one.
    m_payAction->setEnabled(browsing && canNew && invoice);
}

bool TIzrakstisana::beginEditing(int list, int editKey)
{
    if (list == m_linesList) {
        // The lines belong to the invoice that is current on the first page, so its key is what
        // the lock check and the editor both get.
        const int invoice = grid()->currentKey();
        // said before the user types a change that could never be saved
        if (const QString why = LinesLockedRefusal(session(), invoice); !why.isEmpty()) {
            kv::prompts().message(why, kv::Prompts::Icon::Warning, {}, this);
            return false;
        }
        // The editor must know its invoice before the base class opens it, for a new line has no
        // other link to it.
        m_line->InvoiceIsn = invoice;
        return ListWindow::beginEditing(list, editKey);
    }
    // A key of 0 means a new invoice; an existing one keeps its number and goes straight to the
    // base class.
    if (editKey == 0) {
        // the number is used up at once, whether or not the invoice is saved
        try {
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            // Number and series go to the editor as a pair, since the number was taken for exactly
            // this series. The commit follows before the editor opens, so no transaction stays
            // open while the user types.
            m_header->Start = {TakeInvoiceNumber(uow.transaction(), m_series0), m_series0};
            uow.commit();
        } catch (const kv::db::DbError& e) {
            ReportWriteError(this, QStringLiteral("Rēķina numuru nevarēja piešķirt !!! "), e);
            return false;
        }
    }
    return ListWindow::beginEditing(list, editKey);
}

void TIzrakstisana::panelSaved(int list, int key, bool inserted)
{
    if (list == m_linesList) {
        // In another order the new line could land anywhere in the list. A line that was only
        // changed leaves the chosen order alone.
        if (inserted && m_lineOrder != LineOrder::Key) {
            m_lineOrder = LineOrder::Key; // the new line shows last
            refreshDetail(m_linesList, key);
        }
        lineGrid()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The series saved with a new invoice becomes the start value of the next one. Saving a change
    // to an old invoice does not touch it.
    if (inserted)
        m_series0 = m_header->editing().record().value(QStringLiteral("SERIJA")).toString();
    // The date just saved may lie outside the filter, so the filter is allowed to move with it.
    AtlasitRekinus(key, true);
    // The key is compared because the list may not have ended on the saved invoice. The new line
    // goes to whichever invoice is current, so without this check it could be added to another
    // one.
    if (inserted && grid()->currentKey() == key) {
        // its lines at once, beginning with a new one
        pages()->setCurrentIndex(pageOfList(m_linesList));
        newRecord();
    } else {
        grid()->setFocus(Qt::OtherFocusReason);
    }
}

void TIzrakstisana::pageShown(int page)
{
    // Both pages read afresh when they are shown: the lines' page goes on in showLines, the first
    // page restores the plain title and reads the invoices again with the same row asked for.
    if (page == pageOfList(m_linesList)) {
        showLines();
        return;
    }
    if (!m_caption.isEmpty())
        setWindowTitle(m_caption);
    refreshList(grid()->currentKey());
}

void TIzrakstisana::showLines()
{
    // Switching the page leads back here through pageShown, and that inner call does the work
    // below. Returning at once keeps it from being done twice.
    if (pages()->currentIndex() != pageOfList(m_linesList)) {
        pages()->setCurrentIndex(pageOfList(m_linesList)); // shows the lines through pageShown()
        return;
    }
    // With no current invoice the header comes back with isn 0, and the title stays the plain
    // caption.
    const InvoiceHeader h = ReadInvoice(session(), grid()->currentKey());
    if (!m_caption.isEmpty())
        setWindowTitle(h.isn ? QStringLiteral("%1 \\ %2-%3-%4")
                                   .arg(m_caption, h.datums.toString(QStringLiteral("dd.MM.yyyy")), h.numurs,
                                        StudentName(h.student))
                             : m_caption);
    lineGrid()->setFocus(Qt::OtherFocusReason);
}

void TIzrakstisana::RaditSummas()
{
    // The three figures are the sums held in the invoice's header, read again each time the lines
    // are read; nothing is added up from the grid's rows.
    const InvoiceHeader h = ReadInvoice(session(), grid()->currentKey());
    m_net->setText(FormatAmount(h.bezPvn));
    m_vat->setText(FormatAmount(h.pvn));
    m_total->setText(FormatAmount(h.kopsumma));
}

DeleteOutcome TIzrakstisana::deleteCurrent(int key)
{
    // The key serves only for an invoice. For lines the selection in the grid decides, as there
    // may be several.
    return currentList() == m_linesList ? deleteLines() : deleteInvoice(key);
}

DeleteOutcome TIzrakstisana::deleteInvoice(int key)
{
    if (key <= 0) {
        kv::prompts().message(kv::ui::NothingToDeleteMessage, kv::Prompts::Icon::Warning, {}, this);
        return DeleteOutcome::Nothing;
    }
    // Asked before the question, so the user does not confirm a deletion that is then turned down.
    if (InvoiceHasPayments(session(), key)) {
        kv::prompts().message(QStringLiteral("Pavadzīmi ar apmaksu dzēst nedrīkst !!!"), kv::Prompts::Icon::Warning, {},
                              this);
        return DeleteOutcome::Refused;
    }
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst rēķinu ?"), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Yes)
        return DeleteOutcome::Declined;
    // Declared outside the try block so that the refusal is shown after the unit of work has ended
    // and no transaction waits on a message box.
    QString why;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        why = DeleteInvoice(uow.transaction(), key);
        // A text from DeleteInvoice is a refusal, and then nothing is committed.
        if (why.isEmpty())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Rēķinu izdzēst neizdevās !!!"), e, true);
        return DeleteOutcome::Failed;
    }
    if (!why.isEmpty()) {
        kv::prompts().message(why, kv::Prompts::Icon::Warning, {}, this);
        return DeleteOutcome::Refused;
    }
    return DeleteOutcome::Deleted;
}

DeleteOutcome TIzrakstisana::deleteLines()
{
    // The invoice and the keys are fixed before the question, so what the user confirms is what is
    // deleted.
    const int invoice = grid()->currentKey();
    QList<int> keys;
    if (lineGrid()->selectionModel())
        for (const QModelIndex& i : lineGrid()->selectionModel()->selectedRows())
            keys << lineGrid()->rows()->keyOf(i);
    if (keys.isEmpty() && lineGrid()->currentKey() > 0)
        keys << lineGrid()->currentKey();
    if (keys.isEmpty()) {
        kv::prompts().message(kv::ui::NothingToDeleteMessage, kv::Prompts::Icon::Warning, {}, this);
        return DeleteOutcome::Nothing;
    }
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst ?"), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Yes)
        return DeleteOutcome::Declined;
    QString why;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        // The lines are deleted together or not at all: one refusal for the whole set keeps the
        // commit from happening.
        why = DeleteInvoiceLines(uow.transaction(), invoice, keys);
        if (why.isEmpty())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Šo ierakstu dzēst nevar "), e, true);
        return DeleteOutcome::Failed;
    }
    if (!why.isEmpty()) {
        kv::prompts().message(why, kv::Prompts::Icon::Warning, {}, this);
        return DeleteOutcome::Refused;
    }
    return DeleteOutcome::Deleted;
}

void TIzrakstisana::copyInvoice()
{
    const int source = grid()->currentKey();
    // Checked here as well, because this method does not rely on the action's state. An open
    // editor blocks the copy, since the list is read again at the end.
    if (!kv::core::HasRight(kRights, kv::core::New) || editingPanel() || source <= 0)
        return;
    SaveOutcome copy;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        copy = CopyInvoice(uow.transaction(), source, userIsn());
        // A refused copy is not committed and is told below, once the unit of work has ended.
        if (copy.ok())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Rēķinu nokopēt neizdevās !!! "), e);
        return;
    }
    if (!copy.ok()) {
        kv::prompts().message(copy.refusal, kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    // The copy is asked for as the current row, but the filter is not moved for it.
    AtlasitRekinus(copy.isn, false);
}

void TIzrakstisana::sortList(int section)
{
    // Maps the clicked column to its field and the field to an order, then reads again with the
    // same invoice asked for, so the user does not lose the row on a sort.
    m_order = InvoiceOrderForColumn(grid()->rows()->columns().value(section).field);
    refreshList(grid()->currentKey());
}

void TIzrakstisana::sortLines(int section)
{
    // The field name goes through the same function that reads the stored order, so column fields
    // and stored keys share one set of names.
    m_lineOrder = LineOrderFromKey(lineGrid()->rows()->columns().value(section).field);
    refreshDetail(m_linesList, lineGrid()->currentKey());
}

int TIzrakstisana::currentStudent() const
{
    // Returns 0 when no row is current, which studentStatement answers with a message.
    const int key = grid()->currentKey();
    return key > 0 ? ReadInvoice(session(), key).student : 0;
}

// ---- menus -----------------------------------------------------------------

void TIzrakstisana::studentStatement()
{
    const int student = currentStudent();
    if (student <= 0) {
        kv::prompts().message(QStringLiteral("Nav izvēlēts students, kam veidot bilanci !!!"),
                              kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    ShowStudentStatement(this, student);
}

void TIzrakstisana::printInvoice(bool electronic)
{
    const int key = grid()->currentKey();
    if (key <= 0)
        return;
    if (!m_printout)
        m_printout = std::make_unique<TPrRekinsForm>();
    // The form is kept between calls, so both inputs are set every time; otherwise a plain print
    // after an electronic one would still carry the notice.
    m_printout->InvoiceIsn = key;
    m_printout->Electronic = electronic;
    m_printout->Preview();
}

void TIzrakstisana::mailInvoice()
{
    const int key = grid()->currentKey();
    if (key <= 0)
        return;
    if (!m_mail)
        m_mail = new TRekiniE_Mail(this);
    // Set before exec(), because the dialog is reused and would otherwise still hold the invoice
    // of the previous showing.
    m_mail->InvoiceIsn = key;
    m_mail->exec();
}

void TIzrakstisana::showFilter()
{
    // The filter may remove the edited row from the list, so an editor that cannot be left ends
    // the command here.
    if (!leaveEditing())
        return;
    m_filter->exec();
    // Read again whatever way the dialog was closed, with the current invoice asked for.
    refreshList(grid()->currentKey());
}

void TIzrakstisana::showInfo()
{
    // what the ledger wrote: shown, never edited here (the payments window owns it)
    const InvoiceHeader h = ReadInvoice(session(), grid()->currentKey());
    // Lives on the stack for this one showing, and the widgets made below are its children, so
    // they go with it.
    QDialog d(this);
    d.setObjectName(QStringLiteral("TIzrakstisanaCitasZinas"));
    d.setWindowTitle(QStringLiteral("Citas ziņas par rēķinu"));
    auto* form = new QFormLayout(&d);
    auto field = [&](const QString& text) {
        auto* e = new QLineEdit(text, &d);
        e->setReadOnly(true);
        return e;
    };
    form->addRow(QStringLiteral("Apmaksātā summa :"), field(h.isn ? FormatAmount(h.apmaksSum) : QString()));
    form->addRow(QStringLiteral("Apmaksas dok."), field(h.apmaksNr));
    form->addRow(QStringLiteral("Apmaksas datums"), field(h.apmaksDat.toString(QStringLiteral("dd.MM.yyyy"))));
    auto* type = new QComboBox(&d);
    type->setObjectName(QStringLiteral("ApmVeids"));
    kv::core::FillPaymentTypeCombo(type);
    // The stored payment type is used directly as the position in the box, so the box must be
    // filled in the order of those codes. Without an invoice, -1 leaves it blank.
    type->setCurrentIndex(h.isn ? h.apmaksveids : -1);
    type->setEnabled(false);
    form->addRow(QStringLiteral("Apmaksas veids"), type);
    auto* close = new QPushButton(QStringLiteral("&Aizvērt"), &d);
    close->setObjectName(QStringLiteral("BtClose"));
    form->addRow(close);
    connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    d.exec();
}

void TIzrakstisana::payInvoice()
{
    if (!kv::core::HasRight(kRights, kv::core::New) || editingPanel())
        return;
    const InvoiceHeader h = ReadInvoice(session(), grid()->currentKey());
    // Works on what is still open: 100.00 billed with 40.00 paid leaves 60.00 to compare with
    // kAllocateFrom. A rest below that limit counts as paid.
    if (h.isn == 0 || h.kopsumma - h.apmaksSum < kAllocateFrom) {
        kv::prompts().message(QStringLiteral("Rēķins jau ir apmaksāts !!!"), kv::Prompts::Icon::Information, {}, this);
        return;
    }
    // One dialog is shared by all calls. It belongs to the window that first made it, and the
    // pointer clears itself when that window takes it along, so the next call makes another.
    static QPointer<TApmaksatPZ> dialog;
    if (!dialog)
        dialog = new TApmaksatPZ(this);
    dialog->InvoiceIsn = h.isn;
    dialog->exec();
    // The list is read again even when the dialog was left without paying. The key comes from the
    // header read before, not from the grid.
    refreshList(h.isn);
}

TAutoRekiniNoSar* TIzrakstisana::autoDialog()
{
    // Made on first use and kept, so its date, months and kind are still there at the next
    // showing.
    if (!m_auto)
        m_auto = new TAutoRekiniNoSar(this);
    return m_auto;
}

void TIzrakstisana::autoInvoices()
{
    if (!kv::core::HasRight(kRights, kv::core::New) || editingPanel())
        return;
    TAutoRekiniNoSar* d = autoDialog();
    // Has to be set before exec(), as the run reads Series while the dialog is open.
    d->Series = m_series0;
    d->exec();
    // the program is ending: the list is not read again
    if (d->LastRunEnd == kv::ui::RunEnd::Ended)
        return;
    // With Created as {101, 102, 103} the list goes to 103 and the filter may move to its date;
    // with nothing created the current invoice and the filter stay.
    AtlasitRekinus(d->Created.isEmpty() ? grid()->currentKey() : d->Created.last(), !d->Created.isEmpty());
}

void TIzrakstisana::importCsv()
{
    if (!kv::core::HasRight(kRights, kv::core::New) || editingPanel())
        return;
    auto s = kv::settings::kolvara();
    // When the settings cannot be had, the file box starts with no suggested path and the choice
    // is not remembered; the import itself goes on.
    const QString path = kv::prompts().openFile(QStringLiteral("Izvēlaties CSV failu, no kura  importēt"),
                                                s ? s->value(QStringLiteral("Izrakstisana/RekiniCSV")).toString() : QString(),
                                                QStringLiteral("CSV faili (*.CSV *.csv)"), this);
    if (path.isEmpty()) {
        refreshList(0);
        return;
    }
    // Stored before the file is read, so the next import starts from this path even if this one
    // fails.
    if (s)
        s->setValue(QStringLiteral("Izrakstisana/RekiniCSV"), path);
    QStringList lines;
    // First holds the outcome of reading the file. A file error skips the import and reaches
    // ShowImportResult unchanged; otherwise the import's own report takes its place.
    kv::ui::ImportReport report = kv::ui::ReadImportFile(path, &lines);
    try {
        if (report.fileError.isEmpty()) {
            // the file is stored in one transaction, which nothing may hold while
            // the user chooses: the students sharing a personal code are chosen first
            kv::ui::StudentChoices choices;
            choices.askAbout(InvoiceImportCodes(lines));
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            {
                // The inner block ends the progress window before the commit.
                kv::ui::DialogProgress progress(this, QStringLiteral("Rēķinu imports"));
                // All lines share this one unit of work, so a database failure at any of them
                // leaves nothing of the file stored.
                report = ImportInvoiceLines(uow.transaction(), lines, progress, userIsn(), choices);
            }
            uow.commit();
        }
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Rēķinu imports neizdevās, nekas netika importēts !!! "), e);
        return;
    }
    kv::ui::ShowImportResult(report, InvoiceImportWording(), this);
    // Goes to the last invoice imported and lets the filter follow its date; with none imported
    // the list is read with no row asked for.
    AtlasitRekinus(report.keys.isEmpty() ? 0 : report.keys.last(), !report.keys.isEmpty());
}

} // namespace kv::finance
