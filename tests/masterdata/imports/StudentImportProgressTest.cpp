// The student import asks about a personal code already in the register
// half-way through the file, and reports at the end: neither the question
// nor the report is covered by the import's progress, however long the
// clerk takes to answer.
#include "core/Session.h"
#include "masterdata/imports/StudentImportDialogs.h"
#include "platform/codepage/Cp1257.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QTest>

using kv::test::DbTest;

namespace {

bool progressVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
            return true;
    return false;
}

// Takes its time over every question and message, as a clerk does.
struct SlowClerk : kv::test::ScriptedPrompts {
    QStringList covered; // what a progress dialog came up over (it would block it)
    Answer ask(const QString& text, Buttons buttons, const QString& caption, Icon icon, QWidget* parent,
               Answer defaultAnswer) override
    {
        // a progress already up during the work is under the question; one
        // that comes up while the question is open stands over it
        const bool before = progressVisible();
        QTest::qWait(800);
        if (!before && progressVisible())
            covered << text;
        return ScriptedPrompts::ask(text, buttons, caption, icon, parent, defaultAnswer);
    }
    // the work is over when its report is shown: no progress at all
    void failure(const QString& text, const QString& detail, QWidget* parent) override
    {
        QTest::qWait(800);
        if (progressVisible())
            covered << text;
        ScriptedPrompts::failure(text, detail, parent);
    }
    void message(const QString& text, Icon icon, const QString& caption, QWidget* parent,
                 const QString& detail) override
    {
        QTest::qWait(800);
        if (progressVisible())
            covered << text;
        ScriptedPrompts::message(text, icon, caption, parent, detail);
    }
};

class StudentImportProgress : public DbTest {};

TEST_F(StudentImportProgress, TheQuestionAndTheReportAreNotCoveredByTheProgress)
{
    ensureRow("N_STUDPROGR", 1);
    ensureRow("N_RAJONS", 1);
    exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS, ISSTUDPROGR) VALUES (60, 'Esošs', 'Students', '555', 1)");
    const QString path = tempPath("studenti.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::cp1257::encode("555;Jauns;Otrs\n556;Cits;Students\n"));
    }
    SlowClerk clerk;
    clerk.files = {path};
    clerk.answers = {kv::Prompts::Answer::Yes};
    kv::setPrompts(&clerk);
    QWidget list;
    list.show();
    EXPECT_TRUE(kv::masterdata::RunStudentCsvImport(&list));
    kv::setPrompts(&prompts);

    EXPECT_EQ(clerk.questions.size(), 1);
    EXPECT_EQ(clerk.messages.size(), 1);
    EXPECT_TRUE(clerk.covered.isEmpty()) << clerk.covered.join(" | ").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_STUDENTS WHERE PERS_KODS IN ('555', '556')").toInt(), 3);
}

} // namespace
