#include "affairs/TO_Pavele.h"

#include "affairs/OrderDialogs.h"
#include "affairs/OrderDocument.h"
#include "affairs/OrderHeaderForm.h"
#include "affairs/OrderRules.h"
#include "affairs/OrderSigning.h"
#include "affairs/OrderStore.h"
#include "affairs/TPrRikojumi.h"
#include "core/GridLayouts.h"
#include "core/MyProcKeys.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/StudentSelector.h"
#include "core/ui/KeyedGrid.h"
#include "documents/WordEngine.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::affairs {

using kv::db::DbError;
using kv::db::Query;
using kv::ui::CellFormat;
using kv::ui::GridColumn;

namespace {

QString first200(const QVariant& v)
{
    return v.toString().left(200);
}

// Lists and look-ups read through the session's read-only transaction; each
// change the user makes runs in a unit of work of its own on the connection.
kv::db::Transaction& sessionTr()
{
    return kv::core::sessionTransaction();
}

void showDbError(const QString& text, const DbError& e, QWidget* parent)
{
    kv::prompts().failure(text, e.serverText(), parent);
}

} // namespace

TO_Pavele::TO_Pavele(QWidget* parent)
    : QDialog(parent, Qt::Window)
    , m_pages(new QTabWidget(this))
    , m_list(new kv::ui::KeyedGrid(this))
    , m_lines(new kv::ui::KeyedGrid(this))
    , m_form(new OrderHeaderForm(this))
    , m_filter(new TO_PaveleFiltrs(this))
    , m_signDate(new TGetApstiprDat(this))
{
    setObjectName(QStringLiteral("TO_Pavele"));
    setWindowTitle(QStringLiteral("Rīkojumi "));
    setModal(false);

    // rights of "16", read once: view, edit (and sign), new, delete
    m_canView = kv::core::HasRight(QStringLiteral("16"), kv::core::View);
    m_canEdit = kv::core::HasRight(QStringLiteral("16"), kv::core::Edit);
    m_canAdd = kv::core::HasRight(QStringLiteral("16"), kv::core::New);
    m_canDelete = kv::core::HasRight(QStringLiteral("16"), kv::core::Delete);

    auto* listPage = new QWidget(m_pages);
    listPage->setObjectName(QStringLiteral("Saraksts"));
    auto* bar = new QToolBar(listPage);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    const auto act = [this, bar](const char* name, const QString& text, void (TO_Pavele::*slot)()) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_new = act("BtNew", QStringLiteral("&Jauns"), &TO_Pavele::BtNewClick);
    m_edit = act("BtEdit", QStringLiteral("&Labot"), &TO_Pavele::BtEditClick);
    m_delete = act("BtDelete", QStringLiteral("&Dzēst"), &TO_Pavele::BtDeleteClick);
    m_save = bar->addAction(QStringLiteral("&Saglabāt"));
    m_save->setObjectName(QStringLiteral("BtSave"));
    connect(m_save, &QAction::triggered, this, [this] { BtSaveClick(); });
    bar->addSeparator();
    m_print = act("btPrintProjekts", QStringLiteral("&Projekts"), &TO_Pavele::btPrintProjektsClick);
    m_doc = act("btPrintDOC", QStringLiteral("Projekts DOC"), &TO_Pavele::btPrintDOCClick);
    m_sign = act("btParakstit", QStringLiteral("&Parakstīt"), &TO_Pavele::btParakstitClick);
    bar->addSeparator();
    m_filterAct = act("BtFiltrs", QStringLiteral("Atlasīt"), &TO_Pavele::BtFiltrsClick);
    m_close = bar->addAction(QStringLiteral("A&izvērt"));
    m_close->setObjectName(QStringLiteral("BtClose"));
    connect(m_close, &QAction::triggered, this, &QWidget::close);

    m_list->setObjectName(QStringLiteral("GridO_PAVELE_HD"));
    m_list->setColumns({
        {QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Spēkā no"), QStringLiteral("DATUMS_PARAKSTS"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Numurs"), QStringLiteral("NUMURS")},
        {QStringLiteral("Skaits"), QStringLiteral("STUD_SKAITS"), kv::ui::AlignRight},
        {QStringLiteral("Rīkojums"), QStringLiteral("PAVELE_NOS")},
        {QStringLiteral("Formulējums"), QStringLiteral("FORMULEJUMS"), kv::ui::AlignLeft, CellFormat::Text, &first200},
        {QStringLiteral("Pamatojums"), QStringLiteral("PAMATOJUMS"), kv::ui::AlignLeft, CellFormat::Text, &first200},
        {QStringLiteral("Iekš.Nr"), QStringLiteral("ISN"), kv::ui::AlignRight},
    });
    kv::core::LoadGridColumns(m_list, objectName());
    m_list->horizontalHeader()->setSectionsClickable(true);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &TO_Pavele::sortByColumn);
    connect(m_list, &kv::ui::KeyedGrid::currentKeyChanged, this, [this] {
        if (m_mode == Mode::Browse)
            showCurrent();
    });
    // entering the list ends an edit (asking first when something changed)
    connect(m_list, &kv::ui::KeyedGrid::focusEntered, this, [this] {
        if (m_mode != Mode::Browse && !leaveEditing())
            m_form->NUMURS->setFocus();
    });
    connect(m_form, &OrderHeaderForm::kindPicked, this, &TO_Pavele::kindPicked);

    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(bar);
    listLayout->addWidget(m_form);
    listLayout->addWidget(m_list, 1);

    auto* studentsPage = new QWidget(m_pages);
    studentsPage->setObjectName(QStringLiteral("Studenti"));
    auto* bar2 = new QToolBar(studentsPage);
    bar2->setObjectName(QStringLiteral("ToolBar2"));
    m_addStudents = bar2->addAction(QStringLiteral("&Pievienot studentus"));
    m_addStudents->setObjectName(QStringLiteral("spNewStudenti"));
    connect(m_addStudents, &QAction::triggered, this, &TO_Pavele::spNewStudentiClick);
    m_removeStudents = bar2->addAction(QStringLiteral("&Dzēst"));
    m_removeStudents->setObjectName(QStringLiteral("spDeleteStudenti"));
    connect(m_removeStudents, &QAction::triggered, this, &TO_Pavele::spDeleteStudentiClick);
    m_lines->setObjectName(QStringLiteral("GridO_PAVELE_DT"));
    m_lines->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lines->setColumns({
        {QStringLiteral("Students"), QStringLiteral("SH_UZVARDS")},
        {QStringLiteral("Kurss/Grupa"), QStringLiteral("SH_GRUPA")},
    });
    kv::core::LoadGridColumns(m_lines, objectName());
    auto* studentsLayout = new QVBoxLayout(studentsPage);
    studentsLayout->addWidget(bar2);
    studentsLayout->addWidget(m_lines, 1);

    m_pages->setObjectName(QStringLiteral("SarakstsPage"));
    m_pages->addTab(listPage, QStringLiteral("Rīkojumu saraksts"));
    m_pages->addTab(studentsPage, QStringLiteral("Studenti"));
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1) {
            // turning away from an edit: ask, and stay when the user wants to
            if (m_mode != Mode::Browse && !leaveEditing()) {
                const QSignalBlocker block(m_pages);
                m_pages->setCurrentIndex(0);
                return;
            }
            setWindowTitle(QStringLiteral("%1 %2 %3")
                               .arg(m_list->currentValue(QStringLiteral("DATUMS")).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                                    m_list->currentValue(QStringLiteral("NUMURS")).toString(),
                                    m_list->currentValue(QStringLiteral("PAVELE_NOS")).toString()));
            refreshOrderStudents();
        } else {
            setWindowTitle(QStringLiteral("Rīkojumi "));
            RefreshOrderList(currentOrder());
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    resize(1000, 700);

    // the sort kept from the last run, only one of the fixed ones
    m_sort = OrderSortFromText(kv::settings::kolvara()->value(QStringLiteral("PaveleOrder/Kartiba")).toString());
    markSort();
    m_form->setKinds(Query::select(sessionTr(), OrderKindsSql()));
    m_form->setProgrammes(Query::select(sessionTr(),
        QStringLiteral("SELECT ISN, INOS, GNOS FROM N_STUDPROGR WHERE ISN <> 1 ORDER BY INOS, GNOS")));
    m_form->setSemesters(Query::select(sessionTr(),
        QStringLiteral("SELECT ISN, GNOS, SEMESTRIS, MACIBU_GADS FROM N_SEMESTRI WHERE ISN <> 1 "
                       "ORDER BY MACIBU_GADS DESC, SEMESTRIS")));
    m_filter->fillKinds();
    RefreshOrderList(0);
}

