/*
 * Hosts the designer control over the whole client area and steps into its save and the window's
 * closing. The designer's signals drive it: OpenReport sets a flag, and SaveReport consults that
 * flag and the unsaved state to decide between the designer's own save and one done here. Pending
 * cell edits are posted before the report is judged or copied.
 */
#include "reports/reportdesignerwindow.h"

#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"

#include <QCloseEvent>
#include <QResizeEvent>

ReportDesignerWindow::ReportDesignerWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QString::fromLatin1(kReportDesignerWindow));
    setWindowTitle(QStringLiteral("报表设计器"));
    resize(1000, 700);
    CreateReportDesigner(m_host, this, 0, 0, width(), height());
    if (report::ReportDesigner *designer = Designer()) {
        connect(designer, &report::ReportDesigner::SaveReport, this, [this] { SaveReportTemplate(); });
        connect(designer, &report::ReportDesigner::OpenReport, this, [this] { m_templateOpened = true; });
    }
}

ReportDesignerWindow::~ReportDesignerWindow() = default;

void ReportDesignerWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The resize in the constructor comes before the designer is created; MoveReportDesigner does
    // nothing without one.
    MoveReportDesigner(m_host, 0, 0, width(), height());
}

void ReportDesignerWindow::closeEvent(QCloseEvent *event)
{
    report::ReportDesigner *designer = Designer();
    if (designer) {
        // A cell still being edited counts as a change.
        designer->Post();
        // The question is asked only when there are changes; any answer but Yes keeps the window
        // open.
        if (designer->Dirty()
            && ui::MsgBox(QStringLiteral("报表还没保存,是否退出?"), QString(), ui::Icon::Question,
                          ui::Buttons::YesNo, this)
                   != ui::Answer::Yes) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}

void ReportDesignerWindow::SaveReportTemplate()
{
    report::ReportDesigner *designer = Designer();
    if (!designer || !designer->Dirty() || !m_templateOpened)
        return; // the designer saves as it would by itself
    if (ui::MsgBox(QStringLiteral("报表已经更新,是否覆盖保存?"), QString(), ui::Icon::Question, ui::Buttons::YesNo,
                   this)
        == ui::Answer::Yes)
        return; // the designer's own save overwrites the opened file
    // Switched off before the file dialog, so that cancelling the dialog also leaves the opened
    // template as it was.
    designer->SetDefaultAction(false);
    QString path = ui::ChooseFileName(ui::FileDialogKind::Save, QStringLiteral("保存报表模板"),
                                      QStringLiteral("报表模板(*.grf)"), this, designer->TemplateFolder());
    if (path.isEmpty())
        return;
    // The test ignores case: "a.GRF" stays as it is, while "a" becomes "a.grf".
    if (path.right(4).toLower() != QLatin1String(".grf"))
        path += QStringLiteral(".grf");
    if (ui::RefuseDatabaseFile(path, this))
        return;
    // Brings a cell still being edited into the report before it is copied.
    designer->Post();
    CreateReportObject(m_saveReport);
    m_saveReport->CopyFrom(*designer->Report());
    if (!m_saveReport->SaveToFile(path)) {
        // The edits stay unsaved: the user can try another name.
        ui::MsgBox(QStringLiteral("报表模板保存失败：") + path, QString(), ui::Icon::Warning, ui::Buttons::OK, this);
        return;
    }
    // Reached only after a successful write, so closing asks no question until the next change.
    designer->SetSaved();
}

void RegisterReportDesignerWindow()
{
    ui::RegisterWindow(QString::fromLatin1(kReportDesignerWindow),
                       [](QWidget *parent) { return new ReportDesignerWindow(parent); });
}
