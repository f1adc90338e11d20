#include "masterdata/imports/StudentCsvImport.h"

#include "masterdata/MasterTables.h"
#include "masterdata/StudentTables.h"

#include "core/ui/ImportLines.h"

#include "core/MyProcLookups.h"
#include "core/OperationLog.h"
#include "core/OrderPlacement.h"
#include "core/Session.h"
#include "core/ui/Progress.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QHash>
#include <memory>

namespace kv::masterdata {

namespace {

using kv::db::Query;

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString lineStart(const QString& line)
{
    return quoted(line.left(30));
}

} // namespace


int MatriculationOrderKind()
{
    const QVariant kind = Query::scalar(kv::core::sessionTransaction(),
        QStringLiteral("SELECT FIRST 1 ISN FROM N_PAVELES WHERE IMATRIKULACIJA = 'T' ORDER BY ISN"));
    return kind.isValid() ? kind.toInt() : 1;
}

namespace {


// Lines are written in batches (kv::ui::ImportBatch): a transaction
// committed every few hundred accepted lines, each line in a savepoint of its
// own, so a refused line leaves nothing while the import does not pay a
// commit per line.
class LineImporter {
public:
    LineImporter(StudentImportReport& report, int orderKind, const DuplicateStudentAnswer& addAgain)
        : m_report(report)
        , m_batch(kv::core::sessionConnection(), report)
        , m_kind(orderKind)
        , m_addAgain(addAgain)
        , m_students(tables::N_STUDENTS())
        , m_districtWidth(tables::N_RAJONS().width(QStringLiteral("GNOS")))
    {
    }

    // Makes the accepted lines of the current batch permanent.
    bool commitBatch() { return m_batch.finish(); }

    // Whether to go on with the next line.
    bool run(int lineNo, const QString& line)
    {
        StudentCsvRecord rec = ParseStudentCsvLine(line);
        if (rec.refusal.isEmpty())
            rec.refusal = tooLong(rec);
        if (!rec.refusal.isEmpty()) {
            refuse(lineNo, lineStart(line) + QStringLiteral(": ") + rec.refusal);
            return true;
        }
        const QString code = rec.values.value(QStringLiteral("PERS_KODS")).toString();
        const QString first = rec.values.value(QStringLiteral("VARDS")).toString();
        const QString last = rec.values.value(QStringLiteral("UZVARDS")).toString();
        QList<int> existing;
        try {
            existing = kv::core::StudentsWithCode(m_batch.transaction(), code);
        } catch (const std::exception& e) {
            return stop(lineNo, line, e);
        }
        if (!existing.isEmpty()) {
            bool again = false;
            // the lines before are stored first: nothing of the import (an
            // order header another workstation may be signing) waits for the answer
            if (!m_batch.ask([&] {
                    kv::core::ChooseStudentWithCode(code, existing); // several with the code: the chooser first
                    again = m_addAgain && m_addAgain(first, last);
                }))
                return false;
            if (!again) {
                ++m_report.skipped;
                return true;
            }
        }

        auto& tr = m_batch.transaction();
        kv::db::Savepoint unit(tr); // leaving without commit() undoes the whole line
        QString newDistrict; // a district this line adds, known to later lines once the line is taken
        int newDistrictKey = 0;
        try {
            int districtKey = m_districts.value(rec.districtName);
            if (districtKey == 0) {
                districtKey = district(tr, rec.districtName);
                newDistrict = rec.districtName;
                newDistrictKey = districtKey;
            }
            rec.values.insert(QStringLiteral("ISRAJONS"), districtKey);
            rec.values.insert(QStringLiteral("ISSTUDPROGR"), programme(tr, rec.programmeCode));
        } catch (const std::exception& e) {
            return stop(lineNo, line, e);
        }
        QString remark;
        int key = 0;
        try {
            key = insertStudent(tr, rec.values);
            kv::core::WriteOperationLog(tr, QStringLiteral("J"), first + u' ' + last, QStringLiteral("N_STUDENTS"),
                                        kv::clock::today().startOfDay(), key, QStringLiteral("No CSV"));
            std::pair<QString, int> header;
            const QString refusal = putOnOrder(tr, key, rec.values, &remark, &header);
            if (!refusal.isEmpty()) {
                refuse(lineNo, lineStart(line) + QStringLiteral(": ") + refusal);
                return true;
            }
            unit.commit();
            if (newDistrictKey != 0)
                m_districts.insert(newDistrict, newDistrictKey);
            if (header.second != 0)
                m_headers.insert(header.first, header.second);
        } catch (const kv::db::DbError& e) {
            // a lock is another workstation's doing, not the file's
            refuse(lineNo, e.isLockConflict()
                               ? QStringLiteral("%1: %2").arg(lineStart(line), kv::ui::ImportWriteRefusal(e))
                               : QStringLiteral("Kaut kas nav kārtībā !!! %1: %2").arg(lineStart(line), e.serverText()));
            return true;
        } catch (const std::exception& e) {
            refuse(lineNo, QStringLiteral("Kaut kas nav kārtībā !!! %1: %2").arg(lineStart(line), errorText(e)));
            return true;
        }
        return m_batch.accepted(lineNo, line, [this, lineNo, key, warnings = rec.warnings, remark] {
            m_report.keys << key;
            ++m_report.imported;
            for (const QString& w : warnings)
                m_report.notes << ImportNote{lineNo, w};
            if (!remark.isEmpty()) {
                ++m_report.incomplete;
                m_report.notes << ImportNote{lineNo, remark};
            }
        });
    }

private:
    StudentImportReport& m_report;
    kv::ui::ImportBatch m_batch;
    int m_kind;
    const DuplicateStudentAnswer& m_addAgain;
    // the widths of the table descriptions the editors write with too
    const kv::core::TableDef& m_students;
    int m_districtWidth;

