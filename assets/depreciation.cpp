/*
 * Shows the depreciation rows the signed-in user may see as a report in a viewer, with filters,
 * column choice, printing and export. The filter boxes are read into a DepreciationFilter, turned
 * into SQL conditions and appended to the rights test; the finished query is set on the report's
 * recordset, and the viewer is refreshed from it. The constructor builds the controls and loads
 * the report last. Display, printing and export share one report object, so they follow the query
 * set last and not the present state of the boxes.
 */
#include "assets/depreciation.h"

#include "assets/assetlogs.h"
#include "assets/assetrecord.h"
#include "components/base/programfolder.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/connectionsettings.h"
#include "services/systemlog.h"
#include "widgets/skinbutton.h"
#include "widgets/treepickerwindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>
#include <QVBoxLayout>

namespace assets {

namespace {

// The form in which the conditions below compare dates. An invalid date gives an empty text.
QString DateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

// A row passes when its department or its company is allowed. The two tests are joined by a bare
// or, so a caller adding further conditions has to put this text in parentheses. The columns carry
// the name 折旧查询, which must therefore appear in the FROM.
QString DepreciationRightsCondition()
{
    return AssetRightsTest(QStringLiteral("折旧查询.部门编号")) + QStringLiteral(" or ")
           + AssetRightsTest(QStringLiteral("折旧查询.公司编号"));
}

// Each part begins with and, so the result can only follow an existing condition. With no box
// ticked it is empty; with several ticked a row has to meet all of them.
QString BuildDepreciationFilter(const DepreciationFilter &f)
{
    QString out;
    // A bare end date would mean midnight at its start. With the time added, an end of 2024-03-05
    // becomes 2024-03-05 23:59:59, and an entry registered at 15:00 that day is still found. A
    // start later than the end matches nothing.
    if (f.registered)
        out += QStringLiteral(" and 登记日期 between ") + db::SqlQuote(DateText(f.registeredFrom))
               + QStringLiteral(" and ") + db::SqlQuote(DateText(f.registeredTo) + QStringLiteral(" 23:59:59"));
    if (f.booked)
        out += QStringLiteral(" and 入账日期 between ") + db::SqlQuote(DateText(f.bookedFrom))
               + QStringLiteral(" and ") + db::SqlQuote(DateText(f.bookedTo));
    if (f.department) {
        // An empty list adds no condition even when the box is ticked, because in () is not valid
        // SQL. The user then sees the rows of all permitted departments.
        const QString list = db::SqlQuoteKeyList(f.departmentCodes);
        if (!list.isEmpty())
            out += QStringLiteral(" and 部门编号 in (") + list + QLatin1Char(')');
    }
    if (f.assetClass) {
        // Same rule as for departments: an empty class list leaves the classes unrestricted.
        const QString list = db::SqlQuoteKeyList(f.classCodes);
        if (!list.isEmpty())
            out += QStringLiteral(" and 类别编号 in (") + list + QLatin1Char(')');
    }
    return out;
}

QString DepreciationQuery(const DepreciationFilter &filter)
{
    // The parentheses are essential. In SQL and binds tighter than or, so A or B and C would let a
    // row through on A alone, whatever the filter says.
    return QStringLiteral("SELECT * FROM  折旧查询 where (") + DepreciationRightsCondition() + QLatin1Char(')')
           + BuildDepreciationFilter(filter);
}

// ---- the window --------------------------------------------------------------

AssetDepreciationWindow::AssetDepreciationWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("AssetDepreciationWindow"));
    setWindowTitle(QStringLiteral("固定资产折旧"));
    resize(1000, 640);

