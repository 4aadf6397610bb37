#pragma once
// WorkTipsWindow ("工作提示"): the reminder window of both systems.
//
// Left a column of counters (pending approvals, birthdays today and this
// month, goods outside their stock limits, registered assets); right the
// list grid over 外形框1 with 刷新显示, 导出数据, 打印表格 and 关闭窗口 below.
// A click on a counter shows its list; print and export use the list's
// title. The pending list, its counter and the refresh are the pending-work
// inbox (documents/pendingwork.h).
//
// One instance (window registry, "WorkTipsWindow"). It opens after the
// start-up count (shell/homepanel.h) and from 我的工作 / 图形按钮4.

#include "components/db/recordset.h"
#include "documents/worktips.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;
class SkinButton;

namespace grid {
class FlexGrid;
}

// What "WorkTipsWindow" is opened with: the start-up count's counter texts
// (WorkTipTexts), shown at the first activation instead of a count; empty
// when the window counts for itself.
struct WorkTipsArgs {
    QStringList counts;
};

class WorkTipsWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkTipsWindow(const WorkTipsArgs &args = WorkTipsArgs(), QWidget *parent = nullptr);
    ~WorkTipsWindow() override;

    // ---- parts (the inbox and tests use them)
    grid::FlexGrid *listGrid() const { return m_grid; }
    db::Recordset &listRecordset() { return m_list; }
    QFrame *listPlaceholder() const { return m_placeholder; }
    SkinButton *pendingCounter() const { return m_pendingCounter; }
    SkinButton *counterButton(const QString &objectName) const;
    QLabel *assetCounter() const { return m_assetCounter; }
    QLabel *link(const QString &objectName) const;

    // The title of the list shown, used by print and export.
    QString WorkTipsListTitle() const { return m_listTitle; }
    void SetWorkTipsListTitle(const QString &title) { m_listTitle = title; }

    // ---- handlers
    // First activation: the counters from the start-up count's texts when
    // the window was opened with them (used once), otherwise from a count on
    // a worker thread.
    void StartWorkTipsRefresh();
    // On the UI thread: the start-up texts when they are still unused,
    // otherwise a fresh count on MainConnection; then the captions.
    void ShowWorkTipCounts();
    // True while the start-up texts wait to be shown.
    bool HasStartupCounts() const { return !m_startupCounts.isEmpty(); }
    // The four captions from the counter texts (assets, birthdays today,
    // this month, stock alarms).
    void SetCounterCaptions(const QStringList &texts);
    // True while a background count of the counters is running.
    bool CountersPending() const { return m_countersPending; }

    void ShowBirthdaysToday();
    void ShowBirthdaysThisMonth();
    void ShowStockAlarms();
    // Shows a query's rows in the list grid with that title. A failing query
    // leaves the grid and the title as they were; false then.
    bool ShowList(const QString &sql, const QString &title);

    void PrintList();  // 打印表格: preview
    void ExportList(); // 导出数据: spreadsheet beside the program
    void RefreshAll(); // 刷新显示

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_startupCounts; // the start-up count's texts until shown
    void buildWindow();
    SkinButton *makeCounter(const QString &name, const QString &caption);
    QLabel *makeLink(const QString &name, const QString &caption);
    void setCounterCaption(SkinButton *button, const QString &caption);

    grid::FlexGrid *m_grid = nullptr;
    db::Recordset m_list;
    QFrame *m_placeholder = nullptr;
    SkinButton *m_pendingCounter = nullptr;
    SkinButton *m_todayCounter = nullptr;
    SkinButton *m_monthCounter = nullptr;
    SkinButton *m_alarmCounter = nullptr;
    SkinButton *m_spareCounter = nullptr;
    QLabel *m_assetCounter = nullptr;
    QLabel *m_header = nullptr;
    QString m_listTitle;
    bool m_activated = false;
    bool m_countersPending = false;
};

// Registers "WorkTipsWindow" in the window registry (one instance, modeless).
void RegisterWorkTipsWindow();
// 我的工作 and 图形按钮4: opens (or brings forward) "工作提示".
void OpenWorkTipsWindow(QWidget *parent = nullptr);
