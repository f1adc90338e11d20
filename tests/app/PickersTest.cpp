#include "app/Registration.h"
#include "core/FeeItemPicker.h"
#include "core/Registry.h"
#include "core/StudentSelector.h"
#include "core/ui/ListWindow.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QTest>

using kv::test::DbTest;

// Finance picks its students and fee items only through core's interfaces;
// the registration puts master data's windows behind them.
class Pickers : public DbTest {
protected:
    void TearDown() override
    {
        kv::core::Registry::instance().clear();
        DbTest::TearDown();
    }
    // Chooses the row of `key` in the modal list the way a user does: Enter on it.
    static void chooseInModalList(int key)
    {
        kv::test::whenModal([key](QDialog* d) {
            auto* list = qobject_cast<kv::ui::ListWindow*>(d);
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(list->grid()->selectKey(key));
            QTest::keyClick(list->grid(), Qt::Key_Return);
        });
    }
};

TEST_F(Pickers, StudentAndFeeItemPickersAreMasterDatasListsThroughCore)
{
    // the lists hide the placeholder rows (key 1)
    ensureRow("N_PRECE", 1);
    ensureRow("N_STUDENTS", 1);
    ensureRow("N_STUDPROGR", 1);
    const int item = insertRow("INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES ('Mācību maksa', 121, 21) RETURNING ISN");
    const int student = insertRow("INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS, IMATRIK_NR, ISSTUDPROGR) "
                                  "VALUES ('Anna', 'Ābele', '010101-11111', 'I-1', 1) RETURNING ISN");
    EXPECT_EQ(kv::core::PickFeeItem(nullptr, 0), 0); // nothing provided: no choice, no crash
    kv::app::RegisterSubsystems();

    chooseInModalList(item);
    EXPECT_EQ(kv::core::PickFeeItem(nullptr, 0), item);
    // closed without a choice: nothing chosen
    kv::test::whenModal([](QDialog*) {});
    EXPECT_EQ(kv::core::PickFeeItem(nullptr, item), 0);

    chooseInModalList(student);
    EXPECT_EQ(kv::core::PickStudent(nullptr, 0), student);
    // closed without a choice: the caller's student stays, an earlier choice does not come back
    kv::test::whenModal([](QDialog*) {});
    EXPECT_EQ(kv::core::PickStudent(nullptr, 0), 0);
}
