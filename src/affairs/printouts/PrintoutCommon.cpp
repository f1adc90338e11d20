#include "affairs/printouts/PrintoutCommon.h"

#include "core/Session.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/report/Format.h"
#include "platform/settings/Settings.h"

#include <QDir>

namespace kv::affairs {

using namespace kv::report;

InstitutionDetails ReadInstitutionDetails()
{
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT FIRST 1 ORGNOS, DIREKT_FIO, DIREKTAMATS, METODIKE_FIO, METODIKE_AMATS "
                       "FROM N_ISI ORDER BY ISN"));
    InstitutionDetails d;
    if (rs.isEmpty())
        return d;
    d.orgName = rs.value(0, QStringLiteral("ORGNOS")).toString();
    d.directorName = rs.value(0, QStringLiteral("DIREKT_FIO")).toString();
    d.directorTitle = rs.value(0, QStringLiteral("DIREKTAMATS")).toString();
    d.methodistName = rs.value(0, QStringLiteral("METODIKE_FIO")).toString();
    d.methodistTitle = rs.value(0, QStringLiteral("METODIKE_AMATS")).toString();
    return d;
}

bool IsPassedGrade(int grade, int kind)
{
    if (kind == KindExam || kind == KindGradedPass || kind == KindCoursePaper)
        return grade > 3;
    return kind == KindPassFail && grade > 0;
}

QString PassedGradeSql()
{
    return QStringLiteral(" AND ((O_ATZIMES.VEIDS IN (0, 1, 2) AND O_ATZIMES.ATZIME > 3)"
                          " OR (O_ATZIMES.VEIDS = 3 AND O_ATZIMES.ATZIME > 0))");
}

bool GradeEarnsCredits(int grade, int kind)
{
    return kind == KindPassFail ? grade > 0 : grade > 3;
}

QString SemesterNumberText(const QVariant& semester)
{
    const int number = semester.toInt();
    return number == 0 ? QStringLiteral("Pārskaitīšana") : QString::number(number);
}

QString StudentDisplayName(int studentIsn)
{
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT VARDS, UZVARDS FROM N_STUDENTS WHERE ISN = :ISN"), {{QStringLiteral("ISN"), studentIsn}});
    if (rs.isEmpty())
        return {};
    return (rs.value(0, QStringLiteral("VARDS")).toString() + u' ' + rs.value(0, QStringLiteral("UZVARDS")).toString())
        .trimmed();
}

QString SideFileField(const QVariant& value)
{
    QString text = displayText(value);
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'|', QStringLiteral("\\|"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\n"));
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

QString SideFilePath(const QString& fileName)
{
    const QString folder = kv::settings::dataFolder();
    QDir().mkpath(folder);
    return QDir(folder).filePath(fileName);
}

bool WriteSideFile(const QString& fileName, const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows)
        text += row.join(u'|') + QStringLiteral("\r\n");
    const QString path = SideFilePath(fileName);
    // The lines hold personal codes: only their owner may read them.
    if (kv::settings::writePrivateFile(path, kv::cp1257::encode(text)))
        return true;
    kv::prompts().failure(QStringLiteral("Neizdevās ierakstīt failu \"%1\" !!!").arg(path));
    return false;
}

namespace {

PreviewFunction& previewFunction()
{
    static PreviewFunction function;
    return function;
}

} // namespace

void SetPreviewFunction(PreviewFunction function)
{
    previewFunction() = std::move(function);
}

PreviewResult ShowPreview(Printable& printout)
{
    if (previewFunction())
        return previewFunction()(printout);
    return preview(printout);
}

PreviewResult StudentPrintout::Preview()
{
    const PreviewResult result = ShowPreview(m_rep);
    if (result == PreviewResult::NoData)
        kv::prompts().message(noDataText(), kv::Prompts::Icon::Warning);
    afterPreview(result);
    return result;
}

Label& AddCaption(Band& band, const QString& text, const QRectF& rect, double points)
{
    return band.addText(text, rect).setFontSize(points);
}

Label& AddValue(Band& band, const QString& field, const QRectF& rect, double points)
{
    return band.addField(field, rect).setFontSize(points).setBold().setName(field.toUpper());
}

Label& AddValue(Band& band, const QString& name, Expr expr, const QRectF& rect, double points)
{
    return band.addExpr(std::move(expr), rect).setFontSize(points).setBold().setName(name);
}

double AddPair(Band& band, double x, double y, const QString& caption, const QString& name, Expr value,
               double valueWidth, double points)
{
    FontSpec font;
    font.pointSize = points;
    const double height = fontMetrics(font).lineHeight + 0.5;
    const double captionWidth = textWidth(caption, font) + 1.5;
    AddCaption(band, caption, {x, y, captionWidth, height}, points);
    AddValue(band, name, std::move(value), {x + captionWidth, y, valueWidth, height}, points);
    return x + captionWidth + valueWidth;
}

void AddColumnCaptions(Band& band, const QList<Column>& columns, double height, double points)
{
    for (const Column& c : columns)
        band.addText(c.text, {c.left, 0.5, c.width, height - 1}).setFontSize(points).setBold().setWordWrap();
    if (!columns.isEmpty()) {
        const double right = columns.last().left + columns.last().width;
        band.addHLine(0, 0, right);
        band.addHLine(height, 0, right);
    }
}

int IntOf(const Context& c, const QString& field)
{
    return c.value(field).toInt();
}

double DoubleOf(const Context& c, const QString& field)
{
    return c.value(field).toDouble();
}

} // namespace kv::affairs
