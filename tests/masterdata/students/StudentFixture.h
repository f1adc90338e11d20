#pragma once

#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <ostream>

namespace kv::test {

// A database with the placeholder rows, a settings row, and helpers that
// write the rows the student register reads.
class StudentDbTest : public DbTest {
protected:
    void SetUp() override;

    static int addProgramme(const QString& name, const QString& shortName);
    static int addDistrict(const QString& name);
    // A student ready to be saved by the card (programme, course, group, district set).
    static int addStudent(const QString& firstName, const QString& surname, const QVariantMap& more = {});
    static int addSemester(int programmeIsn, const QString& studyYear, int semester, const QString& name);
    static int count(const QString& table, const QString& where = QStringLiteral("1=1"), const QVariantMap& params = {});
    // Operation-log rows of a table: "KEY|NUMBER|ROWKEY|NOTE", oldest first.
    static QStringList logRows(const QString& table);
    // Makes the session's user a limited one with that rights string.
    static void actAs(const QString& name, const QString& rights);
    static void commit();

    // A picture of one colour in a format ("JPEG", "BMP", "PNG"), as bytes and written to a file.
    static QByteArray pictureBytes(const char* format, QColor colour = Qt::red, QSize size = {16, 12});
    QString pictureFile(const QString& name, const char* format, QColor colour = Qt::red);

    int programme = 0;
    int district = 0;
};

} // namespace kv::test
