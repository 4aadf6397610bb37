/*
 * Wraps the report engine in free functions that keep no state of their own: the report lives in
 * the caller's unique_ptr, the viewer and designer in host structs. A report is created first,
 * then given its template, query and parameters, and previewed last; creating it again discards
 * all of that. The widgets belong to their Qt parents, and the hosts' QPointers turn null when a
 * parent deletes them, which is why the functions test them before use.
 */
#include "reports/reporthosting.h"

#include "components/base/programfolder.h"

#include <QVBoxLayout>

bool CreateReportObject(std::unique_ptr<report::Report> &report)
{
    report = std::make_unique<report::Report>();
    return true;
}

QString ReportTemplatePath(const QString &fileName)
{
    QString name = fileName;
    // Backslashes are turned first so that the loop below strips leading ones too: "\sub\mx.grf"
    // ends up as "sub/mx.grf" under Reports.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return report::ResolveReportPath(base::ProgramFolder() + QStringLiteral("/Reports/") + name);
}

bool LoadReportTemplate(report::Report &report, const QString &path)
{
    return report.LoadFromFile(path);
}

void SetReportConnectionAndQuery(report::Report &report, const QString &connectionText,
                                 const QString &sql)
{
    report::ReportRecordset &rs = report.DetailGrid().Recordset();
    rs.SetConnectionString(connectionText);
    rs.SetQuerySQL(sql);
}

// Looks the name up among the parameters the report has now, so the template must be loaded first.
void SetReportParameter(report::Report &report, const QString &name, const QString &text)
{
    if (report::ParameterModel *parameter = report.Parameters().Item(name))
        parameter->SetAsString(text);
}

void PreviewReport(report::Report &report, bool modal) { report.PrintPreview(modal); }

QWidget *CreateReportViewer(ReportViewerHost &host, QWidget *parent, int left, int top, int width,
                            int height, int extendedStyle)
{
    Q_UNUSED(extendedStyle);
    if (!parent)
        return nullptr;
    // A host holds one viewer at a time; pointers to the earlier one are invalid after this.
    delete host.viewer.data();
    host.viewer = new report::DisplayViewer(parent);
    host.viewer->setGeometry(left, top, width, height);
    host.viewer->show();
    return host.viewer.data();
}

QWidget *CreateFillingReportViewer(ReportViewerHost &host, QWidget *hostWidget)
{
    if (!hostWidget)
        return nullptr;
    QWidget *w = CreateReportViewer(host, hostWidget, 0, 0, hostWidget->width(), hostWidget->height());
    // Qt installs a layout only on a widget that has none, so hostWidget must come without one.
    // The layout then governs the viewer's size, replacing the geometry just given.
    auto *fill = new QVBoxLayout(hostWidget);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(w);
    return w;
}

void SetListViewerLook(report::DisplayViewer &viewer)
{
    viewer.SetGridTitle3D(true);
    viewer.SetShowHeader(false);
    viewer.SetBorderStyle(3);
    viewer.SetGridCenterView(false);
    viewer.SetBackgroundColor(0x808080);
    viewer.SetResortable(true);
    viewer.SetColumnMove(false);
}

void MoveReportViewer(ReportViewerHost &host, int left, int top, int width, int height)
{
    if (!host.viewer)
        return;
    host.viewer->setGeometry(left, top, width, height);
    host.viewer->update();
}

void ShowReportViewer(ReportViewerHost &host, int show)
{
    if (host.viewer)
        host.viewer->setVisible(show == 1);
}

QWidget *GetReportViewerWindow(const ReportViewerHost &host) { return host.viewer.data(); }

void SetDesignerParent(ReportDesignerHost &host, QWidget *parent) { host.parent = parent; }

QWidget *GetDesignerParent(const ReportDesignerHost &host) { return host.parent.data(); }

bool CreateReportDesigner(ReportDesignerHost &host, QWidget *parent, int left, int top, int width,
                          int height)
{
    // A given parent replaces the stored one; null keeps the one from SetDesignerParent. Without
    // either, a designer already hosted is left alone.
    if (parent)
        host.parent = parent;
    if (!host.parent)
        return false;
    delete host.designer.data();
    host.designer = new report::ReportDesigner(host.parent);
    host.designer->setGeometry(left, top, width, height);
    host.designer->show();
    return true;
}

void MoveReportDesigner(ReportDesignerHost &host, int left, int top, int width, int height)
{
    if (host.designer)
        host.designer->setGeometry(left, top, width, height);
}

report::ReportDesigner *GetDesignerControl(const ReportDesignerHost &host)
{
    return host.designer.data();
}

// Deletes at once, so it must not be called from a handler of the designer's own signals. The
// stored parent stays, and CreateReportDesigner can build a new designer in it without being given
// one.
void ReleaseReportDesigner(ReportDesignerHost &host)
{
    delete host.designer.data();
    host.designer = nullptr;
}
