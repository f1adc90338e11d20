// The list-window and record-editor bases driven as a user would: rights,
// empty lists, new/copy/edit through a real editor, quick search, choosing,
// reloading on activation.
#include "core/Placeholders.h"
#include "core/Session.h"
#include "core/ui/ListWindow.h"
#include "core/ui/RecordEditor.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kv::ui;
using kv::core::Record;
using kv::core::RecordStore;
using kv::core::TableDef;
using kv::core::ColumnDef;
using kv::core::AuditColumns;

using kv::test::onModal;
using kv::test::whenModal;

namespace {

const TableDef kDistricts{QStringLiteral("N_RAJONS"), QList<ColumnDef>{{"ISN"}, {"KODS", 20}, {"GNOS", 250}} + AuditColumns()};

class DistrictEditor : public RecordEditor {
public:
    explicit DistrictEditor(QWidget* parent)
        : RecordEditor(spec(), QStringLiteral("15"), parent)
    {
        auto* f = new QFormLayout(body());
        auto* gnos = new QLineEdit;
        binder().text(gnos, "GNOS", 250);
        f->addRow("Nosaukums", gnos);
        auto* kods = new QLineEdit;
        binder().text(kods, "KODS", 20);
        f->addRow("Kods", kods);
    }
    static EditorSpec spec()
    {
        EditorSpec s{&kDistricts};
        s.checks = {{"GNOS", "Nav ievadīts nosaukums !!!", [](const Record& r) { return IsEmptyValue(r["GNOS"]); }}};
        return s;
    }
};

class Districts : public ListWindow {
public:
    explicit Districts(QWidget* parent = nullptr)
        : ListWindow(parent)
    {
        setObjectName("TDistricts");
        Config c;
        c.caption = "Novadi";
        c.rightsCode = "15";
        setConfig(c);
        setColumns({{"Nosaukums", "GNOS"}, {"Kods", "KODS"}});
    }
    int editorRuns = 0;
    DistrictEditor* editor = nullptr;

protected:
    QString listSql(QVariantMap&) const override { return "SELECT ISN, GNOS, KODS FROM N_RAJONS WHERE ISN!=1 ORDER BY GNOS"; }
    int runEditor(int editKey) override
    {
        ++editorRuns;
        if (!editor)
            editor = new DistrictEditor(this);
        editor->EditKey = editKey;
        return editor->exec() == QDialog::Accepted ? editor->EditKey : 0;
    }
    DeleteRequest deleteRequest(int key) const override
    {
        const QString name = grid()->currentValue("GNOS").toString();
        return DeleteRequest{&kDistricts, key, name, true, name};
    }
};


void typeAndSave(QWidget* editor, const QString& name)
{
    auto* gnos = editor->findChild<QLineEdit*>("GNOS");
    gnos->setText(name);
    QTest::mouseClick(editor->findChild<QPushButton*>("btSave"), Qt::LeftButton);
}

class ListWindowTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO N_RAJONS (ISN, GNOS) VALUES (1, 'Nav noteikts')");
    }
    int add(const QString& name, const QString& code = {})
    {
        return kv::test::DbTest::insertRow("INSERT INTO N_RAJONS (GNOS, KODS) VALUES (:G, :K) RETURNING ISN", {{"G", name}, {"K", code}});
    }
};

