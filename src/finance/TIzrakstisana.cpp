#include "finance/TIzrakstisana.h"

#include "core/FinanceRights.h"
#include "core/GridLayouts.h"
#include "core/MyProcLookups.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "core/ui/WindowParts.h"
#include "finance/DocKindBox.h"
#include "finance/FilteredList.h"
#include "finance/InvoiceImport.h"
#include "finance/TApmFiltrs.h"
#include "finance/TApmaksatPZ.h"
#include "finance/TAutoRekiniNoSar.h"
#include "finance/TIzrakstisanaFiltrs.h"
#include "finance/TPrKlBilance.h"
#include "finance/TPrRekinsForm.h"
#include "finance/TRekiniE_Mail.h"
#include "core/FeeItemPicker.h"
#include "core/StudentSelector.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::finance {

using kv::ui::AlignRight;
using kv::ui::CellFormat;

namespace {

const QString kWindow = QStringLiteral("TIzrakstisana");
const QString kOrderGroup = QStringLiteral("IzrakstOrder");

kv::db::Transaction& session() { return kv::core::sessionTransaction(); }
int userIsn() { return kv::core::MainFormDati().UserIsn; }

// Unpaid invoices past their due date are drawn red.
bool overdue(const QModelIndex& index)
{
    const auto* model = qobject_cast<const kv::ui::RowSetModel*>(index.model());
    if (!model)
        return false;
    const Cents total = ToCents(model->valueOf(index, QStringLiteral("KOPSUMMA")).toDouble());
    const Cents paid = ToCents(model->valueOf(index, QStringLiteral("APMAKS_SUM")).toDouble());
    return InvoiceOverdue(total, paid, model->valueOf(index, QStringLiteral("APMAKS_LIDZ")).toDate(), kv::clock::today());
}

} // namespace

TIzrakstisana::TIzrakstisana(QWidget* parent)
    : AdminWindow(QString::fromLatin1(kv::finance::rights::Invoices), parent)
{
    setObjectName(kWindow);
    setWindowTitle(QStringLiteral("Rēķini par studijām"));
    resize(1000, 680);
    auto s = kv::settings::kolvara();
    m_order = InvoiceOrderFromKey(s->value(kOrderGroup + QStringLiteral("/Kartiba")).toString());
    m_lineOrder = LineOrderFromKey(s->value(kOrderGroup + QStringLiteral("/KartibaO_PRECE")).toString());
    m_series0 = s->value(kOrderGroup + QStringLiteral("/Serija")).toString();
    m_filter = new TIzrakstisanaFiltrs(this);

    m_tabs = new QTabWidget(this);
    auto* listTab = new QWidget(m_tabs);
    listTab->setObjectName(QStringLiteral("Pavadzimes"));
    auto* linesTab = new QWidget(m_tabs);
    linesTab->setObjectName(QStringLiteral("Preces"));
    m_tabs->addTab(listTab, QStringLiteral("Rēķinu saraksts"));
    m_tabs->addTab(linesTab, QStringLiteral("Izrakstītās pr&eces"));
    buildListTab(listTab);
    buildLinesTab(linesTab);

    auto* bar = new QMenuBar(this);
    QMenu* ops = bar->addMenu(QStringLiteral("Operācijas"));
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
    connect(plain, &QAction::triggered, this, [this] { printInvoice(false); });
    connect(electronic, &QAction::triggered, this, [this] { printInvoice(true); });
    QAction* mail = forms->addAction(QStringLiteral("Rēķina ar el.dok. paziņojumu sūtīšana uz e-mail"));
    mail->setObjectName(QStringLiteral("Rinaareldokpaziojumustanastuktrvienbmpaemail1"));
    connect(mail, &QAction::triggered, this, &TIzrakstisana::mailInvoice);
    QAction* balance = reports->addAction(QStringLiteral("Studenta bilance"));
    balance->setObjectName(QStringLiteral("KlientaBilance1"));
    balance->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(balance, &QAction::triggered, this, &TIzrakstisana::studentStatement);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(m_tabs);
    kv::core::LoadGridColumns(m_list, kWindow);
    kv::core::LoadGridColumns(m_lines, kWindow);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // changing the tab gives up what was being entered on either
        m_mode = Mode::Browse;
        m_lineMode = Mode::Browse;
        if (index == 1) {
            showLines();
        } else {
            if (!m_caption.isEmpty())
                setWindowTitle(m_caption);
            AtlasitRekinus(m_list->currentKey(), false);
        }
    });
}

