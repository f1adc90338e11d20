// What every import shows at its end: a box that fits the screen however many
// lines were refused, with every refused line kept behind its details.
#include "core/ui/ImportLines.h"
#include "core/ui/ListedResult.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv::ui;
using Icon = kv::Prompts::Icon;

namespace {

ImportWording gradeWording()
{
    ImportWording w;
    w.imported = QStringLiteral("Importēti vērtējumi");
    w.skipped = QStringLiteral("Izlaisti jau ievadītie vērtējumi");
    return w;
}

// A grade file of `lines` lines, every one of them refused.
ImportReport allRefused(int lines)
{
    ImportReport r;
    r.lines = lines;
    for (int i = 1; i <= lines; ++i)
        r.refuse(i, QStringLiteral("%1-11111;K1;111111-11111;12.01.2025;8").arg(i, 6, 10, QLatin1Char('0')),
                 QStringLiteral("Nav studenta ar personas kodu %1-11111").arg(i, 6, 10, QLatin1Char('0')));
    return r;
}

// The line numbers the text names as "N. rinda: …", in order.
QList<int> namedLines(const QString& text)
{
    QList<int> out;
    for (const QString& line : text.split(u'\n')) {
        const qsizetype dot = line.indexOf(QStringLiteral(". rinda: "));
        bool ok = false;
        const int n = dot > 0 ? line.left(dot).toInt(&ok) : 0;
        if (ok)
            out << n;
    }
    return out;
}

QList<int> oneTo(int n)
{
    QList<int> out;
    for (int i = 1; i <= n; ++i)
        out << i;
    return out;
}

class ImportResultTest : public kv::test::SettingsTest {};

} // namespace

TEST_F(ImportResultTest, ABigReportShowsAFewLinesAndKeepsEveryLineInTheDetails)
{
    ShowImportResult(allRefused(1500), gradeWording(), nullptr);
    ASSERT_EQ(prompts.messages.size(), 1);
    const auto& said = prompts.messages[0];
    EXPECT_EQ(said.icon, Icon::Warning);
    EXPECT_TRUE(said.shown.startsWith(QStringLiteral("Importēti vērtējumi: 0\nNeimportētas rindas: 1500\n\n")))
        << said.shown.toStdString();
    // the box: the summary and the first few lines, then how many more there are
    EXPECT_LE(said.shown.count(u'\n'), 16) << said.shown.toStdString();
    EXPECT_EQ(namedLines(said.shown).value(0), 1);
    EXPECT_EQ(namedLines(said.shown), oneTo(10));
    EXPECT_TRUE(said.shown.contains(QStringLiteral("… un vēl 1490 rindas"))) << said.shown.toStdString();
    // the details: every refused line, whole, in file order
    EXPECT_EQ(namedLines(said.detail), oneTo(1500));
    EXPECT_TRUE(said.detail.contains(
        QStringLiteral("1500. rinda: \"001500-11111;K1;111111-11111;1\": Nav studenta ar personas kodu 001500-11111")));
}

// The lines the box leaves out are counted with the word that goes with
// their number ("1 rinda", "11 rindas", "21 rinda"); a list whose caller
// gives no word says the number alone.
TEST_F(ImportResultTest, TheLinesLeftOutAreCountedInLatvian)
{
    const struct {
        int left;
        const char* word;
    } cases[] = {{1, "rinda"}, {2, "rindas"}, {11, "rindas"}, {21, "rinda"}};
    for (const auto& c : cases) {
        const QString tail = QStringLiteral(" (viss saraksts – sīkākajā informācijā)");
        const ImportResultMessage m = ImportResult(allRefused(ShownListLines + c.left), gradeWording());
        EXPECT_TRUE(m.text.endsWith(QStringLiteral("\n… un vēl %1 %2").arg(c.left).arg(QString::fromUtf8(c.word)) + tail))
            << m.text.toStdString();
        QStringList files;
        for (int i = 0; i < ShownListLines + c.left; ++i)
            files << QStringLiteral("/out/%1.docx").arg(i);
        EXPECT_TRUE(ListedResult({}, {{QString(), files}}).text.endsWith(QStringLiteral("\n… un vēl %1").arg(c.left) + tail))
            << c.left;
    }
}