TEST_F(ListWindowTest, RightsDecideTheActionsAndTheHandlers)
{
    const int a = add("Alūksne");
    auto& s = kv::core::MainFormDati();
    struct Case {
        const char* rights;
        bool add, edit, del;
    } cases[] = {
        {"15_TFFF", false, false, false},
        {"15_TTFF", false, true, false},
        {"02_TTTT15_TFTF", true, false, false},
        {"15_FFFT", false, false, true},
    };
    for (const Case& c : cases) {
        s.UserName = "LIETOTAJS";
        s.UserRights = QString::fromLatin1(c.rights);
        Districts w;
        w.show();
        EXPECT_EQ(w.grid()->count(), 1) << c.rights; // the placeholder is not listed
        EXPECT_EQ(w.grid()->currentKey(), a);
        EXPECT_EQ(w.newAction()->isEnabled(), c.add) << c.rights;
        EXPECT_EQ(w.copyAction()->isEnabled(), c.add) << c.rights;
        EXPECT_EQ(w.editAction()->isEnabled(), c.edit) << c.rights;
        EXPECT_EQ(w.deleteAction()->isEnabled(), c.del) << c.rights;
        if (!c.add) {
            w.newRecord(); // a handler reached another way still checks the right
            w.copyRecord();
        }
        if (!c.edit)
            w.editRecord();
        if (!c.del)
            w.deleteRecord();
        EXPECT_EQ(w.editorRuns, 0) << c.rights;
        EXPECT_TRUE(prompts.questions.isEmpty());
    }
}

TEST_F(ListWindowTest, AnEmptyListOpensNoEditorForEditOrCopy)
{
    Districts w;
    w.show();
    EXPECT_EQ(w.grid()->currentKey(), 0);
    EXPECT_FALSE(w.editAction()->isEnabled());
    EXPECT_FALSE(w.copyAction()->isEnabled());
    w.editRecord();
    w.copyRecord();
    EXPECT_EQ(w.editorRuns, 0);
    w.deleteRecord();
    EXPECT_EQ(prompts.lastMessage(), "Nav datu, ko dzēst !!!");
}

// A list that shows only key 1 of a table, for the refusals of key 1.
class KeyOneList : public ListWindow {
public:
    explicit KeyOneList(const QString& table)
        : m_table{table, {{"ISN"}}}
    {
        setObjectName("TKeyOne");
        Config c;
        c.caption = table;
        c.rightsCode = "15";
        c.table = table;
        setConfig(c);
        setColumns({{"Atslēga", "ISN"}});
    }
    QList<int> edited;

protected:
    QString listSql(QVariantMap&) const override { return QStringLiteral("SELECT ISN FROM %1 WHERE ISN = 1").arg(m_table.name); }
    int runEditor(int editKey) override
    {
        edited << editKey;
        return 0;
    }
    DeleteRequest deleteRequest(int key) const override { return DeleteRequest{&m_table, key, "pirmais", false, {}}; }

private:
    TableDef m_table;
};