    auto *outer = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    // Both ends of a range start at the current date, so ticking a box without changing the dates
    // asks for today only.
    auto dateBox = [this](const QString &name) {
        auto *d = new QDateEdit(QDate::currentDate(), this);
        d->setObjectName(name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    auto group = [this](const QString &name, const QString &title) {
        auto *g = new QGroupBox(title, this);
        g->setObjectName(name);
        return g;
    };
    auto check = [](const QString &name, QWidget *owner) {
        auto *c = new QCheckBox(owner);
        c->setObjectName(name);
        return c;
    };

    QGroupBox *g1 = group(QStringLiteral("分组框1"), QStringLiteral("入账日期"));
    m_chkBooked = check(QStringLiteral("Chk_入账日期"), g1);
    m_bookedFrom = dateBox(QStringLiteral("Time_入账日期开始"));
    m_bookedTo = dateBox(QStringLiteral("Time_入账日期结束"));
    QGroupBox *g4 = group(QStringLiteral("分组框4"), QStringLiteral("登记日期"));
    m_chkRegistered = check(QStringLiteral("Chk_登记日期"), g4);
    m_registeredFrom = dateBox(QStringLiteral("Time_登记日期开始"));
    m_registeredTo = dateBox(QStringLiteral("Time_登记日期结束"));
    // Lays out both date groups alike: the tick box spans two rows, with the start above the end.
    // The date boxes were made with the window as parent; adding them to the layout moves them
    // into their group.
    for (auto [g, chk, from, to] : {std::tuple{g1, m_chkBooked, m_bookedFrom, m_bookedTo},
                                    std::tuple{g4, m_chkRegistered, m_registeredFrom, m_registeredTo}}) {
        auto *l = new QGridLayout(g);
        l->addWidget(chk, 0, 0, 2, 1);
        l->addWidget(from, 0, 1);
        l->addWidget(to, 1, 1);
        filters->addWidget(g);
    }

    // Builds one group with its picker. The tick box and the edit go back through the reference
    // parameters into the members passed in; the button is returned so that the caller can connect
    // it.
    auto pickBox = [&](const QString &groupName, const QString &title, const QString &chkName,
                       const QString &editName, const QString &buttonName, QCheckBox *&chk, QLineEdit *&edit) {
        QGroupBox *g = group(groupName, title);
        chk = check(chkName, g);
        // Filled by the picker only: a code list the user cannot see must
        // not stay behind a text cleared by hand.
        edit = new QLineEdit(g);
        edit->setObjectName(editName);
        edit->setReadOnly(true);
        auto *button = new QPushButton(QStringLiteral("..."), g);
        button->setObjectName(buttonName);
        button->setFixedWidth(28);
        auto *l = new QHBoxLayout(g);
        l->addWidget(chk);
        l->addWidget(edit, 1);
        l->addWidget(button);
        filters->addWidget(g, 1);
        return button;
    };
    QPushButton *pickDepartment =
        pickBox(QStringLiteral("分组框2"), QStringLiteral("使用部门"), QStringLiteral("Chk_使用部门"),
                QStringLiteral("Edit_使用部门"), QStringLiteral("Button_选择部门"), m_chkDepartment, m_department);
    QPushButton *pickClass =
        pickBox(QStringLiteral("分组框3"), QStringLiteral("资产类别"), QStringLiteral("Chk_资产类别"),
                QStringLiteral("Edit_资产类别"), QStringLiteral("Button_选择类别"), m_chkClass, m_class);
    // The number is the mode handed to the tree picker, and the flag decides which members receive
    // the answer. The two have to agree, or picked classes would end up as departments.
    connect(pickDepartment, &QPushButton::clicked, this, [this] { pick(2, true); });
    connect(pickClass, &QPushButton::clicked, this, [this] { pick(1, false); });

    const auto skin = [](const QString &name, const QString &caption, QWidget *owner) {
        return NewSkinButton(owner, name, caption);
    };
    QGroupBox *g5 = group(QStringLiteral("分组框5"), QStringLiteral("确认"));
    SkinButton *query = skin(QStringLiteral("Cbutton_查询"), QStringLiteral("查询"), g5);
    (new QHBoxLayout(g5))->addWidget(query);
    filters->addWidget(g5);
    outer->addLayout(filters);

    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("外形框1"));
    outer->addWidget(m_host, 1);

    auto *bottom = new QHBoxLayout;
    SkinButton *help = skin(QStringLiteral("Cbutton_帮助"), QStringLiteral("帮助"), this);
    SkinButton *columns = skin(QStringLiteral("Cbutton_设置可视列"), QStringLiteral("设置可视列"), this);
    SkinButton *print = skin(QStringLiteral("Cbutton_打印"), QStringLiteral("打印"), this);
    SkinButton *exportButton = skin(QStringLiteral("Cbutton_导出"), QStringLiteral("导出"), this);
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(columns);
    bottom->addWidget(print);
    bottom->addWidget(exportButton);
    outer->addLayout(bottom);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("状态条1"));
    status->showMessage(QStringLiteral("统计"));
    outer->addWidget(status);

