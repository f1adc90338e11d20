#include "ListGenFixture.h"

#include "core/Registry.h"
#include "core/Session.h"
#include "core/WindowIds.h"
#include "listgen/RegisterListGen.h"
#include "listgen/ListPrintout.h"
#include "listgen/ListRun.h"
#include "listgen/TKaltepMain.h"
#include "listgen/TSQLBrow.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"
#include "platform/report/Export.h"
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramSeams.h"
#include "support/ProgramWait.h"
#include "support/Python3.h"
#include "support/RefusedWrites.h"
#include "support/QStringPrinting.h"
#include "support/SmallDisk.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProcess>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <sys/stat.h>

using namespace kv::listgen;

class ListGenWindow : public ListGenTest {
protected:
    void SetUp() override
    {
        ListGenTest::SetUp();
        college();
        kv::core::MainFormDati().ReportOutDir = tempPath("out");
        QDir().mkpath(tempPath("out"));
    }
    void TearDown() override
    {
        kv::core::Registry::instance().clear(); // the windows the menu opened
        KaltepDati::instance().close();
        ListGenTest::TearDown();
    }
    std::unique_ptr<TKaltepMain> window()
    {
        auto w = std::make_unique<TKaltepMain>(nullptr, "D_STUDENTS", databasePath(), tempPath("KALTEP.FDB"), "Anketas dati");
        w->show();
        w->browse = [this](TSQLBrow& b) {
            browsed = b.grid()->model() ? b.grid()->model()->rowCount() : -1;
            b.spSaveClick();
            return b.Confirmed;
        };
        w->showPrintout = [this](ListPrintout& p) { printed = p.report().layout().document.pages.size(); };
        return w;
    }
    // The example picker of a filter row on the district name, opened from the filter's grid.
    static QComboBox* districtExamplePicker(TKaltepMain* w)
    {
        w->toggleNode("N_STUDENTS.UZVARDS");
        w->filter().rows = {test::cond(w->dictionary(), "N_RAJONS.GNOS", "Vienāds", ""), FilterRow{}};
        w->refreshFilterGrid();
        Q_EMIT w->findChild<QTableWidget*>("FiltraTikls")->cellClicked(0, 2);
        return w->findChild<QComboBox*>("cboPiemers");
    }
    QString csv(const QString& name)
    {
        QFile f(tempPath("out/" + name));
        return f.open(QIODevice::ReadOnly) ? kv::cp1257::decode(f.readAll()) : QString("<none>");
    }
    int browsed = -1;
    qsizetype printed = -1;
};

TEST_F(ListGenWindow, StudentsOfAProgrammeWithDistrictAreListedSavedReopenedAndRunAgain)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), "Brīvās formas atskaites - Anketas dati");
    ASSERT_FALSE(w->dictionary().isEmpty());
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->toggleNode("N_STUDENTS.VARDS");
    w->toggleNode("N_RAJONS.GNOS");
    ASSERT_EQ(w->choices().columns.size(), 3u);
    auto* sortList = w->findChild<QListWidget*>("chklstKartotPec");
    sortList->item(0)->setCheckState(Qt::Checked); // by surname
    FilterRow row;
    const int n = w->dictionary().findNode("N_STUDPROGR.GNOS");
    row.rec = w->dictionary().recOf(n);
    row.field = row.rec.FIELD_DESC;
    row.op = "Vienāds";
    row.value = "Programmēšana";
    w->filter().rows = {row, FilterRow{}};
    w->refreshFilterGrid();
    w->findChild<QLineEdit*>("NameDBF")->setText("saraksts.txt");
    w->findChild<QButtonGroup*>("rdOutputFile")->button(2)->click();
    EXPECT_EQ(w->findChild<QLineEdit*>("NameDBF")->text(), "saraksts.csv");

    ASSERT_EQ(w->settings().outputKind, 2);
    w->MakeAtskaite();
    EXPECT_EQ(browsed, 3);
    EXPECT_EQ(printed, -1);
    EXPECT_EQ(prompts.lastMessage(), "Dati noeksportēti CSV formātā !!!\n" + QDir(tempPath("out")).absoluteFilePath("saraksts.csv"));
    const QString expected = "Uzvārds;Vārds;Novads/pagasts;\r\n"
                             "Bērziņa;Anna;Ogres novads;\r\n"
                             "O'Neil;Kate;Rīga;\r\n"
                             "Ozols;Jānis;Rīga;\r\n";
    EXPECT_EQ(csv("saraksts.csv"), expected);
    EXPECT_TRUE(QFile::exists(tempPath("out/W_TmpBrivAtsk.BRV")));

    prompts.files.push_back(tempPath("studenti.BRV"));
    w->btSaveClick();
    ASSERT_TRUE(QFile::exists(tempPath("studenti.BRV")));

    // a second window reads it back and gives the same file
    QFile::remove(tempPath("out/saraksts.csv"));
    auto again = window();
    prompts.files.push_back(tempPath("studenti.BRV"));
    again->LoadFromSQL();
    again->findChild<QButtonGroup*>("rdOutputFile")->button(2)->click();
    again->findChild<QLineEdit*>("NameDBF")->setText("saraksts.csv");
    EXPECT_EQ(again->choices().columns.size(), 3u);
    EXPECT_EQ(again->filter().rows.size(), 2u);
    again->MakeAtskaite();
    EXPECT_EQ(csv("saraksts.csv"), expected);

    // a hostile file changes nothing of the current list
    QFile bad(tempPath("bad.BRV"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.KURSS\r\n  WHERE N_STUDENTS.KURSS = 1 OR N_STUDENTS.KURSS = 1;DROP\r\n"
              + test::DefinitionEnd);
    bad.close();
    prompts.files.push_back(tempPath("bad.BRV"));
    again->LoadFromSQL();
    EXPECT_TRUE(prompts.lastMessage().contains("nav skaitlis"));
    EXPECT_EQ(again->choices().columns.size(), 3u);
    EXPECT_EQ(again->choices().columns[0].FIELD_NAME, "N_STUDENTS.UZVARDS");
}

