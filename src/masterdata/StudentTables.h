#pragma once

// The tables of the student register as the store class knows them.

#include "core/RecordStore.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::masterdata {

namespace tables {
// N_STUDENTS: every column the student card and the student import write.
const kv::core::TableDef& N_STUDENTS();
// O_DOCARHIVS: archive documents of a student.
const kv::core::TableDef& O_DOCARHIVS();
// O_ATZIMES, only as far as deleting a grade needs it.
const kv::core::TableDef& O_ATZIMES();
} // namespace tables

// Columns a copied student never takes over from its source: the personal
// code, the web password, the photo and the scans belong to one person.
const QStringList& StudentColumnsNotCopied();

// The five scanned documents kept on the student's row.
struct ScanKind {
    int kind;              // 1 to 5
    QString column;        // the blob column
    QString buttonName;    // the card's button
    QString buttonCaption; // its caption
    QString viewerCaption; // the caption of the scan viewer
};
const QList<ScanKind>& ScanKinds();
// The kind with that number; nullptr when there is none.
const ScanKind* FindScanKind(int kind);

} // namespace kv::masterdata
