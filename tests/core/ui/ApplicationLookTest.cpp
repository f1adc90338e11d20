// The program's look: a combo box's pop-up shows its items in the font of
// the field it drops from, even where the desktop's theme gives pop-ups a
// smaller font of their own.
#include "core/ui/ApplicationLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <gtest/gtest.h>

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
