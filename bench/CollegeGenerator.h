#pragma once

// Fills a freshly migrated database with a college of realistic size:
// programmes with their semesters and courses, districts, students spread
// over programmes, courses and groups (some exmatriculated, some on leave),
// matriculation and other orders, study plans and grades.

#include "platform/prompts/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace kv::db { class Transaction; }

namespace kv::bench {

struct CollegeSize {
    int students = 20000;
    int programmes = 12;
    int coursesPerProgramme = 40;
    int districts = 110;
    int gradesPerStudent = 12;
    int planRowsPerStudent = 12;
};

struct College {
    QList<int> programmes;
    QList<int> districts;
    QStringList districtNames;
    int students = 0;
    int orderHeaders = 0;
    int orderLines = 0;
    int grades = 0;
    int planRows = 0;
};

// Writes the college through the session connection, committing in batches.
College GenerateCollege(const CollegeSize& size);

// `count` lines of the student file (30 fields, ";"), new personal codes
// starting at `firstCode`, matriculated on one order per programme.
QStringList StudentFileLines(const College& college, int count, int firstCode);

// Prompts that show nothing and answer "no": the benches run unattended.
class QuietPrompts : public kv::Prompts {
public:
    void message(const QString&, Icon, const QString&, QWidget*, const QString&) override {}
    void failure(const QString&, const QString&, QWidget*) override {}
    Answer ask(const QString&, Buttons, const QString&, Icon, QWidget*, Answer) override { return Answer::No; }
    QString openFile(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QStringList openFiles(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QString folder(const QString&, const QString&, QWidget*) override { return {}; }
};

// A bench's own temporary folder: it holds the settings and every file the
// bench writes, and the quiet prompts are installed while it lives.
class BenchFolder {
public:
    BenchFolder();
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QuietPrompts m_prompts;
};

// The set-up's writes: one unit of work on the session connection, begun on
// first use and committed by CommitBatch.
kv::db::Transaction& BatchTransaction();
void CommitBatch();

// Wall time of one run, in seconds.
double Seconds(const std::function<void()>& work);
// The shortest wall time of `runs` runs, in seconds.
double BestOf(int runs, const std::function<void()>& work);

// The most memory the process has held so far (its peak resident set), in
// megabytes; every bench prints it last, so a path that holds more than its
// rows need shows.
double PeakResidentMegabytes();
void PrintPeakMemory();

// A new college database at `path`, opened as the session's database with
// ADMIN logged in, its placeholder rows and order kinds in place.
void OpenNewCollegeDatabase(const QString& path);

} // namespace kv::bench
