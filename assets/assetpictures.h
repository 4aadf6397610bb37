#pragma once
// The pictures of the fixed-asset main window, drawn in code in the
// program's palette (the pale steel blue of the skinned buttons with navy
// text): toolbar and menu icons, the filter tree's images and the
// background of the card panel.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

namespace assetpictures {

// The palette.
inline const QColor kNavy(0, 51, 102);         // text
inline const QColor kPaleTop(242, 245, 249);   // light shade
inline const QColor kPaleBottom(206, 220, 234); // middle shade
inline const QColor kEdge(184, 206, 226);      // pen
inline const QColor kDeep(158, 188, 216);      // deep shade

// The glyphs the icons are made of.
enum class Glyph {
    Help, Add, Copy, Clean, Delete, Split, Edit, Repair, Transfer, Lend, Return,
    Depreciation, Find, Print, Exit,
    StockIn, StockOut, Requisition, Assembly, Move, Method, Stock, Stocktake, Guide,
    GoodsInfo, DocQuery, DocSummary,
    Login, Users, Work, Flow, Password, Columns, Frozen, Colors, Department, BaseData,
    Partner, Custom, Log, Backup, Restore, Shrink, Init, Designer, Excel, Card,
    Calculator, Notepad, Lock, Guide2, Web, About,
};

// An icon of `size` pixels: a rounded tile in the glyph's colour with the
// glyph drawn on it.
QPixmap GlyphPixmap(Glyph glyph, int size);
QIcon GlyphIcon(Glyph glyph);

// The icon of a toolbar button or menu item by its caption; a null icon for
// captions without a picture.
QIcon CaptionIcon(const QString &caption);

// The filter tree's images by image number (index = number; numbers the
// tree does not use hold a null icon). kAssetRootImage is the root "固定资产".
inline constexpr int kAssetRootImage = 1;
QList<QIcon> TreeIcons();

// The card panel 外形框2 without its card: a soft panel with a faint card.
QPixmap CardPanelBackground(const QSize &size);

} // namespace assetpictures