TO_Pavele::~TO_Pavele() = default;

int TO_Pavele::currentOrder() const
{
    return m_list->currentKey();
}

void TO_Pavele::RefreshOrderList(int orderIsn)
{
    m_mode = Mode::Browse;
    if (!m_canView) {
        m_list->clearRows();
        showCurrent();
        return;
    }
    QVariantMap params;
    const QString sql = OrderListSql(m_filter->filter(), m_sort, params);
    try {
        m_list->reload(sql, params, orderIsn);
    } catch (const DbError& e) {
        kv::prompts().message(QStringLiteral("Kaut kas nav kārtībā ar atlasi vai sakārtošanu !!!\n\n") + e.serverText(),
                              kv::Prompts::Icon::Warning, {}, this);
        m_list->reload(OrderListBaseSql(), {}, orderIsn);
    }
    showCurrent();
}

void TO_Pavele::showOrder(int orderIsn, const QDate& date, const QString& number)
{
    if (m_mode != Mode::Browse && !leaveEditing())
        return;
    m_filter->setOrder(date, number);
    m_pages->setCurrentIndex(0);
    RefreshOrderList(orderIsn);
}

void TO_Pavele::showCurrent()
{
    const int key = currentOrder();
    m_form->load(key > 0 ? ReadOrderHeader(sessionTr(), key) : QVariantMap());
    m_form->setEditing(false, false);
    updateHeaderButtons();
}

