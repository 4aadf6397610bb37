/*
 * Keeps three things in step: the template's model in m_report, the panels that edit it and the
 * picture of its first page. An edit in a panel runs onEdited, which gathers the panels into the
 * model and starts a short timer, whose end draws the page. The other way round, New and Open
 * replace the model and loadEditors fills the panels from it. Both saves run Post, then the
 * SaveReport signal, then writeTo, and a false on the way ends them.
 */
#include "components/report/designer.h"

#include "components/base/programfolder.h"
#include "components/report/designerpanels.h"
#include "components/report/render.h"
#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberbox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

ReportDesigner::ReportDesigner(QWidget *parent)
    : QWidget(parent), m_report(std::make_unique<report::Report>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = new QToolBar(this);
    toolbar->addAction(QStringLiteral("新建"), this, [this] { New(); });
    toolbar->addAction(QStringLiteral("打开"), this, [this] { Open(); });
    toolbar->addAction(QStringLiteral("保存"), this, [this] { Save(); });
    toolbar->addAction(QStringLiteral("另存为"), this, [this] { SaveAs(); });
    layout->addWidget(toolbar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *tabs = new QTabWidget(splitter);
    // addTab makes the tab widget the panel's owner; m_panels holds plain pointers, in tab order,
    // for loading and storing.
    auto addPanel = [&](DesignerPanel *panel, const QString &title) {
        tabs->addTab(panel, title);
        m_panels.push_back(panel);
        connect(panel, &DesignerPanel::edited, this, [this] { onEdited(); });
    };
    addPanel(new PagePanel, QStringLiteral("页面"));
    addPanel(new ParametersPanel, QStringLiteral("参数"));
    addPanel(new DataPanel, QStringLiteral("数据"));
    addPanel(new BandPanel(&ReportModel::reportHeader, true), QStringLiteral("报表头"));
    addPanel(new BandPanel(&ReportModel::pageHeader, false), QStringLiteral("页眉"));
    addPanel(new DetailPanel, QStringLiteral("明细"));
    addPanel(new BandPanel(&ReportModel::reportFooter, false), QStringLiteral("报表尾"));
    addPanel(new BandPanel(&ReportModel::pageFooter, false), QStringLiteral("页脚"));

    auto *scroll = new QScrollArea(splitter);
    scroll->setObjectName(QStringLiteral("预览"));
    scroll->setBackgroundRole(QPalette::Dark);
    m_preview = new QLabel;
    m_preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(m_preview);
    scroll->setWidgetResizable(true);
    // A new width of the pane draws the page anew at that width.
    scroll->viewport()->installEventFilter(this);
    m_previewPane = scroll;
    splitter->addWidget(tabs);
    splitter->addWidget(scroll);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // The editors' size hints would leave the preview a strip: the window's
    // width is shared 3 : 2 from the start.
    splitter->setSizes({3000, 2000});
    layout->addWidget(splitter, 1);

    // Each start() sets the wait back to 250 ms, so three keystrokes 100 ms apart draw the page
    // once, 250 ms after the last. The model itself is not delayed, only the picture.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(250);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { updatePreview(); });
    loadEditors();
}

// Defined here, where report.h is included: the header only declares Report, and unique_ptr needs
// the whole type to delete it.
ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::loadEditors()
{
    // The panels read from the very model onEdited writes to. An edit reported halfway would store
    // panels that still show the previous template over the new one, so onEdited returns at once
    // while this is set.
    m_loading = true;
    for (DesignerPanel *panel : m_panels)
        panel->load(m_report->Model());
    m_loading = false;
    updatePreview();
}

void ReportDesigner::onEdited()
{
    if (m_loading)
        return;
    // Starts from the present model, so that what no panel edits is kept; each panel then
    // overwrites its own part.
    ReportModel model = m_report->Model();
    for (DesignerPanel *panel : m_panels)
        panel->store(model);
    m_report->Model() = model;
    m_dirty = true;
    m_previewTimer->start();
}

bool ReportDesigner::Post()
{
    // A number typed into a box and not read yet is read first; a box that
    // refuses it shows its previous value again, which is committed.
    const bool numbersTaken = ui::ReadNumberBoxes(this);
    // A cell being edited is an editor widget on its table's viewport; hand
    // its text to the table (which then reports the edit).
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>()) {
        // Only direct children count: the parts inside an editor are not editors of the view.
        const QList<QWidget *> editors =
            view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *editor : editors) {
            // commitData is a protected slot, hence the call by name. It runs at once in this
            // thread, so an edit it causes has gone through onEdited, and set m_dirty, before the
            // test below.
            if (editor->isVisible())
                QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
        }
    }
    // Without an edit the model stays exactly as loaded. Storing would write back what the boxes
    // hold: a loaded width of 1.23456 cm would become 1.235.
    if (m_dirty) {
        ReportModel model = m_report->Model();
        for (DesignerPanel *panel : m_panels)
            panel->store(model);
        m_report->Model() = model;
    }
    return numbersTaken;
}

