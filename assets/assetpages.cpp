// The card of the current asset and the pages of 资产信息夹 in the
// fixed-asset main window: what each page loads, when the pages open or fold,
// the page grids with their edits and saves, and the pages' 打印 buttons.

#include "assets/assetattachments.h"
#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "assets/assetrecord.h"
#include "basedata/goodspicker.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/permissions.h"
#include "widgets/gridsetup.h"

#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>

#include <functional>

namespace assets {

using db::SqlQuote;

namespace {

constexpr int kInfoFolded = 49;
constexpr int kInfoOpen = 192;

// The card row of each list column 1 .. 21.
constexpr int kCardRowOfListColumn[21] = {3, 5, 6, 13, 15, 4, 7, 8, 9, 10, 11, 12, 16, 14, 17, 18, 19, 20, 1, 2, 21};
const char *const kCardCaptions[21] = {"登记日期", "登记人员", "资产编号", "资产类别", "资产名称", "规格型号", "生产厂家",
                                       "生产日期", "计量单位", "数量",     "单价",     "总价",     "使用部门", "存放地点",
                                       "使用人",   "使用情况", "资产来源", "入账日期", "预计使用年限", "预计净残值",
                                       "备注"};

// The plain page grids: their box, name and what their AfterDataRefresh does.
struct PlainGridLook {
    int box;
    const char *name;
    bool clearFormats; // the loan page shows every column unformatted
};
constexpr PlainGridLook kPlainGrids[] = {
    {4, "RepairGrid", false},
    {6, "LoanGrid", true},
    {7, "AcceptanceGrid", false},
    {8, "TransferGrid", false},
};

QString RepairQuery() // without the asset condition
{
    return QStringLiteral("SELECT  维修信息.修理日期, 维修信息.修理原因, 维修信息.修理费用, 维修信息.修理描述, "
                          "员工信息.名称 AS 申请人, 维修信息.备注 FROM  维修信息 LEFT OUTER JOIN 员工信息 ON "
                          "维修信息.申请人 = 员工信息.编号 ");
}

// The query of a plain grid page for asset `n`; "" for a page without one.
QString PlainPageQuery(const QString &page, const QString &n)
{
    if (page == QStringLiteral("维修管理"))
        return RepairQuery() + QStringLiteral("where 维修信息.资产编号=") + SqlQuote(n);
    if (page == QStringLiteral("转移管理"))
        return QStringLiteral("SELECT     原使用人, 接收人员, 原存放地点, 现存放地点, 原使用部门, 现使用部门, 使用情况, "
                              "操作人员, 操作时间, 备注 FROM  转移日志 WHERE 资产编号=")
               + SqlQuote(n);
    if (page == QStringLiteral("借出还入"))
        // An empty return remark shows the loan's remark as well as a missing one.
        return QStringLiteral("SELECT  编号, 资产编号, 借出日期, 借出部门, 借出人, 批准人, 拟还日期, 借用部门, 借用数量, "
                              "借用人, 归还日期, 归还人, ISNULL(NULLIF(归还备注, ''), 借出备注) AS 备注 FROM "
                              "资产借还信息 WHERE 资产编号=")
               + SqlQuote(n);
    return QString();
}

int PlainPageBox(const QString &page)
{
    if (page == QStringLiteral("维修管理"))
        return 4;
    if (page == QStringLiteral("转移管理"))
        return 8;
    if (page == QStringLiteral("借出还入"))
        return 6;
    return 0;
}

// The pages' 打印 buttons: button, the box of the grid, the report title.
struct PagePrint {
    int button;
    int box;
    const char *title;
};
constexpr PagePrint kPagePrints[] = {
    {4, 4, "维修记录"}, {8, 5, "配件明细"}, {12, 6, "借还记录"}, {20, 8, "转移记录"}, {30, 12, "自定义信息"},
};

} // namespace

// ---- the card --------------------------------------------------------------------

void AssetListView::createCardGrid()
{
    auto *c = new grid::FlexGrid;
    c->Create(m_window->ClientArea(), 0, 0, 10, 10);
    c->setObjectName(QStringLiteral("CardGrid"));
    c->Cols(2);
    c->Rows(22);
    c->FixedCols(0);
    c->TextMatrix(0, 0, QStringLiteral("项目名称"));
    c->TextMatrix(0, 1, QStringLiteral("项目内容"));
    for (int r = 1; r <= 21; ++r)
        c->TextMatrix(r, 0, QString::fromUtf8(kCardCaptions[r - 1]));
    c->ColWidth(0, 1300);
    c->ExtendLastCol(true);
    c->ColAlignment(0, grid::AlignCenterCenter);
    c->ColAlignment(1, grid::AlignLeftCenter);
    c->FixedAlignment(0, grid::AlignCenterCenter);
    c->FixedAlignment(1, grid::AlignCenterCenter);
    c->RowHeight(0, 360);
    c->RowHeightMin(340);
    c->GridLines(9);
    c->GridLinesFixed(14);
    // Values wider than the card go on over more lines: the rows grow to
    // them, and again when the value column changes its width.
    c->AutoSizeMode(1);
    c->WordWrap(true);
    c->Appearance(2);
    c->ScrollTrack(true);
    c->AllowUserResizing(1);
    c->ForeColorSel(0);
    c->Editable(grid::EditNone);
    c->Row(0);
    // The header tells of a new width before the column has it (the value
    // column stretches over what the vertical scroll bar leaves, and takes
    // its width only after the signal): the rows are fitted once it has.
    QObject::connect(c->view()->horizontalHeader(), &QHeaderView::sectionResized, c, [c] { c->AutoSize(1); },
                     Qt::QueuedConnection);
    // Rows taller than the card scroll through smoothly, a row taller than
    // the whole card included (both views: their scroll bars follow each
    // other).
    for (QTableView *v : {c->view(), c->frozenView()})
        v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_card = c;
}

void AssetListView::ShowSelectedAssetCard()
{
    if (!m_window || !m_grid)
        return;
    const int r = m_grid->Row();
    if (r < 1) {
        m_window->DateBox()->hide();
        m_window->SetAssetInfoHeight(kInfoFolded);
        return;
    }
    const int last = qMin(m_grid->Cols() - m_grid->FixedCols() - 1, 21);
    if (m_card) {
        for (int c = 1; c <= last; ++c)
            m_card->TextMatrix(kCardRowOfListColumn[c - 1], 1, m_grid->TextMatrix(r, c));
        m_card->AutoSize(1);
        m_card->Row(0);
    }
    LoadAssetInfoTab(m_window->AssetInfoTab()->currentIndex());
}

void AssetListView::ShowCardOnRowChange(int oldRow, int newRow, int newCol)
{
    if (m_loading || newRow == oldRow)
        return;
    ShowSelectedAssetCard();
    if (!m_mousePress && m_grid)
        m_grid->ShowCell(newRow, newCol);
}

// ---- the pages -------------------------------------------------------------------

void AssetListView::setInfoHeight(int rows)
{
    if (m_window)
        m_window->SetAssetInfoHeight(rows > 0 ? kInfoOpen : kInfoFolded);
}

void AssetListView::LoadAssetInfoTab(int page)
{
    if (!m_window)
        return;
    m_window->DateBox()->hide();
    const int r = m_grid ? m_grid->Row() : -1;
    if (r < 1) {
        setInfoHeight(0);
        return;
    }
    const QString n = ListText(r, kAssetNumberField);
    const QString caption = m_window->AssetInfoTab()->tabText(page);

    if (const int box = PlainPageBox(caption)) {
        grid::FlexGrid *g = m_plainGrids[box];
        if (!g)
            return;
        QueryText = PlainPageQuery(caption, n);
        if (!m_infoTab->Open(QueryText, &MainConnection)) {
            ShowQueryFailure(MainConnection);
            m_infoTab->Close();
        }
        g->DataSource(m_infoTab.get());
        g->Row(0);
        m_infoRows = g->Rows() - 1;
        setInfoHeight(m_infoRows);
        return;
    }
    if (caption == QStringLiteral("配件管理") || caption == QStringLiteral("自定义信息")) {
        AssetEditGrid *pageGrid = caption == QStringLiteral("配件管理") ? static_cast<AssetEditGrid *>(m_accessories.get())
                                                                       : m_customItems.get();
        if (!pageGrid || !pageGrid->Grid())
            return;
        if (!pageGrid->Load(n))
            pageGrid->Clear(); // the failure was shown; nothing of the asset shown before stays
        m_infoRows = pageGrid->Grid()->Rows() - 1;
        setInfoHeight(m_infoRows);
        return;
    }
    if (caption == QStringLiteral("图片信息")) {
        setInfoHeight(FillAssetPictureList(m_window->PictureList(), m_window->PictureImageList(), n));
        return;
    }
    if (caption == QStringLiteral("文档管理")) {
        m_documentIcons.Create(m_window->DocumentList(), 32, 32);
        setInfoHeight(FillAssetDocumentList(m_window->DocumentList(), m_documentIcons, n));
        return;
    }
    // 验收管理 and any other page load nothing: the last grid page decides.
    setInfoHeight(m_infoRows);
}

void AssetListView::OpenPictureFromList()
{
    QListWidget *list = m_window ? m_window->PictureList() : nullptr;
    if (QListWidgetItem *item = list ? list->currentItem() : nullptr; item && item->isSelected())
        OpenAssetPicture(item->data(Qt::UserRole).toString());
}

void AssetListView::OpenDocumentFromList()
{
    QListWidget *list = m_window ? m_window->DocumentList() : nullptr;
    if (QListWidgetItem *item = list ? list->currentItem() : nullptr; item && item->isSelected())
        OpenAssetDocument(item->data(Qt::UserRole).toString());
}

// ---- the page grids ----------------------------------------------------------------

void AssetListView::createPlainPageGrid(int box)
{
    QFrame *frame = m_window ? m_window->ShapeBox(box) : nullptr;
    const PlainGridLook *look = nullptr;
    for (const PlainGridLook &l : kPlainGrids)
        if (l.box == box)
            look = &l;
    if (!frame || !look || m_plainGrids[box])
        return;
    auto *g = new grid::FlexGrid;
    g->Create(frame, 0, 0, frame->width(), frame->height());
    g->setObjectName(QString::fromUtf8(look->name));
    g->Cols(2);
    g->Rows(22);
    g->SelectionMode(grid::SelectionByRow);
    g->ForeColorSel(0);
    g->GridLinesFixed(14);
    g->RowHeight(0, 360);
    g->RowHeightMin(340);
    g->GridLines(1);
    g->BackColorSel(16772829);
    g->AutoSizeMode(0);
    g->Appearance(2);
    g->ScrollTrack(true);
    g->FixedCols(0);
    g->AllowUserResizing(1);
    g->ColWidth(0, 1300);
    g->ExtendLastCol(true);
    g->Row(0);
    if (box == 4) {
        // The repair columns without rows: the first card loads the asset's.
        g->FormatString(QStringLiteral("修理日期|修理原因|修理费用|修理描述|申请人|备注"));
        g->Rows(1);
    }
    if (look->clearFormats)
        QObject::connect(g, &grid::FlexGrid::AfterDataRefresh, g, [g] {
            for (int c = 0; c < g->Cols(); ++c)
                g->ColFormat(c, QString());
        });
    m_plainGrids[box] = g;
}

void AssetListView::CreateShapeBox5Grid()
{
    QFrame *frame = m_window ? m_window->ShapeBox(5) : nullptr;
    if (!frame || m_accessories)
        return;
    m_accessories = std::make_unique<AccessoryGrid>();
    m_accessories->Create(frame, frame, QStringLiteral("AccessoryGrid"));
    m_accessories->SetDateBox(m_window->DateBox());
}

void AssetListView::CreateShapeBox6Grid() { createPlainPageGrid(6); }
void AssetListView::CreateShapeBox7Grid() { createPlainPageGrid(7); }
void AssetListView::CreateShapeBox8Grid() { createPlainPageGrid(8); }

void AssetListView::CreateShapeBox12Grid()
{
    QFrame *frame = m_window ? m_window->ShapeBox(12) : nullptr;
    if (!frame || m_customItems)
        return;
    m_customItems = std::make_unique<CustomItemGrid>();
    m_customItems->Create(frame, frame, QStringLiteral("CustomInfoGrid"));
}

void AssetListView::MarkAccessoryDeleted()
{
    if (m_accessories)
        m_accessories->DeleteCurrent();
}

void AssetListView::PickListAccessoryGoods()
{
    if (!m_window)
        return;
    QPointer<AssetMainWindow> window = m_window;
    basedata::OpenGoodsPicker(m_window, [this, window](const QStringList &texts) {
        if (window)
            AddListAccessory(texts);
    }, QString(), ui::OpenMode::Modeless);
}

void AssetListView::AddListAccessory(const QStringList &texts)
{
    if (m_window && m_accessories && m_accessories->AddPicked(texts))
        m_window->SetAssetInfoHeight(kInfoOpen);
}

void AssetListView::OpenPageCustomItemDialog()
{
    if (!m_window)
        return;
    QPointer<AssetMainWindow> window = m_window;
    ui::OpenWindow(QString::fromUtf8(kAssetCustomItemWindow), ui::OpenMode::Modal, m_window,
                   CustomItemArgs{[this, window](const QStringList &texts) {
                       if (window)
                           AppendPageCustomItem(texts);
                   }});
}

void AssetListView::AppendPageCustomItem(const QStringList &texts)
{
    if (!m_window || !m_customItems)
        return;
    m_customItems->AddItem(texts);
    m_window->SetAssetInfoHeight(kInfoOpen);
}

namespace {

// A page save: the asset is changed, so it needs 24; the marked rows go in
// one transaction. A failure rolls everything back and keeps the marks.
bool SaveAssetPage(const QString &asset, AssetEditGrid &page,
                   const std::function<bool(const QString &, const grid::FlexGrid &, QString *)> &save,
                   const QString &failureText, QWidget *parent)
{
    if (!RequirePermission(QStringLiteral("24")))
        return false;
    QString error;
    bool saved = MainConnection.BeginTrans();
    if (!saved)
        error = MainConnection.ErrorDescription();
    if (saved && !save(asset, *page.Grid(), &error))
        saved = false;
    db::Outcome committed;
    if (saved && !(committed = MainConnection.CommitTrans())) {
        error = committed.Reason();
        saved = false;
    }
    if (!saved) {
        MainConnection.RollbackTrans();
        ui::MsgBox(failureText + error, QString(), ui::Icon::Warning, ui::Buttons::OK, parent);
        return false;
    }
    page.ResetMarks();
    ShowDone(QStringLiteral("保存成功!"), committed, parent);
    return true;
}

} // namespace

bool AssetListView::SaveAccessoryPage()
{
    if (!m_grid || m_grid->Row() < 1 || !m_accessories || !m_accessories->Grid())
        return false;
    return SaveAssetPage(ListText(m_grid->Row(), kAssetNumberField), *m_accessories,
                         [](const QString &a, const grid::FlexGrid &g, QString *e) { return SaveAssetAccessories(a, g, e); },
                         QStringLiteral("资产配件保存失败！错误信息:\r\n"), m_window);
}

bool AssetListView::SaveCustomInfoPage()
{
    if (!m_grid || m_grid->Row() < 1 || !m_customItems || !m_customItems->Grid())
        return false;
    return SaveAssetPage(ListText(m_grid->Row(), kAssetNumberField), *m_customItems,
                         [](const QString &a, const grid::FlexGrid &g, QString *e) { return SaveAssetCustomData(a, g, e); },
                         QStringLiteral("自定义信息保存失败！错误信息:\r\n"), m_window);
}

void AssetListView::PrintPageGrid(int button)
{
    for (const PagePrint &p : kPagePrints)
        if (p.button == button) {
            if (grid::FlexGrid *g = ShapeBoxGrid(p.box))
                ExportGridReport(*g, QString::fromUtf8(p.title), QString(), false, true);
            return;
        }
}

} // namespace assets