// The placeholder student ("Noteikts Nav", key 1) is no student of the
// college: no list shows it, browsed or written to a file. A student whose
// programme and district are the placeholders ("Nav noteikts") is listed
// still, whatever the list shows of it.
// The list generator's settings refused while its window opens (the
// settings folder's disk full), room again before it closes: the headings
// kept stay, and a heading the user typed meanwhile is kept with them.
TEST_F(ListGenWindow, HeadingsRefusedWhenTheWindowOpenedStayWhenItCloses)
{
    kv::test::SmallDisk disk(tempPath("iestatijumi"), 64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    kv::test::setSettingsRoot(disk.path());
    {
        auto s = kv::settings::kaltep();
        s->setValue("Virsraksts1", QStringLiteral("SIA KOKĀ»"));
        s->setValue("Paraksts1", QStringLiteral("Direktore"));
        s->setValue("AtskDBF", 1);
    }
    const QString file = QDir(disk.path()).filePath("KALTEP.ini");
    const auto read = [&] { return kv::test::fileBytes(file); };
    const QByteArray kept = read();
    const auto openRefused = [&] {
        EXPECT_TRUE(disk.fill());
        auto w = window();
        EXPECT_TRUE(w->findChild<QLineEdit*>("Virsraksts1")->text().isEmpty()) << "the settings were not refused";
        disk.release();
        return w;
    };
    openRefused().reset();
    EXPECT_EQ(read(), kept);

    {
        const auto w = openRefused();
        w->findChild<QLineEdit*>("Virsraksts2")->setText(QStringLiteral("Studentu saraksts"));
    }
    const QSettings after(file, QSettings::IniFormat);
    EXPECT_EQ(after.value("Virsraksts1").toString(), QStringLiteral("SIA KOKĀ»"));
    EXPECT_EQ(after.value("Virsraksts2").toString(), QStringLiteral("Studentu saraksts"));
    EXPECT_EQ(after.value("Paraksts1").toString(), QStringLiteral("Direktore"));
    EXPECT_EQ(after.value("AtskDBF").toString(), QStringLiteral("1"));
}

TEST_F(ListGenWindow, ThePlaceholderStudentIsListedNowhereButOneWithoutAProgrammeIs)
{
    // as an older database keeps it, with the placeholder programme and district
    exec("UPDATE N_STUDENTS SET ISSTUDPROGR = 1, ISRAJONS = 1 WHERE ISN = 1");
    student("Zīle", "Ilze", 1, 1, 1, "P1");
    const struct {
        const char* name;
        QStringList fields; // ticked in this order; sorted by the first
        QStringList lines;  // the heading, then the rows
    } cases[] = {
        {"the students' own fields",
         {"N_STUDENTS.UZVARDS", "N_STUDENTS.VARDS"},
         {"Uzvārds;Vārds;", "Bērziņa;Anna;", "Čakste;Ēriks;", "Kalniņš;Pēteris;", "O'Neil;Kate;", "Ozols;Jānis;",
          "Zīle;Ilze;"}},
        {"with the programme and district they refer to",
         {"N_STUDENTS.UZVARDS", "N_STUDPROGR.GNOS", "N_RAJONS.GNOS"},
         {"Uzvārds;Studiju programmas nosaukums;Novads/pagasts;", "Bērziņa;Programmēšana;Ogres novads;",
          "Čakste;Grāmatvedība;Rīga;", "Kalniņš;Grāmatvedība;Ogres novads;", "O'Neil;Programmēšana;Rīga;",
          "Ozols;Programmēšana;Rīga;", "Zīle;Nav noteikts;Nav noteikts;"}},
        {"the programme alone, a line per student",
         {"N_STUDPROGR.GNOS"},
         {"Studiju programmas nosaukums;", "Grāmatvedība;", "Grāmatvedība;", "Nav noteikts;", "Programmēšana;",
          "Programmēšana;", "Programmēšana;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = window();
        for (const QString& f : c.fields)
            w->toggleNode(f);
        w->findChild<QListWidget*>("chklstKartotPec")->item(0)->setCheckState(Qt::Checked);
        w->findChild<QButtonGroup*>("rdOutputFile")->button(2)->click();
        w->findChild<QLineEdit*>("NameDBF")->setText("saraksts.csv");
        browsed = -1;
        w->MakeAtskaite();
        EXPECT_EQ(browsed, c.lines.size() - 1);
        EXPECT_EQ(csv("saraksts.csv"), c.lines.join("\r\n") + "\r\n");

        // the workbook, as an independent reader finds it: the same rows
        w->findChild<QButtonGroup*>("rdOutputFile")->button(1)->click();
        w->findChild<QLineEdit*>("NameDBF")->setText("saraksts.xlsx");
        w->MakeAtskaite();
        QStringList cells;
        for (QString line : c.lines.mid(1)) {
            line.chop(1);
            cells << "str:" + line.split(';').join("|str:");
        }
        EXPECT_EQ(kv::test::WorkbookRows(tempPath("out/saraksts.xlsx")).mid(1), cells);
    }
}

TEST_F(ListGenWindow, BrowseShowsHeadingsAndValuesWholeUntilTheUserSetsAWidth)
{
    const FieldDictionary d = load("D_STUDENTS");
    ListChoices c;
    test::tick(c, d, "N_STUDENTS.UZVARDS");
    test::tick(c, d, "N_STUDPROGR.GNOS");
    c.columns[0].Width = 40; // a width the user left stays as it was
    const GeneratedList g = GenerateSql(c, ListSettings{}, FilterGrid{}, d.fieldList);
    ASSERT_TRUE(g.ok());
    TSQLBrow b(sessionDb(), g.sql, g.params, c.columns);
    QTableView* grid = b.grid();
    ASSERT_TRUE(grid->model());
    EXPECT_EQ(grid->columnWidth(0), 40);
    const int wanted = std::max(static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(1), grid->horizontalHeader()->sectionSizeHint(1));
    EXPECT_GT(wanted, 100); // "Studiju programmas nosaukums" does not fit the grid's default
    EXPECT_GE(grid->columnWidth(1), std::min(wanted, MaxBrowseWidth));
}

TEST_F(ListGenWindow, WorkbookExportAndAFailedExportIsReportedNotConfirmed)
{
    auto w = window();
    w->toggleNode("N_STUDPROGR.GNOS");
    w->toggleNode("N_STUDENTS.KURSS");
    w->findChild<QButtonGroup*>("rdOutputFile")->button(1)->click();
    w->findChild<QLineEdit*>("NameDBF")->setText("saraksts");
    ASSERT_EQ(w->settings().outputKind, 1);
    w->MakeAtskaite();
    EXPECT_EQ(prompts.lastMessage(), "Dati noeksportēti XLS formātā !!!\n" + QDir(tempPath("out")).absoluteFilePath("saraksts.xlsx"));
    EXPECT_TRUE(QFile::exists(tempPath("out/saraksts.xlsx")));
    prompts.messages.clear();
    w->findChild<QLineEdit*>("NameDBF")->setText(tempPath("nav/mapes/saraksts.xlsx"));
    w->MakeAtskaite();
    EXPECT_FALSE(prompts.lastMessage().contains("Dati noeksportēti")) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(prompts.lastMessage().startsWith("Dati netika noeksportēti.")) << prompts.lastMessage().toStdString();
    // the writer's reason, naming the file, in the box itself
    EXPECT_TRUE(prompts.messages.last().shown.contains(tempPath("nav/mapes/saraksts.xlsx")))
        << prompts.messages.last().shown.toStdString();
    EXPECT_EQ(prompts.messages.last().detail.toStdString(), "");
}

TEST_F(ListGenWindow, PrintoutWithSubtotalsIsWrittenToPdfAndReadBack)
{
    auto w = window();
    w->toggleNode("N_RAJONS.GNOS");
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->toggleNode("N_STUDENTS.KURSS");
    for (const char* list : {"chklstKartotPec", "chklstGrupet"})
        w->findChild<QListWidget*>(list)->item(0)->setCheckState(Qt::Checked); // by district
    w->findChild<QListWidget*>("chklstKartotPec")->item(1)->setCheckState(Qt::Checked);
    w->findChild<QListWidget*>("chklstSumet")->item(0)->setCheckState(Qt::Checked);
    ListSettings s = w->settings();
    s.outputKind = 0;
    s.subtotals = true;
    s.head1 = "Studenti pa novadiem";
    w->applySettings(s);
    const QString pdf = tempPath("out/saraksts.pdf");
    w->showPrintout = [&](ListPrintout& p) {
        QString error;
        ASSERT_EQ(kv::report::exportReport(p.report(), pdf, &error), kv::report::RunStatus::Ok) << error.toStdString();
    };
    w->MakeAtskaite();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(kv::test::WaitFinished(text));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Studenti pa novadiem"));
    EXPECT_EQ(out.count("Grupā"), 2);
    EXPECT_TRUE(out.contains("Kopā"));
    EXPECT_LT(out.indexOf("Bērziņa"), out.indexOf("Kalniņš")); // Ogres novads first, by surname within
    EXPECT_LT(out.indexOf("Kalniņš"), out.indexOf("Čakste"));
}

// A list printed without rows: the shared printout's "Nav datu !!!" is
// shown, no preview is opened, and the window stays as it was.
TEST_F(ListGenWindow, APrintedListWithoutRowsSaysThereIsNothingToPrint)
{
    auto w = window();
    w->showPrintout = nullptr; // the real preview
    w->toggleNode("N_STUDENTS.UZVARDS");
    FilterRow row;
    row.rec = w->dictionary().recOf(w->dictionary().findNode("N_STUDENTS.UZVARDS"));
    row.field = row.rec.FIELD_DESC;
    row.op = "Vienāds";
    row.value = "Neviens tāds";
    w->filter().rows = {row, FilterRow{}};
    w->refreshFilterGrid();
    w->findChild<QButtonGroup*>("rdOutputFile")->button(0)->click();
    ASSERT_EQ(w->settings().outputKind, 0);
    prompts.messages.clear();

    w->MakeAtskaite();
    EXPECT_EQ(browsed, 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].shown, "Nav datu !!!");
    EXPECT_TRUE(w->isVisible());
}

// The server's login in the installation file takes no part in the local
// main and dictionary databases: the field tree loads and the list is read.
TEST_F(ListGenWindow, TheServerLoginFileTakesNoPartInLocalDatabases)
{
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({"ANNA", "annas-parole", "KOLVARA_DARBS"}));
    auto w = window();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    ASSERT_FALSE(w->dictionary().isEmpty());
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->MakeAtskaite();
    EXPECT_EQ(browsed, 5);
}

// A dictionary database planted beside the default database (a link to
// another file) is refused: the box itself names the file and why, and its
// details hold nothing more.
TEST_F(ListGenWindow, APlantedDictionaryDatabaseIsNamedInTheMessageItself)
{
    ASSERT_TRUE(kv::settings::makePrivateFolder(kv::settings::dataFolder()));
    const QString planted = QDir(kv::settings::dataFolder()).filePath("KALTEP.FDB");
    ASSERT_TRUE(QFile::link(tempPath("KALTEP.FDB"), planted));
    prompts.messages.clear();

    TKaltepMain w(nullptr, "D_STUDENTS", databasePath(), planted, "Anketas dati");
    w.show();
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString shown = prompts.messages[0].shown;
    EXPECT_TRUE(shown.startsWith("Nevaru atvērt saraksta veidotāja datu bāzi !!!\nKolvara neizmanto failu " + planted
                                 + " !!!\nTā vietā ir saite uz citu vietu."))
        << shown.toStdString();
    EXPECT_TRUE(prompts.messages[0].detail.isEmpty()) << prompts.messages[0].detail.toStdString();
    EXPECT_TRUE(w.dictionary().isEmpty());
}

// Opened from the menu while its dictionaries cannot be opened (their
// folder, a network one, is not there yet), the window does not stay
// standing empty: it closes once the user was told why, and the next
// opening from the menu tries again and shows the fields.
TEST_F(ListGenWindow, AWindowWhoseDictionariesDidNotOpenClosesAndTheNextOpeningTriesAgain)
{
    kv::core::Registry& registry = kv::core::Registry::instance();
    RegisterListGen(registry);
    const QString folder = tempPath("vardnicas");
    kv::core::MainFormDati().ListGenDictDatabase = QDir(folder).filePath("KALTEP.FDB");
    const QString id = QString::fromLatin1(kv::ids::ListGenPrefix) + "D_STUDENTS";
    prompts.messages.clear();

    auto* w = dynamic_cast<TKaltepMain*>(registry.openWindow(id, nullptr));
    ASSERT_NE(w, nullptr);
    kv::test::settleEvents();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].shown.startsWith("Nevaru atvērt saraksta veidotāja datu bāzi !!!"))
        << prompts.messages[0].text.toStdString();
    EXPECT_FALSE(w->isVisible()) << "an empty window was left standing";
    EXPECT_TRUE(w->dictionary().isEmpty());

    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(registry.openWindow(id, nullptr), w);
    kv::test::settleEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->dictionary().isEmpty()) << "the next opening did not try again";
    EXPECT_EQ(prompts.messages.size(), 1) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath("KALTEP.FDB")).isFile());
}

