#pragma once

#include "documents/TemplateData.h"
#include "platform/word/Document.h"

namespace kv::documents {

// Evaluates every marker of one range of the document in place; the
// document keeps its formatting around each replaced marker.
void FillRange(kv::word::Range range, FillContext& context);

// Fills a whole template: the body paragraphs (repeating blocks expanded
// once per record of the main data set), then the tables (detail rows once
// per record, group rows at each change of the group value), then the
// headers and footers of every section. Throws FillAborted when a repeating
// block cannot be evaluated.
void FillDocument(kv::word::Document& document, FillContext& context);

void FillTables(kv::word::Document& document, FillContext& context);
void FillHeadersFooters(kv::word::Document& document, FillContext& context);

} // namespace kv::documents
