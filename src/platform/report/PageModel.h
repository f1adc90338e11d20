#pragma once

#include "platform/report/Fonts.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kv::report {

// Sides of a frame drawn around a label or a band.
enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct Frame {
    int sides = FrameNone;
    double width = 0.2; // mm
};

// The laid-out pages: what a report put where, in millimetres from the top
// left corner of the paper. Previews, printers and every export draw from
// this, and tests read it.
struct TextItem {
    QString name;      // the label's name, when it has one
    QRectF rect;
    QString text;
    QStringList lines; // the text as broken into lines
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    Frame frame;
    // The inner margin (mm): the lines are broken, aligned and drawn inside
    // rect less this on the left and the right, and kept this far from its
    // top or bottom edge where the box has room (textBlock), so a text never
    // touches its frame. rect itself is the label's box, where its frame stands.
    double padding = 0;
    QVariant value;    // the value before formatting (numbers go to workbooks as numbers)
    QString pageTemplate; // "%1" page number, "%2" page count; filled once the pages are known
    // Which part of the report printed it: a workbook made from the pages
    // keeps one column-header row, the detail rows and the rows of sums.
    enum class Part { Other, ColumnHeader, Detail, Sums };
    Part part = Part::Other;
};

// Where a text's lines are drawn: inside its box less the inner margin left
// and right, as high as its lines, placed by its vertical alignment; a text
// at the top or the bottom keeps the inner margin from that edge as far as
// the box leaves room for it. The painter draws here and tests measure it.
QRectF textBlock(const TextItem& item);

struct LineItem {
    QPointF from;
    QPointF to;
    double width = 0.2;
};

struct RectItem {
    QRectF rect;
    double width = 0.2;
    QColor fill; // invalid: not filled
};

struct ImageItem {
    QString name;
    QRectF rect;
    QImage image;
};

struct Page {
    QSizeF size{210, 297};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QList<TextItem> texts;
    QList<LineItem> lines;
    QList<RectItem> rects;
    QList<ImageItem> images;

    // Texts in reading order (top to bottom, then left to right).
    QStringList textList() const;
    const TextItem* find(const QString& text) const;
    const TextItem* findNamed(const QString& name) const;
    QList<const TextItem*> findAllNamed(const QString& name) const;
};

struct Document {
    QString title;
    QList<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    // Fills the page-number texts from their templates.
    void numberPages();
    // Appends the pages of another document.
    void append(const Document& other);
};

bool operator==(const TextItem& a, const TextItem& b);
bool operator==(const LineItem& a, const LineItem& b);
bool operator==(const RectItem& a, const RectItem& b);
bool operator==(const ImageItem& a, const ImageItem& b);
bool operator==(const Page& a, const Page& b);

} // namespace kv::report
