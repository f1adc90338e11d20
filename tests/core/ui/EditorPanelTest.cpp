// A record editor sitting in its list window as a panel: it shows the
// current row, opens for an entry on New/Copy/Edit, saves through the tool
// bar, and an entry is never lost by entering the list, turning the page or
// closing the window without the user being asked. And the editing protocol's
// hooks for roads that need the database: checks inside the unit, an insert
// of its own, waiting out another workstation's short save.
#include "core/Session.h"
#include "core/ui/ListWindow.h"
#include "core/ui/RecordEditor.h"
#include "platform/db/Query.h"
#include "support/HeldRows.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>

using namespace kv::ui;
using kv::core::AuditColumns;
using kv::core::ColumnDef;
using kv::core::Record;
using kv::core::TableDef;
using Answer = kv::Prompts::Answer;

namespace {

const TableDef kDistricts{QStringLiteral("N_RAJONS"), QList<ColumnDef>{{"ISN"}, {"KODS", 20}, {"GNOS", 250}} + AuditColumns()};

class DistrictPanel : public RecordEditor {
public:
    explicit DistrictPanel(QWidget* parent, EditorSpec spec = defaultSpec())
        : RecordEditor(std::move(spec), QStringLiteral("15"), parent)
    {
        auto* f = new QFormLayout(body());
        f->addRow("Nosaukums", textField("GNOS"));
        f->addRow("Kods", textField("KODS"));
    }
    static EditorSpec defaultSpec()
    {
        EditorSpec s{&kDistricts};
        s.checks = {{"GNOS", "Nav ievadīts nosaukums !!!", [](const Record& r) { return IsEmptyValue(r["GNOS"]); }}};
        return s;
    }
    QLineEdit* field(const char* column) const { return findChild<QLineEdit*>(QString::fromLatin1(column)); }
};

class Districts : public ListWindow {
public:
    explicit Districts(bool keepAcrossPages = false)
    {
        setObjectName("TPanelDistricts");
        Config c;
        c.caption = "Novadi";
        c.rightsCode = "15";
        c.closeOnChoice = false;
        setConfig(c);
        setColumns({{"Nosaukums", "GNOS"}, {"Kods", "KODS"}});
        panel = new DistrictPanel(this);
        listArea(0)->addWidget(panel);
        useEditorPanel({0, panel, keepAcrossPages});
        otherPage = new QWidget;
        addPage("Cita lapa", otherPage);
    }
    DistrictPanel* panel;
    QWidget* otherPage;
    QList<std::tuple<int, int, bool>> savedRows;
    int editorRuns = 0;

protected:
    QString listSql(QVariantMap&) const override { return "SELECT ISN, GNOS, KODS FROM N_RAJONS WHERE ISN!=1 ORDER BY GNOS"; }
    int runEditor(int) override
    {
        ++editorRuns;
        return 0;
    }
    DeleteRequest deleteRequest(int key) const override { return DeleteRequest{&kDistricts, key, {}, false, {}}; }
    void panelSaved(int list, int key, bool inserted) override { savedRows.append({list, key, inserted}); }
};

class EditorPanelTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO N_RAJONS (ISN, GNOS) VALUES (1, 'Nav noteikts')");
    }
    static int add(const QString& name, const QString& code = {})
    {
        return insertRow("INSERT INTO N_RAJONS (GNOS, KODS) VALUES (:G, :K) RETURNING ISN", {{"G", name}, {"K", code}});
    }
    static QString stored(int key) { return scalar("SELECT GNOS FROM N_RAJONS WHERE ISN = :K", {{"K", key}}).toString(); }
};

