// With no report output folder set, reports go to the private temporary
// folder. When that is refused while the program runs (the name in the
// shared folder and the stand-in in the data folder both links another user
// could have planted), each writer tells the user the refusal, naming the
// folder and why, in place of a file name, and writes nothing anywhere.
#include "core/Session.h"
#include "documents/ReportOutput.h"
#include "documents/TExcelExport.h"
#include "documents/WordEngine.h"
#include "platform/settings/Settings.h"
#include "support/OtherUser.h"
#include "support/ProgramSeams.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

using namespace kv::documents;

class ReportOutput : public kv::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
        ASSERT_TRUE(QDir().mkpath(theirs()));
        // under the name the program takes there: the user's login name
        ASSERT_TRUE(QFile::link(theirs(), m_dir.filePath(QStringLiteral("tmp/kolvara-") + kv::test::loginName(::getuid()))));
        ASSERT_TRUE(QFile::link(theirs(), dataLink()));
        kv::test::setDataFolder(dataLink());
        kv::core::MainFormDati().ReportOutDir.clear();
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_oldTmp);
        SettingsTest::TearDown();
    }
    QString theirs() const { return m_dir.filePath(QStringLiteral("vinu")); }
    QString dataLink() const { return m_dir.filePath(QStringLiteral("dati")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
};

TEST_F(ReportOutput, ARefusedPrivateFolderIsToldByEveryWriterInPlaceOfAFileName)
{
    const QString refusal = QStringLiteral("Kolvara neizmanto mapi %1 !!!\nTās vietā ir saite uz citu vietu.").arg(dataLink());
    const kv::settings::Checked<QString> path = ReportOutputPath(QStringLiteral("Saraksts.xlsx"));
    ASSERT_FALSE(path) << path->toStdString();
    EXPECT_TRUE(kv::settings::refusalMessage(path.refusal()).startsWith(refusal));

    const struct {
        const char* writer;
        std::function<QString()> told;
        QString failed;
    } writers[] = {
        {"workbook",
         [] {
             TExcelExport xls(QStringLiteral("Saraksts.xls"));
             xls.SetSheet(QStringLiteral("STUDENTI"));
             xls.AddColumn(QStringLiteral("Uzvārds"), TExcelExport::ftString);
             xls.SetValue(QStringLiteral("Uzvārds"), QStringLiteral("Ābele"));
             EXPECT_FALSE(xls.WriteRow());
             EXPECT_FALSE(xls.Close());
             return xls.ErrorText();
         },
         QStringLiteral("Failu \"Saraksts.xlsx\" neizdevās izveidot !!!\n")},
        {"Word document",
         [] {
             const FillResult r = FillTemplates({FillPass{QStringLiteral("Ligums.docx"), {}, std::nullopt}}, {});
             EXPECT_TRUE(r.file.isEmpty());
             EXPECT_TRUE(r.everyFails) << "a run would go on to the next document";
             return r.error;
         },
         QStringLiteral("Dokumentu neizdevās izveidot !!!\n")},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.writer);
        const QString told = w.told();
        EXPECT_TRUE(told.startsWith(w.failed + refusal)) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("\"\""))) << told.toStdString();
    }
    EXPECT_EQ(QDir(theirs()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
