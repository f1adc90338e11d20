#pragma once

// What a grid shows, as data: one GridColumn per column (title, field of the
// row set, alignment, format or a computed text). Windows describe their
// grids with a list of these and hand it to RowSetModel / KeyedGrid:
//
//   const QList<kv::ui::GridColumn> cols = {
//       {"Kods", "KODS"},
//       {"Kredītp.", "KREDITPUNKTI", kv::ui::AlignRight, kv::ui::CellFormat::Fixed2},
//       {"Izvēle", "IZVELE", kv::ui::AlignLeft, kv::ui::CellFormat::Text, &CourseStatusShort},
//   };

#include <QString>
#include <QVariant>
#include <Qt>
#include <functional>

namespace kv::ui {

enum class CellFormat {
    Text,     // as it stands; a floating number with the workstation's decimal separator
    Integer,  // whole number
    Fixed1,   // "0.0", the workstation's decimal separator
    Fixed2,   // "0.00"
    Date,     // "dd.MM.yyyy"
    DateTime, // "dd.MM.yyyy HH:mm"
};

inline constexpr Qt::Alignment AlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
inline constexpr Qt::Alignment AlignRight = Qt::AlignRight | Qt::AlignVCenter;
inline constexpr Qt::Alignment AlignCenter = Qt::AlignCenter;

struct GridColumn {
    QString header;
    QString field; // column of the row set (upper case, as the database names it)
    Qt::Alignment alignment = AlignLeft;
    CellFormat format = CellFormat::Text;
    // A computed cell (e.g. a code shown as words); given the field's value.
    std::function<QString(const QVariant&)> text = {};
};

// The text of one value in a format; a null value gives the empty text.
QString FormatCell(const QVariant& value, CellFormat format);
// A number with fixed decimals ("0.00"): the workstation's decimal separator, no grouping.
QString FormatNumber(double value, int decimals);

// Custom roles of the grids' models. The record key is always read through
// KeyRole, never from a row number.
inline constexpr int KeyRole = Qt::UserRole + 1;   // the row's key (int)
inline constexpr int ValueRole = Qt::UserRole + 2; // the cell's raw value

} // namespace kv::ui
