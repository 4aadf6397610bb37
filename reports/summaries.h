#pragma once
// The goods totals of processed stock documents.
//
// DocumentSummaryWindow ("单据总汇") totals the lines of every processed
// document that matches the ticked criteria, per goods, category and
// document type; 部门, 经手人, 仓库 and 供应商 also add a grouping column.
// GoodsSummaryWindow ("物品汇总") lists the statement a document browser
// opens it with. Both show "总金额:" and export their grid; a
// double click on a goods of the document summary opens its movements.

#include "components/db/recordset.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;

namespace grid {
class FlexGrid;
}

// What the criteria of "单据总汇" hold. A ticked criterion without a value
// adds its grouping column only.
struct DocumentSummaryCriteria {
    bool byDate = false;
    QDate start, end; // the whole end day counts
    bool byDepartment = false;
    QString departmentKeys; // as the tree picker hands them over: "'30001','30002'"
    bool byCategory = false;
    QString categoryKeys;
    bool byHandler = false;
    QString handler; // 员工信息.编号
    bool byPartner = false;
    QString partner; // 供应商信息.编号
    bool byType = false;
    int documentType = -1; // -1: none selected
    bool byWarehouse = false;
    QString warehouse = QStringLiteral("-1"); // 编号; "-1" 所有仓库
};

// The grouped statement of the criteria for `user` (the warehouse rights
// apply unless one warehouse is chosen). Only processed documents (状态 1)
// and lines with a quantity count; quantities are summed as absolute values.
QString DocumentSummaryQuery(const DocumentSummaryCriteria &criteria, const QString &user);
// The range caption of the criteria ("" without the date criterion).
QString DocumentSummaryDateCaption(const DocumentSummaryCriteria &criteria);

class DocumentSummaryWindow : public QDialog {
public:
    explicit DocumentSummaryWindow(QWidget *parent = nullptr);
    ~DocumentSummaryWindow() override;

    grid::FlexGrid *summaryGrid() const { return m_grid; }
    QString statusText() const;
    DocumentSummaryCriteria currentCriteria() const;

    // 查询.
    void BuildDocumentSummaryQuery();
    // The date range of the last summary ("yyyy-MM-dd ~ yyyy-MM-dd"), empty
    // when it had no date criterion; the subtitle of its print and export.
    QString dateCaption() const { return m_dateCaption; }
    // 打印 (preview) and 导出.
    void PrintDocumentSummary(bool preview);
    // The double click on a goods.
    void OpenMovementFromSummary();
    // The pickers' answers: key into the edit's tag, name into its text.
    void TakePick(QLineEdit *edit, const QString &key, const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pickTree(int mode, QLineEdit *edit);

    db::Recordset m_list;
    QString m_dateCaption;
    grid::FlexGrid *m_grid = nullptr;
    QFrame *m_gridFrame = nullptr;
    QLabel *m_status = nullptr;
    QComboBox *m_warehouses = nullptr;
    bool m_warehousesFilled = false;
};

// What "GoodsSummaryWindow" is opened with: the statement it lists.
struct GoodsSummaryArgs {
    QString query;
};

class GoodsSummaryWindow : public QDialog {
public:
    explicit GoodsSummaryWindow(const GoodsSummaryArgs &args = GoodsSummaryArgs(), QWidget *parent = nullptr);
    ~GoodsSummaryWindow() override;

    grid::FlexGrid *summaryGrid() const { return m_grid; }
    QString statusText() const;
    // 导出.
    void ExportGoodsSummary();

private:
    db::Recordset m_list;
    grid::FlexGrid *m_grid = nullptr;
    QLabel *m_status = nullptr;
};

// Registers DocumentSummaryWindow and GoodsSummaryWindow.
void RegisterSummaryWindows();