    connect(query, &QAbstractButton::clicked, this, [this] { QueryAssetDepreciation(); });
    connect(columns, &QAbstractButton::clicked, this, [this] { ChooseDepreciationColumns(); });
    connect(print, &QAbstractButton::clicked, this, [this] { PrintDepreciation(); });
    connect(exportButton, &QAbstractButton::clicked, this, [this] { ExportDepreciation(); });

    // Comes last because the report viewer is placed in m_host, which has to exist by then.
    LoadDepreciationReport();
}

// Members are destroyed before QWidget deletes its children, so the report would otherwise go
// while the viewer still used it. Without a viewer the pointer is null, and deleting null does
// nothing.
AssetDepreciationWindow::~AssetDepreciationWindow()
{
    // The viewer (a child widget) holds the report; let it go first.
    delete m_viewer.viewer.data();
}

void AssetDepreciationWindow::LoadDepreciationReport()
{
    // The viewer fills its host, also when the window is resized.
    CreateFillingReportViewer(m_viewer, m_host);
    CreateReportObject(m_report);
    // A layout saved by ChooseDepreciationColumns replaces the supplied template as soon as its
    // file exists; removing that file brings the supplied one back.
    const QString userLayout = ReportTemplatePath(QString::fromLatin1(kDepreciationUserTemplate));
    LoadReportTemplate(*m_report, QFileInfo::exists(userLayout)
                                      ? userLayout
                                      : ReportTemplatePath(QString::fromLatin1(kDepreciationTemplate)));
    // Never the template's own query: the first view shows the user's
    // assets only, whichever layout was loaded.
    SetReportConnectionAndQuery(*m_report, BuildConnectionString(), DepreciationQuery(DepreciationFilter()));
    m_report->DetailGrid().SetPrintAdaptFitText(true);

    report::DisplayViewer *v = viewer();
    // The report already has its layout, connection and query here, so the methods that work on
    // m_report directly can still use it when there is no viewer.
    if (!v)
        return;
    // The viewer gets its report before it is started, and the column widths are fitted once the
    // display is running.
    v->SetReport(m_report.get());
    SetListViewerLook(*v);
    v->Start();
    v->ResizeColumnToFitText();
}

// Dates and codes are copied even when their box is not ticked; BuildDepreciationFilter skips them
// by the flags. The codes come from members because the edits hold the names shown to the user.
DepreciationFilter AssetDepreciationWindow::currentFilter() const
{
    DepreciationFilter f;
    f.registered = m_chkRegistered->isChecked();
    f.registeredFrom = m_registeredFrom->date();
    f.registeredTo = m_registeredTo->date();
    f.booked = m_chkBooked->isChecked();
    f.bookedFrom = m_bookedFrom->date();
    f.bookedTo = m_bookedTo->date();
    f.department = m_chkDepartment->isChecked();
    f.departmentCodes = m_departmentCodes;
    f.assetClass = m_chkClass->isChecked();
    f.classCodes = m_classCodes;
    return f;
}

