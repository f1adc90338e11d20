// A run over the students ticked in the list (a preview or a Word document
// each) stops when the desktop session ends (SIGTERM, the program's real
// handler) or the user presses "Pārtraukt": nothing is opened or written
// after the stop, and no preview window is left behind; at most one is
// open at a time however many students are ticked.
#include "affairs/StudentDocumentItems.h"
#include "affairs/printouts/PrintoutFixture.h"
#include "app/SessionEnd.h"
#include "core/FileViewing.h"
#include "core/PrintoutOpeners.h"
#include "core/Registry.h"
#include "core/ui/Progress.h"
#include "documents/WordEngine.h"
#include "platform/report/PreviewWindow.h"
#include "platform/settings/Settings.h"
#include "platform/word/DocxFixture.h"
#include "support/ProgramSeams.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>

namespace {

using kv::affairs::test::PrintoutTest;

int previewsAlive()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<kv::report::PreviewWindow*>(w) != nullptr;
    return n;
}

void pressStop()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
            d->findChild<QPushButton*>()->click();
}

// Stands in for the user at the real preview windows: counts each one shown
// and the most open at once; does `atShown` for each and, when that says
// so, closes it with Escape as the user would (through the window system,
// so a preview blocked by the run's progress would not take it: counted).
class PreviewUser : public QObject {
public:
    explicit PreviewUser(std::function<bool(int shown)> atShown) : m_atShown(std::move(atShown))
    {
        qApp->installEventFilter(this);
    }
    ~PreviewUser() override { qApp->removeEventFilter(this); }
    int shown = 0;
    int mostAlive = 0;
    int blocked = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<kv::report::PreviewWindow*>(o);
        if (w && e->type() == QEvent::Show) {
            ++shown;
            mostAlive = std::max(mostAlive, previewsAlive());
            // the preview is gone once its run takes the Escape: watched
            QTimer::singleShot(0, w, [this, w = QPointer<QWidget>(w), n = shown] {
                if (!m_atShown(n) || !w)
                    return;
                w->activateWindow(); // the user's click into it
                if (QTest::qWaitForWindowActive(w, 1000) && w)
                    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
                if (w && w->isVisible()) {
                    ++blocked;
                    w->close();
                }
            });
        }
        return false;
    }

private:
    std::function<bool(int)> m_atShown;
};

class StudentRuns : public PrintoutTest {
protected:
    void SetUp() override
    {
        PrintoutTest::SetUp();
        kv::report::SetPreviewFunction({}); // the real preview windows
        kv::test::setProgressShowDelay(0);
        keys = studentsOfOneName(1600);
    }
    void TearDown() override
    {
        kv::test::setProgressShowDelay({});
        kv::core::SetFileViewer({});
        kv::core::Registry::instance().clear();
        if (kv::app::EndedBySignal())
            kv::test::runApplicationAgain();
        kv::app::ForgetEndSignals();
        PrintoutTest::TearDown();
    }
    // from the student list, whose window the progress is modal to
    void studyCards()
    {
        list.show();
        kv::core::PrintoutRequest r;
        r.studentKeys = keys;
        r.parent = &list;
        kv::core::Registry::instance().openPrintout(QString::fromLatin1(kv::core::printout_ids::StudyCard), r);
    }
    QList<int> keys;
    QWidget list;
};

TEST_F(StudentRuns, PartrauktStopsThePreviewsWithOneWindowOpenAtATime)
{
    kv::affairs::RegisterAffairsPrintouts(kv::core::Registry::instance());
    PreviewUser user([](int n) {
        if (n == 40)
            pressStop();
        return true;
    });
    studyCards();
    EXPECT_EQ(user.shown, 40);
    EXPECT_EQ(user.mostAlive, 1);
    EXPECT_EQ(user.blocked, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(previewsAlive(), 0);
}

TEST_F(StudentRuns, ASessionEndStopsThePreviewsAndLeavesNoWindow)
{
    kv::affairs::RegisterAffairsPrintouts(kv::core::Registry::instance());
    kv::app::InstallSignalHandlers();
    kv::app::ListenForEndSignals(qApp);
    // the session ends while the user looks at the third preview
    PreviewUser user([](int n) {
        if (n < 3)
            return true;
        std::raise(SIGTERM);
        return false;
    });
    studyCards();
    EXPECT_TRUE(kv::app::EndedBySignal());
    EXPECT_EQ(user.shown, 3);
    EXPECT_EQ(user.mostAlive, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(previewsAlive(), 0);
}

TEST_F(StudentRuns, ASessionEndStopsTheDocuments)
{
    kv::affairs::RegisterStudentDocuments(kv::core::Registry::instance());
    kv::app::InstallSignalHandlers();
    kv::app::ListenForEndSignals(qApp);
    const QString out = tempPath("out");
    QDir().mkpath(out);
    kv::core::MainFormDati().ReportOutDir = out;
    kv::test::docx::Fixture f;
    f.body = kv::test::docx::p(QStringLiteral("<UZVARDS> <VARDS> <PERS_KODS>"));
    const QString templ = tempPath("StudijuKarte.docx");
    f.write(templ);
    prompts.files.push_back(templ);
    QStringList opened;
    kv::core::SetFileViewer([&](const QString& file) {
        opened << file;
        if (opened.size() == 3)
            std::raise(SIGTERM);
        return true;
    });
    kv::core::PrintoutRequest r;
    r.studentKeys = keys;
    const int told = prompts.messages.size();
    kv::core::Registry::instance().openPrintout(QString::fromLatin1(kv::core::printout_ids::StudyCardDocument), r);
    EXPECT_TRUE(kv::app::EndedBySignal());
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(prompts.messages.size(), told); // nobody is left to read a summary
}

} // namespace