void ReportDesigner::New()
{
    m_report->Clear();
    m_dirty = false;
    loadEditors();
}

QString ReportDesigner::TemplateFolder() const
{
    const QString path = m_report->FilePath();
    if (!path.isEmpty())
        return QFileInfo(path).absolutePath();
    return base::ProgramFolder() + QStringLiteral("/Reports");
}

bool ReportDesigner::Open(const QString &given)
{
    QString path = given;
    if (path.isEmpty())
        path = ui::ChooseFileName(ui::FileDialogKind::Open, QStringLiteral("打开报表模板"),
                                  QStringLiteral("报表模板(*.grf)"), this, TemplateFolder());
    if (path.isEmpty() || ui::RefuseDatabaseFile(path, this))
        return false;
    if (!m_report->LoadFromFile(path)) {
        ui::MsgBox(QStringLiteral("报表模板加载失败：") + path, QString(), ui::Icon::Warning,
                   ui::Buttons::OK, this);
        // After a failed load the designer goes on with an empty template, not the earlier one,
        // and OpenReport is not sent.
        m_report->Clear();
        loadEditors();
        m_dirty = false;
        return false;
    }
    m_dirty = false;
    loadEditors();
    Q_EMIT OpenReport();
    return true;
}

bool ReportDesigner::writeTo(const QString &path)
{
    if (ui::RefuseDatabaseFile(path, this))
        return false;
    if (!m_report->SaveToFile(path)) {
        ui::MsgBox(QStringLiteral("报表模板保存失败：") + path, QString(), ui::Icon::Warning,
                   ui::Buttons::OK, this);
        return false;
    }
    m_dirty = false;
    return true;
}

bool ReportDesigner::Save()
{
    if (!Post())
        return false;
    // Set anew for each save, since a handler's false would otherwise cancel the next one too. It
    // is read right after the signal, so a handler must be connected directly; a queued one would
    // answer too late.
    m_defaultAction = true;
    Q_EMIT SaveReport();
    if (!m_defaultAction)
        return false;
    const QString path = m_report->FilePath();
    if (path.isEmpty())
        return chooseAndWrite(QString()); // the handler had its say already
    return writeTo(path);
}

bool ReportDesigner::SaveAs(const QString &given)
{
    if (!Post())
        return false;
    m_defaultAction = true;
    Q_EMIT SaveReport();
    if (!m_defaultAction)
        return false;
    return chooseAndWrite(given);
}

bool ReportDesigner::chooseAndWrite(const QString &given)
{
    QString path = given;
    if (path.isEmpty())
        path = ui::ChooseFileName(ui::FileDialogKind::Save, QStringLiteral("保存报表模板"),
                                  QStringLiteral("报表模板(*.grf)"), this, TemplateFolder());
    if (path.isEmpty())
        return false;
    // "a.GRF" stays as it is, "a.txt" becomes "a.txt.grf".
    if (!path.endsWith(QLatin1String(".grf"), Qt::CaseInsensitive))
        path += QStringLiteral(".grf");
    return writeTo(path);
}

bool ReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed before m_previewPane is set, hence the null test. The event is
    // passed on, because the scroll area needs its own resize to lay out the page.
    if (m_previewPane && watched == m_previewPane->viewport() && event->type() == QEvent::Resize)
        m_previewTimer->start();
    return QWidget::eventFilter(watched, event);
}

void ReportDesigner::updatePreview()
{
    m_report->Relayout();
    const std::vector<LaidOutPage> &pages = m_report->Pages();
    if (pages.empty()) {
        m_preview->setPixmap(QPixmap());
        return;
    }
    // The page's width fills the pane, less a small margin and the room of
    // a vertical scroll bar; a page drawn smaller than 20 dpi would be
    // unreadable, so a very narrow pane scrolls.
    const LaidOutPage &page = pages.front();
    const int room = m_previewPane->viewport()->width() - 8
                     - m_previewPane->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Page widths are in cm. A page of 21 cm is 8.27 inches wide, so 600 pixels of room give about
    // 73 dpi. The least width of 1 cm keeps a page of width 0 from dividing by zero.
    const double inches = qMax(page.width, 1.0) / 2.54;
    const double dpi = qBound(20.0, room / inches, 300.0);
    m_preview->setPixmap(QPixmap::fromImage(RenderPageImage(page, dpi)));
}

QImage ReportDesigner::PreviewImage() const
{
    const QPixmap pixmap = m_preview->pixmap();
    return pixmap.toImage();
}

} // namespace report
