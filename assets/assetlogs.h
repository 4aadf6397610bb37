#pragma once
// The asset log viewer: the criteria dialog "日志查询" (AssetLogQueryWindow)
// and the list window "操作日志" (AssetLogWindow) over the six asset logs:
// modifications, transfers, repairs, disposals, deletions, loans.
//
// One table of the six kinds feeds the dialog's combo, the list window's tree
// and the query builder. The criteria chosen last stay for the program's run,
// so switching logs in the tree keeps the period and the company.

#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"

#include <QDialog>
#include <QString>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace assets {

// One log kind (1..6).
struct AssetLogKindInfo {
    int kind;
    const char *itemText; // item of CB_日志类型
    const char *nodeText; // node of the list window's tree
    const char *table;    // the log table
};

// The six kinds in kind order; null for a kind outside 1..6.
const AssetLogKindInfo *FindAssetLogKind(int kind);
// The kind of a tree node text ("修改" ... "借还"); 0 for any other text.
int AssetLogKindOfNode(const QString &nodeText);

// What the criteria dialog chose: the list window is opened with it (and
// takes it again when the dialog is used while the list is open).
struct AssetLogCriteriaValues {
    QString start;                       // "yyyy-MM-dd"
    QString end;                         // "yyyy-MM-dd HH:mm:ss"
    QString company = QStringLiteral("-1"); // the company's 编号, "-1" for all
    int kind = 0;
};

// What "AssetLogQueryWindow" is opened with: the log kind it preselects
// (2 调拨日志, 3 维修日志, 4 清理日志, 5 删除日志; 0 none).
struct AssetLogQueryArgs {
    int kind = 0;
};

// The query of one kind over the criteria's period and company; "" for a
// kind outside 1..6. Every kind takes the company clause on the asset's
// company (固定资产.公司编号); "-1" adds none.
QString BuildAssetLogQuery(const AssetLogCriteriaValues &criteria, int kind);
// The company clause: " and (固定资产.公司编号='…')", "" for "-1".
QString AssetLogCompanyFilter(const QString &company);

class AssetLogQueryWindow : public QDialog {
    Q_OBJECT
public:
    explicit AssetLogQueryWindow(const AssetLogQueryArgs &args = AssetLogQueryArgs(), QWidget *parent = nullptr);

    QComboBox *kindCombo() const { return m_kind; }
    QComboBox *companyCombo() const { return m_company; }
    QDateEdit *startDate() const { return m_start; }
    QDateEdit *endDate() const { return m_end; }

    // 查询: keeps the criteria, refreshes or opens the list window, logs
    // the look and closes.
    void RunAssetLogQuery();

private:
    void InitAssetLogQueryWindow(int kind);

    QComboBox *m_kind = nullptr;
    QComboBox *m_company = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
};

class AssetLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit AssetLogWindow(const AssetLogCriteriaValues &criteria = AssetLogCriteriaValues(),
                            QWidget *parent = nullptr);

    const AssetLogCriteriaValues &criteria() const { return m_criteria; }
    QTreeWidget *tree() const { return m_tree; }
    QToolBar *toolbar() const { return m_toolbar; }
    grid::FlexGrid *grid() const { return m_grid; }

    // Takes new criteria (the dialog used again), runs their query and
    // shows it.
    void RefreshAssetLogWindow(const AssetLogCriteriaValues &criteria);
    // A tree node chosen: the log of that node over the criteria's period
    // and company; the root changes nothing.
    void ShowAssetLog(QTreeWidgetItem *item);
    // A toolbar button by its caption.
    void RunAssetLogToolbarCommand(const QString &caption);

private:
    void InitAssetLogWindow();
    void showKind(int kind);
    void FormatAssetLogGrid();

    AssetLogCriteriaValues m_criteria;
    QTreeWidget *m_tree = nullptr;
    QToolBar *m_toolbar = nullptr;
    QWidget *m_host = nullptr; // 外形框1
    grid::FlexGrid *m_grid = nullptr;
    db::Recordset m_recordset;
};

void RegisterAssetLogWindows();

} // namespace assets
