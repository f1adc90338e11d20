#include "core/ui/RecordEditing.h"

#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

namespace kv::ui {

using kv::core::Record;
using kv::core::RecordStore;
using kv::core::TableDef;

bool IsEmptyValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty();
    return false;
}

RecordEditing::RecordEditing(EditorSpec spec)
    : m_spec(std::move(spec))
    , m_store(*m_spec.table)
{
}

bool RecordEditing::open(int editKey)
{
    const auto& s = kv::core::MainFormDati();
    const QDateTime now = kv::clock::now();
    m_key = 0;
    m_sourceKey = 0;
    m_mode = EditMode::None;
    m_record.clear();
    auto stampNew = [&](Record& r) {
        for (const char* c : {"ISUSER_NEW", "ISUSER_EDIT"})
            if (m_spec.table->has(QLatin1String(c)))
                r[QLatin1String(c)] = s.UserIsn;
        for (const char* c : {"IEVDAT_NEW", "IEVDAT_EDIT"})
            if (m_spec.table->has(QLatin1String(c)))
                r[QLatin1String(c)] = now;
    };
    const QString keyCol = m_spec.table->keyColumn;
    if (editKey == 0) {
        m_record = m_store.blank();
        stampNew(m_record);
        if (m_spec.startValues)
            m_spec.startValues(m_record);
        m_mode = EditMode::New;
        return true;
    }
    if (editKey < 0) {
        // the copy lives only here until it is saved; closing leaves nothing behind
        m_record = m_store.load(-editKey);
        if (m_record.isEmpty())
            return false;
        m_record[keyCol] = QVariant();
        stampNew(m_record);
        m_sourceKey = -editKey;
        m_mode = EditMode::Copy;
        return true;
    }
    m_record = m_store.load(editKey);
    if (m_record.isEmpty())
        return false;
    if (m_spec.table->has(QStringLiteral("ISUSER_EDIT")))
        m_record[QStringLiteral("ISUSER_EDIT")] = s.UserIsn;
    if (m_spec.table->has(QStringLiteral("IEVDAT_EDIT")))
        m_record[QStringLiteral("IEVDAT_EDIT")] = now;
    m_key = editKey;
    m_mode = EditMode::Edit;
    return true;
}

SaveResult RecordEditing::check() const
{
    SaveResult r;
    for (const FieldCheck& c : m_spec.checks) {
        if (c.fails && c.fails(m_record)) {
            r.message = c.message;
            r.focusField = c.field;
            return r;
        }
    }
    r.ok = true;
    return r;
}

SaveResult RecordEditing::save()
{
    SaveResult r = check();
    if (!r.ok || m_mode == EditMode::None) {
        r.ok = false;
        return r;
    }
    r.ok = false;
    Record work = m_record;
    const bool inserting = m_key == 0;
    try {
        kv::db::UnitOfWork unit(kv::core::sessionTransaction());
        if (m_spec.beforeWrite)
            m_spec.beforeWrite(work);
        int key = m_key;
        if (inserting) {
            key = m_store.insert(work);
            if (m_mode == EditMode::Copy)
                m_store.copyOtherColumns(m_sourceKey, key);
        } else {
            work[m_spec.table->keyColumn] = key;
            m_store.update(work);
        }
        work[m_spec.table->keyColumn] = key;
        if (m_spec.afterWrite)
            m_spec.afterWrite(work, key);
        if (m_spec.log) {
            const QString number = m_spec.logNumber ? m_spec.logNumber(work) : work.value(QStringLiteral("GNOS")).toString();
            kv::core::WriteOperationLog(inserting ? QStringLiteral("J") : QStringLiteral("L"), number, m_spec.table->name,
                                        QDateTime(kv::clock::today(), QTime(0, 0)), key);
        }
        unit.commit();
        m_record = work;
        m_key = key;
        r.ok = true;
        r.key = key;
        return r;
    } catch (const kv::db::DbError& e) {
        r.error = e.serverText();
        return r;
    }
}

RecordEditing::ColumnWrite RecordEditing::writeColumnsNow(const Record& values, QString* error)
{
    auto keep = [&] {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_record[it.key()] = it.value();
    };
    if (m_key == 0) {
        keep();
        return ColumnWrite::Pending;
    }
    try {
        kv::db::UnitOfWork unit(kv::core::sessionTransaction());
        m_store.updateColumns(m_key, values);
        unit.commit();
        keep();
        return ColumnWrite::Stored;
    } catch (const kv::db::DbError& e) {
        if (error)
            *error = e.serverText();
        return ColumnWrite::Failed;
    }
}

} // namespace kv::ui
