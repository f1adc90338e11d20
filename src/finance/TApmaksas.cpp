#include "finance/TApmaksas.h"

#include "core/DateFormat.h"

#include "core/GridLayouts.h"
#include "core/MyProcLookups.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "core/ui/WindowParts.h"
#include "finance/FilteredList.h"
#include "finance/PaymentImport.h"
#include "finance/TApmFiltrs.h"
#include "finance/TMainaIsPavadz.h"
#include "core/StudentSelector.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::finance {

using kv::ui::AlignRight;
using kv::ui::CellFormat;
using kv::ui::GridColumn;

namespace {

const QString kWindow = QStringLiteral("TApmaksas");
const QString kOrderGroup = QStringLiteral("ApmaksOrder");

kv::db::Transaction& session() { return kv::core::sessionTransaction(); }

// Payments with more than 0.01 unplaced are drawn red.
bool unplaced(const QModelIndex& index)
{
    const auto* model = qobject_cast<const kv::ui::RowSetModel*>(index.model());
    return model && model->valueOf(index, QStringLiteral("PARPALIKUMS")).toDouble() > 0.01;
}

QString selectedRowsKeyOrder(const kv::ui::KeyedGrid* grid, QList<int>* rows)
{
    rows->clear();
    if (!grid->selectionModel())
        return {};
    for (const QModelIndex& i : grid->selectionModel()->selectedRows())
        *rows << i.row();
    std::sort(rows->begin(), rows->end());
    return {};
}

} // namespace

TApmaksas::TApmaksas(QWidget* parent)
    : AdminWindow(QStringLiteral("28"), parent)
{
    setObjectName(kWindow);
    setWindowTitle(QStringLiteral("Studiju apmaksas"));
    resize(1000, 650);
    auto s = kv::settings::kolvara();
    m_orderKey = PaymentOrderKeyFromSetting(s->value(kOrderGroup + QStringLiteral("/Kartiba")).toString());
    m_unpaidOrder = UnpaidOrderFromKey(s->value(kOrderGroup + QStringLiteral("/KartibaParadi")).toString());
    m_filter = new TApmFiltrs(this);

    m_tabs = new QTabWidget(this);
    auto* paymentsTab = new QWidget(m_tabs);
    paymentsTab->setObjectName(QStringLiteral("ApmaksasLpp"));
    auto* unpaidTab = new QWidget(m_tabs);
    unpaidTab->setObjectName(QStringLiteral("Paradi"));
    m_tabs->addTab(paymentsTab, QStringLiteral("Izdarī&tās apmaksas"));
    m_tabs->addTab(unpaidTab, QStringLiteral("&Neapmaksātās pavadzīmes"));
    buildPaymentsTab(paymentsTab);
    buildUnpaidTab(unpaidTab);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);

    kv::core::LoadGridColumns(m_list, kWindow);
    kv::core::LoadGridColumns(m_links, kWindow);
    kv::core::LoadGridColumns(m_unpaid, kWindow);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            showUnpaid();
        else if (!m_caption.isEmpty())
            setWindowTitle(m_caption);
    });
}

TApmaksas::~TApmaksas()
{
    auto s = kv::settings::kolvara();
    s->setValue(kOrderGroup + QStringLiteral("/Kartiba"), m_orderKey);
    s->setValue(kOrderGroup + QStringLiteral("/KartibaParadi"), UnpaidOrderKey(m_unpaidOrder));
    kv::core::SaveGridColumns(m_list, kWindow);
    kv::core::SaveGridColumns(m_links, kWindow);
    kv::core::SaveGridColumns(m_unpaid, kWindow);
}

