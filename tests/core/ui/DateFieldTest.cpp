#include "core/ui/DateField.h"

#include "platform/clock/Clock.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kv::ui::DateField;
using kv::ui::ParseTypedDate;

TEST(DateField, ReadsTypedDatesWithOrWithoutDots)
{
    const QDate today(2024, 3, 15);
    const struct {
        const char* typed;
        QDate date;
    } cases[] = {
        {"01.09.2023", QDate(2023, 9, 1)}, {"01092023", QDate(2023, 9, 1)}, {"010923", QDate(2023, 9, 1)},
        {"1.9.2023", QDate(2023, 9, 1)},   {"1.9.23", QDate(2023, 9, 1)},   {"0109", QDate(2024, 9, 1)},
        {"1.9", QDate(2024, 9, 1)},        {"1.9.", QDate(2024, 9, 1)},     {" 31.12.2024 ", QDate(2024, 12, 31)},
        {"29022024", QDate(2024, 2, 29)},  {"", QDate()},                   {"31.02.2024", QDate()},
        {"29022023", QDate()},             {"1.2.3.4", QDate()},            {"12345", QDate()},
        {"aa.bb.cccc", QDate()},           {"13.13.2024", QDate()},         {"1.9.202", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTypedDate(QString::fromLatin1(c.typed), today), c.date) << c.typed;
}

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