// A look-up offers every value of its table, read page by page as the
// picker's list is scrolled, and takes the one picked into the filter.
TEST_F(ListGenWindow, LookupOffersEveryValueAsTheListIsScrolled)
{
    exec("INSERT INTO N_RAJONS (GNOS) SELECT FIRST 450 'Novads ' || LPAD(ROW_NUMBER() OVER () - 1, 3, '0') "
         "FROM RDB$TYPES A CROSS JOIN RDB$TYPES B");
    const int all = scalar("SELECT COUNT(*) FROM N_RAJONS").toInt();
    ASSERT_GT(all, 450);

    // the model: the first page at once, all of them in the end, in order
    {
        LookupValuesModel m(sessionDb(), "N_RAJONS", "GNOS");
        EXPECT_EQ(m.rowCount(), LookupValuesModel::PageRows);
        while (m.canFetchMore({}))
            m.fetchMore({});
        ASSERT_EQ(m.rowCount(), all);
        EXPECT_EQ(m.data(m.index(all - 1), Qt::DisplayRole).toString(), "Rīga");
        QStringList values;
        for (int i = 0; i < m.rowCount(); ++i)
            values << m.data(m.index(i), Qt::DisplayRole).toString();
        EXPECT_TRUE(values.contains("Novads 449"));
    }

    // the window: the example cell of a district row
    auto w = window();
    QComboBox* cbo = districtExamplePicker(w.get());
    ASSERT_NE(cbo, nullptr);
    EXPECT_EQ(cbo->count(), LookupValuesModel::PageRows);
    // scrolling the open list to its end reads on until every value is there
    cbo->showPopup();
    for (int i = 0; i < 10 && cbo->count() < all; ++i) {
        cbo->view()->scrollToBottom();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(cbo->count(), all);
    cbo->hidePopup();
    const int last = cbo->findText("Rīga");
    ASSERT_GE(last, 0);
    cbo->setCurrentIndex(last);
    Q_EMIT cbo->activated(last);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->filter().rows[0].value, "Rīga");
}

// The list generator's main connection closed while a window's look-up reads
// on it (a run whose reading the server refused closes it): the picker keeps
// the values it had read and asks the engine for no more, and the next
// picker opened reads anew.
TEST_F(ListGenWindow, ALookupKeepsItsValuesWhenTheConnectionIsClosedAndTheNextReadsAnew)
{
    exec("INSERT INTO N_RAJONS (GNOS) SELECT FIRST 450 'Novads ' || LPAD(ROW_NUMBER() OVER () - 1, 3, '0') "
         "FROM RDB$TYPES A CROSS JOIN RDB$TYPES B");
    auto w = window();
    QComboBox* cbo = districtExamplePicker(w.get());
    ASSERT_NE(cbo, nullptr);
    ASSERT_TRUE(cbo->model()->canFetchMore({}));
    KaltepDati::instance().closeMain();
    cbo->showPopup();
    cbo->view()->scrollToBottom();
    QCoreApplication::processEvents();
    cbo->hidePopup();
    EXPECT_EQ(cbo->count(), LookupValuesModel::PageRows);
    EXPECT_FALSE(cbo->model()->canFetchMore({}));

    auto* grid = w->findChild<QTableWidget*>("FiltraTikls");
    Q_EMIT grid->cellClicked(0, 2);
    cbo = qobject_cast<QComboBox*>(grid->cellWidget(0, 2));
    ASSERT_NE(cbo, nullptr);
    EXPECT_EQ(cbo->count(), LookupValuesModel::PageRows);
    EXPECT_TRUE(cbo->model()->canFetchMore({}));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
}

