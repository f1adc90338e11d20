#include "app/Registration.h"
#include "core/Placeholders.h"
#include "core/Registry.h"
#include "core/Session.h"
#include "core/WindowIds.h"
#include "core/ui/DateField.h"
#include "finance/TFinAtsk.h"
#include "masterdata/students/RegisterStudents.h"
#include "masterdata/students/TStudentuAtlase.h"
#include "masterdata/students/TStudentuKlasif.h"
#include "platform/report/Printout.h"
#include "support/ReportTexts.h"
#include "support/TestRows.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

using kv::test::DbTest;
using kv::test::namedTexts;

// The finance printouts opened from the student list head their pages with
// the programme, course and group chosen in the list's selection dialog: the
// whole road from the dialog through the list's menu, the reports dialog and
// each printout's laid-out page, with every subsystem registered as the
// program registers them.
class StudentListFinancePrintouts : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
        exec(QStringLiteral("INSERT INTO N_ISI (ISN, ORGNOS) VALUES (10, 'Koledža')"));
        kv::app::RegisterSubsystems();
    }
    void TearDown() override
    {
        kv::report::SetPreviewFunction({});
        delete kv::masterdata::SharedStudentList(nullptr);
        delete kv::masterdata::SharedStudentSelection(nullptr);
        kv::core::Registry::instance().clear();
        DbTest::TearDown();
    }
    static int addStudent(const QString& surname, int programme, int course, const QString& group)
    {
        return kv::test::insertInto(QStringLiteral("N_STUDENTS"),
                                    {{QStringLiteral("VARDS"), QStringLiteral("Jānis")},
                                     {QStringLiteral("UZVARDS"), surname},
                                     {QStringLiteral("PERS_KODS"), surname.left(3)},
                                     {QStringLiteral("IMATRIK_NR"), QStringLiteral("I-1")},
                                     {QStringLiteral("ISSTUDPROGR"), programme},
                                     {QStringLiteral("KURSS"), course},
                                     {QStringLiteral("GRUPA"), group}});
    }
};

TEST_F(StudentListFinancePrintouts, HeadingsCarryTheSelectionsProgrammeCourseAndGroup)
{
    const int it = insertRow(QStringLiteral("INSERT INTO N_STUDPROGR (GNOS, INOS) VALUES ('Informācijas tehnoloģijas', "
                                            "'IT') RETURNING ISN"));
    insertRow(QStringLiteral("INSERT INTO N_STUDPROGR (GNOS, INOS) VALUES ('Ekonomika', 'EK') RETURNING ISN"));
    const int abele = addStudent(QStringLiteral("Ābele"), it, 2, QStringLiteral("IT2"));
    addStudent(QStringLiteral("Bērziņa"), it, 2, QStringLiteral("IT2"));
    const int cirulis = addStudent(QStringLiteral("Cīrulis"), it, 1, QStringLiteral("IT1"));
    // the summary balance lists students with documents: one chosen, one not
    for (const int s : {abele, cirulis}) {
        const int hd = insertRow(QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS) VALUES (:S, :D, "
                                                ":N) RETURNING ISN"),
                                 {{"S", s}, {"D", QDate(2020, 3, 1)}, {"N", QStringLiteral("R-%1").arg(s)}});
        insertRow(QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) VALUES (:H, "
                                 "40, 1, 0, 0) RETURNING ISN"),
                  {{"H", hd}});
    }

    auto* list = qobject_cast<kv::masterdata::TStudentuKlasif*>(
        kv::core::Registry::instance().window(QString::fromLatin1(kv::ids::Students), nullptr));
    ASSERT_NE(list, nullptr);
    list->show();

    // "Atlase": programme IT, course 2, group IT2, every student listed there ticked
    kv::test::whenModal([](QDialog* d) {
        auto* dlg = qobject_cast<kv::masterdata::TStudentuAtlase*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->allProgrammes()->setChecked(false);
        dlg->allCourses()->setChecked(false);
        dlg->allGroups()->setChecked(false);
        dlg->programmeBox()->setCurrentIndex(dlg->programmeBox()->findText("IT  –  Informācijas tehnoloģijas"));
        dlg->programmeChanged();
        dlg->courseBox()->setCurrentIndex(dlg->courseBox()->findText("2"));
        dlg->courseChanged();
        dlg->groupBox()->setCurrentIndex(dlg->groupBox()->findText("IT2"));
        dlg->groupChanged();
        ASSERT_EQ(dlg->students()->count(), 2);
        dlg->findChild<QPushButton*>("btReverss")->click();
        dlg->findChild<QPushButton*>("btAtlasit")->click();
    });
    list->selectionButton()->click();
    ASSERT_EQ(list->grid()->count(), 2);

    // "Finansu atsakites" / "Summas par studentiem, grupām, studiju programmām, apmaksām"
    auto* sums = list->reportsMenu()->findChild<QAction*>("Studentusummas1");
    ASSERT_NE(sums, nullptr);
    ASSERT_TRUE(sums->isEnabled());
    sums->trigger();
    auto* reports = list->findChild<kv::finance::TFinAtsk*>();
    ASSERT_NE(reports, nullptr);
    ASSERT_TRUE(reports->isVisible());
    reports->Sem_1_DatNo->setDate(QDate(2020, 1, 1));
    reports->Sem_1_DatLidz->setDate(QDate(2020, 6, 30));
    reports->Sem_2_DatNo->setDate(QDate(2020, 7, 1));
    reports->Sem_2_DatLidz->setDate(QDate(2020, 12, 31));

    QStringList headings;
    QStringList studentsListed;
    kv::report::SetPreviewFunction([&](kv::report::Printable& p) {
        const auto r = p.layout();
        headings << namedTexts(r.document, "PROGRAMMA").join('|') + '/' + namedTexts(r.document, "KURSS_T").join('|')
                + '/' + namedTexts(r.document, "GRUPA_T").join('|');
        studentsListed << namedTexts(r.document, "VARDSUZVARDS").join('|') + namedTexts(r.document, "UZVARDS").join('|');
        return kv::report::PreviewResult::Closed;
    });
    // the summary balance (all and debtors only) and the three sums printouts
    for (int kind = 0; kind <= 4; ++kind) {
        reports->rgAtskVeids->button(kind)->click();
        reports->findChild<QPushButton*>("btAtskaite")->click();
    }
    EXPECT_EQ(headings, QStringList(5, "IT/2/IT2"));
    // the students ticked, nobody else: with documents in the balances, all of them in the sums by student
    EXPECT_EQ(studentsListed.mid(0, 3), QStringList({"Jānis Ābele Ābe", "Jānis Ābele Ābe", "Ābele|Bērziņa"}));
}

