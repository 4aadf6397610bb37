#pragma once
// Owner-drawn navigation bars: a vertical list of clickable rows painted
// into a back buffer and shown by the list widget itself.
//
// ItemListView: fixed 34-pixel rows with the caption centred (the base-data
// window's list). StyledItemListView: rows as tall as their background
// picture with a gap between them, an icon beside the caption, two fonts and
// two text colours, an optional edge line and a panel background (the
// warehouse main window's navigation bar).
//
// Items are 1-based for the owner: current() and hover() are 0 when there
// is none. An owner learns which row was clicked by HitTest with the mouse
// position and then CurrentCaption (the widget does this itself on a left
// click and then emits ItemClicked).

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

struct ItemRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const ItemRect &) const = default;
};

struct ListItem {
    ItemRect rect; // set by the list; all 0 for a row that is not shown
    QString key;
    QString caption; // an empty caption leaves its slot empty
    QByteArray normalIcon;    // picture file bytes, styled list only
    QByteArray highlightIcon; // picture file bytes, styled list only
};

class ItemListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 34;

    explicit ItemListView(QWidget *parent = nullptr);

    // The plain list needs nothing more: the widget is its own host and
    // drawing panel. The two row pictures stay empty unless SetPictures
    // gives them ([0] highlighted row, [1] normal row).
    void Attach();
    void SetPictures(const QPixmap &highlighted, const QPixmap &normal);
    // The panel colour behind the rows; clears the buffer, so set it first.
    void SetPanelColor(const QColor &color);

    // Copies the items, lays them out and draws them all normal.
    void SetItems(const std::vector<ListItem> &items);
    const std::vector<ListItem> &Items() const { return m_items; }
    // Paints one row into the buffer.
    virtual void DrawItem(bool highlighted, const ListItem &item);
    // Shows the buffer.
    void Refresh();
    void HitTest(int x, int y);
    QString CurrentCaption() const;
    QString CurrentKey() const;
    // Paints the item `index` (or, when `useIndex` is false or the index is
    // not an item, the current one) in the given state and makes it current.
    void Highlight(int index, bool useIndex, bool highlighted);
    void ClearCurrent();
    ItemRect CurrentItemRect() const;

    int current() const { return m_current; }
    int hover() const { return m_hover; }
    const QPixmap &buffer() const { return m_buffer; }

Q_SIGNALS:
    // After a left click's HitTest; index 0 when no row was hit.
    void ItemClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

    // Row rectangle of item i (1-based).
    virtual ItemRect layoutRect(int index) const;
    virtual void fillBelowRows();
    // Makes the buffer as large as the widget, keeping what it holds.
    void fitBuffer();
    virtual void clearBuffer(QPainter &p, const QRect &area);
    void drawRowPicture(QPainter &p, const QPixmap &picture, const ItemRect &r);

    std::vector<ListItem> m_items;
    int m_current = 0;
    int m_hover = 0;
    QPixmap m_buffer;
    QPixmap m_pictures[2]; // [0] highlighted row, [1] normal row
    QColor m_panelColor;
};

class StyledItemListView : public ItemListView {
    Q_OBJECT
public:
    struct Style {
        int topMargin = 0;
        int gap = 0;
        QByteArray highlightedPicture; // background of the highlighted row; its height is the row height
        QByteArray normalPicture;      // background of a normal row
        int reserve = 0;               // pixels at the right left out when centring
        QFont normalFont;
        QFont highlightFont;
        qint64 normalTextColor = 0;     // Windows colour values
        qint64 highlightTextColor = 0;
        qint64 lineColor = 0;
        bool line = false;              // a vertical line at the panel's right edge
        QByteArray panelBackground;     // picture shown at the panel's top left
    };

    explicit StyledItemListView(QWidget *parent = nullptr);

    void Attach(const Style &style);
    void DrawItem(bool highlighted, const ListItem &item) override;
    // Draws every row normal, then the current one highlighted (after the
    // host was resized).
    void RedrawAll();
    int rowHeight() const { return m_rowHeight; }

protected:
    ItemRect layoutRect(int index) const override;
    void fillBelowRows() override {}
    void clearBuffer(QPainter &p, const QRect &area) override;

private:
    Style m_style;
    int m_rowHeight = 36;
    QPixmap m_background;
};
