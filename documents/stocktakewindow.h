#pragma once
// StocktakeWindow ("仓库盘点"): a warehouse counted. The user queries the
// stock of a warehouse into the count grid, types the counted quantities
// and remarks, parks the count (暂存盘点), prints the counting sheet, or
// confirms it (保存) in StocktakeDifferenceWindow ("盘盈盘亏信息总汇"),
// which lists the differences, prints them and saves them as a stocktake
// document (type 6) that posts each difference at once.

#include "components/db/recordset.h"
#include "documents/stocktake.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace grid {
class FlexGrid;
}

class StocktakeWindow : public QWidget {
    Q_OBJECT
public:
    explicit StocktakeWindow(QWidget *parent = nullptr);
    ~StocktakeWindow() override;

    grid::FlexGrid *countGrid() const { return m_grid; }
    QTreeWidget *categoryTree() const { return m_tree; }
    // The warehouse of the last query or loaded park ("-1": none).
    QString QueriedWarehouseCode() const { return m_warehouseCode; }
    QString QueriedWarehouseName() const { return m_warehouseName; }
    bool FullCountFlag() const { return m_fullCount; }

    // ---- handlers
    void LoadStocktakeOptions();
    void QueryStocktakeStock();
    // The statement QueryStocktakeStock would run now, and its categories.
    StocktakeQuery CurrentQuery();
    QStringList CollectCheckedCategories(QString *names = nullptr) const;
    void ConfirmCategories();
    void SaveTemporaryStocktake();
    void ListTemporaryStocktakes();
    void LoadTemporaryStocktake();
    void ListStocktakeHistoryItems();
    void PrintSavedStocktake();
    void PrintStocktakeSheet();
    void OpenStocktakeDifferences();
    void JumpToGoodsByInitial(int &keyAscii);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void runQuery(const StocktakeQuery &query);
    void bindGrid(const QString &sql);
    void checkCellEdit(int row, int col, bool &cancel);
    void afterCellEdit(int row, int col);
    void formatCountGridColumns();
    bool refuseUnsaveable();
    QString selectedCompany() const;

    grid::FlexGrid *m_grid = nullptr;
    db::Recordset m_recordset;
    QComboBox *m_company = nullptr;
    QComboBox *m_warehouse = nullptr;
    QCheckBox *m_full = nullptr;
    QCheckBox *m_merge = nullptr;
    QCheckBox *m_byWarehouse = nullptr;
    QCheckBox *m_byCategory = nullptr;
    QCheckBox *m_subcategories = nullptr;
    QLineEdit *m_categoryNames = nullptr;
    QFrame *m_categoryPanel = nullptr;
    QTreeWidget *m_tree = nullptr;
    QComboBox *m_parked = nullptr;
    QComboBox *m_history = nullptr;

    bool m_loaded = false;
    QString m_warehouseCode = QStringLiteral("-1");
    QString m_warehouseName;
    bool m_fullCount = false;
    StocktakeQuery m_lastQuery;
    bool m_hasQuery = false;
    QString m_park;               // the parked count in the grid; "" for none
    QString m_editOld;            // the cell's text before an edit
    std::vector<QString> m_initials; // pinyin initials of the names, per data row
};

class StocktakeDifferenceWindow : public QDialog {
    Q_OBJECT
public:
    // Lists the differences of the count handed over.
    explicit StocktakeDifferenceWindow(const StocktakeHandover &handover = StocktakeHandover(),
                                       QWidget *parent = nullptr);

    grid::FlexGrid *differenceGrid() const { return m_grid; }
    // The number of the stocktake being saved; kept through failed or
    // declined saves, emptied by a successful one.
    QString number() const { return m_number; }
    const std::vector<StocktakeDifference> &differences() const { return m_differences; }

    // ---- handlers
    bool SaveStocktakeDocument();
    void PrintStocktakeSummary();

private:
    void listDifferences();

    grid::FlexGrid *m_grid = nullptr;
    const StocktakeHandover m_handover;
    QString m_number;
    std::vector<StocktakeDifference> m_counted; // every counted line: what a save posts
    std::vector<StocktakeDifference> m_differences;
};
