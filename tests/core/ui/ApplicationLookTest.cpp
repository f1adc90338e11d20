// The program's look: a combo box's pop-up shows its items in the font of
// the field it drops from, even where the desktop's theme gives pop-ups a
// smaller font of their own; a window shows its whole title.
#include "core/ui/ApplicationLook.h"
#include "support/WholeDate.h"
#include "support/WholeTitle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QTest>
#include <QFont>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

// The height of a pop-up row of a new combo box, which lays its rows out in
// the font it finds for them.
int popupRowHeight()
{
    QComboBox combo;
    combo.addItems({QStringLiteral("Ģeogrāfija"), QStringLiteral("Šūšana")});
    return combo.view()->sizeHintForRow(0);
}

} // namespace

TEST(ApplicationLook, ComboPopupsTakeTheFieldsFontWhateverTheThemeGivesThem)
{
    const QFont appFont = QApplication::font();
    kv::ui::ApplyApplicationLook();
    const int rowHeight = popupRowHeight();
    ASSERT_GT(rowHeight, 0);

    // a desktop theme whose menu font, which combo pop-ups take, is small
    QFont small = appFont;
    small.setPointSize(5);
    QApplication::setFont(small, "QComboMenuItem");
    ASSERT_LT(popupRowHeight(), rowHeight); // the theme's font would show

    kv::ui::ApplyApplicationLook();
    EXPECT_EQ(popupRowHeight(), rowHeight);
}

// A window is shown at least as wide as its title bar needs for its whole
// title, in larger type too: a small dialog, also one of a fixed size (which
// stays fixed), and only ever wider.
TEST(ApplicationLook, WindowsAreShownWideEnoughForTheirTitles)
{
    kv::ui::ApplyApplicationLook();
    const QString longTitle = QStringLiteral("Parkstīšanas datums ar ļoti garu nosaukumu");
    enum class Kind { Small, Fixed, Wide };
    const std::pair<Kind, const char*> kinds[] = {{Kind::Small, "small"}, {Kind::Fixed, "fixed size"}, {Kind::Wide, "wide"}};
    for (const bool larger : {false, true}) {
        std::optional<kv::test::LargerType> type;
        if (larger)
            type.emplace();
        for (const auto& [kind, name] : kinds) {
            SCOPED_TRACE(std::string(name) + (larger ? ", larger type" : ""));
            QDialog dialog;
            dialog.setWindowTitle(kind == Kind::Wide ? QStringLiteral("Datums") : longTitle);
            auto* form = new QFormLayout(&dialog);
            form->addRow(QStringLiteral("Datums"), new QLineEdit);
            if (kind == Kind::Fixed)
                dialog.setFixedSize(dialog.sizeHint());
            if (kind == Kind::Wide)
                dialog.resize(700, dialog.sizeHint().height());
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            EXPECT_TRUE(kv::test::ShowsWholeTitle(&dialog)) << dialog.width();
            if (kind == Kind::Fixed) {
                EXPECT_EQ(dialog.minimumWidth(), dialog.width());
                EXPECT_EQ(dialog.maximumWidth(), dialog.width());
            }
            if (kind == Kind::Wide) {
                EXPECT_EQ(dialog.width(), 700);
            }
        }
    }
}
