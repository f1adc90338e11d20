/*
 * Shows the payments, their invoice links and the student's unpaid invoices, and starts the
 * actions that change them. The list is built from the filter dialog and m_orderKey each time it
 * is read, so a method changes those first and then calls refreshList() or AtlasitApmaksas(). Rows
 * selected on the unpaid page are shared state: their sum goes to the editor as an amount, and
 * their keys go to the editor's callback and to spendOverpayment(). After a write the payments are
 * read again, and after a save or a spending the unpaid page too if it is in front.
 */
#include "finance/TApmaksas.h"

#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "core/ui/WindowParts.h"
#include "finance/FinanceWindows.h"
#include "finance/PaymentEditor.h"
#include "finance/PaymentImport.h"
#include "finance/TApmFiltrs.h"
#include "finance/TMainaIsPavadz.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::finance {

using kv::ui::AlignRight;
using kv::ui::CellFormat;
using kv::ui::DeleteOutcome;

namespace {

const QString kWindow = QStringLiteral("TApmaksas");
const QString kOrderGroup = QStringLiteral("ApmaksOrder");
const QString kRights = QStringLiteral("28");

// Reads in this window go through this transaction; deleting and spending open a UnitOfWork on the
// session connection instead.
kv::db::Transaction& session() { return kv::core::sessionTransaction(); }

// Payments with more than 0.01 unplaced are drawn red.
bool unplaced(const QModelIndex& index)
{
    // A model of another class gives null here, and its rows are then drawn as usual.
    const auto* model = qobject_cast<const kv::ui::RowSetModel*>(index.model());
    return model && model->valueOf(index, QStringLiteral("PARPALIKUMS")).toDouble() > 0.01;
}

// The rows selected in a grid, in list order.
QList<int> selectedRows(const kv::ui::KeyedGrid* grid)
{
    // selectedRows() promises no order, so the rows are sorted; chosenInvoices() relies on this to
    // give the invoices as they stand on the screen, not as they were clicked.
    QList<int> rows;
    if (grid->selectionModel())
        for (const QModelIndex& i : grid->selectionModel()->selectedRows())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

TApmaksas::TApmaksas(QWidget* parent)
    : ListWindow(parent)
{
    setObjectName(kWindow);
    Config c;
    c.caption = QStringLiteral("Studiju apmaksas");
    c.rightsCode = kRights;
    c.viewRight = kRights;
    c.turnAway = true;
    c.quickSearch = false;
    c.closeOnChoice = false;
    c.table = QStringLiteral("O_APMAKS_HD");
    c.listCaption = QStringLiteral("Izdarī&tās apmaksas");
    c.editCaption = QStringLiteral("&Labot");
    setConfig(c);
    newAction()->setText(QStringLiteral("&Jauns"));
    deleteAction()->setText(QStringLiteral("&Dzēst"));
    closeAction()->setText(QStringLiteral("A&izvērt"));
    copyAction()->setVisible(false); // payments are not copied
    resize(1000, 650);

    // a refused file: the first orders
    m_orderKey = PaymentOrderKeyFromSetting(m_settings.value(kOrderGroup + QStringLiteral("/Kartiba")).toString());
    m_unpaidOrder = UnpaidOrderFromKey(m_settings.value(kOrderGroup + QStringLiteral("/KartibaParadi")).toString());
    // Taken once both orders are in place, since settingsValues() reads the two members.
    m_settings.applied(settingsValues());
    // Needed before the first read of the list: listSql() uses m_filter without a null check. As a
    // child of the window it is deleted with it.
    m_filter = new TApmFiltrs(this);

    grid()->setObjectName(QStringLiteral("GridO_APMAKS"));
    // Several payments can be selected, and deleteCurrent() deletes them all.
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_linksList = addDetailList({QString(), QStringLiteral("GridO_APMPAV"), QStringLiteral("O_APMAKS_DT"), QString(), 1,
                                 QString(), -1, true});
    // The field names are used elsewhere by their text: unplaced() and actionsUpdated() look up
    // PARPALIKUMS, and sortPayments() turns a clicked column's field into an order key. Rename one
    // here and those places must follow.
    setListColumns(0, {
        {QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Dokumenta Nr."), QStringLiteral("NUMURS")},
        {QStringLiteral("Vārds, Uzvārds"), QStringLiteral("VARDSUZVARDS")},
        {QStringLiteral("Kop.apm.summa"), QStringLiteral("KOPA"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Pārpalik."), QStringLiteral("PARPALIKUMS"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Sadalītā summa"), QStringLiteral("SUMMA"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Iekšējas Nr."), QStringLiteral("ISN"), AlignRight, CellFormat::Integer},
    });
    setListColumns(m_linksList, {
        {QStringLiteral("Rēķina datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Rēķina Nr."), QStringLiteral("NUMURS")},
        {QStringLiteral("Summa"), QStringLiteral("SUMMA"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Rēķina iekš.Nr."), QStringLiteral("ISPAVOUTHD"), AlignRight, CellFormat::Integer},
    });
    // The view does not own its delegate, so the grid is also given as the parent that deletes it.
    grid()->setItemDelegate(new kv::ui::RedRowsDelegate(&unplaced, grid()));
    grid()->horizontalHeader()->setSectionsClickable(true);
    connect(grid()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TApmaksas::sortPayments);

    // the payment's fields between the payments and their links
    m_editor = new PaymentEditor(this);
    // The selection is read when the editor calls this, not now; the unpaid grid does not exist
    // until buildUnpaidPage() runs further down.
    m_editor->chosenInvoices = [this] { return chosenInvoices(); };
    listArea(0)->insertWidget(listArea(0)->indexOf(grid()) + 1, m_editor);
    // its invoices are chosen on the other page while the entry stays open
    useEditorPanel({0, m_editor, true});
    saveAction()->setText(QStringLiteral("&Saglabāt"));
    connect(m_editor, &PaymentEditor::entryCancelled, this, &TApmaksas::entryCancelled);
    // The index is kept because pageShown(), panelSaved(), spendOverpayment() and showUnpaid()
    // tell the unpaid page by it.
    m_unpaidPage = addPage(QStringLiteral("&Neapmaksātās pavadzīmes"), buildUnpaidPage());

    // actionsUpdated() takes a set m_spend as the sign that the window is built and then uses the
    // filter, import and relink actions unchecked, so it must not run between this line and the
    // making of the last of them.
    m_spend = addToolAction("BtParpalikums", QStringLiteral("Pārpalikuma izlie&t."));
    connect(m_spend, &QAction::triggered, this, &TApmaksas::spendOverpayment);
    m_filterAction = addToolAction("BtFiltrs", QStringLiteral("&Atlasīt"));
    connect(m_filterAction, &QAction::triggered, this, &TApmaksas::showFilter);

    // the popup menu of the window
    auto* menu = new QMenu(this);
    m_relinkAction = menu->addAction(QStringLiteral("Piesaistīt citam rēķinam"));
    m_relinkAction->setObjectName(QStringLiteral("Piesaisttcitaipavadzmei1"));
    m_relinkAction->setVisible(false); // made, never shown
    m_importAction = menu->addAction(QStringLiteral("Imports no CSV faila"));
    m_importAction->setObjectName(QStringLiteral("ImportsnoCSVfaila1"));
    connect(m_relinkAction, &QAction::triggered, this, &TApmaksas::relink);
    connect(m_importAction, &QAction::triggered, this, &TApmaksas::importCsv);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(grid())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [w, menu](const QPoint& at) {
            // A scroll area reports the position in its viewport's coordinates, a plain widget in
            // its own. Mapping the grid's point from the grid itself would shift the menu by the
            // height of the header.
            auto* view = qobject_cast<QAbstractItemView*>(w);
            menu->popup((view ? view->viewport() : w)->mapToGlobal(at));
        });
    }
}

TApmaksas::~TApmaksas()
{
    m_settings.save(settingsValues());
}

// The keys must match those the constructor reads. The unpaid order goes through UnpaidOrderKey(),
// the counterpart of UnpaidOrderFromKey(), so that text is stored and not the enum's number.
QVariantMap TApmaksas::settingsValues() const
{
    return {{kOrderGroup + QStringLiteral("/Kartiba"), m_orderKey},
            {kOrderGroup + QStringLiteral("/KartibaParadi"), UnpaidOrderKey(m_unpaidOrder)}};
}

QWidget* TApmaksas::buildUnpaidPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("Paradi"));
    m_unpaid = new kv::ui::KeyedGrid(page);
    m_unpaid->setObjectName(QStringLiteral("ParaduList"));
    // In this mode a click switches one row on or off and leaves the others, so invoices are
    // gathered without holding a key.
    m_unpaid->setSelectionMode(QAbstractItemView::MultiSelection);
    m_unpaid->setColumns({
        {QStringLiteral("Rēķina Nr."), QStringLiteral("NUMURS")},
        {QStringLiteral("Rēķina datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Rēķina summa"), QStringLiteral("KOPSUMMA"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Apm.summa"), QStringLiteral("APMAKS_SUM"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Parāda summa"), QStringLiteral("PARADSUM"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Apmaksāt līdz"), QStringLiteral("APMAKS_LIDZ"), kv::ui::AlignLeft, CellFormat::Date},
    });
    m_unpaid->horizontalHeader()->setSectionsClickable(true);
    connect(m_unpaid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TApmaksas::sortUnpaid);
    // The sum follows mouse clicks. Code that empties the list or its selection has to call
    // RaditAtlasitoSummu() itself, as beginEditing() and showUnpaid() do.
    connect(m_unpaid, &QAbstractItemView::clicked, this, &TApmaksas::RaditAtlasitoSummu);
    auto* totals = new QHBoxLayout;
    // Adds a caption and an empty value label to the row and returns the value label. The
    // fixed-width font keeps amounts padded to 10 characters in line.
    auto label = [&](const QString& caption, const char* name) {
        totals->addWidget(new QLabel(caption, page));
        auto* l = new QLabel(page);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(QFont(QStringLiteral("Liberation Mono")));
        totals->addWidget(l);
        return l;
    };
    m_invoiceTotal = label(QStringLiteral("Rēķinu summa :"), "PAVADZSUM");
    m_paidTotal = label(QStringLiteral("Apmaksāts :"), "APMAKSATS");
    m_restTotal = label(QStringLiteral("Atlikums :"), "ATLIKUMS");
    totals->addStretch();
    m_selectedSum = label(QStringLiteral("Atlasītā summa"), "shAtlasSumma");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_unpaid, 1);
    layout->addLayout(totals);
    return page;
}

void TApmaksas::showEvent(QShowEvent* event)
{
    // The plain title is kept once, at the first showing, because showUnpaid() later adds the
    // payment to the title and pageShown() has to restore it. Until then m_caption is empty, and
    // both leave the title alone.
    if (m_caption.isEmpty())
        m_caption = windowTitle();
    // Today is just the starting value; after a new payment is saved, panelSaved() puts that
    // payment's date here for the next one.
    if (!m_defaultDate.isValid())
        m_defaultDate = kv::clock::today();
    ListWindow::showEvent(event);
}

// The filter dialog is asked at every read, so a changed filter needs nothing more than a refresh.
QString TApmaksas::listSql(QVariantMap& params) const
{
    return PaymentListSql(m_filter->filter(), m_orderKey, params);
}

// There is one detail list, so its index is not looked at; the payment's key is bound as P.
QString TApmaksas::detailSql(int, int masterKey, QVariantMap& params) const
{
    params.insert(QStringLiteral("P"), masterKey);
    return PaymentLinksSql();
}

void TApmaksas::AtlasitApmaksas(int paymentKey, bool moveDateFilter)
{
    // The current key is taken before anything is read again, while the grid still stands on that
    // payment.
    const int key = paymentKey == 0 ? grid()->currentKey() : paymentKey;
    if (!moveDateFilter) {
        refreshList(key);
        return;
    }
    ShowRowMovingFilter(this, key, {
        .dateOf = [](int k) -> std::optional<QDate> {
            // A payment that cannot be read has isn 0 and yields no date, so there is no day to
            // offer for moving the filter.
            const PaymentRow p = ReadPayment(session(), k);
            return p.isn > 0 ? std::optional(p.datums) : std::nullopt;
        },
        .moveFilter = [this](const QDate& d) { m_filter->moveToDate(d); },
        .movedText = QStringLiteral("Esošais filtrs tiek pārlikts uz apmaksas datumu !!!"),
    });
}

void TApmaksas::actionsUpdated()
{
    using namespace kv::core;
    if (!m_spend)
        return; // still being built
    // An open panel blocks all four actions, so that none of them changes or re-reads payments
    // under an unfinished entry.
    const bool browsing = editingPanel() == nullptr;
    const bool canView = HasRight(kRights, View);
    const bool row = grid()->currentKey() > 0;
    m_spend->setEnabled(browsing && canView && HasRight(kRights, Edit) && row
                        && grid()->currentValue(QStringLiteral("PARPALIKUMS")).toDouble() != 0);
    m_importAction->setEnabled(browsing && canView && HasRight(kRights, New));
    m_relinkAction->setEnabled(browsing && canView && HasRight(kRights, Edit) && row);
    m_filterAction->setEnabled(browsing);
}

bool TApmaksas::beginEditing(int list, int editKey)
{
    // The date, the order and the emptied invoice list are set before the base class opens the
    // panel, so the entry starts from them. With no rows left the selected sum is 0, and
    // RaditAtlasitoSummu() hands that to the editor, clearing the sum of an earlier choice.
    if (editKey == 0) {
        // a new payment begins with no invoices chosen
        m_editor->DefaultDate = m_defaultDate;
        m_editor->Order = m_unpaidOrder;
        m_unpaid->clearRows();
        RaditAtlasitoSummu();
        return ListWindow::beginEditing(list, editKey);
    }
    if (!ListWindow::beginEditing(list, editKey))
        return false;
    linkGrid()->setFocus(Qt::OtherFocusReason);
    return true;
}

void TApmaksas::panelSaved(int, int key, bool inserted)
{
    // Both members are set before the list is read below, so the new payment already appears in
    // the order meant for new ones. That order replaces the user's and is also what the destructor
    // stores.
    if (inserted) {
        m_defaultDate = m_editor->editing().record().value(QStringLiteral("DATUMS")).toDate();
        m_orderKey = PaymentOrderAfterNew();
    }
    // The date filter may move, since a payment saved with a date outside the range would
    // otherwise be missing from the list.
    AtlasitApmaksas(key, true);
    if (pages()->currentIndex() == m_unpaidPage)
        showUnpaid();
    grid()->setFocus(Qt::OtherFocusReason);
}

// Takes the same order as after a saved new payment. The 0 goes straight to refreshList();
// AtlasitApmaksas() would have replaced it with the current key.
void TApmaksas::entryCancelled()
{
    m_orderKey = PaymentOrderAfterNew();
    refreshList(0);
}

void TApmaksas::pageShown(int page)
{
    if (page == m_unpaidPage) {
        showUnpaid();
        return;
    }
    if (!m_caption.isEmpty())
        setWindowTitle(m_caption);
}

// Works in two passes when another page is in front: the page change leads through pageShown()
// back here, and the second call finds the page current and fills it. Calling it on the current
// page simply reads the list again.
void TApmaksas::showUnpaid()
{
    if (pages()->currentIndex() != m_unpaidPage) {
        pages()->setCurrentIndex(m_unpaidPage); // shows the list through pageShown()
        return;
    }
    // the payment being entered or edited, else the current one
    const kv::core::Record entry = m_editor->isEditing() ? m_editor->editing().record() : kv::core::Record();
    // During an entry the student and kind come from the unsaved record, so the invoices offered
    // belong to the student being entered, not to the one in the current row.
    const PaymentRow p = m_editor->isEditing() ? PaymentRowOf(entry) : ReadPayment(session(), grid()->currentKey());
    if (!m_caption.isEmpty())
        setWindowTitle(m_caption + QStringLiteral(" \\ ") + p.datums.toString(QStringLiteral("dd.MM.yyyy"))
                       + QStringLiteral("-") + p.numurs + QStringLiteral("-") + StudentName(p.student));
    m_unpaid->setFocus(Qt::OtherFocusReason);
    // The order matters: RaditParadus() drops the selection, and the sum taken after it is
    // therefore 0, both on the label and in the editor.
    RaditParadus(p.student, p.kind);
    RaditAtlasitoSummu();
}

// Fills the grid and, from a separate reading of the same invoices, the three totals. Settled
// invoices are left out of the totals: with one invoice of 100.00 paid to 40.00 and another of
// 50.00 fully paid, the labels show 100.00, 40.00 and 60.00.
void TApmaksas::RaditParadus(int student, int kind)
{
    m_unpaid->reload(UnpaidListSql(kind, m_unpaidOrder), {{QStringLiteral("ISSTUDENTS"), student}});
    m_unpaid->clearSelection();
    Cents invoiced = 0;
    Cents paidSum = 0;
    for (const OpenInvoice& inv : AtlasitParadus(session(), student, kind, m_unpaidOrder)) {
        if (inv.open() == 0)
            continue;
        invoiced += inv.kopsumma;
        paidSum += inv.apmaksSum;
    }
    auto show = [](QLabel* l, Cents c) { l->setText(FormatAmount(c).rightJustified(10, u' ')); };
    show(m_invoiceTotal, invoiced);
    show(m_paidTotal, paidSum);
    show(m_restTotal, invoiced - paidSum);
}

QList<ChosenInvoice> TApmaksas::chosenInvoices() const
{
    QList<ChosenInvoice> out;
    for (int r : selectedRows(m_unpaid)) {
        // Any column would do for the key; the student is looked up by field name, so
        // UnpaidListSql() must deliver ISSTUDENTS although no column shows it.
        const QModelIndex i = m_unpaid->rows()->index(r, 0);
        out << ChosenInvoice{m_unpaid->rows()->keyOf(i), m_unpaid->rows()->valueOf(i, QStringLiteral("ISSTUDENTS")).toInt()};
    }
    return out;
}

void TApmaksas::RaditAtlasitoSummu()
{
    // Each amount is turned into cents before it is added, so rounding errors of the doubles
    // cannot build up: 10.10 and 20.20 become 1010 + 2020 = 3030.
    Cents sum = 0;
    for (int r : selectedRows(m_unpaid))
        // the grid holds the open amount as read; whole cents
        sum += ToCents(m_unpaid->rows()->valueOf(m_unpaid->rows()->index(r, 0), QStringLiteral("PARADSUM")).toDouble());
    m_selectedSum->setText(FormatAmount(sum).rightJustified(10, u' '));
    m_editor->setAmount(sum);
}

DeleteOutcome TApmaksas::deleteCurrent(int key)
{
    // The key only tells whether there is a current row; what gets deleted is the selection,
    // gathered below.
    if (key <= 0) {
        kv::prompts().message(kv::ui::NothingToDeleteMessage, kv::Prompts::Icon::Warning, {}, this);
        return DeleteOutcome::Nothing;
    }
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst ierakstu ?"), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Yes)
        return DeleteOutcome::Declined;
    // The keys are collected before the first deletion, so the loop no longer depends on rows of
    // the grid.
    QList<int> keys;
    for (int r : selectedRows(grid()))
        keys << grid()->rows()->keyOf(grid()->rows()->index(r, 0));
    int deleted = 0;
    // each payment in a unit of its own: those deleted before a failure stay deleted
    for (int each : keys) {
        try {
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            DeletePayment(uow.transaction(), each);
            uow.commit();
            ++deleted;
        } catch (const kv::db::DbError& e) {
            ReportWriteError(this, QStringLiteral("Ierakstu iždzēst neizdevās !!! \n "), e, true);
            break;
        }
    }
    // One success is enough for Deleted. If the second of three payments fails, the first is gone,
    // the third is not tried, and the result is still Deleted.
    return deleted > 0 ? DeleteOutcome::Deleted : DeleteOutcome::Failed;
}

void TApmaksas::spendOverpayment()
{
    // Tested again here because the method is public and can be called without the action that
    // actionsUpdated() enables.
    if (!kv::core::HasRight(kRights, kv::core::Edit) || editingPanel())
        return;
    // Read anew rather than taken from the grid, whose remainder may be out of date.
    const PaymentRow p = ReadPayment(session(), grid()->currentKey());
    if (p.isn == 0 || p.parpalikums <= 0) {
        kv::prompts().message(QStringLiteral("Nav ko sadalīt !!!"), kv::Prompts::Icon::Warning, {}, this);
        grid()->setFocus(Qt::OtherFocusReason);
        return;
    }
    QList<int> chosen;
    for (const ChosenInvoice& c : chosenInvoices())
        chosen << c.invoice;
    // Stays false when nothing is selected or the answer is not Yes; SpendOverpayment() then gets
    // a null list, meaning no restriction to chosen invoices.
    bool onlyChosen = false;
    if (!chosen.isEmpty())
        onlyChosen = kv::prompts().ask(QStringLiteral("Vai apmaksāt TIKAI atlasītās pavadzīmes ?"),
                                       kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question, this)
            == kv::Prompts::Answer::Yes;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        SpendOverpayment(uow.transaction(), p.isn, onlyChosen ? &chosen : nullptr, m_unpaidOrder);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        // No return after the message: the list is read again below in either case, so it shows
        // what the database holds.
        ReportWriteError(this, QStringLiteral("Apmaksu pārpalikumu saglabāt neizdevās !!! \n"), e);
    }
    AtlasitApmaksas(p.isn, false);
    if (pages()->currentIndex() == m_unpaidPage)
        showUnpaid();
    grid()->setFocus(Qt::OtherFocusReason);
}

void TApmaksas::sortPayments(int section)
{
    const QString field = grid()->rows()->columns().value(section).field;
    // A column without an order of its own gives an empty key, and the click then changes nothing.
    const QString key = PaymentOrderKeyForField(field);
    if (key.isEmpty())
        return;
    m_orderKey = key;
    grid()->markSorted(field);
    refreshList(grid()->currentKey());
}

void TApmaksas::sortUnpaid(int section)
{
    const QString field = m_unpaid->rows()->columns().value(section).field;
    if (field == QLatin1String("NUMURS"))
        m_unpaidOrder = UnpaidOrder::ByNumber;
    else if (field == QLatin1String("DATUMS"))
        m_unpaidOrder = UnpaidOrder::ByDate;
    else
        return;
    m_unpaid->markSorted(field);
    // The editor holds its own copy of the order, so it has to be told of the change as
    // beginEditing() does.
    m_editor->Order = m_unpaidOrder;
    const PaymentRow p = ReadPayment(session(), grid()->currentKey());
    m_unpaid->reload(UnpaidListSql(p.kind, m_unpaidOrder), {{QStringLiteral("ISSTUDENTS"), p.student}});
}

void TApmaksas::showFilter()
{
    // An entry that is still open has to be left first; if that does not happen, the filter is not
    // shown.
    if (!leaveEditing())
        return;
    m_filter->exec();
    // The result of exec() is not needed: filter() reads the dialog's fields, so the list is read
    // again however it was closed.
    refreshList(grid()->currentKey());
}

void TApmaksas::importCsv()
{
    if (!kv::core::HasRight(kRights, kv::core::New) || editingPanel())
        return;
    auto s = kv::settings::kolvara();
    const QString path = kv::prompts().openFile(QStringLiteral("Izvēlaties CSV failu, no kura  importēt"),
                                                s ? s->value(QStringLiteral("Apmaksas/ApmaksasCSV")).toString() : QString(),
                                                QStringLiteral("CSV faili (*.CSV *.csv)"), this);
    if (path.isEmpty()) {
        AtlasitApmaksas(0, true);
        return;
    }
    // The path is stored before the import runs, so the same file is offered again even if the
    // import fails. Without settings the choice starts with no path and nothing is remembered.
    if (s) {
        s->setValue(QStringLiteral("Apmaksas/ApmaksasCSV"), path);
        s.sync();
    }
    kv::ui::ImportReport report;
    try {
        // a savepoint a line, committed a few hundred lines at a time; the
        // progress closes before the result is shown
        kv::ui::DialogProgress progress(this, QStringLiteral("Apmaksu imports"));
        report = ImportPaymentsFile(kv::core::sessionConnection(), path, progress);
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Apmaksu importēt neizdevās !!! \n"), e);
        AtlasitApmaksas(0, true);
        return;
    }
    // The list goes to the last payment imported, moving the date filter if need be, before the
    // report is shown over it. If no line gave a payment, the current one is kept.
    AtlasitApmaksas(report.keys.isEmpty() ? 0 : report.keys.last(), true);
    kv::ui::ShowImportResult(report, PaymentImportWording(), this);
}

void TApmaksas::relink()
{
    if (!kv::core::HasRight(kRights, kv::core::Edit) || editingPanel() || grid()->currentKey() <= 0)
        return;
    TMainaIsPavadz dialog(this);
    dialog.PaymentIsn = grid()->currentKey();
    dialog.exec();
    // The key is taken from the dialog's field and not from the grid, so the list lands on the
    // payment the dialog ended with.
    AtlasitApmaksas(dialog.PaymentIsn, false);
}

} // namespace kv::finance