TIzrakstisana::~TIzrakstisana()
{
    auto s = kv::settings::kolvara();
    s->setValue(kOrderGroup + QStringLiteral("/Kartiba"), InvoiceOrderKey(m_order));
    s->setValue(kOrderGroup + QStringLiteral("/KartibaO_PRECE"), LineOrderKey(m_lineOrder));
    s->setValue(kOrderGroup + QStringLiteral("/Serija"), m_series0);
    kv::core::SaveGridColumns(m_list, kWindow);
    kv::core::SaveGridColumns(m_lines, kWindow);
}

void TIzrakstisana::buildListTab(QWidget* tab)
{
    auto* bar = new QHBoxLayout;
    m_btNew = kv::ui::AddButton(tab, bar, "BtNew", QStringLiteral("&Jauns"));
    m_btCopy = kv::ui::AddButton(tab, bar, "BtKopet", QStringLiteral("&Kopēt"));
    m_btEdit = kv::ui::AddButton(tab, bar, "BtEdit", QStringLiteral("&Labot"));
    m_btDelete = kv::ui::AddButton(tab, bar, "BtDelete", QStringLiteral("&Dzēst"));
    m_btSave = kv::ui::AddButton(tab, bar, "BtSave", QStringLiteral("Sa&glabāt"));
    auto* info = kv::ui::AddButton(tab, bar, "BtInfo", QStringLiteral("Citas ziņas"));
    auto* filter = kv::ui::AddButton(tab, bar, "BtFiltrs", QStringLiteral("Atlasīt"));
    bar->addStretch();
    auto* close = kv::ui::AddButton(tab, bar, "BtClose", QStringLiteral("A&izvērt"));
    connect(m_btNew, &QPushButton::clicked, this, &TIzrakstisana::newInvoice);
    connect(m_btCopy, &QPushButton::clicked, this, &TIzrakstisana::copyInvoice);
    connect(m_btEdit, &QPushButton::clicked, this, &TIzrakstisana::editInvoice);
    connect(m_btDelete, &QPushButton::clicked, this, &TIzrakstisana::deleteInvoice);
    connect(m_btSave, &QPushButton::clicked, this, &TIzrakstisana::saveInvoice);
    connect(info, &QPushButton::clicked, this, &TIzrakstisana::showInfo);
    connect(filter, &QPushButton::clicked, this, &TIzrakstisana::showFilter);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* fields = new QGridLayout;
    m_date = new kv::ui::DateField(tab);
    m_date->setObjectName(QStringLiteral("DATUMS"));
    m_due = new kv::ui::DateField(tab);
    m_due->setObjectName(QStringLiteral("APMAKS_LIDZ"));
    m_number = new QLineEdit(tab);
    m_number->setObjectName(QStringLiteral("NUMURS"));
    m_number->setMaxLength(20);
    m_series = new QLineEdit(tab);
    m_series->setObjectName(QStringLiteral("SERIJA"));
    m_series->setMaxLength(20);
    m_studentButton = new QPushButton(QStringLiteral("Students"), tab);
    m_studentButton->setObjectName(QStringLiteral("btStudents"));
    m_studentName = new QLineEdit(tab);
    m_studentName->setObjectName(QStringLiteral("shStudents"));
    m_studentName->setReadOnly(true);
    auto* kindBox = DocKindBox(tab, QStringLiteral("Rēķina tips"), QStringLiteral("STUD_GRAMATV"), Qt::Horizontal,
                               &m_kindStudent, &m_kindAccounting);
    fields->addWidget(new QLabel(QStringLiteral("Datums"), tab), 0, 0);
    fields->addWidget(m_date, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Apmaksāt līdz :"), tab), 0, 2);
    fields->addWidget(m_due, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Rēķina numurs"), tab), 1, 0);
    fields->addWidget(m_number, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("sērija"), tab), 1, 2);
    fields->addWidget(m_series, 1, 3);
    fields->addWidget(m_studentButton, 2, 0);
    fields->addWidget(m_studentName, 2, 1, 1, 3);
    fields->addWidget(kindBox, 3, 0, 1, 4);
    connect(m_studentButton, &QPushButton::clicked, this, &TIzrakstisana::pickStudent);
    connect(m_date, &QLineEdit::editingFinished, this, &TIzrakstisana::dateLeft);
    connect(m_date, &QLineEdit::returnPressed, m_number, qOverload<>(&QWidget::setFocus));
    connect(m_number, &QLineEdit::returnPressed, m_studentButton, qOverload<>(&QWidget::setFocus));
    connect(m_series, &QLineEdit::returnPressed, m_studentButton, qOverload<>(&QWidget::setFocus));

    m_list = new kv::ui::KeyedGrid(tab);
    m_list->setObjectName(QStringLiteral("GridO_PAVOUT"));
    m_list->setColumns({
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
    m_list->setItemDelegate(new kv::ui::RedRowsDelegate(&overdue, m_list));
    m_list->horizontalHeader()->setSectionsClickable(true);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &TIzrakstisana::sortList);
    connect(m_list, &kv::ui::KeyedGrid::currentKeyChanged, this, [this] {
        if (m_mode == Mode::Browse) {
            fillFromCurrent();
            IestatitPogas();
        }
    });
    connect(m_list, &kv::ui::KeyedGrid::focusEntered, this, [this] {
        if (m_mode != Mode::Browse) {
            m_mode = Mode::Browse;
            fillFromCurrent();
            IestatitPogas();
        }
    });
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(bar);
    layout->addWidget(m_list, 1);
    layout->addLayout(fields);
}

void TIzrakstisana::buildLinesTab(QWidget* tab)
{
    auto* bar = new QHBoxLayout;
    m_btNewPR = kv::ui::AddButton(tab, bar, "BtNewPR", QStringLiteral("J&auns"));
    m_btEditPR = kv::ui::AddButton(tab, bar, "BtEditPR", QStringLiteral("La&bot"));
    m_btDeletePR = kv::ui::AddButton(tab, bar, "BtDeletePR", QStringLiteral("D&zēst"));
    m_btSavePR = kv::ui::AddButton(tab, bar, "BtSavePR", QStringLiteral("&Saglabāt"));
    bar->addStretch();
    connect(m_btNewPR, &QPushButton::clicked, this, &TIzrakstisana::newLine);
    connect(m_btEditPR, &QPushButton::clicked, this, &TIzrakstisana::editLine);
    connect(m_btDeletePR, &QPushButton::clicked, this, &TIzrakstisana::deleteLines);
    connect(m_btSavePR, &QPushButton::clicked, this, &TIzrakstisana::saveLine);

    auto* fields = new QGridLayout;
    m_itemButton = new QPushButton(QStringLiteral("P&reces nosaukums"), tab);
    m_itemButton->setObjectName(QStringLiteral("PrIzvele"));
    m_itemName = new QLineEdit(tab);
    m_itemName->setObjectName(QStringLiteral("shPrecesNos"));
    m_itemName->setReadOnly(true);
    auto edit = [&](const char* name) {
        auto* e = new QLineEdit(tab);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_quantity = edit("DAUDZUMS");
    m_discount = edit("ATLAIDE");
    m_price = edit("CENA");
    m_lineComment = new QPlainTextEdit(tab);
    m_lineComment->setObjectName(QStringLiteral("KOMENTARS"));
    m_lineComment->setMaximumHeight(60);
    fields->addWidget(m_itemButton, 0, 0);
    fields->addWidget(m_itemName, 0, 1, 1, 5);
    fields->addWidget(new QLabel(QStringLiteral("Daudzums"), tab), 1, 0);
    fields->addWidget(m_quantity, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Piec(+)/Atlaide(-)"), tab), 1, 2);
    fields->addWidget(m_discount, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Cena bez PVN"), tab), 1, 4);
    fields->addWidget(m_price, 1, 5);
    fields->addWidget(new QLabel(QStringLiteral("Preces komentārs"), tab), 2, 0);
    fields->addWidget(m_lineComment, 2, 1, 1, 5);
    connect(m_itemButton, &QPushButton::clicked, this, &TIzrakstisana::pickFeeItem);
    connect(m_quantity, &QLineEdit::returnPressed, m_price, qOverload<>(&QWidget::setFocus));

    m_lines = new kv::ui::KeyedGrid(tab);
    m_lines->setObjectName(QStringLiteral("GridO_PRCOUT"));
    m_lines->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lines->setColumns({
        {QStringLiteral("Preces nosaukums"), QStringLiteral("PRECE")},
        {QStringLiteral("Daudzums"), QStringLiteral("DAUDZUMS"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Summa ar PVN"), QStringLiteral("ARPVN"), AlignRight, CellFormat::Fixed2},
        {QStringLiteral("Iekšējais Nr."), QStringLiteral("ISN"), AlignRight, CellFormat::Integer},
    });
    m_lines->horizontalHeader()->setSectionsClickable(true);
    connect(m_lines->horizontalHeader(), &QHeaderView::sectionClicked, this, &TIzrakstisana::sortLines);
    connect(m_lines, &kv::ui::KeyedGrid::currentKeyChanged, this, [this] {
        if (m_lineMode == Mode::Browse)
            fillLine();
    });
    connect(m_lines, &kv::ui::KeyedGrid::focusEntered, this, [this] {
        if (m_lineMode != Mode::Browse) {
            m_lineMode = Mode::Browse;
            fillLine();
            IestatitPrecuPogas();
        }
    });

    auto* totals = new QHBoxLayout;
    auto label = [&](const QString& caption, const char* name) {
        totals->addWidget(new QLabel(caption, tab));
        auto* l = new QLabel(tab);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(p);
        totals->addWidget(l);
        return l;
    };
    totals->addStretch();
    m_net = label(QStringLiteral("Summa bez PVN"), "shBezPVN");
    m_vat = label(QStringLiteral("PVN"), "shPVN");
    m_total = label(QStringLiteral("Kopā"), "shKopa");
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(bar);
    layout->addLayout(fields);
    layout->addWidget(m_lines, 1);
    layout->addLayout(totals);
}

void TIzrakstisana::shown()
{
    if (m_caption.isEmpty())
        m_caption = windowTitle();
    m_canEdit = allowed(kv::core::Edit);
    m_canNew = allowed(kv::core::New);
    m_canDelete = allowed(kv::core::Delete);
    if (m_tabs->currentIndex() == 0)
        AtlasitRekinus(m_list->currentKey(), false);
}

void TIzrakstisana::AtlasitRekinus(int key, bool moveFilter)
{
    m_mode = Mode::Browse;
    const FilteredList list{
        .grid = m_list,
        .sql = [this](QVariantMap& params) { return InvoiceListSql(m_filter->filter(), m_order, params); },
        .failed =
            [this](const kv::db::DbError& e) {
                kv::prompts().failure(QStringLiteral("Rēķinu sarakstu nevarēja nolasīt !!! "), e.serverText(), this);
            },
        .dateOf = [](int k) -> std::optional<QDate> {
            const InvoiceHeader h = ReadInvoice(session(), k);
            return h.isn > 0 && h.datums.isValid() ? std::optional(h.datums) : std::nullopt;
        },
        .moveFilter = [this](const QDate& d) { m_filter->moveToDate(d); },
        .movedText = QStringLiteral("Esošais filtrs tiek pārlikts uz pavadzīmes datumu !!!"),
    };
    ReloadFilteredList(this, list, key, moveFilter);
    fillFromCurrent();
    IestatitPogas();
}

void TIzrakstisana::fillFromCurrent()
{
    const int key = m_list->currentKey();
    const InvoiceHeader h = key > 0 ? ReadInvoice(session(), key) : InvoiceHeader{};
    m_snapshot = h;
    m_date->setDate(h.datums);
    m_due->setDate(h.apmaksLidz);
    m_number->setText(h.numurs);
    m_series->setText(h.serija);
    m_entryStudent = h.student;
    m_studentName->setText(StudentName(h.student));
    (h.kind == AccountingDocs ? m_kindAccounting : m_kindStudent)->setChecked(true);
}

void TIzrakstisana::IestatitPogas()
{
    const bool browsing = m_mode == Mode::Browse;
    const bool current = m_list->currentKey() > 0;
    m_btNew->setEnabled(browsing && m_canNew);
    m_btCopy->setEnabled(browsing && m_canNew && current);
    m_importAction->setEnabled(browsing && m_canNew);
    m_autoAction->setEnabled(browsing && m_canNew);
    m_payAction->setEnabled(browsing && m_canNew && current);
    m_btEdit->setEnabled(browsing && m_canEdit && current);
    m_btDelete->setEnabled(browsing && m_canDelete && current);
    m_btSave->setEnabled(!browsing);
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_date), static_cast<QLineEdit*>(m_due), m_number, m_series})
        e->setReadOnly(browsing);
    m_studentButton->setEnabled(!browsing);
    m_kindStudent->setEnabled(!browsing);
    m_kindAccounting->setEnabled(!browsing);
}

void TIzrakstisana::newInvoice()
{
    if (!m_canNew || m_mode != Mode::Browse)
        return;
    QString number;
    try {
        // the number is used up at once, whether or not the invoice is saved
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        number = TakeInvoiceNumber(uow.transaction(), m_series0);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Rēķina numuru nevarēja piešķirt !!! "), e.serverText(), this);
        return;
    }
    m_mode = Mode::New;
    m_snapshot = InvoiceHeader{};
    const QDate today = kv::clock::today();
    m_date->setDate(today);
    m_due->setDate(DueDateFor(today));
    m_number->setText(number);
    m_series->setText(m_series0);
    m_entryStudent = 0;
    m_studentName->clear();
    m_kindStudent->setChecked(true);
    IestatitPogas();
    m_date->setFocus();
}

void TIzrakstisana::editInvoice()
{
    if (!m_canEdit || m_mode != Mode::Browse || m_list->currentKey() <= 0)
        return;
    m_snapshot = ReadInvoice(session(), m_list->currentKey());
    if (m_snapshot.isn == 0) {
        AtlasitRekinus(0, false);
        return;
    }
    m_mode = Mode::Edit;
    IestatitPogas();
    m_date->setFocus();
}

void TIzrakstisana::dateLeft()
{
    if (m_mode == Mode::Browse)
        return;
    m_due->setDate(DueDateAfterDateEdit(m_mode == Mode::New, m_snapshot.datums, m_date->date(), m_due->date()));
}

void TIzrakstisana::pickStudent()
{
    if (m_mode == Mode::Browse)
        return;
    const int isn = kv::core::PickStudent(this, m_entryStudent);
    if (isn > 0)
        setEntryStudent(isn);
}

void TIzrakstisana::setEntryStudent(int student)
{
    if (m_mode == Mode::Browse)
        return;
    m_entryStudent = student;
    m_studentName->setText(StudentName(student));
}

bool TIzrakstisana::readHeader(InvoiceHeader* h)
{
    if (!m_date->isEmptyOrValid() || !m_due->isEmptyOrValid()) {
        kv::prompts().message(QStringLiteral("Nepareizs datums !!!"), kv::Prompts::Icon::Warning, {}, this);
        (m_date->isEmptyOrValid() ? m_due : m_date)->setFocus();
        return false;
    }
    *h = m_snapshot;
    h->datums = m_date->date();
    h->apmaksLidz = m_due->date();
    h->numurs = m_number->text();
    h->serija = m_series->text();
    h->student = m_entryStudent;
    h->kind = m_kindAccounting->isChecked() ? AccountingDocs : StudentDocs;
    return true;
}

void TIzrakstisana::saveInvoice()
{
    if (m_mode == Mode::Browse)
        return;
    if (!kv::core::HasRight(QString::fromLatin1(kv::finance::rights::Invoices),
                            m_mode == Mode::New ? kv::core::New : kv::core::Edit))
        return;
    InvoiceHeader h;
    if (!readHeader(&h))
        return;
    SaveOutcome out;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        out = m_mode == Mode::New ? InsertInvoice(uow.transaction(), h, userIsn())
                                  : UpdateInvoice(uow.transaction(), m_snapshot, h);
        if (out.ok())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Nevarēju saglabāt datus, nav korekti aizpildīti visi lauki !!! "),
                              e.serverText(), this);
        return;
    }
    if (!out.ok()) {
        kv::prompts().message(out.refusal, kv::Prompts::Icon::Warning, {}, this);
        switch (out.field) {
        case HeaderField::Date: m_date->setFocus(); break;
        case HeaderField::Number: m_number->setFocus(); break;
        case HeaderField::Student: m_studentButton->setFocus(); break;
        case HeaderField::None: break;
        }
        return;
    }
    const bool wasNew = m_mode == Mode::New;
    if (wasNew)
        m_series0 = h.serija;
    AtlasitRekinus(out.isn, true);
    if (wasNew && m_list->currentKey() == out.isn) {
        m_tabs->setCurrentIndex(1);
        newLine();
    } else {
        m_list->setFocus();
    }
}

void TIzrakstisana::deleteInvoice()
{
    if (!m_canDelete || m_mode != Mode::Browse)
        return;
    const int key = m_list->currentKey();
    if (key <= 0) {
        kv::prompts().message(QStringLiteral("Nav datu, ko dzēst !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (InvoiceHasPayments(session(), key)) {
        kv::prompts().message(QStringLiteral("Pavadzīmi ar apmaksu dzēst nedrīkst !!!"), kv::Prompts::Icon::Warning, {},
                              this);
        return;
    }
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst rēķinu ?"), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Yes)
        return;
    QString why;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        why = DeleteInvoice(uow.transaction(), key);
        if (why.isEmpty())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        why = e.serverText();
    }
    if (!why.isEmpty())
        kv::prompts().message(why, kv::Prompts::Icon::Warning, {}, this);
    AtlasitRekinus(why.isEmpty() ? m_list->neighbourKey() : key, false);
}

void TIzrakstisana::copyInvoice()
{
    if (!m_canNew || m_mode != Mode::Browse || m_list->currentKey() <= 0)
        return;
    int copy = 0;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        copy = CopyInvoice(uow.transaction(), m_list->currentKey(), userIsn());
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Rēķinu nokopēt neizdevās !!! "), e.serverText(), this);
        return;
    }
    AtlasitRekinus(copy, false);
}

// ---- lines -----------------------------------------------------------------

void TIzrakstisana::showLines()
{
    m_shownInvoice = m_list->currentKey();
    const InvoiceHeader h = ReadInvoice(session(), m_shownInvoice);
    if (!m_caption.isEmpty())
        setWindowTitle(h.isn ? QStringLiteral("%1 \\ %2-%3-%4")
                                   .arg(m_caption, h.datums.toString(QStringLiteral("dd.MM.yyyy")), h.numurs,
                                        StudentName(h.student))
                             : m_caption);
    AtlasitPreces();
    m_lines->setFocus();
}

void TIzrakstisana::AtlasitPreces(int key)
{
    m_lineMode = Mode::Browse;
    if (m_shownInvoice > 0)
        m_lines->reload(InvoiceLinesSql(m_lineOrder), {{QStringLiteral("H"), m_shownInvoice}}, key);
    else
        m_lines->clearRows();
    fillLine();
    IestatitPrecuPogas();
    RaditSummas();
}

void TIzrakstisana::fillLine()
{
    const int key = m_lines->currentKey();
    m_lineRead = key > 0 ? ReadInvoiceLine(session(), key) : InvoiceLine{};
    m_line = m_lineRead;
    const InvoiceLine& l = m_line;
    m_lineItem = l.prece;
    m_itemName->setText(l.prece > 0 ? ReadFeeItem(session(), l.prece).name : QString());
    const LineTexts t = LineFieldTexts(l);
    m_quantity->setText(key > 0 ? t.quantity : QString());
    m_discount->setText(key > 0 ? t.discount : QString());
    m_price->setText(key > 0 ? t.price : QString());
    m_lineComment->setPlainText(l.komentars);
}

void TIzrakstisana::IestatitPrecuPogas()
{
    const bool browsing = m_lineMode == Mode::Browse;
    const bool invoice = m_shownInvoice > 0;
    m_btNewPR->setEnabled(browsing && m_canNew && invoice);
    m_btEditPR->setEnabled(browsing && m_canEdit && m_lines->currentKey() > 0);
    m_btDeletePR->setEnabled(browsing && m_canDelete && m_lines->currentKey() > 0);
    m_btSavePR->setEnabled(!browsing);
    m_itemButton->setEnabled(!browsing);
    for (QLineEdit* e : {m_quantity, m_discount, m_price})
        e->setReadOnly(browsing);
    m_lineComment->setReadOnly(browsing);
}

void TIzrakstisana::RaditSummas()
{
    const InvoiceHeader h = ReadInvoice(session(), m_shownInvoice);
    m_net->setText(FormatAmount(h.bezPvn));
    m_vat->setText(FormatAmount(h.pvn));
    m_total->setText(FormatAmount(h.kopsumma));
}

void TIzrakstisana::newLine()
{
    if (!m_canNew || m_shownInvoice <= 0 || linesLocked())
        return;
    m_lineMode = Mode::New;
    m_lineItem = 0;
    m_lineRead = m_line = InvoiceLine{};
    m_itemName->clear();
    const LineTexts t = LineFieldTexts(m_line);
    m_quantity->setText(t.quantity);
    m_discount->setText(t.discount);
    m_price->setText(t.price);
    m_lineComment->clear();
    IestatitPrecuPogas();
    m_itemButton->setFocus();
}

bool TIzrakstisana::linesLocked()
{
    // said before the user types a change that could never be saved
    const QString why = LinesLockedRefusal(session(), m_shownInvoice);
    if (!why.isEmpty())
        kv::prompts().message(why, kv::Prompts::Icon::Warning, {}, this);
    return !why.isEmpty();
}

void TIzrakstisana::editLine()
{
    if (!m_canEdit || m_lines->currentKey() <= 0 || linesLocked())
        return;
    fillLine();
    m_lineMode = Mode::Edit;
    IestatitPrecuPogas();
    m_itemButton->setFocus();
}

void TIzrakstisana::pickFeeItem()
{
    if (m_lineMode == Mode::Browse)
        return;
    const int item = kv::core::PickFeeItem(this, m_lineItem);
    if (item > 0)
        chooseFeeItem(item);
    m_quantity->setFocus();
}

void TIzrakstisana::chooseFeeItem(int item)
{
    if (m_lineMode == Mode::Browse)
        return;
    const FeeItem f = ReadFeeItem(session(), item);
    if (f.isn == 0)
        return;
    // the item's VAT rate and exact net price; the field shows it "#0.00"
    ChooseFeeItem(m_line, f);
    m_lineItem = f.isn;
    m_itemName->setText(f.name);
    m_price->setText(LineFieldTexts(m_line).price);
}

void TIzrakstisana::saveLine()
{
    if (m_lineMode == Mode::Browse)
        return;
    InvoiceLine l = m_line;
    l.invoice = m_shownInvoice;
    if (const QString why = TakeLineTexts(l, {m_quantity->text(), m_discount->text(), m_price->text()}); !why.isEmpty()) {
        kv::prompts().message(why + QStringLiteral(" !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    l.komentars = m_lineComment->toPlainText();
    SaveOutcome out;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        out = SaveInvoiceLine(uow.transaction(), m_lineMode == Mode::Edit ? m_lineRead : InvoiceLine{}, l, userIsn());
        if (out.ok())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Saglabāt neizdevās, mēģiniet vēlreiz !!! "), e.serverText(), this);
        return;
    }
    if (!out.ok()) {
        kv::prompts().message(out.refusal, kv::Prompts::Icon::Warning, {}, this);
        if (l.prece <= 0)
            m_itemButton->setFocus();
        return;
    }
    if (m_lineMode == Mode::New)
        m_lineOrder = LineOrder::Key; // the new line shows last
    AtlasitPreces(out.isn);
    m_lines->setFocus();
}

void TIzrakstisana::deleteLines()
{
    if (!m_canDelete || m_lineMode != Mode::Browse)
        return;
    QList<int> keys;
    if (m_lines->selectionModel())
        for (const QModelIndex& i : m_lines->selectionModel()->selectedRows())
            keys << m_lines->rows()->keyOf(i);
    if (keys.isEmpty() && m_lines->currentKey() > 0)
        keys << m_lines->currentKey();
    if (keys.isEmpty()) {
        kv::prompts().message(QStringLiteral("Nav datu, ko dzēst !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst ?"), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Yes) {
        IestatitPrecuPogas();
        return;
    }
    QString why;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        why = DeleteInvoiceLines(uow.transaction(), m_shownInvoice, keys);
        if (why.isEmpty())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        why = QStringLiteral("Šo ierakstu dzēst nevar ") + e.serverText();
    }
    if (!why.isEmpty())
        kv::prompts().message(why, kv::Prompts::Icon::Warning, {}, this);
    AtlasitPreces();
}

void TIzrakstisana::sortList(int section)
{
    m_order = InvoiceOrderForColumn(m_list->rows()->columns().value(section).field);
    AtlasitRekinus(m_list->currentKey(), false);
}

void TIzrakstisana::sortLines(int section)
{
    m_lineOrder = LineOrderFromKey(m_lines->rows()->columns().value(section).field);
    AtlasitPreces(m_lines->currentKey());
}

// ---- menus -----------------------------------------------------------------

void TIzrakstisana::studentStatement()
{
    const int key = m_list->currentKey();
    const int student = key > 0 ? ReadInvoice(session(), key).student : 0;
    if (student <= 0) {
        kv::prompts().message(QStringLiteral("Nav izvēlēts students, kam veidot bilanci !!!"),
                              kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    ShowStudentStatement(this, student);
}

void TIzrakstisana::printInvoice(bool electronic)
{
    const int key = m_list->currentKey();
    if (key <= 0)
        return;
    if (!m_printout)
        m_printout = std::make_unique<TPrRekinsForm>();
    m_printout->InvoiceIsn = key;
    m_printout->Electronic = electronic;
    m_printout->Preview();
}

void TIzrakstisana::mailInvoice()
{
    const int key = m_list->currentKey();
    if (key <= 0)
        return;
    if (!m_mail)
        m_mail = new TRekiniE_Mail(this);
    m_mail->InvoiceIsn = key;
    m_mail->exec();
}

void TIzrakstisana::showFilter()
{
    m_filter->exec();
    AtlasitRekinus(m_list->currentKey(), false);
}

void TIzrakstisana::showInfo()
{
    // what the ledger wrote: shown, never edited here (the payments window owns it)
    const InvoiceHeader h = ReadInvoice(session(), m_list->currentKey());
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
    if (!m_canNew || m_mode != Mode::Browse)
        return;
    const InvoiceHeader h = ReadInvoice(session(), m_list->currentKey());
    if (h.isn == 0 || h.kopsumma - h.apmaksSum < kAllocateFrom) {
        kv::prompts().message(QStringLiteral("Rēķins jau ir apmaksāts !!!"), kv::Prompts::Icon::Information, {}, this);
        return;
    }
    static QPointer<TApmaksatPZ> dialog;
    if (!dialog)
        dialog = new TApmaksatPZ(this);
    dialog->InvoiceIsn = h.isn;
    dialog->exec();
    AtlasitRekinus(h.isn, false);
}

TAutoRekiniNoSar* TIzrakstisana::autoDialog()
{
    if (!m_auto)
        m_auto = new TAutoRekiniNoSar(this);
    return m_auto;
}

void TIzrakstisana::autoInvoices()
{
    if (!m_canNew || m_mode != Mode::Browse)
        return;
    TAutoRekiniNoSar* d = autoDialog();
    d->Series = m_series0;
    d->exec();
    AtlasitRekinus(d->Created.isEmpty() ? m_list->currentKey() : d->Created.last(), !d->Created.isEmpty());
}

void TIzrakstisana::importCsv()
{
    if (!m_canNew || m_mode != Mode::Browse)
        return;
    auto s = kv::settings::kolvara();
    const QString path = kv::prompts().openFile(QStringLiteral("Izvēlaties CSV failu, no kura  importēt"),
                                                s->value(QStringLiteral("Izrakstisana/RekiniCSV")).toString(),
                                                QStringLiteral("CSV faili (*.CSV *.csv)"), this);
    if (path.isEmpty()) {
        AtlasitRekinus(0, false);
        return;
    }
    s->setValue(QStringLiteral("Izrakstisana/RekiniCSV"), path);
    kv::ui::ImportReport report;
    try {
        kv::ui::DialogProgress progress(this, QStringLiteral("Rēķinu imports"));
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        report = ImportInvoiceFile(uow.transaction(), path, progress, userIsn());
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Rēķinu imports neizdevās, nekas netika importēts !!! "), e.serverText(), this);
        return;
    }
    kv::prompts().message(InvoiceImportSummary(report),
                          report.refused.isEmpty() ? kv::Prompts::Icon::Information : kv::Prompts::Icon::Warning, {},
                          this);
    AtlasitRekinus(report.keys.isEmpty() ? 0 : report.keys.last(), !report.keys.isEmpty());
}

} // namespace kv::finance