// Key 1 is refused for editing and deleting only where it is the table's
// placeholder row ("Nav noteikts"); in a table without one (the first grade,
// order or order kind of a new database) it is edited and deleted like any row.
TEST_F(ListWindowTest, KeyOneIsRefusedOnlyWhereItIsTheTablesPlaceholderRow)
{
    committed([](kv::db::Transaction& tr) {
        kv::core::EnsurePlaceholderRows(tr);
        kv::core::EnsurePlaceholderRow(tr, QStringLiteral("N_SEMESTRI"));
    });
    exec("INSERT INTO N_PAVELES (ISN, GNOS) VALUES (1, 'Imatrikulēt')");
    exec("INSERT INTO O_ATZIMES (ISN, ATZIME) VALUES (1, 8)"); // its student, course, … are the "none" rows
    const struct {
        const char* table;
        bool placeholder;
    } cases[] = {{"N_RAJONS", true}, {"N_TELPA", true}, {"O_ATZIMES", false}, {"N_PAVELES", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString rowOne = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ISN = 1").arg(QLatin1String(c.table));
        KeyOneList w(QString::fromLatin1(c.table));
        w.show();
        ASSERT_EQ(w.grid()->currentKey(), 1);
        prompts.messages.clear();
        w.editRecord();
        if (c.placeholder) {
            EXPECT_TRUE(w.edited.isEmpty());
            EXPECT_EQ(prompts.lastMessage(), SystemRowEditMessage);
        } else {
            EXPECT_EQ(w.edited, QList<int>{1});
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
        }
        prompts.messages.clear();
        prompts.questions.clear();
        prompts.answers = {kv::Prompts::Answer::Yes};
        w.deleteRecord();
        if (c.placeholder) {
            EXPECT_TRUE(prompts.questions.isEmpty());
            EXPECT_EQ(prompts.lastMessage(), SystemRowDeleteMessage);
            EXPECT_EQ(scalar(rowOne).toInt(), 1);
        } else {
            EXPECT_EQ(prompts.questions.value(0), "Vai tiešām vēlaties dzēst pirmais ?");
            EXPECT_EQ(scalar(rowOne).toInt(), 0);
            EXPECT_EQ(w.grid()->count(), 0);
        }
    }
}

TEST_F(ListWindowTest, NewCopyAndEditLandOnTheSavedRow)
{
    add("Balvi", "B");
    const int c = add("Cēsis", "C");
    Districts w;
    w.show();
    onModal([](QWidget* ed) {
        // the first check stops the save and keeps the editor open
        typeAndSave(ed, "");
        EXPECT_EQ(QApplication::activeModalWidget(), ed);
        typeAndSave(ed, "Alūksne");
    });
    w.newRecord();
    EXPECT_EQ(kv::test::DbTest::prompts.lastMessage(), "Nav ievadīts nosaukums !!!");
    EXPECT_EQ(w.grid()->currentValue("GNOS").toString(), "Alūksne");
    const int newKey = w.grid()->currentKey();

    ASSERT_TRUE(w.grid()->selectKey(c));
    onModal([](QWidget* ed) { typeAndSave(ed, "Cēsis 2"); });
    w.copyRecord();
    EXPECT_EQ(w.grid()->currentValue("GNOS").toString(), "Cēsis 2");
    EXPECT_EQ(w.grid()->currentValue("KODS").toString(), "C");
    EXPECT_NE(w.grid()->currentKey(), c);

    ASSERT_TRUE(w.grid()->selectKey(newKey));
    onModal([](QWidget* ed) { typeAndSave(ed, "Ādaži"); });
    w.editRecord();
    EXPECT_EQ(w.grid()->currentKey(), newKey);
    EXPECT_EQ(w.grid()->currentValue("GNOS").toString(), "Ādaži");

    // a copy closed without saving leaves nothing
    onModal([](QWidget* ed) { QTest::mouseClick(ed->findChild<QPushButton*>("btClose"), Qt::LeftButton); });
    w.copyRecord();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'J'").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'L'").toInt(), 1);
}

TEST_F(ListWindowTest, QuickSearchFollowsTheFieldsTextAndEnterMovesToTheGrid)
{
    add("Alūksne");
    const int b = add("Balvi");
    const int bauska = add("Bauska");
    Districts w;
    w.show();
    w.searchField()->setFocus();
    QTest::keyClicks(w.searchField(), "Bau");
    EXPECT_EQ(w.grid()->currentKey(), bauska);
    QTest::keyClick(w.searchField(), Qt::Key_Backspace);
    QTest::keyClick(w.searchField(), Qt::Key_Backspace);
    EXPECT_EQ(w.grid()->currentKey(), b); // "B" again, after the corrections
    QTest::keyClicks(w.searchField(), "x");
    EXPECT_EQ(w.grid()->currentKey(), b); // nothing begins with "Bx": stays
    QTest::keyClick(w.searchField(), Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.grid());
}

TEST_F(ListWindowTest, ChoosingClosesAndTheNextShowingStandsOnTheChoice)
{
    add("Alūksne");
    const int b = add("Balvi");
    Districts w;
    w.show();
    w.grid()->selectKey(b);
    QTest::keyClick(w.grid(), Qt::Key_Return);
    EXPECT_EQ(w.SelectedIsn, b);
    EXPECT_FALSE(w.isVisible());
    w.show();
    EXPECT_EQ(w.grid()->currentKey(), b);
    EXPECT_EQ(w.SelectedIsn, 0);
}