void TO_Pavele::updateHeaderButtons()
{
    const bool browsing = m_mode == Mode::Browse;
    m_new->setEnabled(browsing && m_canAdd);
    m_edit->setEnabled(browsing && m_canEdit && currentOrder() > 0);
    m_sign->setEnabled(browsing && m_canEdit && currentOrder() > 0);
    m_delete->setEnabled(browsing && m_canDelete && currentOrder() > 0);
    m_print->setEnabled(browsing && currentOrder() > 0);
    m_doc->setEnabled(browsing && currentOrder() > 0);
    m_save->setEnabled(!browsing);
    updateStudentButtons();
}

void TO_Pavele::updateStudentButtons()
{
    // a signed order keeps its students
    const bool open = currentOrder() > 0 && !IsOrderSigned(m_list->currentValue(QStringLiteral("DATUMS_PARAKSTS")));
    m_addStudents->setEnabled(open && m_canAdd && kv::core::HasStudentSelector());
    m_removeStudents->setEnabled(open && m_canDelete && !m_lines->isEmpty());
}

void TO_Pavele::markSort()
{
    for (const char* field : {"NUMURS", "PAVELE_NOS", "DATUMS_PARAKSTS", "DATUMS"})
        if (OrderSortForColumn(QLatin1String(field)) == m_sort) {
            m_list->markSorted(QLatin1String(field));
            return;
        }
}

void TO_Pavele::sortByColumn(int column)
{
    if (m_mode != Mode::Browse && !leaveEditing())
        return;
    const QString field = m_list->rows()->columns().value(column).field;
    m_sort = OrderSortForColumn(field);
    markSort();
    kv::settings::kolvara()->setValue(QStringLiteral("PaveleOrder/Kartiba"), OrderSortText(m_sort));
    RefreshOrderList(currentOrder());
}

void TO_Pavele::BtFiltrsClick()
{
    if (m_mode != Mode::Browse && !leaveEditing())
        return;
    m_filter->exec();
    RefreshOrderList(0);
}

