#include "listgen/TKaltepMain.h"

#include "ui_TKaltepMain.h"

#include "core/FileViewing.h"
#include "core/ServerAccess.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/ui/Progress.h"
#include "listgen/BrvFile.h"
#include "listgen/DictionaryDatabase.h"
#include "listgen/ListExport.h"
#include "listgen/ListGenRights.h"
#include "listgen/ListPrintout.h"
#include "listgen/ListRun.h"
#include "listgen/TSQLBrow.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Migrations.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>

namespace kv::listgen {

namespace {

kv::db::Connection g_main;
kv::db::Connection g_dict;
// The dictionaries' name the windows gave (the connection holds the file
// it leads to, maybe in the user's own data folder).
QString g_dictName;

void inform(const QString& text, QWidget* parent)
{
    kv::prompts().message(text, kv::Prompts::Icon::Information, {}, parent);
}

// What the list cannot be made or read with: a warning, not news.
void refuse(const QString& text, QWidget* parent)
{
    kv::prompts().message(text, kv::Prompts::Icon::Warning, {}, parent);
}

// Settings that would break the written definition are refused, naming the
// offending text.
bool refusedSettings(const ListSettings& s, QWidget* parent)
{
    const QString bad = RefusedSettingText(s);
    if (bad.isNull())
        return false;
    refuse(QStringLiteral("Virsrakstos, parakstā un decimālzīmju skaitā nedrīkst būt \"*/\" vai rindas beigas: %1").arg(bad), parent);
    return true;
}

// Opens the list generator's connections; false when they could not be
// opened, told: the program's own refusal of a file or folder (it names the
// file and what to do) in the box itself, the engine's words under its
// details.
bool connected(const QString& mainDb, const QString& dictDb, QWidget* parent)
{
    const QString notOpened = QStringLiteral("Nevaru atvērt saraksta veidotāja datu bāzi !!!");
    try {
        KaltepDati::instance().connect(mainDb, dictDb);
        return true;
    } catch (const kv::db::Refused& e) {
        kv::prompts().failure(notOpened + u'\n' + e.serverText(), {}, parent);
    } catch (const kv::db::DbError& e) {
        QString text = notOpened;
        if (kv::db::isPermissionError(e))
            text += u'\n' + DictionaryByOwnerMessage;
        kv::prompts().failure(text, e.serverText(), parent);
    }
    return false;
}

// A refusal to read on the list generator's main connection of a server's
// database: the workstation role taken away meanwhile.
bool readingRefused(const kv::db::DbError& e, const QString& mainDb)
{
    return kv::db::isPermissionError(e) && !kv::db::isLocalDatabaseFile(mainDb);
}

// The connection is closed, as an attachment keeps the rights it began with
// (one opened without the role stays without it once the role is given
// back), and the next run opens it anew; the refusal is told as the login
// tells a missing role, the engine's words under the details.
void tellReadingRefused(const kv::db::DbError& e, const QString& mainDb, QWidget* parent)
{
    try {
        KaltepDati::instance().closeMain();
    } catch (const kv::db::DbError&) {
        // the refusal is what is told
    }
    kv::prompts().failure(kv::core::WorkstationRoleMissingMessage(mainDb), e.serverText(), parent);
}

QString reportFolder()
{
    return kv::core::MainFormDati().ReportOutDir;
}

// A file name without a suffix gets the one of its kind.
QString withSuffix(const QString& name, const QString& suffix)
{
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.lastIndexOf(u'.') > slash + 1 ? name : name + u'.' + suffix;
}

} // namespace

KaltepDati& KaltepDati::instance()
{
    static KaltepDati d;
    return d;
}

kv::db::Connection& KaltepDati::KaltepMainDati()
{
    return g_main;
}

kv::db::Connection& KaltepDati::DBF_D()
{
    return g_dict;
}

void KaltepDati::connect(const QString& mainDb, const QString& dictDb)
{
    if (!g_main.isOpen() || g_main.databaseName() != mainDb) {
        closeMain();
        g_main.open(mainDb);
    }
    if (!g_dict.isOpen() || g_dictName != dictDb) {
        g_dictName.clear();
        OpenDictionaryDatabase(g_dict, dictDb, {}, mainDb);
        g_dictName = dictDb;
    }
}

void KaltepDati::closeMain()
{
    // the look-ups of every window read on it
    LookupValuesModel::endReadingOn(g_main);
    g_main.close();
}

void KaltepDati::close()
{
    closeMain();
    g_dict.close();
}

TKaltepMain::TKaltepMain(QWidget* owner, const QString& dictTable, const QString& mainDbName,
                         const QString& dictDbName, const QString& title)
    : QWidget(owner, Qt::Window), DictTable(dictTable), MainDbName(mainDbName),
      DictDbName(DictionaryDatabaseName(mainDbName, dictDbName)), ui(std::make_unique<Ui::TKaltepMain>())
{
    setObjectName(QStringLiteral("KaltepMain"));
    setWindowTitle(QStringLiteral("Brīvās formas atskaites - ") + title);
    buildUi();
    const ListSettings s = LoadListSettings(m_settings);
    applySettings(s);
    m_lastFile = s.lastDefinitionFile;
    m_settings.applied(ListSettingsValues(settings()));
}

TKaltepMain::~TKaltepMain()
{
    // an editor still open in the filter grid tells its last edit when it
    // loses the focus, which the window's base gives it only after this
    // window's own parts are gone: it tells this window nothing from here on
    for (QComboBox* editor : FiltraTikls->findChildren<QComboBox*>()) {
        editor->disconnect(this);
        if (editor->lineEdit())
            editor->lineEdit()->disconnect(this);
    }
    writeSettings();
}

void TKaltepMain::writeSettings()
{
    m_settings.save(ListSettingsValues(settings()));
}

void TKaltepMain::buildUi()
{
    ui->setupUi(this);
    lstAtlasesEkrans = ui->lstAtlasesEkrans;
    trLauki = ui->trLauki;
    chklstKartotPec = ui->chklstKartotPec;
    chklstSumet = ui->chklstSumet;
    chklstGrupet = ui->chklstGrupet;
    IzvelesLappuses = ui->IzvelesLappuses;
    FiltraTikls = ui->FiltraTikls;
    StatusBar1 = ui->StatusBar1;
    SummesanaFlag = ui->SummesanaFlag;
    SummesanaStarpsumma = ui->SummesanaStarpsumma;
    Virsraksts1 = ui->Virsraksts1;
    Virsraksts2 = ui->Virsraksts2;
    Virsraksts3 = ui->Virsraksts3;
    Paraksts1 = ui->Paraksts1;
    NameDBF = ui->NameDBF;
    shDecimalSk = ui->shDecimalSk;
    shLapasFormats = ui->shLapasFormats;
    rdOutputFile = ui->rdOutputFile;
    // the choices are told by their position, as the settings keep them
    for (QButtonGroup* g : {SummesanaFlag, shLapasFormats, rdOutputFile}) {
        const QList<QAbstractButton*> buttons = g->buttons();
        for (int i = 0; i < buttons.size(); ++i)
            g->setId(buttons[i], i);
    }
    FiltraTikls->setColumnWidth(0, 215);
    FiltraTikls->setColumnWidth(1, 151);
    // the example column takes what the grid has left, so all three stay in
    // view at the window's size
    FiltraTikls->horizontalHeader()->setStretchLastSection(true);

    connect(lstAtlasesEkrans->model(), &QAbstractItemModel::rowsMoved, this, [this] { onListMoved(); });
    connect(trLauki, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_updating)
            return;
        const int node = item->data(0, Qt::UserRole).toInt();
        auto& n = m_dict.nodes[static_cast<size_t>(node)];
        const bool now = item->checkState(0) == Qt::Checked;
        if (n.checked == now)
            return;
        n.checked = now;
        m_choices.toggleField(m_dict.recOf(node));
        refreshLists();
    });
    for (QListWidget* l : {chklstKartotPec, chklstSumet, chklstGrupet})
        connect(l, &QListWidget::itemChanged, this, [this, l](QListWidgetItem* item) {
            if (m_updating)
                return;
            auto& list = l == chklstKartotPec ? m_choices.sort : l == chklstSumet ? m_choices.sum : m_choices.group;
            const int row = l->row(item);
            if (row >= 0 && row < static_cast<int>(list.size()))
                list[static_cast<size_t>(row)].checked = item->checkState() == Qt::Checked;
        });
    connect(FiltraTikls, &QTableWidget::cellClicked, this, &TKaltepMain::filterCellSelected);
    const auto current = [this] { return std::max(0, FiltraTikls->currentRow()); };
    connect(ui->IevetotJaunuFiltru, &QPushButton::clicked, this, [this] {
        m_filter.appendRow();
        refreshFilterGrid();
    });
    connect(ui->DzestFiltru, &QPushButton::clicked, this, [this, current] {
        const int r = m_filter.deleteRow(current());
        refreshFilterGrid();
        FiltraTikls->setCurrentCell(r, 0);
    });
    connect(ui->VaiFiltru, &QPushButton::clicked, this, [this, current] {
        m_filter.insertOr(current());
        refreshFilterGrid();
    });
    connect(ui->IekavaFiltrs, &QPushButton::clicked, this, [this, current] {
        m_filter.insertParenthesis(current());
        refreshFilterGrid();
    });
    connect(rdOutputFile, &QButtonGroup::idClicked, this, &TKaltepMain::rdOutputFileClick);
    connect(ui->btAtskaite, &QPushButton::clicked, this, &TKaltepMain::MakeAtskaite);
    connect(ui->btOpen, &QPushButton::clicked, this, &TKaltepMain::LoadFromSQL);
    connect(ui->btSave, &QPushButton::clicked, this, &TKaltepMain::btSaveClick);
    connect(ui->btClose, &QPushButton::clicked, this, &QWidget::hide);
    refreshLists();
    refreshFilterGrid();
}

void TKaltepMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!kv::core::AllowShowing(this, rights::ForDictionary(DictTable)))
        return;
    // A window without its dictionary could do nothing: it goes once the
    // user has read why, and the next opening tries again. (Hiding from
    // inside the show event would leave it half shown.)
    if (!ensureLoaded())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

bool TKaltepMain::ensureLoaded()
{
    if (!m_dict.isEmpty())
        return true; // the dictionary is loaded once per window
    if (!connected(MainDbName, DictDbName, this))
        return false;
    QStringList errors;
    m_dict = FieldDictionary{};
    m_dict.load(DictTable, DatabaseReader(KaltepDati::instance().DBF_D().defaultTransaction()),
                [&errors](const QString& m) { errors << m; });
    for (const QString& e : errors)
        refuse(e, this);
    m_updating = true;
    trLauki->clear();
    for (int top : m_dict.topLevel) {
        auto* item = new QTreeWidgetItem(trLauki, {kv::core::ShownText(m_dict.recOf(top).FIELD_DESC)});
        item->setData(0, Qt::UserRole, top);
        if (m_dict.nodes[static_cast<size_t>(top)].checkable)
            item->setCheckState(0, Qt::Unchecked);
        for (int child : m_dict.nodes[static_cast<size_t>(top)].children) {
            auto* c = new QTreeWidgetItem(item, {kv::core::ShownText(m_dict.recOf(child).FIELD_DESC)});
            c->setData(0, Qt::UserRole, child);
            c->setCheckState(0, Qt::Unchecked);
        }
    }
    trLauki->expandAll();
    m_updating = false;
    return true;
}

