#pragma once

// The look-up lists of the e-learning windows, each read by one function:
// the courses, the topics (all, or of one course), the authors of materials
// or tests, and the live tests or materials by title. Each gives key and text
// in the order the windows show them.

#include "core/RecordStore.h"

#include <QList>
#include <QPair>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::elearning {

using KeyedTexts = QList<QPair<int, QString>>;

// Every course (N_STUDKURSS), by name.
KeyedTexts Courses(kv::db::Transaction& tr);
// The topics of a course by name; a course below 0 gives every topic.
KeyedTexts Topics(kv::db::Transaction& tr, int course = -1);
// The course of a topic (0 when the topic is missing).
int CourseOfTopic(kv::db::Transaction& tr, int topic);
// The users who created rows of the table (deleted rows included), by user
// key, with their readable names (at most 50 characters).
KeyedTexts Authors(kv::db::Transaction& tr, const kv::core::TableDef& table);
// The live rows of the materials or tests table, by title; with an access
// restriction (an AccessibleTestsOrMaterials result) only the rows it opens.
KeyedTexts LiveTitles(kv::db::Transaction& tr, const kv::core::TableDef& table,
                      const QString& access = QStringLiteral("-1"));

} // namespace kv::elearning