// A looked-up value with control characters (a line feed, 0x01, a vertical
// tab) shows in the picker's list and in the filter's grid as blanks, on one
// line; the filter gets the value as stored, so it finds its rows.
TEST_F(ListGenWindow, ALookedUpValueShowsItsControlCharactersAsBlanksAndFiltersAsStored)
{
    const QString stored = QStringLiteral("Ogres\nnovads\x01" "A\vB");
    district(stored);
    auto w = window();
    QComboBox* cbo = districtExamplePicker(w.get());
    ASSERT_NE(cbo, nullptr);
    const int at = cbo->findText(stored);
    ASSERT_GE(at, 0);
    const QModelIndex item = cbo->model()->index(at, 0);
    EXPECT_EQ(item.data(Qt::DisplayRole).toString(), QStringLiteral("Ogres novads A B"));
    EXPECT_EQ(cbo->view()->sizeHintForRow(at), cbo->view()->sizeHintForRow(at == 0 ? 1 : 0));
    cbo->setCurrentIndex(at);
    Q_EMIT cbo->activated(at);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->filter().rows[0].value, stored);
    EXPECT_EQ(w->findChild<QTableWidget*>("FiltraTikls")->item(0, 2)->text(), QStringLiteral("Ogres novads A B"));
}

// A value longer than its field stops the list before it runs, with the
// field and its length named in Latvian.
TEST_F(ListGenWindow, AValueLongerThanItsFieldIsRefusedBeforeTheListRuns)
{
    auto w = window();
    w->toggleNode("N_STUDENTS.UZVARDS");
    const FilterRow row = test::cond(w->dictionary(), "N_STUDENTS.PERS_KODS", "Vienāds", "010101-123456");
    w->filter().rows = {row, FilterRow{}};
    w->refreshFilterGrid();
    w->MakeAtskaite();
    EXPECT_EQ(browsed, -1);
    EXPECT_EQ(prompts.lastMessage(), "Filtra laukam \"Personas kods\" vērtība ir par garu: laukā ietilpst ne vairāk kā 12 zīmes.");
    // a refusal is a warning, not news
    EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
    // and a filter that is no condition is refused, naming the row
    w->filter().rows = {row, FilterRow{}};
    w->filter().rows[0].value = "010101-12345";
    w->filter().insertOr(1);
    w->refreshFilterGrid();
    w->MakeAtskaite();
    EXPECT_EQ(browsed, -1);
    EXPECT_EQ(prompts.lastMessage(), "Filtra 2. rindā \"VAI\" nav nosacījuma aiz tā.");
    EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
}

// A list may hold personal codes: its workbook, its CSV file, the run's
// definition and a definition the user saves (its filter names students) are
// readable only by their owner, whatever the user's mask.
TEST_F(ListGenWindow, ExportsAreReadableOnlyByTheirOwner)
{
    const mode_t mask = ::umask(0);
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    auto w = window();
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->toggleNode("N_STUDENTS.PERS_KODS");
    for (int kind : {1, 2}) {
        w->findChild<QButtonGroup*>("rdOutputFile")->button(kind)->click();
        w->findChild<QLineEdit*>("NameDBF")->setText(kind == 1 ? "personas.xlsx" : "personas.csv");
        w->MakeAtskaite();
        const QString file = tempPath(kind == 1 ? "out/personas.xlsx" : "out/personas.csv");
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    }
    EXPECT_EQ(csv("personas.csv").count("\r\n"), 6);
    EXPECT_EQ(modeOf(tempPath("out/W_TmpBrivAtsk.BRV")), 0600);
    prompts.files.push_back(tempPath("personas.BRV"));
    w->btSaveClick();
    EXPECT_EQ(modeOf(tempPath("personas.BRV")), 0600);
    ::umask(mask);
}

// A list's CSV file, a definition the user saves and the run's own
// definition that the system will not write are told in the box by the
// system's reason; each earlier file stays as it was and nothing is left
// beside it. The run goes on after its own definition was refused (the
// list asked for is what matters), the list's file is never told as made.
TEST_F(ListGenWindow, AFileNotWrittenIsToldByTheSystemsReason)
{
    auto w = window();
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->toggleNode("N_STUDENTS.PERS_KODS");
    const QString out = kv::core::MainFormDati().ReportOutDir;
    const struct {
        const char* what;
        QString file;
        std::function<void(const QString& folder, const QString& target)> run;
        QString before;    // what the box says before the reason
        bool runsTheList; // a run, whose own definition in the report folder a file-size limit refuses first
    } writers[] = {
        {"the list's CSV file", QStringLiteral("saraksts.csv"),
         [&](const QString&, const QString& target) {
             w->findChild<QButtonGroup*>("rdOutputFile")->button(2)->click();
             w->findChild<QLineEdit*>("NameDBF")->setText(target);
             w->MakeAtskaite();
         },
         QStringLiteral("Dati netika noeksportēti.\n"), true},
        {"a saved definition", QStringLiteral("studenti.BRV"),
         [&](const QString&, const QString& target) {
             prompts.files.push_back(target);
             w->btSaveClick();
         },
         QString(), false},
        {"the run's definition", QStringLiteral("W_TmpBrivAtsk.BRV"),
         [&](const QString& folder, const QString&) {
             kv::core::MainFormDati().ReportOutDir = folder;
             w->findChild<QButtonGroup*>("rdOutputFile")->button(0)->click();
             printed = -1;
             w->MakeAtskaite();
             kv::core::MainFormDati().ReportOutDir = out;
             EXPECT_GT(printed, 0) << "the list was not printed";
         },
         QString(), false},
    };
    for (const auto& f : writers) {
        SCOPED_TRACE(f.what);
        kv::test::eachRefusedWrite(
            tempPath(QStringLiteral("atteikts-") + f.file), f.file,
            [&](kv::test::RefusedWriteStage&) { prompts.messages.clear(); },
            [&](kv::test::RefusedWriteStage& stage) { f.run(stage.folder(), stage.target()); },
            [&](const kv::test::RefusedWrite& c, kv::test::RefusedWriteStage& stage) {
                // a file-size limit refuses the run's definition in the report folder too
                QStringList said;
                if (c.kind == kv::test::Refused::FileSizeLimit && f.runsTheList)
                    said << stage.said(QDir(out).filePath("W_TmpBrivAtsk.BRV"));
                said << f.before + stage.said();
                QStringList shown;
                for (const auto& m : prompts.messages)
                    shown << m.shown;
                EXPECT_EQ(shown.join(u'|').toStdString(), said.join(u'|').toStdString());
            });
    }
}

// A list whose workbook a file-size limit above the finished file's size but
// below its sheet's cuts on the way (the workbook library writes each part
// to a file of its own first) is told by the system's reason, never as
// exported, and the earlier workbook stays as it was with nothing beside it.
TEST_F(ListGenWindow, AWorkbookCutOnItsWayIsToldNotExported)
{
    exec(QStringLiteral("INSERT INTO N_STUDENTS (UZVARDS, VARDS, ISSTUDPROGR, ISRAJONS, KURSS, GRUPA) "
                        "WITH RECURSIVE R (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 99) "
                        "SELECT 'Ozola', 'Anna', %1, %2, 1, 'P1' FROM R A CROSS JOIN R B WHERE A.N < 20")
             .arg(programme(QStringLiteral("Dizains"), QStringLiteral("41214")))
             .arg(district(QStringLiteral("Cēsis"))));
    auto w = window();
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->toggleNode("N_STUDENTS.VARDS");
    w->toggleNode("N_STUDENTS.GRUPA");
    w->findChild<QButtonGroup*>("rdOutputFile")->button(1)->click();
    w->findChild<QLineEdit*>("NameDBF")->setText("saraksts.xlsx");
    const QString out = tempPath("out");
    const QString path = QDir(out).absoluteFilePath("saraksts.xlsx");
    w->MakeAtskaite();
    ASSERT_EQ(prompts.lastMessage(), "Dati noeksportēti XLS formātā !!!\n" + path);
    ASSERT_EQ(kv::test::WorkbookRows(path).size(), 1 + 2000 + 5);
    const QByteArray earlier = kv::test::fileBytes(path);
    const qint64 limit = kv::test::LimitBetweenFileAndPart(path);
    ASSERT_GT(limit, 0);
    const QStringList before = kv::test::SmallDisk::namesIn(out);
    prompts.messages.clear();
    {
        kv::test::FileSizeLimit limited{rlim_t(limit)};
        ASSERT_TRUE(limited.isSet());
        w->MakeAtskaite();
    }
    QStringList shown;
    for (const auto& m : prompts.messages)
        shown << m.shown;
    EXPECT_EQ(shown.join(u'|').toStdString(), ("Dati netika noeksportēti.\n" + kv::test::refusedText(path, EFBIG)).toStdString());
    EXPECT_EQ(kv::test::fileBytes(path), earlier);
    EXPECT_EQ(kv::test::SmallDisk::namesIn(out), before);
}

