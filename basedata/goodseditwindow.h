#pragma once
// GoodsEditWindow ("添加商品" / "修改商品"): adds or modifies one goods item.
//
// Page "常规" holds the shared goods form plus origin, reference price and
// the stock alarm limits; page "高级" lists the goods' 50 most recent lines
// of processed documents in the warehouses the user may see, oldest first,
// outgoing lines in red without their sign.
//
// Opened modeless by the goods window (toolbar, double click) with the
// record it edits; one dialog at a time.

#include "basedata/goodsform.h"
#include "components/base/decimal.h"
#include "components/db/recordset.h"

#include <optional>

class QLineEdit;
class QTabWidget;
class QFrame;

namespace grid {
class FlexGrid;
}

namespace basedata {

class GoodsEditWindow : public GoodsFormDialog {
public:
    explicit GoodsEditWindow(const EditedGoodsRecord &edited = EditedGoodsRecord(), QWidget *parent = nullptr);
    ~GoodsEditWindow() override;

    QLineEdit *originEdit() const { return m_origin; }
    QLineEdit *priceEdit() const { return m_price; }
    QLineEdit *upperLimitEdit() const { return m_upper; }
    QLineEdit *lowerLimitEdit() const { return m_lower; }
    QTabWidget *pages() const { return m_pages; }
    grid::FlexGrid *movementGrid() const { return m_movements; }
    const db::Recordset &movementRecords() const { return m_movementList; }

    // 选择夹1 changed: page 1 ("高级") lists the recent lines again.
    void LoadGoodsMovements();

protected:
    bool AddRecord() override;    // AddGoods
    bool UpdateRecord() override; // UpdateGoods
    void ClearForNextRecord() override;
    void loadOwnFields(const db::Recordset &row) override;

private:
    // 参考单价, 警报上限 and 警报下限: empty, or a number not below 0 that is
    // stored exactly; a refused field is named in its message and gets the
    // focus. Nothing when one is refused.
    struct GoodsNumbers {
        std::optional<base::Decimal> price, upper, lower;
    };
    std::optional<GoodsNumbers> ReadGoodsNumbers();
    void FormatMovementGrid();
    void MarkOutboundMovements(int row, int col, QString &value, bool &wantColumn);
    GoodsListRow listRow() const;

    QLineEdit *m_origin = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_upper = nullptr;
    QLineEdit *m_lower = nullptr;
    QTabWidget *m_pages = nullptr;
    QFrame *m_movementFrame = nullptr;
    grid::FlexGrid *m_movements = nullptr;
    db::Recordset m_movementList;
};

} // namespace basedata