TEST_F(EditorPanelTest, ThePanelShowsTheRowAndSavesEntriesThroughTheToolBar)
{
    const int a = add("Alūksne", "A");
    const int b = add("Balvi", "B");
    Districts w;
    w.show();
    ASSERT_NE(w.saveAction(), nullptr);
    // browsing: the current row, read-only; only "Saglabāt" is off
    ASSERT_TRUE(w.grid()->selectKey(b));
    EXPECT_EQ(w.panel->field("GNOS")->text(), "Balvi");
    EXPECT_TRUE(w.panel->field("GNOS")->isReadOnly());
    EXPECT_FALSE(w.saveAction()->isEnabled());
    EXPECT_TRUE(w.newAction()->isEnabled());

    // an edit: typed in the panel, saved by the tool bar, the list follows
    w.editRecord();
    ASSERT_TRUE(w.panel->isEditing());
    EXPECT_EQ(w.editingPanel(), w.panel);
    EXPECT_FALSE(w.panel->field("GNOS")->isReadOnly());
    EXPECT_FALSE(w.newAction()->isEnabled());
    EXPECT_FALSE(w.editAction()->isEnabled());
    EXPECT_FALSE(w.deleteAction()->isEnabled());
    EXPECT_TRUE(w.saveAction()->isEnabled());
    w.panel->field("GNOS")->setText("Bauska");
    w.saveAction()->trigger();
    EXPECT_FALSE(w.panel->isEditing());
    EXPECT_EQ(stored(b), "Bauska");
    EXPECT_EQ(w.grid()->currentValue("GNOS").toString(), "Bauska");
    EXPECT_TRUE(w.panel->field("GNOS")->isReadOnly());
    ASSERT_EQ(w.savedRows.size(), 1);
    EXPECT_EQ(w.savedRows.last(), std::make_tuple(0, b, false));

    // a new row: a refused check keeps the entry and its input; saved, the list stands on it
    w.newRecord();
    ASSERT_TRUE(w.panel->isEditing());
    EXPECT_EQ(w.panel->field("GNOS")->text(), "");
    w.panel->field("KODS")->setText("C");
    EXPECT_FALSE(w.saveEditing());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts nosaukums !!!");
    EXPECT_TRUE(w.panel->isEditing());
    EXPECT_EQ(w.panel->field("KODS")->text(), "C");
    w.panel->field("GNOS")->setText("Cēsis");
    EXPECT_TRUE(w.saveEditing());
    const int c = scalar("SELECT ISN FROM N_RAJONS WHERE GNOS = 'Cēsis'").toInt();
    ASSERT_GT(c, 0);
    EXPECT_EQ(w.grid()->currentKey(), c);
    EXPECT_EQ(w.savedRows.last(), std::make_tuple(0, c, true));
    // a copy opens as an entry filled from the row, written only on save
    w.copyRecord();
    ASSERT_TRUE(w.panel->isEditing());
    EXPECT_EQ(w.panel->field("GNOS")->text(), "Cēsis");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS WHERE GNOS = 'Cēsis'").toInt(), 1);
    w.panel->discard();
    EXPECT_EQ(w.editorRuns, 0);
    EXPECT_EQ(stored(a), "Alūksne");
}

TEST_F(EditorPanelTest, AnEntryIsNeverLostWithoutAQuestion)
{
    const int a = add("Alūksne", "A");
    const QString question = "Ir veiktas korekcijas.\n Vai saglabāt izmaiņas ?";
    Districts w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(a));

    struct Way {
        const char* what;
        std::function<bool(Districts&)> leave; // true when the entry is gone afterwards
    };
    const Way ways[] = {
        {"entering the list", [](Districts& d) {
             QFocusEvent click(QEvent::FocusIn, Qt::MouseFocusReason);
             QApplication::sendEvent(d.grid(), &click);
             return !d.panel->isEditing();
         }},
        {"turning the page", [](Districts& d) { d.pages()->setCurrentIndex(1); return !d.panel->isEditing(); }},
        {"closing the window", [](Districts& d) { return d.close(); }},
        {"Escape", [](Districts& d) { d.reject(); return !d.panel->isEditing(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        w.show();
        w.pages()->setCurrentIndex(0);
        prompts.questions.clear();
        // nothing typed: no question
        w.editRecord();
        ASSERT_TRUE(w.panel->isEditing());
        EXPECT_TRUE(way.leave(w));
        EXPECT_TRUE(prompts.questions.isEmpty());

        // No drops the change
        w.show();
        w.pages()->setCurrentIndex(0);
        w.editRecord();
        w.panel->field("GNOS")->setText("Balvi");
        prompts.answers = {Answer::No};
        EXPECT_TRUE(way.leave(w));
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_EQ(prompts.questions.last(), question);
        EXPECT_EQ(stored(a), "Alūksne");
        EXPECT_EQ(w.panel->field("GNOS")->text(), "Alūksne");

        // Yes whose save is refused: the entry and the input stay (and so does the window and its page)
        w.show();
        w.pages()->setCurrentIndex(0);
        w.editRecord();
        w.panel->field("GNOS")->setText("");
        prompts.answers = {Answer::Yes};
        EXPECT_FALSE(way.leave(w));
        EXPECT_TRUE(w.panel->isEditing());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.pages()->currentIndex(), 0);
        EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts nosaukums !!!");

        // Yes saves
        w.panel->field("GNOS")->setText(QStringLiteral("Alūksne ") + way.what);
        prompts.answers = {Answer::Yes};
        EXPECT_TRUE(way.leave(w));
        EXPECT_EQ(stored(a), QStringLiteral("Alūksne ") + way.what);
        exec("UPDATE N_RAJONS SET GNOS = 'Alūksne' WHERE ISN = :K", {{"K", a}});
        w.refreshList(a);
    }
}

TEST_F(EditorPanelTest, TheProgramsOwnFocusMovesKeepTheEntry)
{
    const int a = add("Alūksne", "A");
    Districts w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(a));
    w.editRecord();
    w.panel->field("GNOS")->setText("Balvi");
    // the window activated again after a picker, or the program focusing its list
    for (Qt::FocusReason why : {Qt::ActiveWindowFocusReason, Qt::OtherFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent back(QEvent::FocusIn, why);
        QApplication::sendEvent(w.grid(), &back);
        EXPECT_TRUE(w.panel->isEditing()) << int(why);
    }
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(w.panel->field("GNOS")->text(), "Balvi");
}

TEST_F(EditorPanelTest, APanelMayKeepItsEntryAcrossPages)
{
    const int a = add("Alūksne", "A");
    Districts w(true);
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(a));
    w.editRecord();
    w.panel->field("GNOS")->setText("Balvi");
    w.pages()->setCurrentIndex(1);
    w.pages()->setCurrentIndex(0);
    EXPECT_TRUE(prompts.questions.isEmpty());
    ASSERT_TRUE(w.panel->isEditing());
    EXPECT_EQ(w.panel->field("GNOS")->text(), "Balvi");
    EXPECT_TRUE(w.saveEditing());
    EXPECT_EQ(stored(a), "Balvi");
}