TEST_F(ListWindowTest, OthersChangesAppearWhenTheWindowIsActivatedAgain)
{
    add("Alūksne");
    Districts w;
    w.show();
    EXPECT_EQ(w.grid()->count(), 1);
    {
        kv::db::Connection other;
        other.open(databasePath());
        kv::db::Transaction tr(other);
        kv::db::Query::execute(tr, "INSERT INTO N_RAJONS (GNOS) VALUES ('Dobele')");
        tr.commit();
    }
    QApplication::setActiveWindow(&w);
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(&w, &activation);
    EXPECT_EQ(w.grid()->count(), 2);
}

// Opening a window reads its list once: the window system's activation
// that follows the showing at once does not read it again (a whole year of
// invoices took twice as long to open). A later return to the window does,
// and so does a second activation, however soon. The program's clock is
// held still, so the machine's load decides nothing.
TEST_F(ListWindowTest, OpeningTheWindowReadsTheListOnce)
{
    const QDateTime opened(QDate(2025, 9, 1), QTime(12, 0));
    kv::clock::setFixed(opened);
    const auto realClock = qScopeGuard([] { kv::clock::reset(); });
    add("Alūksne");
    Districts w;
    int reads = 0;
    QObject::connect(w.grid(), &KeyedGrid::rowsRead, &w, [&] { ++reads; });
    w.show();
    w.activateWindow(); // through the window system, as a window just opened is
    QApplication::processEvents();
    ASSERT_TRUE(w.isActiveWindow());
    EXPECT_EQ(reads, 1);
    add("Dobele");
    const auto activated = [&](int msecsAfterOpening) {
        kv::clock::setFixed(opened.addMSecs(msecsAfterOpening));
        QEvent activation(QEvent::ActivationChange);
        QApplication::sendEvent(&w, &activation);
        return reads;
    };
    const struct {
        int at;    // milliseconds after the opening
        int reads; // the reads since then
        const char* what;
    } activations[] = {
        {0, 2, "a second activation at once: the opening's one is spent"},
        {499, 2, "within half a second of that read: part of it"},
        {499, 3, "again: a return to the window"},
        {999, 4, "half a second after that read"},
        {5000, 5, "later"},
    };
    for (const auto& a : activations)
        EXPECT_EQ(activated(a.at), a.reads) << a.what;
    EXPECT_EQ(w.grid()->count(), 2);
}

TEST_F(ListWindowTest, TheColumnLayoutIsKeptBetweenRuns)
{
    add("Alūksne");
    {
        Districts w;
        w.show();
        w.grid()->horizontalHeader()->resizeSection(0, 213);
        w.hide();
    }
    Districts again;
    again.show();
    EXPECT_EQ(again.grid()->horizontalHeader()->sectionSize(0), 213);
}


// Districts with two lists on pages of their own: the codes of the current
// district (one can be added, no row needed), and the log rows of the
// district, which follow the main list too and are only looked at; and a
// page with no list.
class PagedDistricts : public Districts {
public:
    PagedDistricts()
    {
        Config c = config();
        c.listCaption = "Novadi";
        setConfig(c);
        codes = addDetailList({"", "grdKodi", "N_RAJONS", "Nav izvēlēts novads !!!", 1, "Kodi"});
        log = addDetailList({"Žurnāls", "grdZurnals", "O_OPERACIJAS", {}, 1, "Žurnāls", 0, true});
        setListColumns(codes, {{"Kods", "KODS"}});
        setListColumns(log, {{"Darbība", "TAUSTINS"}});
        notes = addPage("Piezīmes", new QLabel("…"));
    }
    int codes = 0, log = 0, notes = 0;
    QList<int> detailReads;

protected:
    QString detailSql(int index, int masterKey, QVariantMap& params) const override
    {
        const_cast<PagedDistricts*>(this)->detailReads << index;
        params.insert("K", masterKey);
        return index == codes ? QStringLiteral("SELECT ISN + 1000 AS ISN, KODS FROM N_RAJONS WHERE ISN = :K")
                              : QStringLiteral("SELECT ISN, TAUSTINS FROM O_OPERACIJAS WHERE ISN_BAZE = :K");
    }
};

