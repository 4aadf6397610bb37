#pragma once
// ReportDesignerWindow "报表设计器": the report designer over the whole
// window, for editing the templates (".grf") the other windows print with.
// The designer brings its own 新建 / 打开 / 保存 / 另存为; the window watches
// two of its events: a template being opened, and a save, where it offers to
// overwrite the opened template or to save under a new name. Closing with
// unsaved changes asks first. Opened modeless from 报表模板设计器 of both
// main windows.

#include "reports/reporthosting.h"

#include <QWidget>

#include <memory>

inline constexpr const char *kReportDesignerWindow = "ReportDesignerWindow";

class ReportDesignerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReportDesignerWindow(QWidget *parent = nullptr);
    ~ReportDesignerWindow() override;

    report::ReportDesigner *Designer() const { return GetDesignerControl(m_host); }
    // True once the designer has opened a template file.
    bool templateOpened() const { return m_templateOpened; }

    // The designer's SaveReport: with unsaved changes to an opened template
    // the user either overwrites it (the designer's own save goes on) or
    // chooses a new name, under which the report is written here (".grf"
    // appended when missing) and the designer's save is cancelled.
    void SaveReportTemplate();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ReportDesignerHost m_host;
    std::unique_ptr<report::Report> m_saveReport;
    bool m_templateOpened = false;
};

// Registers "ReportDesignerWindow" (one instance).
void RegisterReportDesignerWindow();
