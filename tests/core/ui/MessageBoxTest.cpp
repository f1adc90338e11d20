// The real message boxes: their buttons are Latvian whatever translations the
// workstation has, and the answer is the button pressed.
#include "platform/prompts/Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Presses the button `press` of the box that will be shown and notes the texts of all its buttons.
void pressWhenShown(QMessageBox::StandardButton press, QStringList* texts)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, press, texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        for (QAbstractButton* b : box->buttons())
            *texts << b->text();
        texts->sort();
        box->button(press)->click();
    });
    poll->start(10);
}

TEST(MessageBoxTest, ButtonsAreLatvianAndTheAnswerIsTheButtonPressed)
{
    kv::WidgetPrompts real;
    kv::Prompts& prompts = real; // through the interface, with its defaults
    struct Case {
        kv::Prompts::Buttons buttons;
        QMessageBox::StandardButton press;
        kv::Prompts::Answer answer;
        QStringList texts; // sorted
    } cases[] = {
        {kv::Prompts::Buttons::YesNo, QMessageBox::No, kv::Prompts::Answer::No, {"&Jā", "&Nē"}},
        {kv::Prompts::Buttons::YesNoCancel, QMessageBox::Yes, kv::Prompts::Answer::Yes, {"&Jā", "&Nē", "Atcelt"}},
        {kv::Prompts::Buttons::OkCancel, QMessageBox::Cancel, kv::Prompts::Answer::Cancel, {"Atcelt", "OK"}},
    };
    for (const Case& c : cases) {
        QStringList texts;
        pressWhenShown(c.press, &texts);
        EXPECT_EQ(prompts.ask(QStringLiteral("Vai turpināt ?"), c.buttons), c.answer);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(MessageBoxTest, EnterPressesTheNamedDefaultButton)
{
    kv::WidgetPrompts prompts;
    for (const kv::Prompts::Answer preferred : {kv::Prompts::Answer::No, kv::Prompts::Answer::Yes}) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll->stop();
            poll->deleteLater();
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll->start(10);
        EXPECT_EQ(prompts.ask(QStringLiteral("Vai dzēst ?"), kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question,
                              nullptr, preferred),
                  preferred);
    }
}

// A box over a window that stays on top of the others (the splash window,
// the login) stays on top as well, whichever kind of box it is; over an
// ordinary window it is an ordinary one.
TEST(MessageBoxTest, ABoxOverAWindowThatStaysOnTopStaysOnTop)
{
    kv::WidgetPrompts prompts;
    for (const bool onTop : {true, false}) {
        QWidget over(nullptr, onTop ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window);
        over.show();
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::to_string(kind) + (onTop ? " on top" : " ordinary"));
            bool keptOnTop = !onTop;
            auto* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, poll, [poll, &keptOnTop] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                poll->stop();
                poll->deleteLater();
                keptOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                QAbstractButton* close = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->button(QMessageBox::No);
                close->click();
            });
            poll->start(10);
            if (kind == 0)
                prompts.message(QStringLiteral("Ziņa !!!"), kv::Prompts::Icon::Warning, {}, &over);
            else if (kind == 1)
                prompts.failure(QStringLiteral("Kļūda !!!"), {}, &over);
            else
                prompts.ask(QStringLiteral("Vai turpināt ?"), kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question, &over,
                            kv::Prompts::Answer::No);
            EXPECT_EQ(keptOnTop, onTop);
        }
    }
}

} // namespace