    // A text longer than its column is refused here, before it can stop the
    // personal-code lookup or fail half way through the line.
    QString tooLong(const StudentCsvRecord& rec) const
    {
        const QStringList& columns = StudentCsvColumns();
        for (int i = 0; i < columns.size(); ++i) {
            const int width = m_students.width(columns[i]);
            const QVariant v = rec.values.value(columns[i]);
            if (width > 0 && v.typeId() == QMetaType::QString && v.toString().size() > width)
                return QStringLiteral("%1. lauks garāks par %2 zīmēm").arg(i + 1).arg(width);
        }
        if (m_districtWidth > 0 && rec.districtName.size() > m_districtWidth)
            return QStringLiteral("4. lauks garāks par %1 zīmēm").arg(m_districtWidth);
        return {};
    }

    static QString errorText(const std::exception& e)
    {
        if (const auto* db = dynamic_cast<const kv::db::DbError*>(&e))
            return db->serverText();
        return QString::fromUtf8(e.what());
    }

    void refuse(int lineNo, const QString& text) { m_report.refused << ImportNote{lineNo, text}; }

    bool stop(int lineNo, const QString& line, const std::exception& e)
    {
        refuse(lineNo, QStringLiteral("Kaut kas nav kārtībā !!! %1: %2").arg(quoted(line), errorText(e)));
        m_report.stopped = true;
        return false;
    }

    // The lookups of one import: the many lines of one file name the same few
    // districts and programmes, so each is read once (a district the import
    // adds is remembered only once its line is taken); every statement of a
    // line is prepared once per batch (m_kept).
    QHash<QString, int> m_districts;
    QHash<QString, int> m_programmes;
    // the order header of each date and number, once a line put a student on it
    QHash<QString, int> m_headers;

    int programme(kv::db::Transaction& tr, const QString& code)
    {
        if (code.isEmpty())
            return 1;
        const auto it = m_programmes.constFind(code);
        if (it != m_programmes.constEnd())
            return it.value();
        const int found = kv::core::FindIsnByCode(tr, code, kv::core::CodeProgrammeKey);
        const int key = found != 0 ? found : 1;
        m_programmes.insert(code, key);
        return key;
    }

    static int district(kv::db::Transaction& tr, const QString& name)
    {
        const int found = kv::core::FindIsnByCode(tr, name, kv::core::CodeDistrict);
        if (found != 0)
            return found;
        return Query::insertReturningIsn(tr,
                                         QStringLiteral("INSERT INTO N_RAJONS (GNOS) VALUES (:GNOS) RETURNING ISN"),
                                         {{QStringLiteral("GNOS"), name}});
    }

