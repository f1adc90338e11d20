// Every window that writes settings as it ends, still open when the desktop
// session ends the program (SIGTERM, the program's own handler and end):
// what the user changed in it is in its settings file afterwards, under the
// window's own key, as if it had been closed.
#include "app/SessionEnd.h"
#include "core/ui/KeyedGrid.h"
#include "elearning/TO_Materiali.h"
#include "elearning/TO_Tests.h"
#include "finance/TApmFiltrs.h"
#include "finance/TApmaksas.h"
#include "finance/TAutoRekiniNoSar.h"
#include "finance/TIzrakstisana.h"
#include "finance/TIzrakstisanaFiltrs.h"
#include "finance/TKZQEksport.h"
#include "listgen/TKaltepMain.h"
#include "masterdata/students/StudentRecordTabs.h"
#include "masterdata/students/TStudentuKlasif.h"
#include "masterdata/students/Tn_students.h"
#include "platform/settings/Settings.h"
#include "statereports/TExportVIIS.h"
#include "support/ProgramSeams.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

// The end as an end signal brings it: SIGTERM caught by the program's
// handler leaves the event loop, and main() then ends the session.
::testing::AssertionResult endBySignal()
{
    QObject session; // the handler's watch goes with it
    kv::app::InstallSignalHandlers();
    kv::app::ListenForEndSignals(&session);
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; QCoreApplication::exit(1); });
    guard.start(10000);
    QEventLoop loop;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    loop.exec();
    if (timedOut || !kv::app::EndedBySignal())
        return ::testing::AssertionFailure() << "the signal did not end the loop";
    kv::app::EndSession();
    return ::testing::AssertionSuccess();
}

// The width of `section` in a grid layout as kept ("columns|header state").
QString keptWidth(const QVariant& kept, int section)
{
    const QString layout = kept.toString();
    const qsizetype bar = layout.indexOf(u'|');
    if (bar <= 0)
        return QStringLiteral("no layout: ") + layout;
    QTableWidget grid(0, layout.left(bar).toInt());
    if (!grid.horizontalHeader()->restoreState(QByteArray::fromBase64(layout.mid(bar + 1).toLatin1())))
        return QStringLiteral("no header state");
    return QString::number(grid.horizontalHeader()->sectionSize(section));
}

// The user clicks the title of the column headed `title`.
bool clickTitle(QTableView* grid, const QString& title)
{
    QHeaderView* h = grid->horizontalHeader();
    for (int s = 0; s < h->count(); ++s) {
        if (h->model()->headerData(s, Qt::Horizontal).toString() != title)
            continue;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2));
        return true;
    }
    return false;
}

template <typename T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

constexpr int kWidth = 237; // a column's width the user dragged it to

struct Row {
    const char* window;
    QString file; // in the settings folder
    QString key;
    std::function<std::unique_ptr<QWidget>(const QString& folder)> open;
    // what the user changes; false when the window is not as expected
    std::function<bool(QWidget*)> change;
    QString expected;
    // the kept value as the row compares it
    std::function<QString(const QVariant&)> kept = [](const QVariant& v) { return v.toString(); };
};

template <typename W>
std::unique_ptr<QWidget> make(const QString&)
{
    return std::make_unique<W>();
}

class SessionEndWindows : public kv::test::DbTest {
protected:
    void TearDown() override
    {
        // what the end leaves to the end of the process after a signal: the
        // list generator's connections
        kv::listgen::KaltepDati::instance().close();
        kv::test::runApplicationAgain();
        kv::app::ForgetEndSignals();
        DbTest::TearDown();
    }
};

} // namespace