TEST_F(ListWindowTest, PagedListsFollowTheMainListAndALookOnlyListWritesNothing)
{
    const int a = add("Alūksne", "A");
    const int b = add("Balvi", "B");
    exec("INSERT INTO O_OPERACIJAS (TAUSTINS, BAZE, ISN_BAZE) VALUES ('J', 'N_RAJONS', :K)", {{"K", b}});
    kv::core::MainFormDati().UserName = "LIETOTAJS";
    kv::core::MainFormDati().UserRights = "15_TTTT";
    PagedDistricts w;
    w.show();
    ASSERT_NE(w.pages(), nullptr);
    EXPECT_EQ(w.pages()->count(), 4);
    EXPECT_EQ(w.pages()->tabText(0), "Novadi");
    EXPECT_EQ(w.pageOfList(w.log), 2);
    ASSERT_TRUE(w.grid()->selectKey(a));
    EXPECT_EQ(w.listGrid(w.codes)->currentValue("KODS").toString(), "A");
    EXPECT_EQ(w.listGrid(w.log)->count(), 0);

    // the look-only list follows the main list, not the list before it
    ASSERT_TRUE(w.grid()->selectKey(b));
    w.pages()->setCurrentIndex(w.pageOfList(w.log));
    EXPECT_EQ(w.currentList(), w.log);
    EXPECT_EQ(w.listGrid(w.log)->count(), 1);
    EXPECT_FALSE(w.newAction()->isEnabled());
    EXPECT_FALSE(w.editAction()->isEnabled());
    EXPECT_FALSE(w.deleteAction()->isEnabled());
    w.newRecord();
    w.editRecord();
    w.deleteRecord();
    EXPECT_EQ(w.editorRuns, 0);
    EXPECT_TRUE(prompts.questions.isEmpty());

    // turning to a page reads its list again: a row added meanwhile appears
    exec("INSERT INTO O_OPERACIJAS (TAUSTINS, BAZE, ISN_BAZE) VALUES ('L', 'N_RAJONS', :K)", {{"K", b}});
    w.pages()->setCurrentIndex(0);
    EXPECT_EQ(w.currentList(), 0);
    EXPECT_TRUE(w.editAction()->isEnabled());
    w.pages()->setCurrentIndex(w.pageOfList(w.log));
    EXPECT_EQ(w.listGrid(w.log)->count(), 2);

    // a page without a list: the tool bar acts on the main list
    w.pages()->setCurrentIndex(w.pages()->count() - 1);
    EXPECT_EQ(w.currentList(), 0);
    EXPECT_TRUE(w.editAction()->isEnabled());
    w.pages()->setCurrentIndex(w.pageOfList(w.codes));
    EXPECT_EQ(w.currentList(), w.codes);
    EXPECT_TRUE(w.newAction()->isEnabled());
}


// A list whose statement can be made to fail, as a lost server would.
class FailingDistricts : public Districts {
public:
    bool broken = true;

protected:
    QString listSql(QVariantMap& p) const override
    {
        return broken ? QStringLiteral("SELECT ISN, GNOS FROM NO_SUCH_TABLE") : Districts::listSql(p);
    }
};

TEST_F(ListWindowTest, AListThatCannotBeReadIsToldOnceAndNothingEscapes)
{
    add("Alūksne");
    FailingDistricts w;
    EXPECT_NO_THROW(w.show());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.lastMessage().startsWith(kv::core::ListReadFailedMessage + "\n")) << "with the server's text";
    EXPECT_EQ(w.findChild<QLabel*>("lblSkaits")->text(), kv::core::ListReadFailedMessage);
    // returning to the window does not repeat the message for the same failure
    QApplication::setActiveWindow(&w);
    QEvent activation(QEvent::ActivationChange);
    EXPECT_NO_THROW(QApplication::sendEvent(&w, &activation));
    EXPECT_EQ(prompts.messages.size(), 1);
    w.broken = false;
    QApplication::sendEvent(&w, &activation);
    EXPECT_EQ(w.grid()->count(), 1);
    EXPECT_EQ(w.findChild<QLabel*>("lblSkaits")->text(), "Ierakstu skaits: 1");
}

