#pragma once

#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"
#include "teaching/Lessons.h"

namespace kv::test {

// A database as the start-up leaves it, with a settings row holding three
// lesson slots (8.30 - 10.05, 10.15 - 11.50, 12.30 - 14.05) and work days
// Monday to Friday, and small helpers for master data and lessons.
class TimetableTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        committed([](kv::db::Transaction& t) { kv::core::EnsurePlaceholderRows(t); });
        exec("INSERT INTO N_ISI (ISN, ORGNOS, LAIKS1_NO, LAIKS1_LIDZ, LAIKS2_NO, LAIKS2_LIDZ, LAIKS3_NO, LAIKS3_LIDZ, "
             "WORKDAY_1, WORKDAY_2, WORKDAY_3, WORKDAY_4, WORKDAY_5, WORKDAY_6, WORKDAY_7) "
             "VALUES (10, 'Koledža', 8.30, 10.05, 10.15, 11.50, 12.30, 14.05, 'T', 'T', 'T', 'T', 'T', 'F', 'F')");
    }

    // The session's read-only list transaction: reads see what is committed.
    static kv::db::Transaction& tr() { return kv::core::sessionTransaction(); }
    // Each helper below writes in a unit of work of its own, committed.
    static int insert(const QString& sql, const QVariantMap& params = {}) { return insertRow(sql, params); }
    static int addProgramme(const QString& shortName, const QString& name = {})
    {
        return insert("INSERT INTO N_STUDPROGR (GNOS, INOS, KLASIFNOS) VALUES (:G, :I, 'K') RETURNING ISN",
                      {{"G", name.isEmpty() ? shortName + " programma" : name}, {"I", shortName}});
    }
    static int addCourse(int programme, const QString& name, const QString& code = {})
    {
        return insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KODS) VALUES (:P, :G, :K) RETURNING ISN",
                      {{"P", programme}, {"G", name}, {"K", code.isEmpty() ? QVariant() : QVariant(code)}});
    }
    static int addTopic(int course, const QString& name)
    {
        return insert("INSERT INTO N_TEMA (ISSTUDKURSS, GNOS) VALUES (:C, :G) RETURNING ISN", {{"C", course}, {"G", name}});
    }
    static int addTeacher(const QString& first, const QString& last)
    {
        return insert("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS) VALUES (:V, :U) RETURNING ISN", {{"V", first}, {"U", last}});
    }
    static int addRoom(const QString& code, const QString& name = {})
    {
        return insert("INSERT INTO N_TELPA (KODS, GNOS) VALUES (:K, :G) RETURNING ISN",
                      {{"K", code}, {"G", name.isEmpty() ? "Telpa " + code : name}});
    }
    static int addStudent(int programme, int year, const QString& group, const QString& first, const QString& last,
                          const QVariant& mail, const QVariant& exmatriculated = {})
    {
        return insert("INSERT INTO N_STUDENTS (VARDS, UZVARDS, ISSTUDPROGR, KURSS, GRUPA, E_MAIL, IMATRIK_NR, EKSMATRIK_NR) "
                      "VALUES (:V, :U, :P, :K, :G, :M, 'I-1', :E) RETURNING ISN",
                      {{"V", first}, {"U", last}, {"P", programme}, {"K", year}, {"G", group}, {"M", mail},
                       {"E", exmatriculated}});
    }
    // A stored lesson, written straight into the table.
    static int addLesson(const kv::teaching::Lesson& l, int deleted = 0)
    {
        return insert("INSERT INTO O_STUNDAS (ISSTUDPROGR, KURSS, GRUPA, ISSTUDKURSS, ISTEMA, ISPASNIEDZEJS, ISTELPA, "
                      "DATUMS, LAIKS_NO, LAIKS_LIDZ, PIEZIMES, DZESTS) VALUES (:P, :K, :G, :C, :T, :L, :R, :D, :F, :U, :N, :X) "
                      "RETURNING ISN",
                      {{"P", l.programme}, {"K", l.courseYear}, {"G", l.group}, {"C", l.studyCourse},
                       {"T", l.topic > 1 ? QVariant(l.topic) : QVariant()}, {"L", l.teacher}, {"R", l.room},
                       {"D", l.date}, {"F", l.from}, {"U", l.to}, {"N", l.notes.isEmpty() ? QVariant() : QVariant(l.notes)},
                       {"X", deleted}});
    }
    // What came of a lesson editor's save.
    struct LessonSave {
        enum Outcome { Saved, Refused, Declined, Changed, Failed } outcome = Failed;
        int key = 0;
        QString message; // Refused: why; Changed: the editor's message
        QString field;   // Refused: the control sent to
        QStringList asked;
        kv::ui::WriteFailure failure; // Failed: the database's refusal
    };
    // The lesson editor's save as the window runs it on `e` (opened on the
    // lesson, or on 0 for a new one): the lesson's values go into the record,
    // the checks run, the clash questions are answered from `answers` (none
    // left: No), then the row and its log row are written in a unit of work.
    static LessonSave saveLesson(kv::ui::RecordEditing& e, const kv::teaching::Lesson& values, QList<bool> answers = {})
    {
        LessonSave out;
        const kv::core::Record r = kv::teaching::LessonRecord(values);
        for (auto it = r.cbegin(); it != r.cend(); ++it)
            e.record()[it.key()] = it.value();
        const kv::ui::SaveResult checked = e.check();
        if (!checked.ok) {
            out.outcome = LessonSave::Refused;
            out.message = checked.message;
            out.field = checked.focusField;
            return out;
        }
        out.asked = kv::teaching::ClashQuestions(kv::core::sessionTransaction(), kv::teaching::LessonOf(e.record()));
        for (int i = 0; i < out.asked.size(); ++i)
            if (answers.isEmpty() || !answers.takeFirst()) {
                out.asked = out.asked.mid(0, i + 1);
                out.outcome = LessonSave::Declined;
                return out;
            }
        const kv::ui::SaveResult saved = e.save();
        out.key = saved.key;
        out.message = saved.message.isEmpty() ? saved.error : saved.message;
        out.field = saved.focusField;
        out.failure = saved.failure;
        out.outcome = saved.ok ? LessonSave::Saved
                      : saved.conflict ? LessonSave::Changed
                      : !saved.message.isEmpty() ? LessonSave::Refused
                                                 : LessonSave::Failed;
        return out;
    }
    // A new lesson through the editor.
    static LessonSave saveNewLesson(const kv::teaching::Lesson& l, QList<bool> answers = {})
    {
        kv::ui::RecordEditing e(kv::teaching::LessonEditorSpec([l] { return l; }));
        e.open(0);
        return saveLesson(e, l, std::move(answers));
    }
    static int count(const QString& sql, const QVariantMap& params = {}) { return scalar(sql, params).toInt(); }
    static int liveLessons()
    {
        return count("SELECT COUNT(*) FROM O_STUNDAS WHERE DZESTS IS NULL OR DZESTS = 0");
    }
};

} // namespace kv::test
