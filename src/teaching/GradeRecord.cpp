#include "teaching/GradeRecord.h"

#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "teaching/GradeSheets.h"

#include <QStringList>

namespace kv::teaching {

namespace {

using kv::db::Query;

bool isEmptyKey(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toInt() <= 0;
}

} // namespace

const QStringList& GradeRecordColumns()
{
    static const QStringList c{
        QStringLiteral("ISSTUDENTS"), QStringLiteral("ISSTUDKURSS"), QStringLiteral("ISPASNIEDZEJS"),
        QStringLiteral("PASN_AKADEM_AMATS"), QStringLiteral("DATUMS"), QStringLiteral("TERMINS"), QStringLiteral("IESUT_DAT"),
        QStringLiteral("IRTERMINA"), QStringLiteral("TERM_MAC_GADS"), QStringLiteral("ATZIME"), QStringLiteral("VEIDS"),
        QStringLiteral("MAC_GADS"), QStringLiteral("ISSEMESTRIS"), QStringLiteral("SEMESTRIS"), QStringLiteral("KREDITPUNKTI"),
        QStringLiteral("ECTS_PUNKTI"), QStringLiteral("LAPAS_NR"), QStringLiteral("ATZ_UZ_DIPLOMA")};
    return c;
}

std::optional<QVariantMap> LoadGrade(kv::db::Transaction& tr, int isn)
{
    const kv::db::RowSet rs = Query::select(tr, QStringLiteral("SELECT ISN, %1 FROM O_ATZIMES WHERE ISN = :ISN")
                                                    .arg(GradeRecordColumns().join(QStringLiteral(", "))),
                                            {{QStringLiteral("ISN"), isn}});
    if (rs.isEmpty())
        return std::nullopt;
    QVariantMap m;
    for (int i = 0; i < rs.columns.size(); ++i)
        m.insert(rs.columns[i], rs.rows[0].value(i));
    return m;
}

QVariantMap NewGrade(int student)
{
    return {{QStringLiteral("ISSTUDENTS"), student}};
}

std::optional<QVariantMap> CopyOfGrade(kv::db::Transaction& tr, int isn)
{
    std::optional<QVariantMap> m = LoadGrade(tr, isn);
    if (m)
        m->remove(QStringLiteral("ISN"));
    return m;
}

GradeSaveResult SaveGrade(kv::db::Transaction& tr, const QVariantMap& original, const QVariantMap& current)
{
    GradeSaveResult r;
    auto v = [&](const char* c) { return current.value(QString::fromLatin1(c)); };
    if (isEmptyKey(v("ISSTUDKURSS"))) {
        r.message = QStringLiteral("Nav ievadīts studiju kursa nosaukums !!!");
        r.field = QStringLiteral("ISSTUDKURSS");
        return r;
    }
    if (isEmptyKey(v("ISPASNIEDZEJS"))) {
        r.message = QStringLiteral("Nav ievadīts docētājs !!!");
        r.field = QStringLiteral("cmbDocetajs");
        return r;
    }
    r.message = CheckGradeValues(v("ATZIME"), v("KREDITPUNKTI"), v("ECTS_PUNKTI"));
    if (!r.message.isEmpty()) {
        r.field = QStringLiteral("ATZIME");
        return r;
    }
    const int key = current.value(QStringLiteral("ISN")).toInt();
    if (Query::scalar(tr, QStringLiteral(
            "SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDENTS = :S AND ISSTUDKURSS = :K "
            "AND ISSEMESTRIS IS NOT DISTINCT FROM :SEM AND MAC_GADS IS NOT DISTINCT FROM :G AND ISN <> :ISN"),
            {{QStringLiteral("S"), v("ISSTUDENTS")}, {QStringLiteral("K"), v("ISSTUDKURSS")},
             {QStringLiteral("SEM"), isEmptyKey(v("ISSEMESTRIS")) ? QVariant() : v("ISSEMESTRIS")},
             {QStringLiteral("G"), v("MAC_GADS").toString().isEmpty() ? QVariant() : v("MAC_GADS")},
             {QStringLiteral("ISN"), key}}).toInt() > 0) {
        r.message = QStringLiteral("Šāds studiju kurss šajā semestrī un mācību gadā jau ir ievadīts !");
        r.field = QStringLiteral("ISSTUDKURSS");
        return r;
    }
    const int user = kv::core::MainFormDati().UserIsn;
    const QDateTime now = kv::clock::now();
    QVariantMap params;
    if (key <= 0) {
        QStringList cols, vals;
        for (const QString& c : GradeRecordColumns()) {
            if (!current.contains(c))
                continue;
            cols << c;
            vals << u':' + c;
            params.insert(c, current.value(c));
        }
        cols << QStringLiteral("ISUSER_NEW") << QStringLiteral("IEVDAT_NEW") << QStringLiteral("ISUSER_EDIT") << QStringLiteral("IEVDAT_EDIT");
        vals << QStringLiteral(":USR") << QStringLiteral(":NOW") << QStringLiteral(":USR") << QStringLiteral(":NOW");
        params.insert(QStringLiteral("USR"), user);
        params.insert(QStringLiteral("NOW"), now);
        r.key = Query::insertReturningIsn(tr, QStringLiteral("INSERT INTO O_ATZIMES (%1) VALUES (%2) RETURNING ISN")
                                                  .arg(cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", "))), params);
    } else {
        QString set;
        for (const QString& c : GradeRecordColumns()) {
            if (!current.contains(c) || current.value(c) == original.value(c))
                continue;
            set += QStringLiteral("%1 = :%1, ").arg(c);
            params.insert(c, current.value(c));
        }
        params.insert(QStringLiteral("USR"), user);
        params.insert(QStringLiteral("NOW"), now);
        params.insert(QStringLiteral("ISN"), key);
        if (Query::execute(tr, QStringLiteral("UPDATE O_ATZIMES SET %1ISUSER_EDIT = :USR, IEVDAT_EDIT = :NOW WHERE ISN = :ISN").arg(set),
                           params) != 1) {
            r.message = QStringLiteral("Ieraksts vairs nav atrodams (to izdzēsa cits lietotājs).");
            return r;
        }
        r.key = key;
    }
    const QString logKey = key > 0 ? QStringLiteral("L") : QStringLiteral("J");
    const QString course = Query::scalar(tr, QStringLiteral("SELECT GNOS FROM N_STUDKURSS WHERE ISN = :K"),
                                         {{QStringLiteral("K"), v("ISSTUDKURSS")}}).toString();
    kv::core::WriteOperationLog(tr, logKey, course, QStringLiteral("O_ATZIMES"), QDateTime(kv::clock::today(), QTime(0, 0)), r.key);
    kv::core::WriteOperationLog(tr, logKey, {}, QStringLiteral("O_ATZIMES"), QDateTime(v("DATUMS").toDate(), QTime(0, 0)), r.key,
                                QStringLiteral("Isstudents=%1 Ispasniedzejs=%2 Isstudkurss=%3 Mac.Gads=%4 Atzime=%5")
                                    .arg(v("ISSTUDENTS").toString(), v("ISPASNIEDZEJS").toString(), v("ISSTUDKURSS").toString(),
                                         v("MAC_GADS").toString(), v("ATZIME").toString()));
    r.saved = true;
    return r;
}

} // namespace kv::teaching