// Opened from the menu below the main window's bar, the window stands whole
// on its screen, where its size would run off the right edge (ctest runs
// these tests on a screen of 1024×768), with its buttons in reach: those at
// its side, those of the filter page, and each page's tab once its page is
// chosen.
TEST_F(ListGenWindow, OpenedFromTheMenuItStandsWholeOnItsScreenWithItsButtonsInReach)
{
    kv::core::Registry& registry = kv::core::Registry::instance();
    RegisterListGen(registry);
    kv::core::MainFormDati().ListGenDictDatabase = tempPath("KALTEP.FDB");
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const auto where = [&room](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4 on a screen of %5x%6")
            .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(room.width()).arg(room.height()).toStdString();
    };
    QWidget bar;
    bar.setGeometry(room.left(), room.top(), room.width(), 60);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto* w = dynamic_cast<TKaltepMain*>(registry.openWindow(QString::fromLatin1(kv::ids::ListGenPrefix) + "D_STUDENTS", &bar));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    kv::test::settleEvents();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    ASSERT_LT(room.width(), 1200) << "a screen the window's own size fits";
    EXPECT_TRUE(room.contains(w->frameGeometry())) << where(w->frameGeometry());
    const auto inReach = [&](const QWidget* part) {
        const QRect at(part->mapToGlobal(QPoint(0, 0)), part->size());
        return ::testing::AssertionResult(part->isVisible() && w->geometry().contains(at) && room.contains(at))
            << part->objectName().toStdString() << " " << where(at);
    };
    auto* pages = w->findChild<QTabWidget*>("IzvelesLappuses");
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(inReach(pages->tabBar()));
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        kv::test::settleEvents();
        const QRect tab = pages->tabBar()->tabRect(i);
        EXPECT_TRUE(tab.left() >= 0 && tab.right() < pages->tabBar()->width()) << pages->tabText(i).toStdString();
        EXPECT_TRUE(inReach(pages->currentWidget()));
    }
    pages->setCurrentWidget(w->findChild<QWidget*>("pgFiltrs"));
    kv::test::settleEvents();
    for (const char* name : {"btAtskaite", "btOpen", "btSave", "btClose", "IevetotJaunuFiltru", "DzestFiltru", "VaiFiltru",
                             "IekavaFiltrs"}) {
        auto* button = w->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(inReach(button));
    }
}

// At the size it opens with, every page of the window has its tab in view
// and the filter page shows all three of its columns, with no scrolling.
TEST_F(ListGenWindow, ItsDefaultSizeShowsEveryTabAndTheWholeFilterGrid)
{
    auto w = window();
    QCoreApplication::processEvents();
    auto* pages = w->findChild<QTabWidget*>("IzvelesLappuses");
    ASSERT_NE(pages, nullptr);
    QTabBar* tabs = pages->tabBar();
    ASSERT_EQ(tabs->count(), 6);
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_LE(tabs->tabRect(i).right(), tabs->width()) << tabs->tabText(i).toStdString();
    pages->setCurrentWidget(w->findChild<QWidget*>("pgFiltrs"));
    QCoreApplication::processEvents();
    auto* grid = w->findChild<QTableWidget*>("FiltraTikls");
    ASSERT_NE(grid, nullptr);
    int columns = 0;
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(grid->columnWidth(c), 100) << c;
        columns += grid->columnWidth(c);
    }
    EXPECT_LE(columns, grid->viewport()->width());
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
}