void TApmaksas::buildPaymentsTab(QWidget* tab)
{
    m_list = new kv::ui::KeyedGrid(tab);
    m_list->setObjectName(QStringLiteral("GridO_APMAKS"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumns({
        {QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Dokumenta Nr."), QStringLiteral("NUMURS")},
        {QStringLiteral("Vārds, Uzvārds"), QStringLiteral("VARDSUZVARDS")},
        {QStringLiteral("Kop.apm.summa"), QStringLiteral("KOPA"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Pārpalik."), QStringLiteral("PARPALIKUMS"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Sadalītā summa"), QStringLiteral("SUMMA"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Iekšējas Nr."), QStringLiteral("ISN"), AlignRight, CellFormat::Integer},
    });
    m_list->setItemDelegate(new kv::ui::RedRowsDelegate(&unplaced, m_list));
    m_list->horizontalHeader()->setSectionsClickable(true);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &TApmaksas::sortPayments);
    connect(m_list, &kv::ui::KeyedGrid::currentKeyChanged, this, [this] {
        if (m_mode == Mode::Browse)
            fillFromCurrent();
    });
    // entering the list gives up an entry or edit
    connect(m_list, &kv::ui::KeyedGrid::focusEntered, this, [this] {
        if (m_mode != Mode::Browse) {
            m_mode = Mode::Browse;
            fillFromCurrent();
            IestatitApmaksuPogas();
        }
    });

    m_links = new kv::ui::KeyedGrid(tab);
    m_links->setObjectName(QStringLiteral("GridO_APMPAV"));
    m_links->setColumns({
        {QStringLiteral("Rēķina datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Rēķina Nr."), QStringLiteral("NUMURS")},
        {QStringLiteral("Summa"), QStringLiteral("SUMMA"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Rēķina iekš.Nr."), QStringLiteral("ISPAVOUTHD"), AlignRight, CellFormat::Integer},
    });

    auto* fields = new QGridLayout;
    auto edit = [&](const char* name, const QString& label, int row, int col, int maxLength) {
        auto* e = new QLineEdit(tab);
        e->setObjectName(QString::fromLatin1(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        fields->addWidget(new QLabel(label, tab), row, col);
        fields->addWidget(e, row, col + 1);
        return e;
    };
    m_date = edit("DATUMS", QStringLiteral("Apmaksas dat."), 0, 0, 10);
    m_date->setInputMask(QStringLiteral("99.99.9999;_"));
    m_number = edit("NUMURS", QStringLiteral("Apmaksas Nr."), 1, 0, 20);
    m_summa = edit("SUMMA", QStringLiteral("Summa"), 0, 2, 0);
    m_parp = edit("PARPALIKUMS", QStringLiteral("Pārpalikums"), 1, 2, 0);
    m_regNr = edit("MAKSAT_REGNR", QStringLiteral("Maksātājā pers.kods/Reģ.Nr"), 2, 0, 11);
    auto* typeBox = new QGroupBox(QStringLiteral("Apmaksas veids"), tab);
    m_type = new QComboBox(typeBox);
    m_type->setObjectName(QStringLiteral("ApmVeids"));
    kv::core::FillPaymentTypeCombo(m_type);
    (new QVBoxLayout(typeBox))->addWidget(m_type);
    fields->addWidget(typeBox, 2, 2, 1, 2);
    m_studentButton = new QPushButton(QStringLiteral("Students"), tab);
    m_studentButton->setObjectName(QStringLiteral("BtKlients"));
    m_studentName = new QLineEdit(tab);
    m_studentName->setObjectName(QStringLiteral("shStudents"));
    m_studentName->setReadOnly(true);
    m_avanss = new QCheckBox(QStringLiteral("Avanss"), tab);
    m_avanss->setObjectName(QStringLiteral("chkAvanss"));
    fields->addWidget(m_studentButton, 3, 0);
    fields->addWidget(m_studentName, 3, 1, 1, 2);
    fields->addWidget(m_avanss, 3, 3);
    connect(m_studentButton, &QPushButton::clicked, this, &TApmaksas::pickStudent);
    connect(m_date, &QLineEdit::returnPressed, m_summa, qOverload<>(&QWidget::setFocus));
    connect(m_summa, &QLineEdit::returnPressed, m_number, qOverload<>(&QWidget::setFocus));
    connect(m_number, &QLineEdit::returnPressed, m_studentButton, qOverload<>(&QWidget::setFocus));

    auto* bar = new QHBoxLayout;
    m_btNew = kv::ui::AddButton(tab, bar, "BtNew", QStringLiteral("&Jauns"));
    m_btEdit = kv::ui::AddButton(tab, bar, "BtEdit", QStringLiteral("&Labot"));
    m_btDelete = kv::ui::AddButton(tab, bar, "BtDelete", QStringLiteral("&Dzēst"));
    m_btSave = kv::ui::AddButton(tab, bar, "BtSave", QStringLiteral("&Saglabāt"));
    m_btSpend = kv::ui::AddButton(tab, bar, "BtParpalikums", QStringLiteral("Pārpalikuma izlie&t."));
    m_btFilter = kv::ui::AddButton(tab, bar, "BtFiltrs", QStringLiteral("&Atlasīt"));
    bar->addStretch();
    auto* close = kv::ui::AddButton(tab, bar, "BtClose", QStringLiteral("A&izvērt"));
    connect(m_btNew, &QPushButton::clicked, this, &TApmaksas::newPayment);
    connect(m_btEdit, &QPushButton::clicked, this, &TApmaksas::editPayment);
    connect(m_btDelete, &QPushButton::clicked, this, &TApmaksas::deletePayments);
    connect(m_btSave, &QPushButton::clicked, this, &TApmaksas::savePayment);
    connect(m_btSpend, &QPushButton::clicked, this, &TApmaksas::spendOverpayment);
    connect(m_btFilter, &QPushButton::clicked, this, &TApmaksas::showFilter);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // the popup menu of the window
    auto* menu = new QMenu(this);
    m_relinkAction = menu->addAction(QStringLiteral("Piesaistīt citam rēķinam"));
    m_relinkAction->setObjectName(QStringLiteral("Piesaisttcitaipavadzmei1"));
    m_importAction = menu->addAction(QStringLiteral("Imports no CSV faila"));
    m_importAction->setObjectName(QStringLiteral("ImportsnoCSVfaila1"));
    connect(m_relinkAction, &QAction::triggered, this, &TApmaksas::relink);
    connect(m_importAction, &QAction::triggered, this, &TApmaksas::importCsv);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(mapToGlobal(at)); });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(m_list->viewport()->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(bar);
    layout->addWidget(m_list, 3);
    layout->addLayout(fields);
    layout->addWidget(m_links, 1);
}

void TApmaksas::buildUnpaidTab(QWidget* tab)
{
    m_unpaid = new kv::ui::KeyedGrid(tab);
    m_unpaid->setObjectName(QStringLiteral("ParaduList"));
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
    connect(m_unpaid, &QAbstractItemView::clicked, this, &TApmaksas::RaditAtlasitoSummu);
    auto* totals = new QHBoxLayout;
    auto label = [&](const QString& caption, const char* name) {
        totals->addWidget(new QLabel(caption, tab));
        auto* l = new QLabel(tab);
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
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(m_unpaid, 1);
    layout->addLayout(totals);
}

void TApmaksas::shown()
{
    if (m_caption.isEmpty())
        m_caption = windowTitle();
    if (!m_defaultDate.isValid())
        m_defaultDate = kv::clock::today();
    m_canEdit = allowed(kv::core::Edit);
    m_canNew = allowed(kv::core::New);
    m_canDelete = allowed(kv::core::Delete);
    AtlasitApmaksas(0, false);
}

void TApmaksas::AtlasitApmaksas(int paymentKey, bool moveDateFilter)
{
    const int key = paymentKey == 0 ? m_list->currentKey() : paymentKey;
    m_mode = Mode::Browse;
    const FilteredList list{
        .grid = m_list,
        .sql = [this](QVariantMap& params) { return PaymentListSql(m_filter->filter(), m_orderKey, params); },
        .failed =
            [this](const kv::db::DbError& e) {
                kv::prompts().message(QStringLiteral("Kaut kas nav kārtībā ar atlasi vai sakārtošanu !!!\n\n") + e.serverText(),
                                      kv::Prompts::Icon::Warning, {}, this);
            },
        .dateOf = [](int k) -> std::optional<QDate> {
            const PaymentRow p = ReadPayment(session(), k);
            return p.isn > 0 ? std::optional(p.datums) : std::nullopt;
        },
        .moveFilter = [this](const QDate& d) { m_filter->moveToDate(d); },
        .movedText = QStringLiteral("Esošais filtrs tiek pārlikts uz apmaksas datumu !!!"),
    };
    ReloadFilteredList(this, list, key, moveDateFilter);
    fillFromCurrent();
    IestatitApmaksuPogas();
}

void TApmaksas::fillFromCurrent()
{
    const int key = m_list->currentKey();
    const PaymentRow p = key > 0 ? ReadPayment(session(), key) : PaymentRow{};
    m_date->setText(p.datums.isValid() ? p.datums.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    m_number->setText(p.numurs);
    m_summa->setText(p.isn ? FormatAmount(p.summa) : QString());
    m_parp->setText(p.isn ? FormatAmount(p.parpalikums) : QString());
    m_regNr->setText(p.maksatRegNr);
    m_type->setCurrentIndex(p.isn ? p.apmaksveids : -1);
    m_studentName->setText(StudentName(p.student));
    m_entryStudent = p.student;
    if (key > 0)
        m_links->reload(PaymentLinksSql(), {{QStringLiteral("P"), key}});
    else
        m_links->clearRows();
}

void TApmaksas::IestatitApmaksuPogas()
{
    const bool browsing = m_mode == Mode::Browse;
    const PaymentRow current = browsing && m_list->currentKey() > 0 ? ReadPayment(session(), m_list->currentKey()) : PaymentRow{};
    m_btNew->setEnabled(browsing && m_canNew);
    m_importAction->setEnabled(browsing && m_canNew);
    m_btEdit->setEnabled(browsing && m_canEdit && current.isn > 0);
    m_relinkAction->setEnabled(browsing && m_canEdit && current.isn > 0);
    m_btSpend->setEnabled(browsing && m_canEdit && current.parpalikums != 0);
    m_btDelete->setEnabled(browsing && m_canDelete && current.isn > 0);
    m_btSave->setEnabled(!browsing);
    m_type->setEnabled(!browsing);
    const bool amounts = m_mode == Mode::New;
    m_summa->setReadOnly(!amounts);
    m_parp->setReadOnly(!amounts);
    for (QLineEdit* e : {m_date, m_number, m_regNr})
        e->setReadOnly(browsing);
    m_studentButton->setEnabled(!browsing);
    m_avanss->setEnabled(m_mode == Mode::New);
}

void TApmaksas::newPayment()
{
    if (!m_canNew)
        return;
    m_avanss->setChecked(false);
    m_mode = Mode::New;
    m_entryStudent = 0;
    m_studentName->clear();
    m_date->setText(m_defaultDate.toString(QStringLiteral("dd.MM.yyyy")));
    m_number->clear();
    m_summa->clear();
    m_parp->setText(FormatAmount(0));
    m_regNr->clear();
    m_type->setCurrentIndex(Bank);
    m_links->clearRows();
    m_unpaid->clearRows();
    IestatitApmaksuPogas();
    m_date->setFocus();
}

void TApmaksas::editPayment()
{
    if (!m_canEdit || m_list->currentKey() <= 0)
        return;
    m_avanss->setChecked(false);
    m_snapshot = ReadPayment(session(), m_list->currentKey());
    if (m_snapshot.isn == 0) {
        AtlasitApmaksas(0, false);
        return;
    }
    m_mode = Mode::Edit;
    IestatitApmaksuPogas();
    m_links->setFocus();
}

void TApmaksas::pickStudent()
{
    if (m_mode == Mode::Browse)
        return;
    const int isn = kv::core::PickStudent(this, m_entryStudent);
    if (isn > 0)
        setEntryStudent(isn);
}

void TApmaksas::setEntryStudent(int student)
{
    if (m_mode == Mode::Browse)
        return;
    m_entryStudent = student;
    m_studentName->setText(StudentName(student));
    m_unpaid->clearRows();
}

bool TApmaksas::readEntry(PaymentEntry* e)
{
    e->datums = kv::core::ReadDate(m_date->text());
    e->numurs = m_number->text();
    e->student = m_entryStudent;
    e->apmaksveids = std::max(0, m_type->currentIndex());
    e->maksatRegNr = m_regNr->text().trimmed();
    e->kind = m_mode == Mode::Edit ? m_snapshot.kind : StudentDocs;
    if (m_mode == Mode::Edit) {
        e->amount = m_snapshot.summa + m_snapshot.parpalikums;
        return true;
    }
    // a refund is a payment below 0; an empty field counts as 0
    Cents summa = 0;
    Cents parp = 0;
    QString why;
    const bool summaOk = m_summa->text().trimmed().isEmpty()
        || ReadMoney(m_summa->text(), QStringLiteral("Summa"), true, &summa, &why);
    const bool parpOk = !summaOk || m_parp->text().trimmed().isEmpty()
        || ReadMoney(m_parp->text(), QStringLiteral("Pārpalikums"), true, &parp, &why);
    if (!summaOk || !parpOk) {
        kv::prompts().message(why + QStringLiteral(" !!!"), kv::Prompts::Icon::Warning, {}, this);
        (summaOk ? m_parp : m_summa)->setFocus();
        return false;
    }
    e->amount = summa + parp;
    return true;
}

void TApmaksas::failed(const QString& text, const QString& serverText)
{
    kv::prompts().failure(text + serverText, {}, this);
}

void TApmaksas::savePayment()
{
    if (m_mode == Mode::Browse)
        return;
    m_date->setFocus();
    PaymentEntry e;
    if (!readEntry(&e))
        return;
    EntryField field = EntryField::None;
    const QString refusal = CheckPaymentEntry(e, &field);
    if (!refusal.isEmpty()) {
        kv::prompts().message(refusal, kv::Prompts::Icon::Warning, {}, this);
        switch (field) {
        case EntryField::Date: m_date->setFocus(); break;
        case EntryField::Number: m_number->setFocus(); break;
        case EntryField::Student: m_studentButton->setFocus(); break;
        case EntryField::Amount: m_summa->setFocus(); break;
        case EntryField::PayerCode: m_regNr->setFocus(); break;
        case EntryField::None: break;
        }
        return;
    }
    if (m_mode == Mode::Edit) {
        PaymentRow after = m_snapshot;
        after.datums = e.datums;
        after.numurs = e.numurs;
        after.apmaksveids = e.apmaksveids;
        after.maksatRegNr = e.maksatRegNr;
        after.student = e.student;
        try {
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            const QString why = EditPayment(uow.transaction(), m_snapshot, after);
            if (!why.isEmpty()) {
                kv::prompts().message(why, kv::Prompts::Icon::Warning, {}, this);
                return;
            }
            uow.commit();
        } catch (const kv::db::DbError& e2) {
            failed(QStringLiteral("Apmaksu saglabāt neizdevās !!! "), e2.serverText());
            return;
        }
        m_avanss->setChecked(false);
        AtlasitApmaksas(m_snapshot.isn, true);
        m_list->setFocus();
        return;
    }
    m_defaultDate = e.datums;
    const QList<ChosenInvoice> chosen = chosenInvoices();
    enum { Advance, AllOpen, Chosen } how = AllOpen;
    if (m_avanss->isChecked()) {
        how = Advance;
    } else if (!chosen.isEmpty()) {
        const auto answer = kv::prompts().ask(QStringLiteral("Vai apmaksāt TIKAI atlasītās pavadzīmes ?"),
                                              kv::Prompts::Buttons::YesNoCancel, {}, kv::Prompts::Icon::Question, this);
        if (answer == kv::Prompts::Answer::Cancel) {
            m_orderKey = PaymentOrderAfterNew();
            m_avanss->setChecked(false);
            AtlasitApmaksas(0, false);
            return;
        }
        how = answer == kv::Prompts::Answer::Yes ? Chosen : AllOpen;
    }
    int last = 0;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        kv::db::Transaction& t = uow.transaction();
        if (how == Advance) {
            last = SaveAdvance(t, e).isn;
        } else if (how == AllOpen) {
            last = SaveOnOpenInvoices(t, e, m_unpaidOrder).isn;
        } else {
            const QList<SavedPayment> made = SaveOnChosenInvoices(t, e, chosen);
            last = made.isEmpty() ? 0 : made.last().isn;
        }
        uow.commit();
    } catch (const kv::db::DbError& e2) {
        failed(QStringLiteral("Apmaksu saglabāt neizdevās !!! "), e2.serverText());
        return;
    }
    m_orderKey = PaymentOrderAfterNew();
    m_avanss->setChecked(false);
    AtlasitApmaksas(last, true);
    m_list->setFocus();
}

void TApmaksas::deletePayments()
{
    if (!m_canDelete)
        return;
    if (m_list->currentKey() <= 0) {
        kv::prompts().message(QStringLiteral("Nav datu, ko dzēst !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst ierakstu ?"), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Yes) {
        IestatitApmaksuPogas();
        return;
    }
    QList<int> rows;
    selectedRowsKeyOrder(m_list, &rows);
    QList<int> keys;
    for (int r : rows)
        keys << m_list->rows()->keyOf(m_list->rows()->index(r, 0));
    for (int key : keys) {
        try {
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            DeletePayment(uow.transaction(), key);
            uow.commit();
        } catch (const kv::db::DbError& e) {
            failed(QStringLiteral("Ierakstu iždzēst neizdevās !!! \n "), e.serverText());
            break;
        }
    }
    AtlasitApmaksas(m_list->neighbourKey(), false);
}

QList<ChosenInvoice> TApmaksas::chosenInvoices() const
{
    QList<ChosenInvoice> out;
    QList<int> rows;
    selectedRowsKeyOrder(m_unpaid, &rows);
    for (int r : rows) {
        const QModelIndex i = m_unpaid->rows()->index(r, 0);
        out << ChosenInvoice{m_unpaid->rows()->keyOf(i), m_unpaid->rows()->valueOf(i, QStringLiteral("ISSTUDENTS")).toInt()};
    }
    return out;
}

void TApmaksas::spendOverpayment()
{
    if (!m_canEdit)
        return;
    const PaymentRow p = ReadPayment(session(), m_list->currentKey());
    if (p.isn == 0 || p.parpalikums <= 0) {
        kv::prompts().message(QStringLiteral("Nav ko sadalīt !!!"), kv::Prompts::Icon::Warning, {}, this);
        m_list->setFocus();
        return;
    }
    QList<int> chosen;
    for (const ChosenInvoice& c : chosenInvoices())
        chosen << c.invoice;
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
        failed(QStringLiteral("Apmaksu pārpalikumu saglabāt neizdevās !!! \n"), e.serverText());
    }
    m_avanss->setChecked(false);
    AtlasitApmaksas(p.isn, false);
    if (m_tabs->currentIndex() == 1)
        showUnpaid();
    m_list->setFocus();
}

void TApmaksas::showUnpaid()
{
    const int key = m_list->currentKey();
    const PaymentRow p = m_mode == Mode::New ? PaymentRow{} : ReadPayment(session(), key);
    const int studentIsn = m_mode == Mode::Browse ? p.student : m_entryStudent;
    const int kind = m_mode == Mode::Browse ? p.kind : (m_mode == Mode::Edit ? m_snapshot.kind : StudentDocs);
    if (!m_caption.isEmpty())
        setWindowTitle(m_caption + QStringLiteral(" \\ ") + p.datums.toString(QStringLiteral("dd.MM.yyyy"))
                       + QStringLiteral("-") + p.numurs + QStringLiteral("-") + StudentName(studentIsn));
    m_unpaid->setFocus();
    RaditParadus(studentIsn, kind);
    RaditAtlasitoSummu();
}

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

void TApmaksas::RaditAtlasitoSummu()
{
    Cents sum = 0;
    QList<int> rows;
    selectedRowsKeyOrder(m_unpaid, &rows);
    for (int r : rows) {
        const QModelIndex i = m_unpaid->rows()->index(r, 0);
        Cents c = 0;
        // the grid holds the open amount as read; whole cents
        c = ToCents(m_unpaid->rows()->valueOf(i, QStringLiteral("PARADSUM")).toDouble());
        sum += c;
    }
    m_selectedSum->setText(FormatAmount(sum).rightJustified(10, u' '));
    if (m_mode == Mode::New)
        m_summa->setText(FormatAmount(sum));
}

void TApmaksas::sortPayments(int section)
{
    const QString field = m_list->rows()->columns().value(section).field;
    const QString key = PaymentOrderKeyForField(field);
    if (key.isEmpty())
        return;
    m_orderKey = key;
    m_list->markSorted(field);
    AtlasitApmaksas(0, false);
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
    const PaymentRow p = ReadPayment(session(), m_list->currentKey());
    m_unpaid->reload(UnpaidListSql(p.kind, m_unpaidOrder), {{QStringLiteral("ISSTUDENTS"), p.student}});
}

void TApmaksas::showFilter()
{
    m_filter->exec();
    AtlasitApmaksas(m_list->currentKey(), false);
}

void TApmaksas::importCsv()
{
    if (!m_canNew)
        return;
    auto s = kv::settings::kolvara();
    const QString path = kv::prompts().openFile(QStringLiteral("Izvēlaties CSV failu, no kura  importēt"),
                                                s->value(QStringLiteral("Apmaksas/ApmaksasCSV")).toString(),
                                                QStringLiteral("CSV faili (*.CSV *.csv)"), this);
    if (path.isEmpty()) {
        AtlasitApmaksas(0, true);
        return;
    }
    s->setValue(QStringLiteral("Apmaksas/ApmaksasCSV"), path);
    s->sync();
    kv::ui::ImportReport report;
    try {
        // a savepoint a line, committed a few hundred lines at a time
        kv::ui::DialogProgress progress(this, QStringLiteral("Apmaksu imports"));
        report = ImportPaymentsFile(kv::core::sessionConnection(), path, progress);
    } catch (const kv::db::DbError& e) {
        failed(QStringLiteral("Apmaksu importēt neizdevās !!! \n"), e.serverText());
        AtlasitApmaksas(0, true);
        return;
    }
    AtlasitApmaksas(report.keys.isEmpty() ? 0 : report.keys.last(), true);
    kv::prompts().message(PaymentImportText(report),
                          report.refused.isEmpty() && report.skipped == 0 && report.fileError.isEmpty()
                              ? kv::Prompts::Icon::Information
                                                                               : kv::Prompts::Icon::Warning,
                          {}, this);
}

void TApmaksas::relink()
{
    if (!m_canEdit || m_list->currentKey() <= 0)
        return;
    TMainaIsPavadz dialog(this);
    dialog.PaymentIsn = m_list->currentKey();
    dialog.exec();
    AtlasitApmaksas(dialog.PaymentIsn, false);
}

} // namespace kv::finance
