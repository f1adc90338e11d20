/*
 * Prepares the database that the master-data tests share and gives them short ways to fill and
 * read it. SetUp lets DbTest build the database and then commits the placeholder rows, so a test
 * starts with those rows already in its tables. The add helpers insert straight through SQL, past
 * the editors and their checks, and return the new key for the next helper to use as owner:
 * programme, then course, then topic. The reading helpers look at tables and at the operation log,
 * and asUser changes the session data shared by the windows.
 */
#pragma once

#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QTimer>
#include <functional>

namespace kv::test {

// A migrated database with every placeholder row, as the main window's
// start-up leaves it, and small helpers to add master data.
class MasterDataTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
        // N_SEMESTRI gets its placeholder by a call of its own, in a second unit of work after the
        // first is committed.
        committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRow(tr, QStringLiteral("N_SEMESTRI")); });
    }

    // The statement must end in RETURNING ISN, as the value it returns is handed on as the new
    // row's key.
    static int insert(const QString& sql, const QVariantMap& params = {})
    {
        return kv::test::DbTest::insertRow(sql, params);
    }
    static int addProgramme(const QString& name, const QString& code = {}, const QString& shortName = {})
    {
        return insert("INSERT INTO N_STUDPROGR (GNOS, KODS, INOS, KLASIFNOS) VALUES (:G, :K, :I, 'K') RETURNING ISN",
                      {{"G", name}, {"K", code}, {"I", shortName}});
    }
    // The semester is a QVariant so that a course can be stored without one. ISSEMESTRIS is not
    // filled here.
    static int addCourse(int programme, const QString& name, const QVariant& semester = {}, const QString& code = {})
    {
        return insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, SEMESTRIS, KODS) VALUES (:P, :G, :S, :K) RETURNING ISN",
                      {{"P", programme}, {"G", name}, {"S", semester}, {"K", code}});
    }
    static int addTopic(int course, const QString& name, const QString& code = {})
    {
        return insert("INSERT INTO N_TEMA (ISSTUDKURSS, GNOS, KODS) VALUES (:C, :G, :K) RETURNING ISN",
                      {{"C", course}, {"G", name}, {"K", code}});
    }
    // Programme 1 is the placeholder row, for semesters whose programme does not matter.
    static int addSemester(const QString& year, int number, const QString& name, int programme = 1)
    {
        return insert("INSERT INTO N_SEMESTRI (MACIBU_GADS, SEMESTRIS, GNOS, ISSTUDPROGR) VALUES (:Y, :N, :G, :P) RETURNING ISN",
                      {{"Y", year}, {"N", number}, {"G", name}, {"P", programme}});
    }
    // An empty personal code is stored as NULL and not as an empty text.
    static int addTeacher(const QString& name, const QString& surname, const QString& code = {}, const QVariant& left = {})
    {
        return insert("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS, PERS_KODS, BEIG_DAT) VALUES (:V, :U, :P, :B) RETURNING ISN",
                      {{"V", name}, {"U", surname}, {"P", code.isEmpty() ? QVariant() : QVariant(code)}, {"B", left}});
    }
    // Reads any single whole number, not only a COUNT: the tests use it for stored keys as well.
    // NULL reads as 0.
    static int count(const QString& sql, const QVariantMap& params = {}) { return scalar(sql, params).toInt(); }
    // Log rows of a table with a key ("J", "L", "D").
    static int logRows(const QString& table, const QString& key)
    {
        return count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE = :B AND TAUSTINS = :K", {{"B", table}, {"K", key}});
    }
    // The user stays set in the shared session data, so call it before the window under test is
    // built.
    static void asUser(const QString& rights)
    {
        kv::core::MainFormDati().UserName = QStringLiteral("LIETOTAJS");
        kv::core::MainFormDati().UserRights = rights;
    }
};

// Types text key by key as the keyboard does (Latvian letters included).
inline void typeText(QWidget* field, const QString& text)
{
    // Each event carries the letter as its text with key code 0, so a letter without a key code of
    // its own takes the same path as a plain one. The events go directly to the field.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &release);
    }
}


} // namespace kv::test