void TO_Pavele::BtNewClick()
{
    if (!kv::core::HasRight(QStringLiteral("16"), kv::core::New) || m_mode != Mode::Browse)
        return;
    QString number;
    try {
        number = TakeOrderNumber(kv::core::sessionConnection());
    } catch (const DbError& e) {
        showDbError(QStringLiteral("Neizdevās paņemt nākamo rīkojuma numuru, mēģiniet vēlreiz !!!"), e, this);
        return;
    }
    // the eleventh kind by name (or the last of fewer) is proposed
    const int kindIndex = std::min(10, m_form->ISPAVELE->count() - 1);
    QVariantMap h{{QStringLiteral("DATUMS"), kv::clock::today()}, {QStringLiteral("NUMURS"), number}};
    if (kindIndex >= 0)
        h.insert(QStringLiteral("ISPAVELE"), m_form->ISPAVELE->itemData(kindIndex));
    m_mode = Mode::Insert;
    m_original = {};
    m_form->load(h);
    m_form->setEditing(true, false);
    m_form->apply(KindFieldDefaults(m_form->kindFlags(), kv::clock::today(), kv::clock::today()));
    m_shown = m_form->values();
    updateHeaderButtons();
    m_form->dtDatums->setFocus();
}

void TO_Pavele::BtEditClick()
{
    const int key = currentOrder();
    if (key < 1 || m_mode != Mode::Browse || !kv::core::HasRight(QStringLiteral("16"), kv::core::Edit))
        return;
    m_original = ReadOrderHeader(sessionTr(), key);
    if (m_original.isEmpty()) {
        kv::prompts().message(QStringLiteral("Rīkojums nav atrasts (tas ir dzēsts) !!!"), kv::Prompts::Icon::Warning, {}, this);
        RefreshOrderList(0);
        return;
    }
    const bool isSigned = IsOrderSigned(m_original.value(QStringLiteral("DATUMS_PARAKSTS")));
    m_mode = Mode::Edit;
    m_form->load(m_original);
    m_form->setEditing(true, isSigned);
    m_shown = m_form->values();
    updateHeaderButtons();
    if (isSigned)
        m_form->FORMULEJUMS->setFocus();
    else
        m_form->dtDatums->setFocus();
}

void TO_Pavele::kindPicked()
{
    // choosing a kind while editing proposes its dates again
    if (m_mode != Mode::Browse)
        m_form->apply(KindFieldDefaults(m_form->kindFlags(), m_form->dtDatums->date(), kv::clock::today()));
}

bool TO_Pavele::BtSaveClick()
{
    if (m_mode == Mode::Browse)
        return false;
    const bool isNew = m_mode == Mode::Insert;
    if (!kv::core::HasRight(QStringLiteral("16"), isNew ? kv::core::New : kv::core::Edit))
        return false;
    const QVariantMap values = m_form->values();
    if (const auto failure = CheckOrderHeader(values, m_form->kindFlags())) {
        kv::prompts().message(failure->message, kv::Prompts::Icon::Warning, {}, this);
        m_form->focusColumn(failure->column);
        return false;
    }
    const int userIsn = kv::core::MainFormDati().UserIsn;
    int key = isNew ? 0 : m_original.value(QStringLiteral("ISN")).toInt();
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        if (isNew) {
            key = InsertOrderHeader(uow.transaction(), values, userIsn);
        } else {
            const SaveOutcome out = UpdateOrderHeader(uow.transaction(), key, m_original, values, userIsn);
            if (out == SaveOutcome::ChangedMeanwhile || out == SaveOutcome::SignedMeanwhile) {
                kv::prompts().message(out == SaveOutcome::SignedMeanwhile
                                          ? QStringLiteral("Rīkojums pa to laiku ir parakstīts: tā datumu, numuru un "
                                                           "veidu mainīt vairs nedrīkst !!!")
                                          : QStringLiteral("Rīkojumu pa to laiku ir mainījis cits lietotājs. "
                                                           "Parādīti pašreizējie dati, ievadiet izmaiņas vēlreiz !!!"),
                                      kv::Prompts::Icon::Warning, {}, this);
                RefreshOrderList(key);
                return false;
            }
        }
        uow.commit();
    } catch (const DbError& e) {
        // the form keeps what was typed
        showDbError(QStringLiteral("Rīkojumu saglabāt neizdevās !!!"), e, this);
        return false;
    }
    RefreshOrderList(key);
    return true;
}