// "Finansu atskaites" opens beside the student list, where it covers nothing
// of it, when the screen has room there (the list standing partly off the
// screen, as the offscreen screen is small); where it has none, it keeps away
// from the list's "Atlase" button. Always whole on the screen.
TEST_F(StudentListFinancePrintouts, TheReportsDialogOpensBesideTheListNotOverItsSelection)
{
    auto* list = qobject_cast<kv::masterdata::TStudentuKlasif*>(
        kv::core::Registry::instance().window(QString::fromLatin1(kv::ids::Students), nullptr));
    ASSERT_NE(list, nullptr);
    list->show();
    auto* sums = list->reportsMenu()->findChild<QAction*>("Studentusummas1");
    ASSERT_NE(sums, nullptr);
    const QRect screen = list->screen()->availableGeometry();
    // the list as narrow as it goes; a third of the screen left free beside it
    list->resize(1, 1);
    const QSize size = list->frameGeometry().size();
    const int third = screen.width() / 3;
    const struct {
        const char* where;
        QRect list;
        bool roomBeside;
    } cases[] = {
        {"room on the right", QRect(QPoint(screen.left() + third - size.width(), screen.top()), size), true},
        {"room on the left", QRect(QPoint(screen.right() + 1 - third, screen.top() + 40), size), true},
        {"over the whole screen", screen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        list->setGeometry(c.list);
        QApplication::processEvents();
        sums->trigger();
        auto* reports = list->findChild<kv::finance::TFinAtsk*>();
        ASSERT_NE(reports, nullptr);
        ASSERT_TRUE(reports->isVisible());
        const QRect dialog = reports->frameGeometry();
        const QRect opener = list->frameGeometry();
        const QRect atlase(list->selectionButton()->mapToGlobal(QPoint(0, 0)), list->selectionButton()->size());
        EXPECT_TRUE(screen.contains(dialog)) << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x"
                                             << dialog.height();
        EXPECT_FALSE(dialog.intersects(atlase));
        if (c.roomBeside) {
            EXPECT_FALSE(dialog.intersects(opener));
            EXPECT_EQ(dialog.top(), opener.top()); // at the list's height
        }
        reports->close();
    }
}
