#pragma once

// Framed table cells of the state-report pages.

#include "platform/report/Band.h"

namespace kv::statereports {

// Screen pixels of the forms (96 per inch) in millimetres.
inline double Px(double pixels) { return pixels * 25.4 / 96.0; }

// The inner margin of a framed cell, left and right: figures and texts keep
// clear of the cell's frame.
inline constexpr double CellPadding = 0.8; // mm, three screen pixels

// A framed cell: text wrapped inside the frame less its inner margin.
kv::report::Label& Cell(kv::report::Band& band, const QString& text, const QRectF& rect, double points = 8,
                        Qt::Alignment align = Qt::AlignCenter);
kv::report::Label& Cell(kv::report::Band& band, kv::report::Expr expr, const QRectF& rect, const QString& name,
                        double points = 8, Qt::Alignment align = Qt::AlignCenter);
// A line of text without a frame.
kv::report::Label& Text(kv::report::Band& band, const QString& text, const QRectF& rect, double points = 9,
                        bool bold = false, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace kv::statereports
