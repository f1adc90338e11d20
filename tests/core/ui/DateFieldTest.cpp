#include "core/ui/DateField.h"

#include "platform/clock/Clock.h"
#include "support/WholeDate.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kv::ui::DateField;

// A click puts the cursor into the text; typing replaces the date (the old
// date picker kept today's date whatever was typed after a click).
TEST(DateField, TypingAfterAClickGivesTheTypedDate)
{
    kv::clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    DateField field;
    field.setDate(QDate(2024, 3, 15));
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, field.height() / 2));
    field.selectAll();
    QTest::keyClicks(&field, "01092023");
    EXPECT_EQ(field.date(), QDate(2023, 9, 1)); // read before the field is left
    QTest::keyClick(&field, Qt::Key_Tab);
    Q_EMIT field.editingFinished();
    EXPECT_EQ(field.text(), "01.09.2023");

    field.clear();
    QTest::keyClicks(&field, "5.2.24");
    Q_EMIT field.editingFinished();
    EXPECT_EQ(field.text(), "05.02.2024");
    EXPECT_TRUE(field.isEmptyOrValid());

    field.clear();
    QTest::keyClicks(&field, "31.02");
    Q_EMIT field.editingFinished();
    EXPECT_EQ(field.text(), "31.02"); // no date: left as typed for the editor to refuse
    EXPECT_FALSE(field.isEmptyOrValid());
    field.clear();
    EXPECT_TRUE(field.isEmptyOrValid());
    EXPECT_FALSE(field.date().isValid());
    kv::clock::reset();
}

TEST(DateField, AReadOnlyFieldTakesNoDateFromTheCalendar)
{
    kv::ui::DateField f;
    f.setDate(QDate(2026, 1, 5));
    f.setReadOnly(true);
    // were the calendar shown, a day would be picked in it
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* calendar = popup->findChild<QCalendarWidget*>())
                Q_EMIT calendar->clicked(QDate(2026, 2, 2));
            popup->close();
        }
    });
    ASSERT_FALSE(f.actions().isEmpty());
    f.actions().first()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.date(), QDate(2026, 1, 5));
}

// The toolkit speaks Latvian, as the program sets it up (the test main does
// the same): the calendar's month and day names and the standard buttons.
// Without the toolkit's Latvian translation installed this fails.
TEST(DateField, TheCalendarAndTheStandardButtonsAreLatvian)
{
    kv::ui::DateField f;
    f.setDate(QDate(2026, 9, 1));
    f.show();
    QString month, monday;
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* calendar = popup->findChild<QCalendarWidget*>()) {
                if (auto* button = calendar->findChild<QToolButton*>("qt_calendar_monthbutton"))
                    month = button->text();
                const QAbstractItemModel* days = calendar->findChild<QTableView*>()->model();
                // the first column is Monday's
                monday = days->data(days->index(0, 1)).toString();
            }
            popup->close();
        }
    });
    ASSERT_FALSE(f.actions().isEmpty());
    f.actions().first()->trigger();
    EXPECT_EQ(month, "septembris");
    const QLocale latvian(QLocale::Latvian);
    EXPECT_TRUE(monday == latvian.dayName(1, QLocale::ShortFormat)
                || monday == latvian.standaloneDayName(1, QLocale::ShortFormat))
        << monday.toStdString();

    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Atcelt");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove(u'&'), "Jā");
}

// A window narrowed as far as its layout lets it still shows a whole date,
// and an empty field its whole hint, in a small font and in a large one.
TEST(DateField, AWindowAtItsNarrowestShowsAWholeDateAndHint)
{
    for (const int points : {8, 9, 14, 24}) {
        SCOPED_TRACE(points);
        QWidget window;
        QFont font = window.font();
        font.setPointSize(points);
        window.setFont(font);
        auto* form = new QFormLayout(&window);
        auto* field = new DateField;
        form->addRow(new QLabel(QStringLiteral("Datums")), field);
        window.show();
        window.resize(window.minimumSize());
        QApplication::processEvents();
        EXPECT_TRUE(kv::test::ShowsWholeDate(field)) << field->width();
        EXPECT_TRUE(kv::test::ShowsWholeHint(field)) << field->width();
    }
}
