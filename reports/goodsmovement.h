#pragma once
// The movements of one goods in and out of the warehouses in a date range.
//
// GoodsMovementQueryWindow ("物品流动明细查询") asks for the range of the
// goods it is opened with (GoodsMovementArgs, services/openers.h), tests
// whether it moved and then opens GoodsMovementReportWindow ("流动明细"),
// which shows the movements through the template "mx.grf" with the range as
// the parameter "参数" and fits the report's columns to the window. Opened
// with a routine for the range (the partner window), the query window is a
// plain date dialog: it hands the range over without touching the database.

#include "reports/reporthosting.h"
#include "services/openers.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QDateEdit;
class QLabel;
class SkinButton;

// What "GoodsMovementReportWindow" is opened with: the movement statement
// it runs, and the range it shows ("yyyy-MM-dd ～ yyyy-MM-dd").
struct GoodsMovementReportArgs {
    QString query;
    QString dateText;
};

// The movements of `goods` between the two days (the end day whole), of
// processed documents in the warehouses `user` may see, in the order they
// were made. `top` goes right after SELECT ("top 1" for the probe).
QString GoodsMovementQuery(const QString &goods, const QDate &start, const QDate &end, const QString &user,
                           const QString &top = QString());

// Fits the columns after the fifth to a window `avail` report units wide and
// sets the paper width: the width left over (or missing) is shared by those
// columns, assuming the last column's width for each of them. A report at
// least as wide as the window with nine or more columns stays as it is. A
// shared width is at least 1 unit, and the paper is at least as wide as the
// columns together and at most 21. `widths` are the columns in order.
void RefitMovementColumns(std::vector<double> &widths, double &paperWidth, double avail);

class GoodsMovementQueryWindow : public QDialog {
public:
    explicit GoodsMovementQueryWindow(const GoodsMovementArgs &args = GoodsMovementArgs(), QWidget *parent = nullptr);

    QString goodsNumber() const { return m_args.goodsNumber; }

    // 查询.
    void QueryGoodsMovement();

private:
    const GoodsMovementArgs m_args;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
};

class GoodsMovementReportWindow : public QWidget {
public:
    explicit GoodsMovementReportWindow(const GoodsMovementReportArgs &args = GoodsMovementReportArgs(),
                                       QWidget *parent = nullptr);
    ~GoodsMovementReportWindow() override;

    report::Report *reportObject() const { return m_report.get(); }
    report::DisplayViewer *viewer() const { return m_viewer.viewer.data(); }

    // After the report is generated.
    void RefitMovementReportColumns();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void InitGoodsMovementReport(const GoodsMovementReportArgs &args);
    void layOut();

    std::unique_ptr<report::Report> m_report;
    ReportViewerHost m_viewer;
    QLabel *m_titleBand = nullptr;
    QLabel *m_bottomBand = nullptr;
    SkinButton *m_ok = nullptr;
    SkinButton *m_print = nullptr;
    SkinButton *m_help = nullptr;
};

// Registers GoodsMovementQueryWindow and GoodsMovementReportWindow.
void RegisterGoodsMovementWindows();
