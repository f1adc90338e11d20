#pragma once

#include <QString>

namespace kv::affairs {

// The Word order ("Projekts DOC"): one row per live student of the order
// (parameter :ISPAVELE_HD), by surname and first name, with the fields the
// template's markers use: DATUMS, NUMURS, PAVELES_VEIDS, VARDS, UZVARDS,
// PERS_KODS, FORMULEJUMS, PAMATOJUMS, INOS, KURSS, GRUPA (the student's
// present programme, course and group), DATUMS_PARAKSTS, ISUSER_NEW.
QString OrderDocumentSql();

// Fills the chosen template for the order and opens the filled copy (the
// wording and the grounds keep their line breaks, as the printed order
// does); the written file, or empty when nothing was written (the engine
// has told why).
QString MakeOrderDocument(const QString& templateFile, int headerIsn);

} // namespace kv::affairs