// A definition the window saved comes back as it was typed. Without a
// byte-order mark it is code page 1257, also where a Latvian letter before a
// sign makes the bytes of a UTF-8 character ("KOKĀ»" holds UTF-8 "»"); a
// text code page 1257 lacks is saved as UTF-8 after its mark and comes back
// too. A byte code page 1257 has no character for refuses the file, naming
// its line, and the list in the window stays as it was.
TEST_F(ListGenWindow, HeadingsComeBackAsSavedWhateverTheirLettersAndSigns)
{
    const QString letters = "ĀČĒĢĪĶĻŅŠŪŽāčēģīķļņšūž";
    // every byte from 0x80 to 0xBF that stands for a character in code page
    // 1257 (0xA0 a no-break space, 0xAD a soft hyphen)
    const QString signs = QStringLiteral("€‚„…†‡‰‹¨ˇ¸‘’“”•–—™›¯˛\u00A0¢£¤¦§Ø©Ŗ«¬\u00AD®Æ°±²³´µ¶·ø¹ŗ»¼½¾æ");
    ASSERT_EQ(signs.size(), 52);
    // the four headings hold every letter before every sign, a quarter of the signs each
    QStringList everyPair(4);
    for (qsizetype s = 0; s < signs.size(); ++s)
        for (const QChar letter : letters)
            everyPair[s % 4] += QString(letter) + signs[s] + u' ';
    const char* const fields[] = {"Virsraksts1", "Virsraksts2", "Virsraksts3", "Paraksts1"};
    const char* const keys[] = {"HEAD_1", "HEAD_2", "HEAD_3", "FOOT"};
    const struct {
        const char* what;
        QStringList headings;
        bool marked; // saved as UTF-8 after its mark
    } cases[] = {
        {"every letter before every sign", everyPair, false},
        {"words in capitals before signs",
         {"SIA KOKĀ»", "STUDENTI RĪGĀ–JŪRMALĀ", "SKOLĀ» Nr. 5", "PIEZĪMĒ…"}, false},
        // bytes that are whole UTF-8 too ("Ā»" is UTF-8 "»")
        {"only words in capitals before a closing quote", {"SIA KOKĀ»", "SKOLĀ» Nr. 5", "", ""}, false},
        {"a price and a word in capitals before a degree", {"Cena 5 €, ĀRĀ°", "", "«MĀJĀ»", "Ē’"}, false},
        {"a text code page 1257 lacks", {"Zoë «Ω»", "SIA KOKĀ»", "ĀRĀ°", "STUDENTI RĪGĀ–JŪRMALĀ"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tempPath(QString("virsraksti-%1.BRV").arg(&c - cases));
        auto w = window();
        w->toggleNode("N_STUDENTS.UZVARDS");
        for (int i = 0; i < 4; ++i)
            w->findChild<QLineEdit*>(fields[i])->setText(c.headings[i]);
        prompts.files.push_back(path);
        w->btSaveClick();
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), c.marked);
        // each heading's line as glibc writes it in the file's encoding
        for (int i = 0; i < 4; ++i) {
            const QString line = QString("/* %1=%2 */\r\n").arg(keys[i], c.headings[i]);
            EXPECT_TRUE(bytes.contains(c.marked ? line.toUtf8() : kv::test::iconvBytes(line, "CP1257"))) << keys[i];
        }

        auto again = window();
        for (int i = 0; i < 4; ++i)
            again->findChild<QLineEdit*>(fields[i])->setText("vecs");
        const qsizetype said = prompts.messages.size();
        prompts.files.push_back(path);
        again->LoadFromSQL();
        EXPECT_EQ(prompts.messages.size(), said) << prompts.lastMessage().toStdString();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(again->findChild<QLineEdit*>(fields[i])->text(), c.headings[i]) << fields[i];
        EXPECT_EQ(again->choices().columns.size(), 1u);
    }

    // the third line holds 0x98, which stands for no character in code page 1257
    QFile bad(tempPath("bojats.BRV"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(kv::test::iconvBytes("/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.VARDS\r\n/* HEAD_1=SIA KOKĀ» ", "CP1257")
              + "\x98 */\r\n");
    bad.close();
    auto w = window();
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->findChild<QLineEdit*>("Virsraksts1")->setText("Mans saraksts");
    prompts.files.push_back(tempPath("bojats.BRV"));
    w->LoadFromSQL();
    EXPECT_EQ(prompts.lastMessage(), "Failu nevar nolasīt: kodu tabulas 1257 tekstā 3. rindā ir baits 0x98, kas nav nevienas "
                                     "zīmes kods; nolasīšana nenotiks !!!");
    EXPECT_EQ(w->findChild<QLineEdit*>("Virsraksts1")->text(), "Mans saraksts");
    ASSERT_EQ(w->choices().columns.size(), 1u);
    EXPECT_EQ(w->choices().columns[0].FIELD_NAME, "N_STUDENTS.UZVARDS");
}

// A definition cut short (a copy broken off inside its heading, or at a line
// end before its last line) is refused as incomplete and the window keeps
// the list it had, headings and settings too; the whole file then loads.
TEST_F(ListGenWindow, ADefinitionCutShortLeavesTheListAsItWas)
{
    // a window with a list of these columns, headings and settings
    const auto listOf = [this](const QStringList& fields, const QString& head1, const QString& foot, int page) {
        auto w = window();
        for (const QString& field : fields)
            w->toggleNode(field);
        ListSettings s = w->settings();
        s.head1 = head1;
        s.foot = foot;
        s.decimals = QString::number(page + 1);
        s.pageFormat = page;
        w->applySettings(s);
        return w;
    };
    const QString path = tempPath("studenti.BRV");
    prompts.files.push_back(path);
    listOf({"N_STUDENTS.VARDS", "N_STUDENTS.KURSS"}, "STUDENTI RĪGĀ–JŪRMALĀ", "PIEZĪMĒ…", 1)->btSaveClick();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray whole = saved.readAll();
    saved.close();
    ASSERT_FALSE(whole.startsWith("\xEF\xBB\xBF")); // code page 1257
    const QByteArray heading = kv::test::iconvBytes("/* HEAD_1=STUDENTI RĪGĀ", "CP1257");
    const QByteArray headingLine = kv::test::iconvBytes("/* HEAD_1=STUDENTI RĪGĀ–JŪRMALĀ */\r\n", "CP1257");
    ASSERT_TRUE(whole.contains(headingLine));
    const auto load = [&](TKaltepMain& w, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            ADD_FAILURE() << "not written";
        f.close();
        prompts.files.push_back(path);
        w.LoadFromSQL();
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cut[] = {
        {"inside the heading", whole.left(whole.indexOf(heading) + heading.size())},
        {"inside the heading's closing", whole.left(whole.indexOf(headingLine) + headingLine.size() - 3)},
    };
    auto w = listOf({"N_STUDENTS.UZVARDS"}, "Mans saraksts", "Sagatavoja: lietvede", 0);
    for (const auto& c : cut) {
        SCOPED_TRACE(c.what);
        load(*w, c.bytes);
        EXPECT_EQ(prompts.lastMessage(), "Saraksta definīcijas fails ir nepilnīgs (tā beigas, iespējams, ir nogrieztas); "
                                         "nolasīšana nenotiks !!!");
        ASSERT_EQ(w->choices().columns.size(), 1u);
        EXPECT_EQ(w->choices().columns[0].FIELD_NAME, "N_STUDENTS.UZVARDS");
        EXPECT_EQ(w->findChild<QLineEdit*>("Virsraksts1")->text(), "Mans saraksts");
        EXPECT_EQ(w->settings().foot, "Sagatavoja: lietvede");
        EXPECT_EQ(w->settings().decimals, "1");
        EXPECT_EQ(w->settings().pageFormat, 0);
    }

    const qsizetype said = prompts.messages.size();
    load(*w, whole);
    EXPECT_EQ(prompts.messages.size(), said) << prompts.lastMessage().toStdString();
    ASSERT_EQ(w->choices().columns.size(), 2u);
    EXPECT_EQ(w->choices().columns[0].FIELD_NAME, "N_STUDENTS.VARDS");
    EXPECT_EQ(w->findChild<QLineEdit*>("Virsraksts1")->text(), "STUDENTI RĪGĀ–JŪRMALĀ");
    EXPECT_EQ(w->settings().foot, "PIEZĪMĒ…");
    EXPECT_EQ(w->settings().decimals, "2");
    EXPECT_EQ(w->settings().pageFormat, 1);
}

// A filter value pasted as a copied spreadsheet cell brings it (its line
// end in any form, or the tab to the next cell) is taken without those, as
// the grid shows it, into a free-text field and a look-up alike: the list
// saved reads back and, run, lists the students of Rīga. A value the
// look-up offers with a line end inside (as the database holds it) is saved
// whole and reads back as it was, finding its student. Lines of several
// values pasted into one row are refused; the row keeps its value.
TEST_F(ListGenWindow, AFilterValuePastedWithItsLineEndIsSavedReadBackAndListsItsStudents)
{
    exec("UPDATE N_STUDENTS SET PILSETA = IIF(ISRAJONS = (SELECT ISN FROM N_RAJONS WHERE GNOS = 'Rīga'), 'Rīga', 'Ogre')");
    const QString stored = QStringLiteral("Ogres\nnovads");
    student("Zīle", "Ilze", 1, district(stored), 1, "P1");
    const QString path = tempPath("pilseta.BRV");
    // the example cell of a one-row filter on the field, its picker opened
    const auto pickerOf = [](TKaltepMain& w, const QString& field) {
        if (field != w.filter().rows[0].rec.FIELD_NAME) {
            w.filter().rows = {test::cond(w.dictionary(), field, "Vienāds", ""), FilterRow{}};
            w.refreshFilterGrid();
        }
        auto* grid = w.findChild<QTableWidget*>("FiltraTikls");
        Q_EMIT grid->cellClicked(0, 2);
        return qobject_cast<QComboBox*>(grid->cellWidget(0, 2));
    };
    const auto paste = [&](TKaltepMain& w, const QString& field, const QString& text) {
        QComboBox* cbo = pickerOf(w, field);
        ASSERT_NE(cbo, nullptr);
        QGuiApplication::clipboard()->setText(text);
        cbo->lineEdit()->selectAll();
        QTest::keyClick(cbo->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(cbo->lineEdit()->text(), text) << "not pasted";
        QTest::keyClick(cbo->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    // the list run from the definition saved by the first window, read back by a second
    const auto savedAndRun = [&](TKaltepMain& w, const QString& value) {
        prompts.files.push_back(path);
        w.btSaveClick();
        auto again = window();
        const qsizetype said = prompts.messages.size();
        prompts.files.push_back(path);
        again->LoadFromSQL();
        EXPECT_EQ(prompts.messages.size(), said) << prompts.lastMessage().toStdString();
        EXPECT_EQ(again->filter().rows[0].value, value);
        again->findChild<QButtonGroup*>("rdOutputFile")->button(2)->click();
        again->findChild<QLineEdit*>("NameDBF")->setText("saraksts.csv");
        QFile::remove(tempPath("out/saraksts.csv"));
        again->MakeAtskaite();
        return csv("saraksts.csv");
    };
    const QString rigas = "Uzvārds;\r\nČakste;\r\nO'Neil;\r\nOzols;\r\n";

    for (const char* field : {"N_STUDENTS.PILSETA", "N_RAJONS.GNOS"})
        for (const QString& pasted : {QString("Rīga\n"), QString("Rīga\r\n"), QString("Rīga\t"), QString("Rīga\r")}) {
            SCOPED_TRACE(QString("%1 %2").arg(field, kv::cp1257::blankControls(pasted).replace(' ', '_')).toStdString());
            auto w = window();
            w->toggleNode("N_STUDENTS.UZVARDS");
            w->findChild<QListWidget*>("chklstKartotPec")->item(0)->setCheckState(Qt::Checked);
            paste(*w, field, pasted);
            EXPECT_EQ(w->filter().rows[0].value, "Rīga");
            EXPECT_EQ(w->findChild<QTableWidget*>("FiltraTikls")->item(0, 2)->text(), "Rīga");
            EXPECT_EQ(savedAndRun(*w, "Rīga"), rigas);
        }

    auto w = window();
    w->toggleNode("N_STUDENTS.UZVARDS");
    // two cells of a column in one row
    paste(*w, "N_STUDENTS.PILSETA", "Rīga");
    const qsizetype said = prompts.messages.size();
    paste(*w, "N_STUDENTS.PILSETA", "Rīga\r\nOgre\r\n");
    ASSERT_EQ(prompts.messages.size(), said + 1);
    EXPECT_EQ(prompts.lastMessage(), "Filtra vērtībā \"Rīga  Ogre\" ir vairākas rindas, bet filtra rindā var būt tikai "
                                     "viena vērtība !!!");
    EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
    EXPECT_EQ(w->filter().rows[0].value, "Rīga");

    // the database's own value, line end and all, picked from the look-up
    QComboBox* cbo = pickerOf(*w, "N_RAJONS.GNOS");
    ASSERT_NE(cbo, nullptr);
    const int at = cbo->findText(stored);
    ASSERT_GE(at, 0);
    cbo->setCurrentIndex(at);
    Q_EMIT cbo->activated(at);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->filter().rows[0].value, stored);
    EXPECT_EQ(savedAndRun(*w, stored), "Uzvārds;\r\nZīle;\r\n");
}

// A filter value with a character the database's code page 1257 lacks is
// refused where it is typed or pasted, in Latvian as the imports name it,
// and the row keeps its value. One a definition brings (saved as UTF-8) is
// refused the same way as the file is read, naming its line, never left to
// the engine's English; the list keeps the filter it had.
TEST_F(ListGenWindow, AValueTheDatabaseCannotHoldIsToldInLatvianWhereItIsTyped)
{
    auto w = window();
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->filter().rows = {test::cond(w->dictionary(), "N_STUDENTS.VARDS", "Vienāds", "Anna"), FilterRow{}};
    w->refreshFilterGrid();
    auto* grid = w->findChild<QTableWidget*>("FiltraTikls");
    const QString lacks = ", ko datu bāzē nevar saglabāt (tās nav kodu tabulā 1257).";
    const struct {
        QString typed;
        QString named;
    } cases[] = {{"Ǆ", "zīme \"Ǆ\""}, {"Jā😀nis", "zīme \"😀\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Q_EMIT grid->cellClicked(0, 2);
        auto* cbo = qobject_cast<QComboBox*>(grid->cellWidget(0, 2));
        ASSERT_NE(cbo, nullptr);
        const qsizetype said = prompts.messages.size();
        QGuiApplication::clipboard()->setText(c.typed);
        cbo->lineEdit()->selectAll();
        QTest::keyClick(cbo->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(cbo->lineEdit()->text(), c.typed) << "not pasted";
        QTest::keyClick(cbo->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(prompts.messages.size(), said + 1);
        EXPECT_EQ(prompts.lastMessage(), "Filtra laukam \"Vārds\" vērtībā ir " + c.named + lacks);
        EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
        EXPECT_EQ(w->filter().rows[0].value, "Anna");
    }

    QFile file(tempPath("zimes.BRV"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.UZVARDS\r\n  FROM N_STUDENTS\r\n"
               + QStringLiteral("  WHERE  N_STUDENTS.VARDS = 'Ǆ'\r\n").toUtf8() + test::DefinitionEnd);
    file.close();
    prompts.files.push_back(file.fileName());
    prompts.messages.clear();
    w->LoadFromSQL();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.lastMessage(), "Saraksta definīcijas 4. rindā: Filtra laukam \"Vārds\" vērtībā ir zīme \"Ǆ\"" + lacks);
    EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
    EXPECT_EQ(w->filter().rows[0].value, "Anna");
}

// Without a column chosen, "Saglabāt" refuses a filter whose value is no
// value of its field, as it does with columns, and writes nothing; a valid
// filter is saved without columns and reads back.
TEST_F(ListGenWindow, SavingWithoutColumnsRefusesAnInvalidFilterAsWithColumns)
{
    auto w = window();
    const QString path = tempPath("kurss.BRV");
    w->filter().rows = {test::cond(w->dictionary(), "N_STUDENTS.KURSS", "Vienāds", "abc"), FilterRow{}};
    w->refreshFilterGrid();
    for (const bool columns : {false, true}) {
        SCOPED_TRACE(columns ? "with a column" : "without columns");
        if (columns)
            w->toggleNode("N_STUDENTS.UZVARDS");
        ASSERT_EQ(w->choices().columns.empty(), !columns);
        prompts.messages.clear();
        prompts.files.push_back(path);
        w->btSaveClick();
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.lastMessage(), "Filtra laukam \"Kurss\" vērtība \"abc\" nav skaitlis.");
        EXPECT_FALSE(QFile::exists(path));
    }

    w->toggleNode("N_STUDENTS.UZVARDS");
    ASSERT_TRUE(w->choices().columns.empty());
    w->filter().rows[0].value = "2";
    w->refreshFilterGrid();
    prompts.messages.clear();
    prompts.files.push_back(path);
    w->btSaveClick();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    auto again = window();
    prompts.files.push_back(path);
    again->LoadFromSQL();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(again->choices().columns.empty());
    ASSERT_EQ(again->filter().rows.size(), 2u);
    EXPECT_EQ(again->filter().rows[0].rec.FIELD_NAME, "N_STUDENTS.KURSS");
    EXPECT_EQ(again->filter().rows[0].value, "2");
}

// The list generator's windows share one set of settings. At a first start
// (no KALTEP.ini yet) a heading typed in one of two windows stays in the
// file whether the other, left untouched, is destroyed before or after it;
// where both had a heading typed, the one destroyed last wins. What neither
// changed goes in as the windows showed it.
TEST_F(ListGenWindow, AFirstStartKeepsTheHeadingTypedInOneWindowOfTwo)
{
    const QString file = QDir(kv::settings::root()).filePath("KALTEP.ini");
    const struct {
        const char* what;
        const char* typedInFirst;
        const char* typedInSecond;
        bool firstDestroyedFirst;
        const char* kept;
    } cases[] = {
        {"the untouched window destroyed last", "Studentu saraksts", nullptr, true, "Studentu saraksts"},
        {"the untouched window destroyed first", "Studentu saraksts", nullptr, false, "Studentu saraksts"},
        {"both typed, the second destroyed last", "Studentu saraksts", "Rīkojumi", true, "Rīkojumi"},
        {"both typed, the first destroyed last", "Studentu saraksts", "Rīkojumi", false, "Studentu saraksts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        auto first = std::make_unique<TKaltepMain>(nullptr, "D_STUDENTS", databasePath(), tempPath("KALTEP.FDB"),
                                                   "Anketas dati");
        auto second = std::make_unique<TKaltepMain>(nullptr, "D_PAVELE_DT", databasePath(), tempPath("KALTEP.FDB"),
                                                    "Rīkojumu saraksts");
        first->findChild<QLineEdit*>("Virsraksts1")->setText(c.typedInFirst);
        if (c.typedInSecond)
            second->findChild<QLineEdit*>("Virsraksts1")->setText(c.typedInSecond);
        if (c.firstDestroyedFirst)
            first.reset();
        second.reset();
        first.reset();
        const QSettings after(file, QSettings::IniFormat);
        EXPECT_EQ(after.value("Virsraksts1").toString(), QString::fromUtf8(c.kept));
        EXPECT_EQ(after.value("VardsDBF").toString(), "NameDBF");
        EXPECT_TRUE(after.contains("Virsraksts2"));
    }
}

// A definition read through "Lasīt" and run through "Atskaite" lists the
// students the engine finds running the file's own statement (its lines
// joined): the program's own file with a join and a "VAI" holds the
// parentheses its run uses, and a file edited by hand is read as the engine
// reads it or refused naming its line, the window keeping the list it had. A
// column or condition on a field the window does not offer is dropped and
// told in one box, line and text, with the table and join it alone brought.
TEST_F(ListGenWindow, AListReadFromItsDefinitionFindsWhatTheFilesOwnStatementFinds)
{
    student("Rīga", "Laura", 1, 1, 4, "P4");
    exec("UPDATE N_STUDENTS SET PILSETA = 'Rīga' WHERE UZVARDS IN ('Ozols', 'Bērziņa')");
    const QString placeholder = scalar("SELECT UZVARDS FROM N_STUDENTS WHERE ISN = 1").toString();
    // the rows the engine finds for a definition's statement, as the list's
    // CSV file holds them (without the placeholder, which no list shows)
    const auto engineRows = [&](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString statement = kv::cp1257::splitLines(kv::cp1257::decode(f.readAll())).join(QString());
        kv::db::Transaction tr(sessionDb(), kv::db::Transaction::Access::ReadOnly);
        QStringList out;
        for (const QVariantList& row : kv::db::Query::select(tr, statement).rows) {
            if (row[0].toString() == placeholder)
                continue;
            QString line;
            for (const QVariant& v : row)
                line += v.toString() + ';';
            out << line;
        }
        return out;
    };
    const auto listed = [&](TKaltepMain& w) {
        QFile::remove(tempPath("out/saraksts.csv"));
        w.findChild<QButtonGroup*>("rdOutputFile")->button(2)->click();
        w.findChild<QLineEdit*>("NameDBF")->setText("saraksts.csv");
        w.MakeAtskaite();
        return csv("saraksts.csv").split("\r\n", Qt::SkipEmptyParts).mid(1);
    };
    const auto written = [&](const QString& name, const QStringList& lines) {
        QFile f(tempPath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::cp1257::encode("/* SAKUMS=D_STUDENTS */\r\n" + lines.join("\r\n") + "\r\n") + test::DefinitionEnd);
        return tempPath(name);
    };

    // the program's own: students of a programme, or one by name, with their programme
    auto w = window();
    w->toggleNode("N_STUDENTS.UZVARDS");
    w->toggleNode("N_STUDPROGR.GNOS");
    w->findChild<QListWidget*>("chklstKartotPec")->item(0)->setCheckState(Qt::Checked);
    w->filter().rows = {test::cond(w->dictionary(), "N_STUDPROGR.GNOS", "Vienāds", "Grāmatvedība"), test::marker(OrMarker),
                        test::cond(w->dictionary(), "N_STUDENTS.UZVARDS", "Vienāds", "Ozols"), FilterRow{}};
    w->refreshFilterGrid();
    const QStringList ownRows{"Čakste;Grāmatvedība;", "Kalniņš;Grāmatvedība;", "Ozols;Programmēšana;"};
    EXPECT_EQ(listed(*w), ownRows);
    EXPECT_EQ(engineRows(tempPath("out/W_TmpBrivAtsk.BRV")), ownRows) << "the run's own definition";
    prompts.files.push_back(tempPath("vai.BRV"));
    w->btSaveClick();
    EXPECT_EQ(engineRows(tempPath("vai.BRV")), ownRows);
    auto again = window();
    prompts.messages.clear();
    prompts.files.push_back(tempPath("vai.BRV"));
    again->LoadFromSQL();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(test::rowTexts(again->filter()), test::rowTexts(w->filter()));
    EXPECT_EQ(listed(*again), ownRows);

    // edited by hand: a line behind a comment is read, as the engine reads it
    const QString second = written("otrais.BRV", {"SELECT N_STUDENTS.UZVARDS, N_STUDENTS.PILSETA", "  FROM N_STUDENTS",
                                                  "/* otrais kurss */  WHERE N_STUDENTS.KURSS = 2", "  ORDER BY 1"});
    prompts.messages.clear();
    prompts.files.push_back(second);
    again->LoadFromSQL();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(listed(*again), engineRows(second));
    EXPECT_EQ(listed(*again), QStringList({"Bērziņa;Rīga;", "Čakste;;"}));

    // a value written first is no join: refused, and the list stays as it was
    prompts.messages.clear();
    prompts.files.push_back(written("riga.BRV", {"SELECT N_STUDENTS.UZVARDS, N_STUDENTS.PILSETA", "  FROM N_STUDENTS",
                                                 "  WHERE 'Rīga' = N_STUDENTS.PILSETA", "  ORDER BY 1"}));
    again->LoadFromSQL();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.lastMessage(), "Saraksta definīcijas 4. rindā: Filtra nosacījumu nevar nolasīt: 'Rīga' = "
                                     "N_STUDENTS.PILSETA (filtrā var būt tikai lauks, salīdzinājums =, <>, !=, >, >=, <, "
                                     "<= un vērtība vai lauks un IS NULL, IS NOT NULL)");
    EXPECT_EQ(listed(*again), engineRows(second));

    // a column and conditions on fields the window does not have: dropped
    // with the table and join the column alone brought, told in one box
    prompts.messages.clear();
    prompts.files.push_back(written("nepazistami.BRV",
                                    {"SELECT N_STUDENTS.UZVARDS, N_RAJONS.ISN, N_STUDENTS.PILSETA", "  FROM N_STUDENTS, N_RAJONS",
                                     "  WHERE N_STUDENTS.ISRAJONS = N_RAJONS.ISN AND N_STUDENTS.UZVRDS = 'Ozols' AND "
                                     "N_STUDENTS.KURSS = 1 AND N_STUDENTS.ISRAJONS = 1",
                                     "  ORDER BY 1"}));
    again->LoadFromSQL();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.lastMessage(), "Saraksta definīcijā ir lauki, kādu šajā logā nav. Saraksts tos neievēro, tāpēc tas var "
                                     "atšķirties no faila vaicājuma.\n\n"
                                     "Izlaistie lauki un filtra nosacījumi:\n"
                                     "Saraksta definīcijas 2. rindā: N_RAJONS.ISN\n"
                                     "Saraksta definīcijas 4. rindā: N_STUDENTS.UZVRDS = 'Ozols'\n"
                                     "Saraksta definīcijas 4. rindā: N_STUDENTS.ISRAJONS = 1\n\n"
                                     "Ar tiem izlaistās tabulas, tabulu saites, grupēšana un kārtošana:\n"
                                     "Saraksta definīcijas 3. rindā: N_RAJONS\n"
                                     "Saraksta definīcijas 4. rindā: N_STUDENTS.ISRAJONS = N_RAJONS.ISN");
    EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
    EXPECT_EQ(listed(*again), QStringList({"Kalniņš;;", "Ozols;Rīga;"}));
}
