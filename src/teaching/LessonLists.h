#pragma once

// The lists the lesson editor offers, read anew at each showing: the course
// years and groups the students have, and the programmes, study courses,
// topics of a course, teachers and rooms (the placeholder rows left out),
// each with the text its drop-down shows.

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

struct LessonChoice {
    int key = 0;
    QString text;
    bool operator==(const LessonChoice&) const = default;
};

// Course years above 0, ascending.
QStringList LessonCourseYears(kv::db::Transaction& tr);
// Groups that are neither empty nor NULL, in Latvian order.
QStringList LessonGroups(kv::db::Transaction& tr);
// Short name (its first 10 characters), a blank and the name; by name.
QList<LessonChoice> LessonProgrammes(kv::db::Transaction& tr);
// Code (when there is one), a blank and the name; every programme's courses, by name.
QList<LessonChoice> LessonStudyCourses(kv::db::Transaction& tr);
// The topics of one study course, by name.
QList<LessonChoice> LessonTopics(kv::db::Transaction& tr, int studyCourse);
// Surname and first name (each at most 50 characters); current and former teachers alike.
QList<LessonChoice> LessonTeachers(kv::db::Transaction& tr);
// Code, a blank and the name; by code, then name.
QList<LessonChoice> LessonRooms(kv::db::Transaction& tr);

} // namespace kv::teaching