    static int insertStudent(kv::db::Transaction& tr, const QVariantMap& values)
    {
        static const QString sql = [] {
            const QStringList& cols = StudentCsvColumns();
            QStringList params;
            for (const QString& c : cols)
                params << u':' + c;
            return QStringLiteral("INSERT INTO N_STUDENTS (%1) VALUES (%2) RETURNING ISN")
                .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
        }();
        return Query::insertReturningIsn(tr, sql, values);
    }

    // Puts the new student on the matriculation order of its number and date.
    // Returns why it could not (the line is then refused); a line without a
    // number or date is taken without an order and says so in `remark`.
    QString putOnOrder(kv::db::Transaction& tr, int studentKey, const QVariantMap& values, QString* remark,
                       std::pair<QString, int>* header) const
    {
        kv::core::OrderPlacementRequest q;
        q.studentIsn = studentKey;
        q.kindIsn = m_kind;
        q.orderDate = values.value(QStringLiteral("IMATRIK_DAT")).toDate();
        q.number = values.value(QStringLiteral("IMATRIK_NR")).toString();
        q.wording = QStringLiteral("Ieskaitīt studentos");
        q.grounds = QStringLiteral("Uzņemšanas komisijas protokols...");
        q.programmeIsn = values.value(QStringLiteral("ISSTUDPROGR")).toInt();
        q.course = values.value(QStringLiteral("KURSS")).toInt();
        q.group = values.value(QStringLiteral("GRUPA")).toString();
        // the many students of one order need its header looked up once
        header->first = q.orderDate.toString(Qt::ISODate) + u'|' + q.number;
        q.headerIsn = m_headers.value(header->first);
        const kv::core::OrderPlacement p = kv::core::PlaceStudentOnOrder(tr, q);
        header->second = p.headerIsn;
        if (p.outcome == kv::core::OrderPlacement::NotOrdered) {
            *remark = QStringLiteral("Students importēts bez imatrikulācijas rīkojuma: %1").arg(p.reason);
            return {};
        }
        if (p.outcome == kv::core::OrderPlacement::Refused)
            return QStringLiteral("studentu neizdevās ielikt imatrikulācijas rīkojumā (%1)").arg(p.reason);
        return {};
    }
};

} // namespace

StudentImportReport ImportStudentLines(const QStringList& lines, kv::ui::Progress& progress,
                                       const DuplicateStudentAnswer& addAgain)
{
    StudentImportReport report;
    report.lines = int(lines.size());
    std::unique_ptr<LineImporter> importer;
    try {
        importer = std::make_unique<LineImporter>(report, MatriculationOrderKind(), addAgain);
    } catch (const kv::db::DbError& e) {
        report.refused << ImportNote{0, QStringLiteral("Kaut kas nav kārtībā !!! %1").arg(e.serverText())};
        report.stopped = true;
        return report;
    }
    report.cancelled = !kv::ui::ForEachImportLine(lines, progress, [&](int number, const QString& line) {
        if (IsEmptyStudentLine(line)) {
            ++report.emptyLines;
            return true;
        }
        return importer->run(number, line);
    });
    // what was accepted before a cancel or a stop is kept, as the report says
    importer->commitBatch();
    return report;
}

StudentImportReport ImportStudentCsvFile(const QString& path, kv::ui::Progress& progress,
                                         const DuplicateStudentAnswer& addAgain)
{
    QStringList lines;
    const StudentImportReport read = kv::ui::ReadImportFile(path, &lines);
    if (!read.fileError.isEmpty())
        return read;
    return ImportStudentLines(lines, progress, addAgain);
}

kv::ui::ImportWording StudentImportWording()
{
    kv::ui::ImportWording wording;
    wording.imported = QStringLiteral("Importēti studenti");
    wording.skipped = QStringLiteral("Izlaisti atkārtoti studenti");
    wording.incomplete = QStringLiteral("Importēti bez imatrikulācijas rīkojuma");
    return wording;
}

} // namespace kv::masterdata