// Each line the box names is one line of its text, with its whole reason:
// the box wraps it between words at its own width, so nothing breaks it
// before (a line broken at a fixed length, then wrapped by the box, leaves a
// word or two on a line of its own after each piece). Only a text far longer
// than any reason, a server's own, is cut, after a whole word, and waits
// whole behind the details.
TEST_F(ImportResultTest, WhatTheBoxHoldsAndHowItLooks)
{
    ImportReport clean;
    clean.imported = 4;
    ImportReport few = allRefused(3);
    few.imported = 7;
    // a server's text of 600 characters, its words 7 characters long
    QStringList words;
    for (int i = 0; i < 75; ++i)
        words << QStringLiteral("vards%1").arg(i % 10, 2, 10, QLatin1Char('0'));
    const QString serverText = QStringLiteral("Kaut kas nav kārtībā !!! ") + words.join(u' ');
    ImportReport longReason;
    longReason.refuse(2, QStringLiteral("x;y"), serverText);
    ImportReport longReasons; // reasons of the program's own, each longer than a line of any box
    for (int line = 4; line <= 6; ++line)
        longReasons.refuse(line, QStringLiteral("030303-33333;01.09.2025;Z;1;06.09.2025"),
                           QStringLiteral("12. lauks (piecenojums/atlaide): atlaide -99.99 % atņem gandrīz visu cenu; "
                                          "rēķina summa būtu 0.00, bet tai jābūt lielākai par 0; tā ir %1. rindā no "
                                          "faila, kurā ir studentu rēķini par studijām pirmajā semestrī")
                               .arg(line));
    ImportReport remarked;
    remarked.imported = 1;
    remarked.skipped = 1;
    remarked.notes << ImportNote{3, QStringLiteral("Apmaksa A-1 no 01.02.2025 jau ir ievadīta")};
    ImportReport unreadable;
    unreadable.fileError = QStringLiteral("Failu /nav/dati.csv nevar atvērt: No such file or directory");
    ImportReport stopped = allRefused(1);
    stopped.stopped = true;

    const struct {
        const char* what;
        ImportReport report;
        Icon icon;
        QList<int> shownLines;  // named in the box
        QList<int> detailLines; // named behind the details (nothing: the box holds it all)
    } cases[] = {
        {"all taken", clean, Icon::Information, {}, {}},
        {"a few refused: all in the box", few, Icon::Warning, {1, 2, 3}, {}},
        {"a server's long text: cut after a word in the box, whole in the details", longReason, Icon::Warning, {2}, {2}},
        {"reasons longer than a line: each whole, on one line", longReasons, Icon::Warning, {4, 5, 6}, {}},
        {"a remark", remarked, Icon::Warning, {3}, {}},
        {"a file that cannot be read", unreadable, Icon::Error, {}, {}},
        {"stopped by an error", stopped, Icon::Error, {1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportResultMessage m = ImportResult(c.report, gradeWording());
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_TRUE(m.text.startsWith(ImportSummary(c.report, gradeWording())));
        EXPECT_EQ(namedLines(m.text), c.shownLines);
        EXPECT_EQ(namedLines(m.detail), c.detailLines);
        if (!c.detailLines.isEmpty()) {
            EXPECT_EQ(m.detail, ImportDetails(c.report));
        }
        const QStringList boxLines = m.text.split(u'\n');
        for (const ImportNote& n : c.report.refused + c.report.notes) {
            const QString whole = QStringLiteral("%1. rinda: %2").arg(n.line).arg(n.text);
            if (c.detailLines.isEmpty()) {
                EXPECT_TRUE(boxLines.contains(whole)) << "not one line of the box: " << whole.toStdString() << "\n"
                                                      << m.text.toStdString();
                continue;
            }
            // cut: a start of the whole line that ends with a whole word
            QString shown;
            for (const QString& line : boxLines)
                if (line.startsWith(QStringLiteral("%1. rinda: ").arg(n.line)))
                    shown = line;
            if (!shown.endsWith(u'…')) {
                ADD_FAILURE() << "not cut after a word: " << shown.toStdString();
                continue;
            }
            const QString kept = shown.chopped(1);
            EXPECT_TRUE(whole.startsWith(kept)) << shown.toStdString();
            EXPECT_EQ(whole.mid(kept.size(), 1), QStringLiteral(" ")) << "a word was cut: " << shown.toStdString();
            EXPECT_GE(kept.size(), 300);
            EXPECT_LE(shown.size(), 420);
        }
    }
}

TEST_F(ImportResultTest, TheRealBoxFitsTheScreenWithItsDetailsShownOrNot)
{
    kv::WidgetPrompts real;
    kv::setPrompts(&real);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect shut, open;
    QString detail;
    bool okOnScreen = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        shut = box->frameGeometry();
        detail = box->detailedText();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        okOnScreen = ok && screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()));
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::ActionRole)
                b->click(); // the details shown
        QCoreApplication::processEvents();
        open = box->frameGeometry();
        ok->click();
    });
    poll->start(10);
    ShowImportResult(allRefused(1500), gradeWording(), nullptr);
    kv::setPrompts(&prompts);

    ASSERT_TRUE(shut.isValid()) << "no message box";
    const QRect big(0, 0, 1600, 1000);
    for (const QRect& r : {shut, open}) {
        EXPECT_LE(r.width(), big.width());
        EXPECT_LE(r.height(), big.height());
        EXPECT_TRUE(screen.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "×" << r.height();
    }
    EXPECT_GT(open.height(), shut.height()); // the details did open
    EXPECT_TRUE(okOnScreen);
    EXPECT_EQ(namedLines(detail), oneTo(1500));
}
