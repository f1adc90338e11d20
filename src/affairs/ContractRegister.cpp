/*
 * Turns the register's filter into a statement, heading texts and a laid-out print form. The
 * form's constructor only places bands and registers callbacks; the institution's name and the
 * rows are read just before printing, from Filter as it stands then. So Filter has to be set
 * before printing, and a typed course tested with FilterCourse first, because both the statement
 * and the heading fall back to course 0 for text that is not a number.
 */
#include "affairs/ContractRegister.h"

#include "affairs/printouts/PrintoutCommon.h"
#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "platform/db/Query.h"

#include <QDate>

namespace kv::affairs {

using namespace kv::report;

std::optional<int> FilterCourse(const ContractFilter& filter)
{
    // "All courses" answers 0 without looking at the text, which leaves nullopt to mean unreadable
    // text alone: " 2 " gives 2, while "2a" and an empty text give nullopt.
    if (filter.VisiKursi)
        return 0;
    bool ok = false;
    const int course = filter.KurssText.trimmed().toInt(&ok);
    return ok ? std::optional<int>(course) : std::nullopt;
}

// Each restriction adds its condition and its parameter together, so the two cannot get out of
// step, and the chosen values travel as parameters, never inside the SQL text. The map is added to
// and not cleared, so the caller passes an empty one. With all three boxes ticked it stays empty.
QString ContractRegisterSql(const ContractFilter& filter, QVariantMap& params)
{
    QString sql = QStringLiteral(
        "SELECT N_STUDENTS.LIGUMA_DAT_NO, N_STUDENTS.LIGUMA_DAT_LIDZ, N_STUDPROGR.INOS, N_STUDENTS.KURSS, "
        "N_STUDENTS.GRUPA, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, N_STUDENTS.LIGUMA_NR "
        "FROM N_STUDPROGR JOIN N_STUDENTS ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE N_STUDENTS.LIGUMA_NR IS NOT NULL AND N_STUDENTS.LIGUMA_NR <> '' AND N_STUDENTS.ISN <> 1");
    if (!filter.VisasProgr) {
        sql += QStringLiteral(" AND N_STUDPROGR.ISN = :ISSTUDPROGR");
        params.insert(QStringLiteral("ISSTUDPROGR"), filter.StudProgrIsn);
    }
    if (!filter.VisiKursi) {
        sql += QStringLiteral(" AND N_STUDENTS.KURSS = :KURSS");
        params.insert(QStringLiteral("KURSS"), FilterCourse(filter).value_or(0));
    }
    if (!filter.VisasGrupas) {
        sql += QStringLiteral(" AND N_STUDENTS.GRUPA = :GRUPA");
        params.insert(QStringLiteral("GRUPA"), filter.Grupa);
    }
    // The key comes last so that students with the same date and the same names keep one fixed
    // order from print to print.
    return sql + QStringLiteral(" ORDER BY N_STUDENTS.LIGUMA_DAT_NO, N_STUDENTS.UZVARDS COLLATE WIN1257_LV, "
                                "N_STUDENTS.VARDS COLLATE WIN1257_LV, N_STUDENTS.ISN");
}

QString ProgrammeCaption(const ContractFilter& filter)
{
    return filter.VisasProgr ? QStringLiteral("Visas") : filter.StudProgrNosaukums;
}

QString CourseCaption(const ContractFilter& filter)
{
    return filter.VisiKursi ? QStringLiteral("Visi") : QString::number(FilterCourse(filter).value_or(0));
}

QString GroupCaption(const ContractFilter& filter)
{
    return filter.VisasGrupas ? QStringLiteral("Visas") : filter.Grupa;
}

QString ContractTermText(const QVariant& from, const QVariant& to)
{
    // A null or unreadable value becomes an invalid QDate and prints as empty text, so an
    // open-ended contract gives "01.09.2023-" and two missing dates give just "-".
    const auto text = [](const QVariant& v) {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    };
    return text(from) + u'-' + text(to);
}

TPrLigumi::TPrLigumi()
{
    m_rep.setTitle(QStringLiteral("Studentu līgumi"));
    m_rep.setMargins(10, 10, 10, 10);
    m_rep.setPrintIfEmpty(true); // the title and headings print without rows too
    // The name is stored in a member because the title band's expression reads it later, while the
    // rows go straight to the report. Doing both here lets one form object print again with a
    // changed Filter.
    m_rep.setBeforePrint([this] {
        m_orgName = kv::core::InstitutionName(kv::core::sessionTransaction());
        QVariantMap params;
        const QString sql = ContractRegisterSql(Filter, params);
        m_rep.setRows(kv::db::Query::select(kv::core::sessionTransaction(), sql, params));
        return true;
    });
    // The names given to the calculated fields are used again in the detail band's field list
    // below, so a rename has to be made in both places.
    m_rep.addCalcField(QStringLiteral("ShFIO"),
                       [](const Context& c) { return c.text(QStringLiteral("UZVARDS")) + u' ' + c.text(QStringLiteral("VARDS")); });
    m_rep.addCalcField(QStringLiteral("ShKurss"), [](const Context& c) {
        // Programme code and course in one cell: code "IT" and course 2 print as "IT-2".
        return c.text(QStringLiteral("INOS")) + u'-' + QString::number(IntOf(c, QStringLiteral("KURSS")));
    });
    m_rep.addCalcField(QStringLiteral("ShLigTermins"), [](const Context& c) {
        return ContractTermText(c.value(QStringLiteral("LIGUMA_DAT_NO")), c.value(QStringLiteral("LIGUMA_DAT_LIDZ")));
    });

    const double w = m_rep.page().contentWidth();
    Band& t = m_rep.titleBand().setHeight(34);
    // An expression and not a fixed text, since the name is still empty while the constructor
    // runs. The three filter captions below are callbacks for the same reason.
    t.addExpr([this](const Context&) { return m_orgName; }, {0, 0, w, 5})
        .setAlignment(Qt::AlignHCenter | Qt::AlignTop).setName(QStringLiteral("shORGNOS"));
    t.addText(QStringLiteral("STUDIJU LĪGUMU REĢISTRĀCIJAS žURNĀLS"), {0, 7, w, 6})
        .setAlignment(Qt::AlignHCenter | Qt::AlignTop).setBold().setFontSize(12).setName(QStringLiteral("shTitle"));
    AddPair(t, 0, 15, QStringLiteral("Studiju programma :"), QStringLiteral("shStudProgr"),
            [this](const Context&) { return ProgrammeCaption(Filter); }, 140);
    AddPair(t, 0, 20, QStringLiteral("Kurss :"), QStringLiteral("shKurss"),
            [this](const Context&) { return CourseCaption(Filter); }, 40);
    AddPair(t, 0, 25, QStringLiteral("Grupa :"), QStringLiteral("shGrupa"),
            [this](const Context&) { return GroupCaption(Filter); }, 40);

    // Left edge and width of each column. A column starts where the one before it ends (24 + 22 =
    // 46), so a changed width moves all that follow; the last takes what is left of the content
    // width, for example 44 of 190.
    const QList<Column> columns = {
        {QStringLiteral("Numurs"), 0, 24},
        {QStringLiteral("Datums"), 24, 22},
        {QStringLiteral("Studenta vārds, uzvārds"), 46, 54},
        {QStringLiteral("Personas kods"), 100, 26},
        {QStringLiteral("Kurss"), 126, 20},
        {QStringLiteral("Līguma termiņš"), 146, w - 146},
    };
    AddColumnCaptions(m_rep.columnHeader().setHeight(6), columns, 6, 9);
    Band& d = m_rep.detail().setHeight(5);
    const QStringList fields = {QStringLiteral("LIGUMA_NR"), QStringLiteral("LIGUMA_DAT_NO"), QStringLiteral("ShFIO"),
                                QStringLiteral("PERS_KODS"), QStringLiteral("ShKurss"), QStringLiteral("ShLigTermins")};
    // Field i is printed under caption i, so both lists must keep the same length and order. The
    // field is one unit narrower than its column, 23 of 24 for the number, which keeps
    // neighbouring texts apart.
    for (int i = 0; i < fields.size(); ++i)
        d.addField(fields[i], {columns[i].left, 0.5, columns[i].width - 1, 4}).setFontSize(9).setName(fields[i]);
}

QString TPrLigumi::noDataText() const
{
    return QStringLiteral("Nav datu !!!");
}

} // namespace kv::affairs
