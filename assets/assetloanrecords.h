#pragma once
// AssetLoanRecordsWindow "借出记录": the asset loans (资产借还信息) - open
// ones first - and the way to return one: 归还 opens the return form
// "归还资产" on the selected loan. Lists open, returned, all loans or those
// lent within a date range, and exports the list. One instance, modeless.

#include "widgets/skinbutton.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QDateEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Recordset;
}
namespace grid {
class FlexGrid;
}

namespace assets {

inline constexpr const char *kAssetLoanRecordsWindow = "AssetLoanRecordsWindow";

// The base statement of every loan list; the lists append their condition.
QString LoanListQuery();

class AssetLoanRecordsWindow : public QWidget {
    Q_OBJECT
public:
    explicit AssetLoanRecordsWindow(QWidget *parent = nullptr);
    ~AssetLoanRecordsWindow() override;

    grid::FlexGrid *LoanGrid() const { return m_grid; }
    QTreeWidget *Tree() const { return m_tree; }
    QDateEdit *StartDate() const { return m_start; }
    QDateEdit *EndDate() const { return m_end; }

    // ---- handlers
    void ListAssetLoans(QTreeWidgetItem *item); // 树型框1
    void ListLoansByDate();                     // Cbutton_按时间查询
    void ListAllLoans();                        // Cbutton_查询全部
    void OpenAssetReturn();                     // Cbutton_归还
    void ExportLoanList();                      // Cbutton_导出
    void FormatLoanColumns();                   // the grid's AfterDataRefresh
    void CloseLoanRecords() { close(); }        // Cbutton_关闭

private:
    void open(const QString &statement);

    QTreeWidget *m_tree = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QPointer<grid::FlexGrid> m_grid;
    std::unique_ptr<db::Recordset> m_recordset;
    SkinButtonPainter m_painter;
};

// Registers "AssetLoanRecordsWindow" (one instance).
void RegisterAssetLoanRecordsWindow();

} // namespace assets