bool TO_Pavele::dirty() const
{
    const QVariantMap now = m_form->values();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (it.value().toString() != m_shown.value(it.key()).toString())
            return true;
    return false;
}

bool TO_Pavele::leaveEditing()
{
    if (m_mode == Mode::Browse)
        return true;
    if (dirty()
        && kv::prompts().ask(QStringLiteral("Rīkojumā ir nesaglabātas izmaiņas. Vai tiešām tās atmest ?"),
                             kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question, this,
                             kv::Prompts::Answer::No)
            != kv::Prompts::Answer::Yes)
        return false;
    RefreshOrderList(m_mode == Mode::Edit ? m_original.value(QStringLiteral("ISN")).toInt() : currentOrder());
    return true;
}

void TO_Pavele::BtDeleteClick()
{
    const int key = currentOrder();
    if (key == 0 || m_mode != Mode::Browse || !kv::core::HasRight(QStringLiteral("16"), kv::core::Delete))
        return;
    const QVariantMap h = ReadOrderHeader(sessionTr(), key);
    if (h.isEmpty()) {
        RefreshOrderList(0);
        return;
    }
    const QString number = h.value(QStringLiteral("NUMURS")).toString();
    // a signed order's effects on the students stay: say so before asking
    const QString question = IsOrderSigned(h.value(QStringLiteral("DATUMS_PARAKSTS")))
        ? QStringLiteral("Rīkojums %1 ir parakstīts. Dzēšot to, tā izmaiņas studentu datos NETIKS atceltas. "
                         "Vai tiešām dzēst ?").arg(number)
        : QStringLiteral("Vai vēlaties dzēst ievadīto pavēli %1 ?").arg(number);
    if (kv::prompts().ask(question, kv::Prompts::Buttons::OkCancel, {}, kv::Prompts::Icon::Question, this,
                          kv::Prompts::Answer::Cancel)
        != kv::Prompts::Answer::Ok)
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        DeleteOrderHeader(uow.transaction(), key);
        uow.commit();
    } catch (const DbError& e) {
        showDbError(QStringLiteral("Rīkojumu dzēst neizdevās !!!"), e, this);
    }
    RefreshOrderList(0);
}

