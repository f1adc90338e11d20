#pragma once

// The base of every print form (student affairs, finance, state reports…):
// a report built once and previewed afresh each time, the preview seam tests
// use, and a few layout helpers that keep the forms short.
//
//   class TPrSomething : public kv::report::Printout {
//   public:
//       TPrSomething() { /* build m_rep's bands */ }
//   protected:
//       QString noDataText() const override { return "Nav datu !!!"; }
//   };
//   TPrSomething form; form.report().setDataSource(…); form.Preview();
//
// Tests call SetPreviewFunction to receive the laid-out printout instead of
// the preview window.

#include "platform/report/Preview.h"
#include "platform/report/Report.h"

#include <QList>
#include <QString>
#include <functional>

namespace kv::report {

// Shows a printout's preview. Tests put their own function here.
using PreviewFunction = std::function<PreviewResult(Printable&)>;
void SetPreviewFunction(PreviewFunction function); // empty: the real preview window
PreviewResult ShowPreview(Printable& printout);

// One print form: its report, built once, laid out afresh for each preview.
class Printout {
public:
    Printout() = default;
    virtual ~Printout() = default;
    Printout(const Printout&) = delete;
    Printout& operator=(const Printout&) = delete;

    Report& report() { return m_rep; }
    // One layout, as the preview and the printer get it.
    LayoutResult layout() { return m_rep.layout(); }
    // Previews the printout and returns when the preview closes. With nothing
    // to print it says so instead (NoData).
    PreviewResult Preview();

protected:
    // The message shown when there is nothing to print.
    virtual QString noDataText() const = 0;
    // Work done once per preview, after it closes (side files, workbooks).
    virtual void afterPreview(PreviewResult result) {}

    Report m_rep;
};

// Layout helpers: captions in the form's plain font, values in bold; every
// value label is named after its field so the laid-out page can be read back.
Label& AddCaption(Band& band, const QString& text, const QRectF& rect, double points = 10);
Label& AddValue(Band& band, const QString& field, const QRectF& rect, double points = 10);
Label& AddValue(Band& band, const QString& name, Expr expr, const QRectF& rect, double points = 10);
// A caption and, right after it, its value (bold, named); returns the
// value's right edge so the next pair can follow.
double AddPair(Band& band, double x, double y, const QString& caption, const QString& name, Expr value,
               double valueWidth, double points = 10);
// A row of column captions, each {text, left, width}, framed above and
// below; returns the captions' labels in the columns' order (a caption whose
// text depends on the request takes an expression there, where it stands).
struct Column {
    QString text;
    double left;
    double width;
};
QList<Label*> AddColumnCaptions(Band& band, const QList<Column>& columns, double height, double points);

// Integer and double of a field (0 when empty).
int IntOf(const Context& c, const QString& field);
double DoubleOf(const Context& c, const QString& field);

} // namespace kv::report
