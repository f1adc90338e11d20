// What every import shows at its end: a box that fits the screen however many
// lines were refused, with every refused line kept behind its details.
#include "core/ui/ImportLines.h"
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

TEST_F(ImportResultTest, WhatTheBoxHoldsAndHowItLooks)
{
    ImportReport clean;
    clean.imported = 4;
    ImportReport few = allRefused(3);
    few.imported = 7;
    ImportReport longReason;
    longReason.refuse(2, QStringLiteral("x;y"), QStringLiteral("Kaut kas nav kārtībā !!! ") + QString(600, u'e'));
    ImportReport twoLines; // a reason of the program's own, longer than a line of the box
    twoLines.refuse(4, QStringLiteral("030303-33333;01.09.2025;Z;1;06.09.2025"),
                    QStringLiteral("12. lauks (piecenojums/atlaide): atlaide -99.99 % atņem gandrīz visu cenu; "
                                   "rēķina summa būtu 0.00, bet tai jābūt lielākai par 0"));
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
        int longestShown;       // no line of the box is longer
    } cases[] = {
        {"all taken", clean, Icon::Information, {}, {}, 30},
        {"a few refused: all in the box", few, Icon::Warning, {1, 2, 3}, {}, 120},
        {"a long reason: cut in the box, whole in the details", longReason, Icon::Warning, {2}, {2}, 160},
        {"a reason longer than a line: whole in the box, in lines of its width", twoLines, Icon::Warning, {4}, {}, 140},
        {"a remark", remarked, Icon::Warning, {3}, {}, 120},
        {"a file that cannot be read", unreadable, Icon::Error, {}, {}, 120},
        {"stopped by an error", stopped, Icon::Error, {1}, {}, 120},
    };
    for (const auto& c : cases) {
        const ImportResultMessage m = ImportResult(c.report, gradeWording());
        EXPECT_EQ(m.icon, c.icon) << c.what;
        EXPECT_TRUE(m.text.startsWith(ImportSummary(c.report, gradeWording()))) << c.what;
        EXPECT_EQ(namedLines(m.text), c.shownLines) << c.what;
        EXPECT_EQ(namedLines(m.detail), c.detailLines) << c.what;
        if (!c.detailLines.isEmpty()) {
            EXPECT_EQ(m.detail, ImportDetails(c.report)) << c.what;
        }
        for (const QString& line : m.text.split(u'\n'))
            EXPECT_LE(line.size(), c.longestShown) << c.what << ": " << line.toStdString();
        // a reason the box holds is there whole
        if (c.detailLines.isEmpty()) {
            for (const ImportNote& n : c.report.refused) {
                EXPECT_TRUE(QString(m.text).replace(u'\n', u' ').contains(n.text)) << c.what << ": " << m.text.toStdString();
            }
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
