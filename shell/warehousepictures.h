#pragma once
// The pictures of the warehouse main window, drawn in code: one palette
// (deep blue title band, light blue-grey panels, warm accents) so the window
// looks the same at every size.

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QString>

namespace warehousepictures {

// Feature glyphs for page buttons, group icons and menu icons.
enum class Glyph {
    None, StockIn, StockOut, Stock, Chart, Search, Person, People, Company, Warehouse, Unit,
    Flow, Key, Database, Restore, Init, Cloud, Log, Transfer, Assemble, Stocktake, Loss, Surplus,
    Collect, Education, Origin, Post, Partner, Category, Report, Designer, Summary, MyDocs,
    BaseData, System, Refresh, Calculator, Notepad, Lock, Work, Skin, Info, Compress
};

// The palette.
QColor TitleDark();
QColor TitleLight();
QColor Accent();
QColor Ink();

// A glyph in a square of `size` pixels; `muted` draws it in greys.
QPixmap GlyphIcon(Glyph glyph, int size, bool muted = false);

// Page button faces, 72 x 72: the glyph above the caption, hover with a glow.
QPixmap PageButtonFace(Glyph glyph, const QString &caption, bool hover);
// Arrow between page buttons, pointing right (length x 24) or down (24 x length).
QPixmap ArrowPicture(bool down, int length);

// Title band (`width` x 100).
QPixmap TitleBand(int width);
QPixmap Logo(int size);
// 17 x 17 title buttons.
QPixmap TitleButton(Glyph glyph, bool hover);
// The strip under the title band and its right end piece.
QPixmap StripPicture(int width, int height);
QPixmap StripEndPiece(int height);
// Strip label face (hover / pressed look); the caption is drawn by the label.
QPixmap StripLabelSkin(int width, int height);

// Navigation bar: 171 x 49 row backgrounds and the panel background, as PNG bytes.
QByteArray NavigationRow(bool highlighted);
QByteArray NavigationPanel(int width, int height);
// 32 x 32 group icons as PNG bytes.
QByteArray GroupIcon(Glyph glyph, bool highlighted);

// Background of the page panel.
QPixmap PageBackground(int width, int height);

QByteArray PngBytes(const QPixmap &pixmap);

} // namespace warehousepictures