class EditorClosingTest : public ListWindowTest {
protected:
    static QLineEdit* field(QWidget* ed, const char* column) { return ed->findChild<QLineEdit*>(column); }
    static QString stored(int key)
    {
        return scalar("SELECT GNOS FROM N_RAJONS WHERE ISN = :K", {{"K", key}}).toString();
    }
};

TEST_F(EditorClosingTest, TypedChangesAreOfferedForSavingBeforeTheEditorCloses)
{
    const int a = add("Alūksne", "A");
    DistrictEditor ed(nullptr);
    const QString question = "Ir veiktas korekcijas.\n Vai saglabāt izmaiņas ?";

    // nothing changed: closes without a question
    ed.EditKey = a;
    onModal([&](QWidget*) { ed.reject(); });
    ed.exec();
    EXPECT_TRUE(prompts.questions.isEmpty());

    // No drops the change
    onModal([&](QWidget*) {
        field(&ed, "GNOS")->setText("Balvi");
        prompts.answers = {kv::Prompts::Answer::No};
        ed.reject();
    });
    EXPECT_EQ(ed.exec(), QDialog::Rejected);
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.last(), question);
    EXPECT_EQ(stored(a), "Alūksne");

    // Yes saves; a save stopped by a check keeps the editor open with the input
    onModal([&](QWidget*) {
        field(&ed, "GNOS")->setText("");
        prompts.answers = {kv::Prompts::Answer::Yes};
        ed.reject();
        EXPECT_TRUE(ed.isVisible());
        EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts nosaukums !!!");
        field(&ed, "GNOS")->setText("Cēsis");
        prompts.answers = {kv::Prompts::Answer::Yes};
        ed.reject();
    });
    EXPECT_EQ(ed.exec(), QDialog::Accepted);
    EXPECT_EQ(stored(a), "Cēsis");

    // a new record with nothing typed closes quietly too
    ed.EditKey = 0;
    const int asked = prompts.questions.size();
    onModal([&](QWidget*) { ed.reject(); });
    ed.exec();
    EXPECT_EQ(prompts.questions.size(), asked);
}

TEST_F(EditorClosingTest, AViewOnlyUserSeesEveryFieldReadOnlyAndIsNotAsked)
{
    const int a = add("Alūksne", "A");
    auto& s = kv::core::MainFormDati();
    s.UserName = "LIETOTAJS";
    s.UserRights = "15_TFFF";
    DistrictEditor ed(nullptr);
    ed.EditKey = a;
    onModal([&](QWidget*) {
        for (const char* column : {"GNOS", "KODS"}) {
            QLineEdit* e = field(&ed, column);
            EXPECT_TRUE(e->isReadOnly()) << column;
            // it looks read-only too: the window's colour behind the text
            EXPECT_EQ(e->palette().color(QPalette::Base), e->palette().color(QPalette::Window)) << column;
        }
        EXPECT_FALSE(ed.saveButton()->isEnabled());
        field(&ed, "GNOS")->setText("Balvi");
        ed.reject();
    });
    ed.exec();
    EXPECT_TRUE(prompts.questions.isEmpty());

    // the same editor for a user who may edit is writable again
    s.UserRights = "15_TTFF";
    onModal([&](QWidget*) {
        EXPECT_FALSE(field(&ed, "GNOS")->isReadOnly());
        EXPECT_NE(field(&ed, "GNOS")->palette().color(QPalette::Base), field(&ed, "GNOS")->palette().color(QPalette::Window));
        ed.done(QDialog::Rejected);
    });
    ed.exec();
}

// Another workstation: its own connection, committing at once.
void otherWorkstation(const QString& path, const QString& sql, const QVariantMap& params)
{
    kv::db::Connection other;
    other.open(path);
    kv::db::Transaction tr(other);
    kv::db::Query::execute(tr, sql, params);
    tr.commit();
}