TEST_F(SessionEndWindows, EachWindowsOwnSettingsAreWrittenAtTheEndBySignal)
{
    const QString kolvara = QStringLiteral("Kolvara.ini");
    const auto widen = [](QTableView* grid) {
        if (!grid || grid->horizontalHeader()->count() < 3)
            return false;
        grid->horizontalHeader()->resizeSection(1, kWidth);
        return true;
    };
    const auto width = [](const QVariant& v) { return keptWidth(v, 1); };
    const auto typeInto = [](const char* name, const QString& text) {
        return [name, text](QWidget* w) {
            auto* edit = child<QLineEdit>(w, name);
            if (!edit)
                return false;
            edit->setText(text);
            return true;
        };
    };
    const std::vector<Row> rows = {
        {"ListWindow (the student list)", kolvara, "GridSetup/TStudentuKlasif.grdSaraksts",
         make<kv::masterdata::TStudentuKlasif>,
         [&](QWidget* w) { return widen(child<kv::ui::KeyedGrid>(w, "grdSaraksts")); }, QString::number(kWidth), width},
        {"Tn_students", kolvara, "GridSetup/Tn_students.grdN_STUDENTS_Paveles", make<kv::masterdata::Tn_students>,
         [&](QWidget* w) { return widen(static_cast<kv::masterdata::Tn_students*>(w)->ordersTab()->grid()); },
         QString::number(kWidth), width},
        {"TO_Materiali", kolvara, "MaterialsOrder/Kartiba", make<kv::elearning::TO_Materiali>,
         [](QWidget* w) { return clickTitle(child<kv::ui::KeyedGrid>(w, "grdMateriali"), QStringLiteral("Tēma")); },
         "N_TEMA.GNOS"},
        {"TO_Tests", kolvara, "TestsOrder/Kartiba", make<kv::elearning::TO_Tests>,
         [](QWidget* w) { return clickTitle(child<kv::ui::KeyedGrid>(w, "grdTesti"), QStringLiteral("Tēma")); },
         "N_TEMA.GNOS"},
        {"TApmaksas", kolvara, "ApmaksOrder/Kartiba", make<kv::finance::TApmaksas>,
         [](QWidget* w) {
             return clickTitle(static_cast<kv::finance::TApmaksas*>(w)->paymentGrid(), QStringLiteral("Vārds, Uzvārds"));
         },
         "VARDS"},
        {"TApmFiltrs", kolvara, "ApmaksFiltrs/F0NrPavadz", make<kv::finance::TApmFiltrs>, typeInto("F0NrPavadz", "P-77"),
         "P-77"},
        {"TIzrakstisana", kolvara, "IzrakstOrder/Kartiba", make<kv::finance::TIzrakstisana>,
         [](QWidget* w) {
             return clickTitle(static_cast<kv::finance::TIzrakstisana*>(w)->invoiceGrid(),
                               QStringLiteral("Studenta uzvārds, vārds"));
         },
         "STUDENTS"},
        {"TIzrakstisanaFiltrs", kolvara, "IzrakstisanaFiltrs/F0NrPavadz", make<kv::finance::TIzrakstisanaFiltrs>,
         typeInto("F0NrPavadz", "R-12"), "R-12"},
        {"TAutoRekiniNoSar", kolvara, "AutoRekini/NemainigaDala", make<kv::finance::TAutoRekiniNoSar>,
         [](QWidget* w) {
             static_cast<kv::finance::TAutoRekiniNoSar*>(w)->fixedPartField()->setText(QStringLiteral("AR-"));
             return true;
         },
         "AR-"},
        {"TKZQEksport", kolvara, "KzqExp/kzq_file", make<kv::finance::TKZQEksport>,
         [](QWidget* w) {
             static_cast<kv::finance::TKZQEksport*>(w)->edFails->setText(QStringLiteral("/srv/gramatvediba/marts.xls"));
             return true;
         },
         "/srv/gramatvediba/marts.xls"},
        {"TExportVIIS", kolvara, "ExportVIIS/VIISFile", make<kv::statereports::TExportVIIS>,
         [](QWidget* w) {
             static_cast<kv::statereports::TExportVIIS*>(w)->shVIISDir->setText(QStringLiteral("/srv/viis"));
             return true;
         },
         "/srv/viis"},
        {"TKaltepMain", QStringLiteral("KALTEP.ini"), "Virsraksts1",
         [this](const QString& folder) -> std::unique_ptr<QWidget> {
             return std::make_unique<kv::listgen::TKaltepMain>(nullptr, QStringLiteral("D_STUDENTS"), databasePath(),
                                                                 folder + QStringLiteral("/KALTEP.FDB"),
                                                                 QStringLiteral("Anketas dati"));
         },
         typeInto("Virsraksts1", "Studentu saraksts"), "Studentu saraksts"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        // a first start's settings each
        const QString folder = tempPath(QString::fromLatin1(row.window).section(u' ', 0, 0));
        ASSERT_TRUE(QDir().mkpath(folder));
        kv::test::setSettingsRoot(folder);
        const QString file = QDir(folder).filePath(row.file);
        {
            std::unique_ptr<QWidget> window = row.open(folder);
            window->show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(row.change(window.get())) << "the window is not as the test expects";
            QCoreApplication::processEvents();
            ASSERT_NE(row.kept(QSettings(file, QSettings::IniFormat).value(row.key)).toStdString(), row.expected.toStdString())
                << "written before the end";

            EXPECT_TRUE(endBySignal());

            // read while the window is still there: its own end writes it too
            EXPECT_EQ(row.kept(QSettings(file, QSettings::IniFormat).value(row.key)).toStdString(), row.expected.toStdString())
                << row.key.toStdString();
        }
        kv::test::runApplicationAgain();
        kv::app::ForgetEndSignals();
    }
}
