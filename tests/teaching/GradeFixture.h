/*
 * Puts into the database the rows that the grade tests share, and offers helpers that add
 * students, grades and leave orders to them. SetUp keeps the new keys in the members and the
 * helpers read them, so a helper called before SetUp would write zero keys. The rows go in by
 * direct SQL, which leaves the teaching code out of the preparation; groupFilter and sheetRow then
 * carry the same keys to that code.
 */
#pragma once

#include "TimetableFixture.h"
#include "teaching/GradeSheets.h"

namespace kv::test {

// A programme with one course (code "K1", 2.5 credits, 4 ECTS, control kind
// 1, teacher "Bērziņa Anna"), two teachers, semesters of two study years and
// a group "A" of year 1.
class GradeTest : public TimetableTest {
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        programme = addProgramme("PR");
        // Import lines find this course by its code K1 and the teacher below by the personal code
        // 111111-11111, so changing either value breaks the import tests.
        course = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KODS, KREDITPUNKTI, ECTS_PUNKTI, KONTR_VEIDS, PASNIEDZEJI) "
                        "VALUES (:P, 'Matemātika', 'K1', 2.5, 4, 1, 'Bērziņa Anna') RETURNING ISN",
                        {{"P", programme}});
        teacher = insert("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS, PERS_KODS, AKADEM_AMATS) "
                         "VALUES ('Anna', 'Bērziņa', '111111-11111', 'docente') RETURNING ISN");
        teacher2 = insert("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS, PERS_KODS) VALUES ('Jānis', 'Ozols', '222222-22222') "
                          "RETURNING ISN");
        sem1 = semester(1, "2024/2025");
        sem2 = semester(2, "2024/2025");
        // Has the same number as sem1 and differs only in the study year, so a test can tell
        // whether the number alone was compared.
        semOld = semester(1, "2023/2024");
    }

    int semester(int number, const QString& year)
    {
        return insert("INSERT INTO N_SEMESTRI (MACIBU_GADS, ISSTUDPROGR, SEMESTRIS, GNOS) VALUES (:G, :P, :S, 'Sem') RETURNING ISN",
                      {{"G", year}, {"P", programme}, {"S", number}});
    }
    int student(const QString& first, const QString& last, const QString& group = "A", const QVariant& exmatriculated = {},
                const QVariant& personalCode = {}, const QVariant& plan = {})
    {
        // The year of study is fixed at 1, which is what groupFilter() asks for. The UPDATE after
        // it writes both columns even when the caller gave neither value.
        const int s = addStudent(programme, 1, group, first, last, QVariant(), exmatriculated);
        exec("UPDATE N_STUDENTS SET PERS_KODS = :K, INDIVID_PLANS = :PL WHERE ISN = :S",
             {{"K", personalCode}, {"PL", plan}, {"S", s}});
        return s;
    }
    // A grade row written straight into the table.
    int grade(int studentIsn, int semesterIsn, const QVariant& sheet = "1", int teacherIsn = 0, const QVariant& date = QDate(2025, 1, 10),
              int kind = 0, int mark = 0, const QString& year = "2024/2025", int courseIsn = 0)
    {
        // A zero course or teacher means the fixture's own, because a default argument cannot read
        // a member. The study year is not taken from the semester: a row in semOld needs
        // "2023/2024" passed as well.
        return insert("INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISPASNIEDZEJS, ISSEMESTRIS, MAC_GADS, DATUMS, ATZIME, VEIDS, LAPAS_NR) "
                      "VALUES (:S, :K, :T, :SEM, :G, :D, :A, :V, :L) RETURNING ISN",
                      {{"S", studentIsn}, {"K", courseIsn ? courseIsn : course}, {"T", teacherIsn ? teacherIsn : teacher},
                       {"SEM", semesterIsn}, {"G", year}, {"D", date}, {"A", mark}, {"V", kind}, {"L", sheet}});
    }
    // A signed academic-leave order of the student.
    void onLeave(int studentIsn)
    {
        // The leave is three linked rows, each needing the key of the one before: the order kind
        // with its leave flag, the header with its signing date, and the line that names the
        // student.
        const int kind = insert("INSERT INTO N_PAVELES (GNOS, AKADEMATVALIN_UZ) VALUES ('Atvaļinājums', 'T') RETURNING ISN");
        const int hd = insert("INSERT INTO O_PAVELE_HD (DATUMS, NUMURS, ISPAVELE, DATUMS_PARAKSTS) VALUES (:D, '1', :K, :D) RETURNING ISN",
                              {{"D", QDate(2024, 10, 1)}, {"K", kind}});
        insert("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS) VALUES (:H, :S) RETURNING ISN", {{"H", hd}, {"S", studentIsn}});
    }
    kv::teaching::GradeFilter groupFilter() const
    {
        // Fits a row made by student() and grade() with their default arguments in sem1.
        kv::teaching::GradeFilter f;
        f.programme = programme;
        f.courseYear = "1";
        f.group = "A";
        f.studyYear = "2024/2025";
        f.semester = sem1;
        f.sheetText = "1";
        f.course = course;
        return f;
    }
    kv::teaching::NewGradeRow sheetRow(int sheetNo = 1) const
    {
        kv::teaching::NewGradeRow r;
        r.course = course;
        r.teacher = teacher;
        r.studyYear = "2024/2025";
        r.date = QDate(2025, 1, 15);
        r.semester = sem1;
        r.kind = 1;
        r.sheetNo = sheetNo;
        return r;
    }
    static int logRows(const QString& key, int rowKey)
    {
        return count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE = 'O_ATZIMES' AND TAUSTINS = :T AND ISN_BAZE = :K",
                     {{"T", key}, {"K", rowKey}});
    }

    // The grade window on the group "A", semester 1 of 2024/2025.
    template <class GradeWindow>
    void choose(GradeWindow& w)
    {
        // Qt emits activated only for a user's choice, so it is emitted by hand here. The year
        // goes first because the semesters offered depend on it, and findData gives -1 for a key
        // that is not listed.
        w.cmbMacGads->setCurrentText("2024/2025");
        w.cmbMacGads->activated(w.cmbMacGads->currentIndex());
        w.ISSEMESTRIS->setCurrentIndex(w.ISSEMESTRIS->findData(sem1));
        w.ISSEMESTRIS->activated(w.ISSEMESTRIS->currentIndex());
        w.cmbDocetajs->setCurrentIndex(w.cmbDocetajs->findData(teacher));
    }

    int programme = 0, course = 0, teacher = 0, teacher2 = 0, sem1 = 0, sem2 = 0, semOld = 0;
};

} // namespace kv::test
