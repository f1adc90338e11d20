#pragma once

// The one table of texts typed into a date input, driven through every real
// window that has one: every date field of the window shows a whole date,
// and its hint whole while empty, in larger type too;
// each text is typed into the field as a user types it, the window is asked
// to go on (its button, or Enter in the field), and either the window took
// the date the text means, or it said "Nav korekts datums !!!" with the
// focus back on the field and the typed text selected, having taken nothing.

#include "core/Session.h"
#include "core/ui/DateField.h"
#include "core/ui/RecordEditor.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"
#include "support/WholeDate.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kv::test {

// The day the texts are typed on: "1.9" is this year's first of September.
inline QDateTime DateTypingDay()
{
    return QDateTime(QDate(2026, 3, 15), QTime(10, 0));
}

struct TypedDate {
    const char* text;
    QDate date; // invalid: refused
};

inline const std::vector<TypedDate>& TypedDates()
{
    static const std::vector<TypedDate> table = {
        {"01.09.2026", QDate(2026, 9, 1)},
        {"01092026", QDate(2026, 9, 1)}, // without points: what the toolkit's editors dropped
        {"1.9.2025", QDate(2025, 9, 1)},
        {"1.9.26", QDate(2026, 9, 1)},   // a short year
        {"020925", QDate(2025, 9, 2)},
        {"1.9", QDate(2026, 9, 1)},      // day and month: this year
        {"0309", QDate(2026, 9, 3)},
        {"abc", QDate()},
        {"31.02.2026", QDate()},
        {"1/9/2026", QDate()},
        {"", QDate()},                   // where a date is required
    };
    return table;
}

// The pages a widget sits on in front, as the user turns to them.
inline void ShowPageOf(QWidget* widget)
{
    for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(widget))
                    tabs->setCurrentIndex(i);
}

struct DateInput {
    const char* name;
    // The real window, shown; a new one (or one prepared anew) for each text.
    std::function<std::shared_ptr<QWidget>()> open;
    std::function<kv::ui::DateField*(QWidget*)> field;
    // What asks the window to take the date: its button, or Enter in the field.
    std::function<void(QWidget*, kv::ui::DateField*)> act;
    // The date the window took (stored, handed on, or used), nothing when it
    // took none. A window whose dates only feed a printout has none to show:
    // there a date is taken when nothing is said against it and the field
    // shows it as "dd.MM.yyyy".
    std::function<std::optional<QDate>(QWidget*)> taken;
    // An empty field leaves the date out without a word (an open end).
    bool optional = false;
    // The window's own message for a required date left empty, where it has one.
    QString emptyMessage = kv::ui::kBadDateMessage;
};

// A record editor opened on the stored row `key` of `table`: its date field
// `field` is saved by "Saglabāt" into `column`.
template <class Editor>
DateInput EditorDateInput(const char* name, int key, const char* field, const QString& table, const QString& column,
                          std::function<void(Editor*)> prepare = {},
                          std::function<std::unique_ptr<Editor>()> make = [] { return std::make_unique<Editor>(); })
{
    DateInput in;
    in.name = name;
    in.open = [key, prepare, make] {
        std::unique_ptr<Editor> e = make();
        if (prepare)
            prepare(e.get());
        e->EditKey = key;
        e->prepare();
        e->show();
        return std::shared_ptr<QWidget>(std::move(e));
    };
    in.field = [field](QWidget* w) { return w->findChild<kv::ui::DateField*>(QString::fromLatin1(field)); };
    in.act = [](QWidget* w, kv::ui::DateField*) { static_cast<kv::ui::RecordEditor*>(w)->saveButton()->click(); };
    in.taken = [key, table, column](QWidget* w) -> std::optional<QDate> {
        if (static_cast<QDialog*>(w)->result() != QDialog::Accepted)
            return std::nullopt;
        return kv::db::Query::scalar(kv::core::sessionTransaction(),
                                     QStringLiteral("SELECT %1 FROM %2 WHERE ISN = :I").arg(column, table), {{"I", key}})
            .toDate();
    };
    in.optional = true; // empty is NULL, unless the editor's own rules ask for a date
    return in;
}

inline void PressEnter(QWidget*, kv::ui::DateField* field)
{
    QTest::keyClick(field, Qt::Key_Return);
}

inline void DriveTypedDates(const DateInput& input, ScriptedPrompts& prompts)
{
    SCOPED_TRACE(input.name);
    kv::clock::setFixed(DateTypingDay());
    for (const bool larger : {false, true}) {
        std::optional<LargerType> type;
        if (larger)
            type.emplace();
        const std::shared_ptr<QWidget> w = input.open();
        ASSERT_NE(input.field(w.get()), nullptr);
        // every date field of the window, not only the one typed into
        for (kv::ui::DateField* field : w->findChildren<kv::ui::DateField*>()) {
            ShowPageOf(field);
            QCoreApplication::processEvents(); // a page turned to is laid out
            if (!field->isVisibleTo(w.get()))
                continue; // not part of the window as it stands
            const std::string where = field->objectName().toStdString() + (larger ? " in larger type" : "");
            EXPECT_TRUE(ShowsWholeDate(field)) << "the date is cut short: " << where;
            EXPECT_TRUE(ShowsWholeHint(field)) << "the hint \"" << field->placeholderText().toStdString()
                                               << "\" is cut short: " << where;
        }
    }
    // a message box takes the window's activation and the focus out of the
    // field it speaks of while it is read, and gives them back when it
    // closes, as the real one does
    const auto earlierWhileShown = std::exchange(prompts.whileShown, [](const QString&) {
        QWidget* window = QApplication::activeWindow();
        {
            QWidget box;
            box.show();
            box.activateWindow();
            (void)QTest::qWaitForWindowActive(&box);
        }
        if (window) {
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window);
        }
    });
    const auto restore = qScopeGuard([&] { prompts.whileShown = earlierWhileShown; });
    for (const TypedDate& t : TypedDates()) {
        const QString text = QString::fromUtf8(t.text);
        SCOPED_TRACE("\"" + text.toStdString() + "\"");
        const std::shared_ptr<QWidget> w = input.open();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        kv::ui::DateField* field = input.field(w.get());
        ASSERT_NE(field, nullptr);
        ShowPageOf(field);
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        prompts.messages.clear();
        input.act(w.get(), field);
        QCoreApplication::processEvents();
        const bool emptyLeftOut = text.isEmpty() && input.optional;
        const bool refused = !t.date.isValid() && !emptyLeftOut;
        QStringList said;
        for (const auto& m : prompts.messages)
            said << m.text;
        if (!refused) {
            EXPECT_FALSE(said.contains(kv::ui::kBadDateMessage)) << said.join(u'|').toStdString();
            if (input.taken) {
                EXPECT_EQ(input.taken(w.get()), std::optional<QDate>(t.date));
            } else {
                EXPECT_EQ(field->text(), t.date.isValid() ? t.date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
            }
            continue;
        }
        const QString expected = text.isEmpty() ? input.emptyMessage : kv::ui::kBadDateMessage;
        ASSERT_FALSE(said.isEmpty()) << "nothing said";
        EXPECT_EQ(said.first(), expected);
        EXPECT_EQ(said.count(expected), 1) << said.join(u'|').toStdString();
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->selectedText(), text);
        EXPECT_EQ(field->text(), text);
        if (input.taken) {
            EXPECT_EQ(input.taken(w.get()), std::nullopt);
        }
    }
    kv::clock::reset();
}

} // namespace kv::test
