// After "Imports → Datu imports no CSV faila" the import's report is
// answerable: the progress of the import is gone, also when the report stays
// up longer than the progress waits before it appears.
#include "GradeFixture.h"

#include "core/ui/Progress.h"
#include "platform/codepage/Cp1257.h"
#include "teaching/TO_AtzimesEdit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

namespace {

// The person reading the report: keeps it up a while, as a clerk does, and
// notes whether a progress dialog stood over it meanwhile.
struct SlowReader : ScriptedPrompts {
    bool progressOverMessage = false;
    void message(const QString& text, Icon icon, const QString& caption, QWidget* parent,
                 const QString& detail) override
    {
        QTest::qWait(800);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                progressOverMessage = true;
        ScriptedPrompts::message(text, icon, caption, parent, detail);
    }
};

} // namespace

class GradeImportProgressTest : public GradeTest {};

TEST_F(GradeImportProgressTest, TheImportReportIsNotCoveredByItsProgress)
{
    student("Ieva", "Kalna", "A", {}, "010101-10101");
    student("Zane", "Auziņa", "A", {}, "020202-20202");
    const QString s1 = QString::number(sem1);
    const QString path = tempPath("atzimes.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::cp1257::encode(QStringList{
            "010101-10101;K1;111111-11111;12.01.2025;8;0;" + s1 + ";2024/2025",
            "020202-20202;K1;111111-11111;12.01.2025;7;0;" + s1 + ";2024/2025",
        }.join("\r\n")));
    }
    SlowReader reader;
    kv::setPrompts(&reader);
    TO_AtzimesEdit w;
    w.show();
    reader.files.push_back(path);
    w.DatuimportsnoCSVfaila1->trigger();
    kv::setPrompts(&prompts);

    ASSERT_EQ(reader.messages.size(), 1);
    EXPECT_FALSE(reader.progressOverMessage) << "the progress stood over the import's report";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ATZIMES").toInt(), 2);
}

} // namespace kv::test