void TKaltepMain::toggleNode(const QString& fieldName)
{
    for (QTreeWidgetItemIterator it(trLauki); *it; ++it) {
        const int node = (*it)->data(0, Qt::UserRole).toInt();
        if (m_dict.recOf(node).FIELD_NAME == fieldName && m_dict.nodes[static_cast<size_t>(node)].checkable) {
            (*it)->setCheckState(0, (*it)->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return;
        }
    }
}

void TKaltepMain::refreshLists()
{
    m_updating = true;
    lstAtlasesEkrans->clear();
    for (const MyRec& r : m_choices.columns)
        kv::core::AddValueItem(lstAtlasesEkrans, r.FIELD_DESC);
    auto fill = [](QListWidget* l, const std::vector<Candidate>& list) {
        l->clear();
        for (const Candidate& e : list) {
            QListWidgetItem* item = kv::core::AddValueItem(l, e.rec.FIELD_DESC);
            item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
        }
    };
    fill(chklstKartotPec, m_choices.sort);
    fill(chklstSumet, m_choices.sum);
    fill(chklstGrupet, m_choices.group);
    IzvelesLappuses->setTabEnabled(1, !m_choices.sort.empty());
    IzvelesLappuses->setTabEnabled(2, !m_choices.sum.empty());
    IzvelesLappuses->setTabEnabled(3, !m_choices.group.empty());
    m_updating = false;
}

void TKaltepMain::refreshTreeTicks()
{
    m_updating = true;
    m_dict.uncheckAll();
    for (QTreeWidgetItemIterator it(trLauki); *it; ++it) {
        const int node = (*it)->data(0, Qt::UserRole).toInt();
        if (!m_dict.nodes[static_cast<size_t>(node)].checkable)
            continue;
        const QString name = m_dict.recOf(node).FIELD_NAME;
        const bool on = std::any_of(m_choices.columns.begin(), m_choices.columns.end(),
                                    [&](const MyRec& r) { return r.FIELD_NAME == name; });
        m_dict.nodes[static_cast<size_t>(node)].checked = on;
        (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    m_updating = false;
}

void TKaltepMain::onListMoved()
{
    if (m_updating)
        return;
    // the list widget moved an entry: the chosen columns follow its order
    std::vector<MyRec> ordered;
    std::vector<bool> used(m_choices.columns.size(), false);
    for (int i = 0; i < lstAtlasesEkrans->count(); ++i) {
        const QString title = kv::core::ValueOf(lstAtlasesEkrans->item(i));
        for (size_t j = 0; j < m_choices.columns.size(); ++j)
            if (!used[j] && m_choices.columns[j].FIELD_DESC == title) {
                used[j] = true;
                ordered.push_back(m_choices.columns[j]);
                break;
            }
    }
    if (ordered.size() == m_choices.columns.size())
        m_choices.columns = ordered;
}

void TKaltepMain::refreshFilterGrid()
{
    FiltraTikls->setRowCount(m_filter.count());
    for (int r = 0; r < m_filter.count(); ++r) {
        const FilterRow& row = m_filter.rows[static_cast<size_t>(r)];
        const QString cells[3] = {row.field, row.op, row.value};
        for (int c = 0; c < 3; ++c) {
            FiltraTikls->removeCellWidget(r, c);
            FiltraTikls->setItem(r, c, new QTableWidgetItem(kv::core::ShownText(cells[c])));
        }
    }
}

void TKaltepMain::filterCellSelected(int row, int column)
{
    for (int r = 0; r < FiltraTikls->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            FiltraTikls->removeCellWidget(r, c);
    if (row < 0 || row >= m_filter.count())
        return;
    FilterRow& fr = m_filter.rows[static_cast<size_t>(row)];
    if (fr.isMarker())
        return; // marker rows open no picker
    StatusBar1->clearMessage();
    if (column == 0) {
        auto* cbo = new QComboBox;
        cbo->setObjectName(QStringLiteral("cboLauks"));
        cbo->addItem(QString(), -1);
        for (const auto& p : m_dict.picker)
            kv::core::AddValueItem(cbo, p.first, p.second);
        cbo->setCurrentIndex(std::max(0, kv::core::FindValue(cbo, fr.field)));
        connect(cbo, &QComboBox::activated, this, [this, row, cbo](int i) {
            const int rec = cbo->itemData(i).toInt();
            if (rec >= 0)
                m_filter.setField(row, m_dict.fieldList[static_cast<size_t>(rec)]);
            refreshFilterGrid();
        });
        FiltraTikls->setCellWidget(row, column, cbo);
    } else if (column == 1) {
        if (fr.field.isEmpty()) {
            StatusBar1->showMessage(QStringLiteral("Pirms 'Izteiksmes' izvēles jāizvēlas 'Atskaites lauks'"));
            return;
        }
        auto* cbo = new QComboBox;
        cbo->setObjectName(QStringLiteral("cboIzteksme"));
        cbo->addItems(OperatorsFor(fr.rec.FIELD_TYPE));
        cbo->setCurrentIndex(std::max(0, cbo->findText(fr.op)));
        connect(cbo, &QComboBox::activated, this, [this, row, cbo](int i) {
            m_filter.setOperator(row, cbo->itemText(i));
            refreshFilterGrid();
        });
        FiltraTikls->setCellWidget(row, column, cbo);
    } else {
        if (fr.field.isEmpty() || fr.op.isEmpty()) {
            StatusBar1->showMessage(QStringLiteral("Pirms 'Piemēra' izvēles jāizvēlas 'Atskaites lauks' un 'Izteksme'"));
            return;
        }
        const ExampleSource src = ParseExampleSource(fr.rec.CALL_KLASF);
        auto* cbo = new QComboBox;
        cbo->setObjectName(QStringLiteral("cboPiemers"));
        cbo->setEditable(true);
        if (src.kind == ExampleSource::Kind::List) {
            cbo->addItems(src.items);
        } else if (src.kind == ExampleSource::Kind::Lookup) {
            // A look-up whose values could not be read (the connection not
            // opened, the reading refused) lays no picker over the cell: the
            // user was told why, and the next click on the cell reads anew
            // (once the owner has given the role back, say), where an empty
            // picker left standing would take that click itself.
            bool read = false;
            if (connected(MainDbName, DictDbName, this)) {
                try {
                    // every value, read further as the list is scrolled (the
                    // line's completer would read the whole table at once)
                    cbo->setCompleter(nullptr);
                    cbo->setModel(new LookupValuesModel(KaltepDati::instance().KaltepMainDati(), src.table, src.listField, cbo));
                    read = true;
                } catch (const kv::db::DbError& e) {
                    if (readingRefused(e, MainDbName))
                        tellReadingRefused(e, MainDbName, this);
                    else
                        kv::prompts().failure(e.serverText(), {}, this);
                }
            }
            if (!read) {
                delete cbo;
                return;
            }
        }
        // a typed value is never one of the offered ones
        cbo->setInsertPolicy(QComboBox::NoInsert);
        cbo->setCurrentText(fr.value);
        auto take = [this, row, cbo] {
            const QString text = cbo->currentText();
            if (row >= m_filter.count() || m_filter.rows[static_cast<size_t>(row)].value == text)
                return;
            // a value the box offers is the database's (or the dictionary's)
            // own and is taken as stored; one typed or pasted, as the grid
            // takes it
            const std::optional<QString> value = cbo->findText(text) >= 0 ? text : TypedExample(text);
            if (!value) {
                cbo->setCurrentText(m_filter.rows[static_cast<size_t>(row)].value);
                refuse(QStringLiteral("Filtra vērtībā \"%1\" ir vairākas rindas, bet filtra rindā var būt tikai viena "
                                      "vērtība !!!").arg(kv::core::ShownText(text.trimmed())), this);
                return;
            }
            // a character the database lacks is told here, not by the engine's run
            const QString outside = FilterValueOutsideCodePage(m_filter.rows[static_cast<size_t>(row)].field, *value);
            if (!outside.isEmpty()) {
                cbo->setCurrentText(m_filter.rows[static_cast<size_t>(row)].value);
                refuse(outside, this);
                return;
            }
            m_filter.setValue(row, *value);
            QMetaObject::invokeMethod(this, [this] { refreshFilterGrid(); }, Qt::QueuedConnection);
        };
        connect(cbo, &QComboBox::activated, this, take);
        connect(cbo->lineEdit(), &QLineEdit::editingFinished, this, take);
        FiltraTikls->setCellWidget(row, column, cbo);
        cbo->setFocus();
    }
}

ListSettings TKaltepMain::settings() const
{
    ListSettings s;
    s.sumMode = std::max(0, SummesanaFlag->checkedId());
    s.subtotals = SummesanaStarpsumma->isChecked();
    s.head1 = Virsraksts1->text();
    s.head2 = Virsraksts2->text();
    s.head3 = Virsraksts3->text();
    s.foot = Paraksts1->text();
    s.exportName = NameDBF->text();
    s.decimals = shDecimalSk->text();
    s.pageFormat = std::max(0, shLapasFormats->checkedId());
    s.outputKind = std::max(0, rdOutputFile->checkedId());
    s.lastDefinitionFile = m_lastFile;
    return s;
}

void TKaltepMain::applySettings(const ListSettings& s)
{
    if (auto* b = SummesanaFlag->button(s.sumMode))
        b->setChecked(true);
    SummesanaStarpsumma->setChecked(s.subtotals);
    Virsraksts1->setText(s.head1);
    Virsraksts2->setText(s.head2);
    Virsraksts3->setText(s.head3);
    Paraksts1->setText(s.foot);
    NameDBF->setText(s.exportName);
    shDecimalSk->setText(s.decimals);
    if (auto* b = shLapasFormats->button(s.pageFormat))
        b->setChecked(true);
    if (auto* b = rdOutputFile->button(s.outputKind))
        b->setChecked(true);
}

void TKaltepMain::rdOutputFileClick(int kind)
{
    NameDBF->setText(ExportNameFor(NameDBF->text(), kind));
}

void TKaltepMain::MakeAtskaite()
{
    const ListSettings s = settings();
    if (refusedSettings(s, this))
        return;
    const GeneratedList g = GenerateSql(m_choices, s, m_filter, m_dict.fieldList);
    if (!g.ok()) {
        refuse(g.error.isEmpty() ? g.cannotRun : g.error, this);
        return;
    }
    if (!connected(MainDbName, DictDbName, this))
        return;
    try {
        kv::db::Transaction tr(KaltepDati::instance().KaltepMainDati(), kv::db::Transaction::Access::ReadOnly);
        const QString tooLong = FilterValueTooLong(tr, m_filter);
        if (!tooLong.isEmpty()) {
            refuse(tooLong, this);
            return;
        }
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Nevaru atvērt datu bāzi !!!"), e.serverText(), this);
        return;
    }
    // the run's definition, beside the user's other output; its filter
    // values may be personal codes. The list asked for is made without it.
    const QString definition = OutputPath(QStringLiteral("W_TmpBrivAtsk.BRV"), reportFolder());
    if (const auto why = kv::settings::privateFileNotWritten(definition, DefinitionBytes(DefinitionLines(DictTable, g, s))))
        refuse(*why, this);
    bool confirmed = false;
    std::optional<kv::db::DbError> refused; // told, without the window, once its reading is over
    {
        TSQLBrow brow(KaltepDati::instance().KaltepMainDati(), g.sql, g.params, m_choices.columns, this);
        if (brow.failure() && readingRefused(*brow.failure(), MainDbName))
            refused = brow.failure();
        else if (browse)
            confirmed = browse(brow);
        else {
            brow.exec();
            confirmed = brow.Confirmed;
        }
    }
    if (refused) {
        tellReadingRefused(*refused, MainDbName, this);
        return;
    }
    if (!confirmed)
        return;
    runOutput(g);
}

bool TKaltepMain::runOutput(const GeneratedList& g)
{
    const ListSettings s = settings();
    kv::db::RowSet rows;
    try {
        kv::db::Transaction tr(KaltepDati::instance().KaltepMainDati(), kv::db::Transaction::Access::ReadOnly);
        kv::ui::DialogProgress progress(this, QStringLiteral("Atskaites veidošana"));
        progress.start(0);
        if (!FetchList(tr, g.sql, g.params, rows,
                       [&progress](int n) { return progress.step(QStringLiteral("Nolasītas %1 rindas").arg(n)); }))
            return false; // cancelled: nothing is printed or written
    } catch (const kv::db::DbError& e) {
        if (readingRefused(e, MainDbName))
            tellReadingRefused(e, MainDbName, this);
        else
            refuse(QStringLiteral("Veidojot atkaiti Jūs esat pielauduši kļūdu !!!\n\n") + e.serverText(), this);
        return false;
    }
    QStringList titles;
    for (const MyRec& r : m_choices.columns)
        titles << r.FIELD_DESC;
    QString error;
    if (s.outputKind == 1) {
        const QString path = OutputPath(withSuffix(s.exportName, QStringLiteral("xlsx")), reportFolder());
        if (!WriteListWorkbook(path, rows, error)) {
            kv::prompts().failure(QStringLiteral("Dati netika noeksportēti.\n") + error, {}, this);
            return false;
        }
        inform(kv::core::FileMadeText(QStringLiteral("Dati noeksportēti XLS formātā !!!"), path), this);
        return true;
    }
    if (s.outputKind == 2) {
        const QString path = OutputPath(withSuffix(s.exportName, QStringLiteral("csv")), reportFolder());
        if (!WriteListCsv(path, titles, rows, error)) {
            kv::prompts().failure(QStringLiteral("Dati netika noeksportēti.\n") + error, {}, this);
            return false;
        }
        inform(kv::core::FileMadeText(QStringLiteral("Dati noeksportēti CSV formātā !!!"), path), this);
        return true;
    }
    PrintInput in{s.head1, s.head2, s.head3, s.foot, g.filterText, m_choices, s.subtotals, DecimalsOf(s.decimals)};
    ListPrintout printout(in, rows);
    if (!printout.columnLayout().warning.isEmpty())
        refuse(printout.columnLayout().warning, this);
    if (showPrintout)
        showPrintout(printout);
    else
        printout.Preview(); // says so when there is nothing to print
    return true;
}

void TKaltepMain::btSaveClick()
{
    const QString name = kv::prompts().saveFile(QStringLiteral("Saglabāt atskaiti sarakstā"), m_lastFile,
                                                QStringLiteral("Brīvās atskaites (*.BRV)"), this);
    if (name.isEmpty()) {
        inform(QStringLiteral("Saglabāšana nenotiks !!!"), this);
        return;
    }
    const QString file = withSuffix(name, QStringLiteral("BRV"));
    const ListSettings s = settings();
    if (refusedSettings(s, this))
        return;
    const GeneratedList g = GenerateSql(m_choices, s, m_filter, m_dict.fieldList);
    // a list without columns is saved (as it is built), never one with a refused filter
    if (!g.error.isEmpty()) {
        refuse(g.error, this);
        return;
    }
    // a definition names its filter's values (students' names and codes): owner-only
    if (const auto why = kv::settings::privateFileNotWritten(file, DefinitionBytes(DefinitionLines(DictTable, g, s)))) {
        kv::prompts().failure(*why, {}, this);
        return;
    }
    m_lastFile = file;
}

void TKaltepMain::LoadFromSQL()
{
    const QString name = kv::prompts().openFile(QStringLiteral("Lasīt no atskaišu saraksta"), m_lastFile,
                                                QStringLiteral("Brīvās atskaites (*.BRV)"), this);
    if (name.isEmpty()) {
        inform(QStringLiteral("Nolasīšana nenotiks !!!"), this);
        return;
    }
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        kv::prompts().failure(QStringLiteral("Failu nevar atvērt: %1").arg(name), f.errorString(), this);
        return;
    }
    m_lastFile = name;
    const QByteArray bytes = f.read(MaxDefinitionBytes + 1);
    const LoadResult r = ParseDefinition(bytes, DictTable, m_dict, settings());
    if (!r.ok) {
        refuse(r.message, this); // the current list stays as it was
        return;
    }
    m_choices = r.definition.choices;
    m_filter = r.definition.filter;
    ListSettings s = r.definition.settings;
    s.lastDefinitionFile = m_lastFile;
    applySettings(s);
    refreshTreeTicks();
    refreshLists();
    refreshFilterGrid();
    // the list now finds other rows than the file's statement: said, not silent
    if (!r.passedOver.isEmpty()) {
        const kv::ui::ListedMessage told = PassedOverMessage(r.passedOver, r.goneWith);
        kv::prompts().message(told.text, kv::Prompts::Icon::Warning, {}, this, told.detail);
    }
}

} // namespace kv::listgen
