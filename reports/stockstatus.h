#pragma once
// StockStatusWindow ("库存状况"): the current stock of the warehouses the
// user may see, read from the view 库存状况 and shown through the template
// "Stock_I.grf" in a display viewer, in the document browsers' frame. The
// category tree narrows the list to the goods directly in one category, the
// search box finds goods by name (Chinese text) or by pinyin initials, and a
// double click opens the movements of a goods. The main windows open
// PleaseWaitWindow before it; this window closes it once its report ran.

#include "reports/documentbrowser.h"
#include "reports/reporthosting.h"

#include <QString>

#include <memory>

class QTreeWidgetItem;

// The base statement: every stock row of the warehouses `user` may see.
QString StockStatusQuery(const QString &user);
// The rows of the goods directly in one category (its item data).
QString StockStatusCategoryQuery(const QString &user, int category);
// The search: a text with any character above U+007F is matched in
// 物品名称, any other text by its pinyin initials in 简称 (without regard to
// case); the text is plain text, no pattern. An empty text lists everything.
QString StockStatusSearchQuery(const QString &user, const QString &text);

class StockStatusWindow : public DocumentListFrame {
public:
    explicit StockStatusWindow(QWidget *parent = nullptr);
    ~StockStatusWindow() override;

    report::Report *reportObject() const { return m_report.get(); }
    report::DisplayViewer *viewer() const { return m_viewer.viewer.data(); }

    // Runs the report the first time (the window's zero timer does it once
    // the window is shown); later calls do nothing.
    void StartStockStatusReport();
    // A tree item chosen by the user.
    void FilterStockStatusByCategory(QTreeWidgetItem *item);
    void SearchStockStatus(const QString &text);
    void RunStockStatusCommand(const QString &caption);
    // The movement query of a goods; nothing for an empty 编号.
    void OpenGoodsMovementQuery(const QString &code);
    // The 物品编号 of the viewer's current row.
    QString currentGoodsNumber() const;

protected:
    void runCommand(const QString &caption) override { RunStockStatusCommand(caption); }

private:
    void LoadStockStatusReport();
    void runReport(const QString &sql, bool refit);

    std::unique_ptr<report::Report> m_report;
    ReportViewerHost m_viewer;
    bool m_started = false;
};

void RegisterStockStatusWindow();
