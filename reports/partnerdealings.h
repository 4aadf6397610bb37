#pragma once
// PartnerDealingsWindow ("与[name]来往明细"): the processed documents
// exchanged with one partner in a date range, as the window is opened with
// (PartnerDealingsRequest, services/openers.h): purchase receipts and returns (kind 0) or sales
// issues and returns (any other kind), in the warehouses the user may see.
// A document opens from the list; the list exports as "来往明细表".

#include "components/db/recordset.h"
#include "services/openers.h"

#include <QDialog>
#include <QString>

namespace grid {
class FlexGrid;
}

// The statement of the dealings for `user`.
QString PartnerDealingsQuery(const PartnerDealingsRequest &request, const QString &user);

class PartnerDealingsWindow : public QDialog {
public:
    explicit PartnerDealingsWindow(const PartnerDealingsRequest &request = PartnerDealingsRequest(),
                                   QWidget *parent = nullptr);

    const PartnerDealingsRequest &request() const { return m_request; }
    ~PartnerDealingsWindow() override;

    grid::FlexGrid *dealingsGrid() const { return m_grid; }

    // 查看单据 (the current row) and the double click.
    void OpenCurrentDocument();
    // 导出.
    void ExportDealings();

private:
    void LoadPartnerDealings();

    const PartnerDealingsRequest m_request;
    db::Recordset m_list;
    grid::FlexGrid *m_grid = nullptr;
};

void RegisterPartnerDealingsWindow();