TEST_F(EditorClosingTest, ASaveWritesOnlyWhatTheUserChangedAndNeverOverAnotherWorkstation)
{
    const int a = add("Alūksne", "A");
    DistrictEditor ed(nullptr);

    // another workstation changes the code; this user changes the name: both stay
    ed.EditKey = a;
    onModal([&](QWidget*) {
        otherWorkstation(databasePath(), "UPDATE N_RAJONS SET KODS = 'B' WHERE ISN = :K", {{"K", a}});
        field(&ed, "GNOS")->setText("Balvi");
        EXPECT_TRUE(ed.trySave());
    });
    ed.exec();
    EXPECT_EQ(stored(a), "Balvi");
    EXPECT_EQ(scalar("SELECT KODS FROM N_RAJONS WHERE ISN = :K", {{"K", a}}).toString(), "B");

    // both change the name: refused, told, and the editor shows the other's name
    onModal([&](QWidget*) {
        otherWorkstation(databasePath(), "UPDATE N_RAJONS SET GNOS = 'Cēsis' WHERE ISN = :K", {{"K", a}});
        field(&ed, "GNOS")->setText("Dobele");
        field(&ed, "KODS")->setText("D");
        EXPECT_FALSE(ed.trySave());
        EXPECT_EQ(prompts.lastMessage(), ChangedMeanwhileMessage);
        EXPECT_TRUE(ed.isVisible());
        EXPECT_EQ(field(&ed, "GNOS")->text(), "Cēsis");
        EXPECT_EQ(field(&ed, "KODS")->text(), "D") << "the user's other change is kept";
        EXPECT_EQ(stored(a), "Cēsis");
        // closing now still offers the kept change
        prompts.answers = {kv::Prompts::Answer::No};
        ed.reject();
    });
    ed.exec();
    EXPECT_EQ(stored(a), "Cēsis");
    EXPECT_EQ(scalar("SELECT KODS FROM N_RAJONS WHERE ISN = :K", {{"K", a}}).toString(), "B");
    EXPECT_EQ(prompts.questions.size(), 1);

    // seen and saved again, the user's choice is taken
    onModal([&](QWidget*) {
        otherWorkstation(databasePath(), "UPDATE N_RAJONS SET GNOS = 'Cēsis 2' WHERE ISN = :K", {{"K", a}});
        field(&ed, "GNOS")->setText("Dobele");
        EXPECT_FALSE(ed.trySave());
        EXPECT_EQ(field(&ed, "GNOS")->text(), "Cēsis 2");
        field(&ed, "GNOS")->setText("Dobele");
        EXPECT_TRUE(ed.trySave());
    });
    ed.exec();
    EXPECT_EQ(stored(a), "Dobele");
}

TEST_F(EditorClosingTest, ALockConflictIsToldInPlainWordsAndTheInputStays)
{
    const int a = add("Alūksne", "A");
    kv::db::Connection other;
    other.open(databasePath());
    kv::db::Transaction tr(other);
    kv::db::Query::execute(tr, "UPDATE N_RAJONS SET KODS = 'X' WHERE ISN = :K", {{"K", a}});
    DistrictEditor ed(nullptr);
    ed.EditKey = a;
    onModal([&](QWidget*) {
        field(&ed, "GNOS")->setText("Balvi");
        EXPECT_FALSE(ed.trySave());
        ASSERT_FALSE(prompts.messages.isEmpty());
        EXPECT_TRUE(prompts.lastMessage().contains("to tieši tagad saglabā cits lietotājs")) << prompts.lastMessage().toStdString();
        EXPECT_EQ(field(&ed, "GNOS")->text(), "Balvi");
        tr.rollback();
        EXPECT_TRUE(ed.trySave());
    });
    ed.exec();
    EXPECT_EQ(stored(a), "Balvi");
}

} // namespace
