#pragma once
// Report hosting: the thin layer the windows use to create report objects,
// point them at templates, hand them the connection and the query, set
// parameters, preview them, and place the display viewer and the designer
// in their windows.

#include "components/report/designer.h"
#include "components/report/report.h"
#include "components/report/viewer.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

// Replaces the report (a report held before is released) by a new engine
// object. The engine is linked in, so this always succeeds.
bool CreateReportObject(std::unique_ptr<report::Report> &report);

// Program folder + "/Reports/" + the file name.
QString ReportTemplatePath(const QString &fileName);

// LoadFromFile of the path (found without regard to the letter case of its
// folders). A template that does not load makes the report's next preview,
// Start or export show "报表模板加载失败：" + path.
bool LoadReportTemplate(report::Report &report, const QString &path);

// The detail record set's connection text and query.
void SetReportConnectionAndQuery(report::Report &report, const QString &connectionText,
                                 const QString &sql);

// Sets a named parameter; a name the template lacks is skipped silently.
void SetReportParameter(report::Report &report, const QString &name, const QString &text);

// PrintPreview with the show-modal flag.
void PreviewReport(report::Report &report, bool modal);

// ---- the display viewer ----

struct ReportViewerHost {
    QPointer<report::DisplayViewer> viewer; // null: no viewer was created
};

// Creates the viewer as a child of `parent` at the given place (pixels in
// the parent's client area) and shows it; returns the viewer widget, or null
// without a parent. The extended style has no meaning here.
QWidget *CreateReportViewer(ReportViewerHost &host, QWidget *parent, int left, int top, int width,
                            int height, int extendedStyle = 0);
// The viewer filling `hostWidget`, also when that is resized; null without one.
QWidget *CreateFillingReportViewer(ReportViewerHost &host, QWidget *hostWidget);
// The look of the list viewers: 3-D titles, no header band, border style 3,
// not centred, a grey background, titles that sort, columns that stay.
void SetListViewerLook(report::DisplayViewer &viewer);
void MoveReportViewer(ReportViewerHost &host, int left, int top, int width, int height);
// 1 shows the viewer, any other value hides it; its report stays.
void ShowReportViewer(ReportViewerHost &host, int show);
QWidget *GetReportViewerWindow(const ReportViewerHost &host);

// ---- the designer ----

struct ReportDesignerHost {
    QPointer<QWidget> parent;
    QPointer<report::ReportDesigner> designer;
};

void SetDesignerParent(ReportDesignerHost &host, QWidget *parent);
QWidget *GetDesignerParent(const ReportDesignerHost &host);
// False when no parent is stored and none is given; otherwise creates the
// designer as a child of the parent at the given place.
bool CreateReportDesigner(ReportDesignerHost &host, QWidget *parent, int left, int top, int width,
                          int height);
void MoveReportDesigner(ReportDesignerHost &host, int left, int top, int width, int height);
report::ReportDesigner *GetDesignerControl(const ReportDesignerHost &host);
void ReleaseReportDesigner(ReportDesignerHost &host);