void AssetDepreciationWindow::QueryAssetDepreciation()
{
    WriteSystemLog(QStringLiteral("查看固定资产折旧"));
    // Replaces the whole query, so the rights test is built anew for each search. It is set even
    // without a viewer, since printing and export take the report directly.
    m_report->DetailGrid().Recordset().SetQuerySQL(DepreciationQuery(currentFilter()));
    if (report::DisplayViewer *v = viewer()) {
        v->Refresh();
        v->ResizeColumnToFitText();
    }
}

void AssetDepreciationWindow::ChooseDepreciationColumns()
{
    report::DisplayViewer *v = viewer();
    // Without a viewer, or when the column dialog reports no change to apply, the report and the
    // saved layout stay as they are.
    if (!v || !v->ShowColumnVisibleDlg())
        return;
    // The columns chosen in the viewer have to reach the report before the save below, because
    // SaveToFile writes the report.
    v->PostColumnLayout();
    v->QuickRefresh();
    v->ResizeColumnToFitText();

    // The saved layout holds neither the connection (with its password) nor
    // the user's filter.
    report::ReportRecordset &rs = m_report->DetailGrid().Recordset();
    // Kept aside because it belongs to the last search. Building it again from the boxes could
    // give another query, as they may have been changed since.
    const QString query = rs.QuerySQL();
    rs.SetConnectionString(QString());
    rs.SetQuerySQL(QString());
    // The result is kept until the query and connection are back in the report. Returning early on
    // a failed save would leave the open window without its data source. The next opening supplies
    // both again in LoadDepreciationReport.
    const bool saved = m_report->SaveToFile(ReportTemplatePath(QString::fromLatin1(kDepreciationUserTemplate)));
    rs.SetQuerySQL(query);
    rs.SetConnectionString(BuildConnectionString());
    if (!saved)
        ui::MsgBox(m_report->SaveFailure(), QString(), ui::Icon::Warning, ui::Buttons::OK, this);
}

// Works from the report, so it shows the rows of the last search; filter boxes changed since then
// have no effect.
void AssetDepreciationWindow::PrintDepreciation() { PreviewReport(*m_report, false); }

void AssetDepreciationWindow::ExportDepreciation()
{
    // The file name is fixed, so repeated exports are directed to the same file in the program
    // folder.
    m_report->ExportDirect(1, base::ProgramFolder() + QLatin1Char('/') + QString::fromUtf8(kDepreciationExportFile), true,
                           true);
}

// Codes and names are replaced together, so the text shown matches the codes the next search uses.
// The tick box is not touched: the choice has no effect until it is ticked and a search is run.
void AssetDepreciationWindow::TakePickedDepartments(const QString &codes, const QString &names)
{
    m_departmentCodes = codes;
    m_department->setText(names);
}

// Follows the same rule as TakePickedDepartments: both members change in one step, and no search
// is started.
void AssetDepreciationWindow::TakePickedClasses(const QString &codes, const QString &names)
{
    m_classCodes = codes;
    m_class->setText(names);
}

void AssetDepreciationWindow::pick(int mode, bool department)
{
    // The picker may answer after this window is gone. The callback holds a QPointer, which
    // becomes null when the window is destroyed, and tests it before touching any member.
    QPointer<AssetDepreciationWindow> self(this);
    OpenTreePicker(department ? m_department : m_class,
                   TreePickArgs{mode, false, [self, department](const QString &codes, const QString &names) {
                                    if (!self)
                                        return;
                                    if (department)
                                        self->TakePickedDepartments(codes, names);
                                    else
                                        self->TakePickedClasses(codes, names);
                                }});
}

// Registers the asset log windows as well, so a caller needs no separate call for them.
void RegisterAssetReportWindows()
{
    ui::RegisterWindow(QStringLiteral("AssetDepreciationWindow"),
                       [](QWidget *parent) -> QWidget * { return new AssetDepreciationWindow(parent); });
    RegisterAssetLogWindows();
}

} // namespace assets