void TO_Pavele::btParakstitClick()
{
    const int key = currentOrder();
    if (m_mode != Mode::Browse || !kv::core::HasRight(QStringLiteral("16"), kv::core::Edit))
        return;
    if (IsOrderSigned(m_list->currentValue(QStringLiteral("DATUMS_PARAKSTS")))) {
        kv::prompts().message(AlreadySignedText(), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (key == 0 || !m_signDate->ask())
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        const SignOutcome out = SignOrder(uow.transaction(), key, m_signDate->date());
        if (!out.done) {
            kv::prompts().message(out.refusal, kv::Prompts::Icon::Warning, {}, this);
        } else {
            uow.commit();
        }
    } catch (const DbError& e) {
        kv::prompts().message(QStringLiteral("Nevaru veikt rīkojuma apstiprināšanu !!!\n") + e.serverText(),
                              kv::Prompts::Icon::Error, {}, this);
    }
    RefreshOrderList(key);
}

void TO_Pavele::btPrintProjektsClick()
{
    const int key = currentOrder();
    if (key == 0 || m_mode != Mode::Browse)
        return;
    if (!m_printout)
        m_printout = std::make_unique<TPrRikojumi>();
    m_printout->IsPavele = key;
    try {
        m_printout->Preview();
    } catch (const DbError& e) {
        showDbError(QStringLiteral("Rīkojuma izdruku sagatavot neizdevās !!!"), e, this);
    }
}

void TO_Pavele::btPrintDOCClick()
{
    const int key = currentOrder();
    if (key == 0)
        return;
    const QString templ = kv::prompts().openFile(QStringLiteral("Izvēlaties pavēles šablona failu"),
                                                 QDir(kv::documents::TemplateFolder()).filePath(QStringLiteral("Pavele.docx")),
                                                 QStringLiteral("DOCX faili (*.docx)"), this);
    if (templ.isEmpty())
        return;
    MakeOrderDocument(templ, key);
}

void TO_Pavele::refreshOrderStudents()
{
    const int key = currentOrder();
    if (key == 0) {
        m_lines->clearRows();
    } else {
        kv::db::RowSet rs = Query::select(sessionTr(), OrderLinesSql(), {{QStringLiteral("ISPAVELE_HD"), key}});
        rs.columns << QStringLiteral("SH_UZVARDS") << QStringLiteral("SH_GRUPA");
        for (auto& r : rs.rows) {
            const auto v = [&rs, &r](const char* c) { return r.value(rs.columnIndex(QString::fromLatin1(c))).toString(); };
            r << (v("UZVARDS") + u' ' + v("VARDS")).left(100)
              << (v("INOS") + u' ' + v("KURSS") + u'-' + v("GRUPA")).left(30);
        }
        m_lines->setRows(rs);
    }
    updateStudentButtons();
}

void TO_Pavele::spNewStudentiClick()
{
    const int key = currentOrder();
    if (key == 0) {
        kv::prompts().message(QStringLiteral("Sākumā jāizveido rīkojuma galva !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (!kv::core::HasRight(QStringLiteral("16"), kv::core::New))
        return;
    // refusals that need no dialog come first (with no students it only reads)
    if (const QString refusal = AddStudentsRefusal(sessionTr(), key); !refusal.isEmpty()) {
        kv::prompts().message(refusal, kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    const auto keys = kv::core::ParseKeyList(kv::core::SelectStudentKeys(this));
    if (!keys || keys->isEmpty())
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        const AddStudentsResult r = AddStudentsToOrder(uow.transaction(), key, *keys);
        if (!r.refusal.isEmpty())
            kv::prompts().message(r.refusal, kv::Prompts::Icon::Warning, {}, this);
        else
            uow.commit();
    } catch (const DbError& e) {
        showDbError(QStringLiteral("Studentus pievienot neizdevās !!!"), e, this);
    }
    refreshOrderStudents();
}

void TO_Pavele::spDeleteStudentiClick()
{
    const int key = currentOrder();
    if (m_lines->currentKey() == 0 || !kv::core::HasRight(QStringLiteral("16"), kv::core::Delete))
        return;
    QList<int> lines;
    for (const QModelIndex& i : m_lines->selectionModel()->selectedRows())
        lines << i.data(kv::ui::KeyRole).toInt();
    if (lines.isEmpty())
        lines << m_lines->currentKey();
    if (kv::prompts().ask(QStringLiteral("Vai vēlaties dzēst studentus no rīkojuma ? "), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this, kv::Prompts::Answer::No)
        != kv::Prompts::Answer::Yes)
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        const QString refusal = RemoveStudentsFromOrder(uow.transaction(), key, lines);
        if (!refusal.isEmpty())
            kv::prompts().message(refusal, kv::Prompts::Icon::Warning, {}, this);
        else
            uow.commit();
    } catch (const DbError& e) {
        showDbError(QStringLiteral("Studentus dzēst neizdevās !!!"), e, this);
    }
    refreshOrderStudents();
}

void TO_Pavele::saveLayouts()
{
    kv::core::SaveGridColumns(m_list, objectName());
    kv::core::SaveGridColumns(m_lines, objectName());
}

void TO_Pavele::closeEvent(QCloseEvent* event)
{
    if (!leaveEditing()) {
        event->ignore();
        return;
    }
    saveLayouts();
    QDialog::closeEvent(event);
}

void TO_Pavele::reject()
{
    // Escape closes like the close button, asking about unsaved changes
    if (!leaveEditing())
        return;
    saveLayouts();
    QDialog::reject();
}

} // namespace kv::affairs
