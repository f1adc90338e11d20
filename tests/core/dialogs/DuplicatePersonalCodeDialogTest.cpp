/*
 * Checks that a personal code shared by two students is settled by the user's choice in a dialog.
 * The test stores both students, registers the dialogs, and queues a handler before each lookup.
 * The handler runs while the lookup waits on the dialog, so the ISN returned can be compared with
 * the entry chosen.
 */
#include "core/dialogs/TAtkartojasPersKodi.h"
#include "core/Registry.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

using namespace kv::core;
using kv::test::DbTest;

class DuplicateCodeDialogTest : public DbTest {
protected:
    static int add(const QString& sql, const QVariantMap& params = {})
    {
        // The clause is appended here, so callers pass a plain INSERT without a RETURNING of its
        // own.
        return kv::test::DbTest::insertRow(sql + " RETURNING ISN", params);
    }
    static int student(const QString& surname, int programme, int course)
    {
        // The personal code is the same for each student, which makes the lookup ambiguous.
        return add("INSERT INTO N_STUDENTS (VARDS, UZVARDS, ISSTUDPROGR, KURSS, GRUPA, PERS_KODS) "
                   "VALUES ('Līga', :U, :P, :K, 'G1', '121212-11111')",
                   {{"U", surname}, {"P", programme}, {"K", course}});
    }
    // Runs `act` on the dialog once it shows, then closes it.
    static void whenShown(std::function<void(TAtkartojasPersKodi*)> act)
    {
        // Must be queued before the lookup, which blocks until the dialog ends; `act` itself has
        // to accept or reject it.
        QTimer::singleShot(0, [act] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TAtkartojasPersKodi*>(w); d && d->isVisible()) {
                    act(d);
                    return;
                }
        });
    }
};

TEST_F(DuplicateCodeDialogTest, FindIsnByCodeAsksTheUserThroughTheDialog)
{
    const int programme = add("INSERT INTO N_STUDPROGR (GNOS) VALUES ('Dizains')");
    const int a = student("Ozola", programme, 1);
    const int b = student("Ozola", programme, 2);
    RegisterCoreDialogs(kv::core::Registry::instance());

    // Closed without touching the box: the first student offered.
    int firstOffered = 0;
    QStringList offered;
    whenShown([&](TAtkartojasPersKodi* d) {
        EXPECT_EQ(d->windowTitle(), "Ir vairāki studenti ar šo personas kodu :");
        for (int i = 0; i < d->studentBox()->count(); ++i)
            offered << d->studentBox()->itemText(i);
        firstOffered = d->studentBox()->itemData(0).toInt();
        d->reject();
    });
    const int chosen = FindIsnByCode("121212-11111", CodeStudentPersonal);
    EXPECT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered.contains("Ozola Līga Kurss-2 Grupa-G1 Progr-Dizains"));
    // Either student may be listed first, so the order is not presumed.
    EXPECT_TRUE(chosen == a || chosen == b);
    EXPECT_EQ(chosen, firstOffered);

    // The user picks the other one; the same dialog is used again.
    whenShown([&](TAtkartojasPersKodi* d) {
        d->studentBox()->setCurrentIndex(1);
        d->accept();
    });
    const int other = FindIsnByCode("121212-11111", CodeStudentPersonal);
    EXPECT_EQ(other, chosen == a ? b : a);
    // The registry outlives this test, so the chooser is taken out again.
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(nullptr);
}
