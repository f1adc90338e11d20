#pragma once

#include "documents/MarkedText.h"
#include "documents/TemplateData.h"

#include <QString>

namespace kv::documents {

// Evaluates every marker of one range (a body paragraph, a table cell, a
// header or footer) in the template language's order: group markers
// removed; field and sum markers; "FST("; the arithmetic calls, the last
// (and innermost) first; "###"; "DatLat("; the amounts in words, the last
// first. Messages go to the context; a failure that is not a field's ends
// the range ("Kļūda!!!!! " and its text), keeping what was replaced so far.
void EvalRange(MarkedText& text, FillContext& context);

// The text of a repeating paragraph block on the main data set's current
// record: field and sum markers, "FST(", "FLA(", "FLS(", "FFL(" (from the
// first, not nested) and "###". Throws FillAborted when an argument or a
// count is not a number.
QString EvalTemplateText(const QString& text, FillContext& context);

// Every "," becomes ";", then blanks are trimmed.
QString CommasToSemicolons(const QString& text);

} // namespace kv::documents