TEST_F(EditorPanelTest, ChecksInsideTheUnitAndAnInsertOfItsOwn)
{
    const int a = add("Alūksne", "A");
    EditorSpec spec = DistrictPanel::defaultSpec();
    // a code another row has is refused inside the unit of work
    spec.verify = [](kv::db::Transaction& tr, const Record& r, const Record&) {
        const int others = kv::db::Query::scalar(tr, "SELECT COUNT(*) FROM N_RAJONS WHERE KODS = :K AND ISN <> :I",
                                                 {{"K", r.value("KODS")}, {"I", r.value("ISN").toInt()}})
                               .toInt();
        return others > 0 ? Refusal{QStringLiteral("Kods jau ir !!!"), QStringLiteral("KODS")} : Refusal{};
    };
    // a new row goes in with a second row beside it
    spec.insert = [](kv::db::Transaction& tr, Record& r) {
        kv::db::Query::execute(tr, "INSERT INTO N_RAJONS (GNOS, KODS) VALUES ('Pavadonis', NULL)");
        return kv::db::Query::insertReturningIsn(tr, "INSERT INTO N_RAJONS (GNOS, KODS) VALUES (:G, :K) RETURNING ISN",
                                                 {{"G", r.value("GNOS")}, {"K", r.value("KODS")}});
    };
    RecordEditing e(spec);
    ASSERT_TRUE(e.open(0));
    e.record()["GNOS"] = "Balvi";
    e.record()["KODS"] = "A";
    const int before = scalar("SELECT COUNT(*) FROM N_RAJONS").toInt();
    SaveResult r = e.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Kods jau ir !!!");
    EXPECT_EQ(r.focusField, "KODS");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), before);

    e.record()["KODS"] = "B";
    r = e.save();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(stored(r.key), "Balvi");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), before + 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'J' AND ISN_BAZE = :K", {{"K", r.key}}).toInt(), 1);

    // an edit keeps to the same check
    RecordEditing edit(spec);
    ASSERT_TRUE(edit.open(r.key));
    edit.record()["KODS"] = "A";
    EXPECT_EQ(edit.save().message, "Kods jau ir !!!");
    EXPECT_EQ(scalar("SELECT KODS FROM N_RAJONS WHERE ISN = :K", {{"K", r.key}}).toString(), "B");
    EXPECT_EQ(scalar("SELECT KODS FROM N_RAJONS WHERE ISN = :K", {{"K", a}}).toString(), "A");
}

TEST_F(EditorPanelTest, ASaveWaitsForAnotherWorkstationsShortSave)
{
    const int a = add("Alūksne", "A");
    RecordEditing e(DistrictPanel::defaultSpec());
    ASSERT_TRUE(e.open(a));
    e.record()["GNOS"] = "Balvi";
    // the other workstation is in the middle of saving the code of the same row
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::db::Transaction tr(other);
    kv::db::Query::execute(tr, "UPDATE N_RAJONS SET KODS = 'X' WHERE ISN = :K", {{"K", a}});
    // and finishes once this save has come to the row
    kv::test::HeldRowsWatch watch = kv::test::HeldRowsWatch::ReadPast(other);
    SaveResult r;
    EXPECT_TRUE(kv::test::ReleaseWhenMet(watch, [&tr] { tr.commit(); }, [&] { r = e.save(); }));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // both saves stand
    EXPECT_EQ(stored(a), "Balvi");
    EXPECT_EQ(scalar("SELECT KODS FROM N_RAJONS WHERE ISN = :K", {{"K", a}}).toString(), "X");
}

} // namespace
