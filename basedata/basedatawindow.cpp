/*
 * Shows the small base lists and the two trees in one dialog, which also serves as the picker for
 * companies and departments. A click in the navigation, or ShowItem from code, ends in showKind,
 * which stores the chosen row in m_kind, loads its tree or query and turns to the matching page.
 * The buttons act on m_kind: they check the permission, then open the kind's modal dialog or
 * delete the ticked rows. The row methods let those dialogs read and change the grid, and they do
 * so only while a list is shown. In picker mode an activated tree item is handed back through
 * m_pick.
 */
#include "basedata/basedatawindow.h"

#include "basedata/basedatadialogs.h"
#include "basedata/baselistedits.h"
#include "basedata/goodsrecords.h"
#include "basedata/listwindowparts.h"
#include "basedata/namedialog.h"
#include "basedata/orgtree.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"
#include "widgets/itemlistview.h"
#include "widgets/skinbutton.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace basedata {

QString BaseDataWindowClass() { return QStringLiteral("BaseDataWindow"); }
QString CompanyDepartmentPickerClass() { return QStringLiteral("CompanyDepartmentPickerWindow"); }

namespace {

QFont CaptionFont()
{
    QFont f;
    f.setPointSize(11);
    f.setBold(true);
    return f;
}

} // namespace

// A request makes this the picker: it sets the class name, the mode and the start item. Without
// one, m_pick stays empty and the mode is 0.
BaseDataWindow::BaseDataWindow(const PickArgs *request, const BaseDataArgs &args, QWidget *parent)
    : QDialog(parent),
      m_pick(request ? PickRequest(*request, parent) : PickRequest()),
      m_pickerMode(request ? request->mode : 0)
{
    setObjectName(request ? CompanyDepartmentPickerClass() : BaseDataWindowClass());
    setWindowTitle(QStringLiteral("基础资料"));
    MakeSizableWindow(this);
    // The recordset needs its connection before the first Open below.
    m_list.ActiveConnection(&MainConnection);
    // Creates the grid and the navigation, so it has to run before the list is bound and before
    // ShowItem.
    buildWindow();

    // The in/out methods fill the grid before any item is chosen.
    if (m_list.Open(FindBaseDataKind(int(BaseItem::InOutMethods))->listQuery))
        m_grid->DataSource(m_list);

    // The picker starts on 使用部门 whatever args holds; the list window takes startItem, where 0
    // leaves the introduction page in front.
    const int start = request ? int(BaseItem::Departments) : args.startItem;
    if (start != 0)
        ShowItem(start);
}

// Members are destroyed before the QWidget base deletes the children, so the grid outlives m_list.
// The body still has both at hand.
BaseDataWindow::~BaseDataWindow()
{
    m_list.Close();
    if (m_navigation)
        m_navigation->ClearCurrent();
}

// Builds the navigation on the left and the three pages on the right. The tabs must be added in
// the order of BasePage, because showKind uses the enum value as the tab index.
void BaseDataWindow::buildWindow()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);

    m_navFrame = new QFrame(this);
    m_navFrame->setObjectName(QStringLiteral("外形框2"));
    m_navFrame->setFrameShape(QFrame::StyledPanel);
    m_navFrame->setFixedWidth(136);
    // Gives the frame its real size now, since no layout has run yet and the navigation takes its
    // width from it: 136 - 2 = 134.
    m_navFrame->resize(136, 400);
    auto *navLayout = new QVBoxLayout(m_navFrame);
    navLayout->setContentsMargins(1, 1, 1, 1);
    m_navigation = new ItemListView(m_navFrame);
    m_navigation->setObjectName(QStringLiteral("分组栏目"));
    navLayout->addWidget(m_navigation);
    outer->addWidget(m_navFrame);

    std::vector<ListItem> items;
    for (const BaseDataKind &kind : BaseDataKinds()) {
        ListItem item;
        item.key = kind.key;
        item.caption = kind.text;
        items.push_back(item);
    }
    // The rows are laid out for the list's width, which stays fixed.
    m_navigation->setFixedWidth(m_navFrame->width() - 2);
    // Room for every row plus 2 pixels. The resize applies it at once, so that ShowItem can find a
    // row by its position while the constructor is still running.
    m_navigation->setMinimumHeight(int(items.size()) * ItemListView::kRowHeight + 2);
    m_navigation->resize(m_navigation->width(), m_navigation->minimumHeight());
    m_navigation->Attach();
    m_navigation->SetItems(items);
    // Item numbers start at 1, and 0 or less means no item. The kind is found by the caption, not
    // by the index.
    connect(m_navigation, &ItemListView::ItemClicked, this, [this](int index) {
        if (index > 0)
            showKind(FindBaseDataKindByText(m_navigation->CurrentCaption()));
    });

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("选择夹1"));
    outer->addWidget(m_pages, 1);

    // Page 0: the introduction.
    auto *intro = new QWidget(m_pages);
    auto *introLayout = new QVBoxLayout(intro);
    auto *introText = new QLabel(
        QStringLiteral("基础资料是其它资料引用的小型列表：进出库操作方式、资产来源、使用情况、存放地点(仓库)、"
                       "物品单位、员工职务、籍贯和学历。\n\n请在左边选择要设置的项目。"),
        intro);
    introText->setObjectName(QStringLiteral("标签_说明"));
    introText->setWordWrap(true);
    introLayout->addWidget(introText);
    introLayout->addStretch(1);
    m_pages->addTab(intro, QStringLiteral("软件设置"));

    // Also collects each button in m_pictureButtons, the list skinButtons works through; a button
    // made some other way would stay unskinned.
    const auto pictureButton = [this](QWidget *page, const QString &name, const QString &caption) {
        auto *button = new SkinButton(page);
        button->setObjectName(name);
        button->setText(caption);
        button->setFixedSize(72, 26);
        m_pictureButtons << button;
        return button;
    };

    // Page 1: the trees.
    auto *treePage = new QWidget(m_pages);
    auto *treeLayout = new QVBoxLayout(treePage);
    m_treeCaption = new QLabel(treePage);
    m_treeCaption->setObjectName(QStringLiteral("标签14"));
    m_treeCaption->setFont(CaptionFont());
    treeLayout->addWidget(m_treeCaption);
    m_tree = new QTreeWidget(treePage);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(16, 16));
    treeLayout->addWidget(m_tree, 1);
    auto *treeButtons = new QHBoxLayout;
    treeButtons->addStretch(1);
    for (const auto &[name, caption] :
         {std::pair{QStringLiteral("Button_公司部门_增加"), QStringLiteral("增加")},
          std::pair{QStringLiteral("Button_公司部门_修改"), QStringLiteral("修改")},
          std::pair{QStringLiteral("Button_公司部门_删除"), QStringLiteral("删除")},
          std::pair{QStringLiteral("Button_公司部门_帮助"), QStringLiteral("帮助")}})
        treeButtons->addWidget(pictureButton(treePage, name, caption));
    treeLayout->addLayout(treeButtons);
    // "&&" shows the "&" of the caption (a single one would underline 资).
    m_pages->addTab(treePage, QStringLiteral("部门&&资产类别设置"));
    // Connected in both uses of the window; PickCompanyDepartment itself returns when this is no
    // picker.
    connect(m_tree, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { PickCompanyDepartment(item); });

    // Page 2: the lists.
    auto *listPage = new QWidget(m_pages);
    auto *listLayout = new QVBoxLayout(listPage);
    m_listCaption = new QLabel(listPage);
    m_listCaption->setObjectName(QStringLiteral("Label_基础提示"));
    m_listCaption->setFont(CaptionFont());
    listLayout->addWidget(m_listCaption);
    m_gridFrame = new QFrame(listPage);
    m_gridFrame->setObjectName(QStringLiteral("外形框_表格"));
    listLayout->addWidget(m_gridFrame, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addStretch(1);
    m_addButton = pictureButton(listPage, QStringLiteral("Button_增加"), QStringLiteral("增加"));
    m_editButton = pictureButton(listPage, QStringLiteral("Button_修改"), QStringLiteral("修改"));
    m_deleteButton = pictureButton(listPage, QStringLiteral("Button_删除"), QStringLiteral("删除"));
    m_helpButton = pictureButton(listPage, QStringLiteral("Button_帮助"), QStringLiteral("帮助"));
    for (SkinButton *b : {m_addButton, m_editButton, m_deleteButton, m_helpButton})
        listButtons->addWidget(b);
    listLayout->addLayout(listButtons);
    m_pages->addTab(listPage, QStringLiteral("基础数据"));
    connect(m_addButton, &QAbstractButton::clicked, this, [this] { AddBaseDataItem(); });
    connect(m_editButton, &QAbstractButton::clicked, this, [this] { EditBaseDataItem(); });
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { DeleteBaseDataItems(); });

    m_grid = new grid::FlexGrid(m_gridFrame);
    m_grid->setObjectName(QStringLiteral("Grid_基础数据"));
    SetUpCheckGrid(*m_grid, m_gridFrame);
    // Direct connections run the handler before the grid's signal returns. BeforeEdit depends on
    // it: its answer goes back through the reference `cancel`, which a queued call could not
    // deliver.
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this, [this] { resetRow(); }, Qt::DirectConnection);
    connect(m_grid, &grid::FlexGrid::BeforeEdit, this,
            [this](int row, int col, bool &cancel) { limitEdit(row, col, cancel); }, Qt::DirectConnection);
    connect(m_grid, &grid::FlexGrid::AfterEdit, this, [this](int row, int col) { guardPreset(row, col); },
            Qt::DirectConnection);

    // Must follow the creation of the last button, because the painting is done only once.
    skinButtons();
    resize(760, 480);
}

void BaseDataWindow::skinButtons()
{
    // The flag makes a second call do nothing.
    if (m_skinned)
        return;
    m_skinned = true;
    SkinButtonPainter painter;
    painter.Attach(this);
    for (SkinButton *button : m_pictureButtons)
        painter.PaintButton(button, button->text());
}

// ---------------------------------------------------------------- navigation

void BaseDataWindow::ShowItem(int item)
{
    // Takes 1 to the number of navigation rows; 0 or 11 with the ten items does nothing.
    if (item < 1 || item > int(m_navigation->Items().size()))
        return;
    // The item is made current first, because ShowBaseDataList reads the current caption. The
    // point handed on lies one pixel inside the item's rectangle, so the hit test finds that same
    // row.
    m_navigation->Highlight(item, true, true);
    const ItemRect r = m_navigation->CurrentItemRect();
    ShowBaseDataList(r.left + 1, r.top + 1);
}

void BaseDataWindow::ShowBaseDataList(int x, int y)
{
    m_navigation->HitTest(x, y);
    // The hit test only decides whether an item lies at the point; which kind is shown comes from
    // the current item.
    if (m_navigation->hover() == 0)
        return; // no item there
    showKind(FindBaseDataKindByText(m_navigation->CurrentCaption()));
}

// Null shows the introduction page. There is no early return, so the pages disabled here are
// always enabled again at the end.
void BaseDataWindow::showKind(const BaseDataKind *kind)
{
    m_pages->setEnabled(false);
    // Set before anything loads; from here on the buttons and the row methods work for the new
    // kind, even if its query fails.
    m_kind = kind;
    BasePage page = BasePage::Intro;
    if (kind && kind->page == BasePage::Tree) {
        m_treeCaption->setText(kind->captionLine);
        loadTree(kind->tree);
        page = BasePage::Tree;
    } else if (kind && kind->page == BasePage::List) {
        m_listCaption->setText(kind->captionLine);
        QueryText = kind->listQuery;
        m_list.Open(QueryText); // a failure leaves what the recordset holds
        page = BasePage::List;
    }
    // 资产类别 keeps its list buttons hidden.
    const bool buttons = !kind || kind->buttonsShown;
    for (SkinButton *b : {m_addButton, m_editButton, m_deleteButton, m_helpButton})
        b->setVisible(buttons);
    m_pages->setCurrentIndex(int(page));
    // The grid is bound only for a list page. On a tree page it keeps the rows of the earlier
    // list, which is why the row methods ask showsList() first.
    if (m_list.State() == 1 && page == BasePage::List) {
        m_grid->DataSource(m_list);
        // Fits columns 0 to 2 and stops at the last column if there are fewer. In the in/out list,
        // with five columns, the name in column 3 is not part of this.
        m_grid->AutoSize(0, qMin(2, m_grid->Cols() - 1));
    }
    m_pages->setEnabled(true);
}

void BaseDataWindow::loadTree(BaseTree which)
{
    if (which == BaseTree::GoodsCategories) {
        LoadGoodsCategoryTree(m_tree);
        return;
    }
    if (which == BaseTree::CompaniesAndDepartments) {
        LoadCompanyDepartmentTree(m_tree);
        return;
    }
    // BaseTree::None leaves an empty tree.
    m_tree->clear();
}

// ---------------------------------------------------------------- grid

int BaseDataWindow::presetColumn() const
{
    // Negative when the list has no such column; only the query of the in/out methods selects it,
    // so callers test for >= 0.
    return m_grid->ColIndex(QStringLiteral("预置"));
}

// Runs after each data refresh. With the header as current row, 修改 does nothing until the user
// chooses a row.
void BaseDataWindow::resetRow()
{
    hideHelperColumns();
    m_grid->Row(0);
}

void BaseDataWindow::hideHelperColumns()
{
    const int preset = presetColumn();
    // Hidden, not removed: isPresetRow still reads the cell.
    if (preset >= 0)
        m_grid->ColHidden(preset, true);
}

// Only the tick can be changed in the grid itself; names and the 入库 flag go through the dialogs.
void BaseDataWindow::limitEdit(int, int col, bool &cancel)
{
    if (col != kBaseListTickColumn)
        cancel = true;
}

// Runs after the edit, when the tick is already in the cell, so it is taken back by writing "0".
// The other lists have no preset rows and leave at the first test.
void BaseDataWindow::guardPreset(int row, int col)
{
    if (col != kBaseListTickColumn || !m_kind || !m_kind->inOut || !isPresetRow(row))
        return;
    ui::MsgBox(PresetRefusalDeleteText(), QString(), ui::Icon::Information, ui::Buttons::OK, this);
    m_grid->TextMatrix(row, kBaseListTickColumn, QStringLiteral("0"));
}

bool BaseDataWindow::isPresetRow(int row) const
{
    const int preset = presetColumn();
    // The order of the tests matters: column and row are checked before the cell is read, and row
    // 0 is the header. A preset is marked with 1, unlike 入库, where true is -1.
    return preset >= 0 && row >= 1 && row < m_grid->Rows() && db::ToNumber(m_grid->TextMatrix(row, preset)) == 1;
}

// 0 stands for both the header and no list shown; the modify dialog takes it as nothing to fill
// in.
int BaseDataWindow::currentRow() const { return showsList() ? m_grid->Row() : 0; }

bool BaseDataWindow::showsList() const { return m_kind && m_kind->isList(); }

void BaseDataWindow::appendListRow(const QString &code, const QString &name, bool inbound)
{
    if (!showsList())
        return; // the grid holds another kind's list
    // The row count includes the header, so the old count is the index of the new row: a header
    // and four items make 5, and the new item goes to row 5.
    const int row = m_grid->Rows();
    m_grid->Rows(row + 1);
    m_grid->TextMatrix(row, kBaseListCodeColumn, code);
    if (m_kind && m_kind->inOut) {
        // Written as -1 or 0, the form rowInbound reads back.
        m_grid->TextMatrix(row, 2, inbound ? QStringLiteral("-1") : QStringLiteral("0"));
        m_grid->TextMatrix(row, 3, name);
        // A new item is never a preset; the 0 lets it be ticked and modified without a reload.
        const int preset = presetColumn();
        if (preset >= 0)
            m_grid->TextMatrix(row, preset, QStringLiteral("0"));
    } else {
        m_grid->TextMatrix(row, 2, name);
    }
    m_grid->WidenColumnsToFit(row);
}

// Column 3 for the in/out methods and 2 for the other lists; an empty string when no list is
// shown.
QString BaseDataWindow::rowName(int row) const
{
    if (!showsList())
        return QString();
    return m_grid->TextMatrix(row, m_kind ? m_kind->nameColumn : 2);
}

// Has a meaning only for the in/out methods, since column 2 holds the name in the other lists. The
// modify dialog asks kind.inOut before it calls this.
bool BaseDataWindow::rowInbound(int row) const
{
    return db::ToNumber(m_grid->TextMatrix(row, 2)) == -1;
}

void BaseDataWindow::setRowName(int row, const QString &name)
{
    if (!showsList())
        return;
    m_grid->TextMatrix(row, m_kind ? m_kind->nameColumn : 2, name);
}

// Only for the in/out methods: in any other list this would overwrite the name in column 2.
void BaseDataWindow::setRowInbound(int row, bool inbound)
{
    if (!showsList())
        return;
    m_grid->TextMatrix(row, 2, inbound ? QStringLiteral("-1") : QStringLiteral("0"));
}

// Runs the kind's query again, which also clears the ticks, as the query selects 0 for them. If it
// fails, the grid is not bound anew.
void BaseDataWindow::reloadList()
{
    if (!m_kind || !m_kind->isList())
        return;
    QueryText = m_kind->listQuery;
    if (m_list.Open(QueryText))
        m_grid->DataSource(m_list);
}

// ---------------------------------------------------------------- buttons

void BaseDataWindow::AddBaseDataItem()
{
    // Stops when nothing is chosen and for 使用部门, which has no table and no dialogs.
    if (!m_kind || m_kind->table.isEmpty())
        return;
    if (!RequirePermission(m_kind->permission))
        return;
    // The dialog gets this window as its opener; its callbacks cast the opener back to add or
    // rename the row here.
    ui::OpenWindow(m_kind->addDialog.className, ui::OpenMode::Modal, this);
}

void BaseDataWindow::EditBaseDataItem()
{
    if (!m_kind || m_kind->table.isEmpty())
        return;
    // The row is tested before the permission, so a click with no row chosen ends without any
    // question of rights. The preset test comes last.
    const int row = m_grid->Row();
    if (row <= 0)
        return;
    if (!RequirePermission(m_kind->permission))
        return;
    if (m_kind->inOut && isPresetRow(row)) {
        ui::MsgBox(PresetRefusalModifyText(), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    // Hands over the 编号 of the row, which the dialog gives back as record() when it renames the
    // item.
    ui::OpenWindow(m_kind->editDialog.className, ui::OpenMode::Modal, this,
                   NameDialogArgs{m_grid->TextMatrix(row, kBaseListCodeColumn)});
}

void BaseDataWindow::DeleteBaseDataItems()
{
    if (!m_kind || m_kind->table.isEmpty())
        return;
    if (!RequirePermission(m_kind->permission))
        return;
    DeleteCheckedRows();
}

// Asks for no permission itself; DeleteBaseDataItems has done that before it calls this. False
// when the kind has no table.
bool BaseDataWindow::DeleteCheckedRows()
{
    if (!m_kind || m_kind->table.isEmpty())
        return false;
    return DeleteTickedBaseRows(*this, *m_kind);
}

// ---------------------------------------------------------------- picker

QStringList BaseDataWindow::descendantValues(QTreeWidgetItem *item) const
{
    // Collects the numbers depth first, each child ahead of its own children and without the item
    // itself. If 2 has the children 5 and 9, and 5 has the child 7, the result for 2 is 5, 7, 9.
    QStringList values;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        values << QString::number(child->data(0, kItemDataRole).toInt());
        values << descendantValues(child);
    }
    return values;
}

void BaseDataWindow::PickCompanyDepartment(QTreeWidgetItem *item)
{
    // Does nothing in the plain list window or while another kind is shown.
    if (!isPicker() || !m_kind || m_kind->item != BaseItem::Departments || !item)
        return;
    // The first top-level item is the heading of the tree, not something to pick.
    if (item == m_tree->topLevelItem(0)) {
        ui::MsgBox(QStringLiteral("请选择公司或部门！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    QString ids = QString::number(item->data(0, kItemDataRole).toInt());
    // In mode 1 the pick includes everything below the item: "2|5|7|9" for the tree above. The
    // test for children keeps a leaf from ending in a lone "|".
    if (m_pickerMode == 1 && item->childCount() > 0)
        ids += QLatin1Char('|') + descendantValues(item).join(QLatin1Char('|'));
    // The window closes only if Hand returns true; otherwise it stays open for another choice.
    if (m_pick.Hand(this, QStringList{ids, item->text(0)}))
        close();
}

// Registers the windows first, so a caller need not have done it. Mode 1 asks for the item with
// its descendants; otherwise the answer holds the item alone.
QPointer<QWidget> OpenCompanyDepartmentPicker(QWidget *opener, int mode, PickerCallback callback)
{
    RegisterBaseDataListWindows();
    return OpenPickerWindow(CompanyDepartmentPickerClass(), opener, PickArgs{std::move(callback), mode});
}

void RegisterBaseDataListWindows()
{
    // The test lets this function run again, as it does each time a picker is opened, without
    // registering the list window twice.
    if (!ui::IsWindowAvailable(BaseDataWindowClass()))
        ui::RegisterWindow(BaseDataWindowClass(), [](QWidget *parent, const ui::WindowArgs &args) {
            return new BaseDataWindow(nullptr, args.get<BaseDataArgs>(), parent);
        });
    RegisterPickerWindows(BaseDataWindowClass(), CompanyDepartmentPickerClass(),
                          [](const PickArgs *request, QWidget *parent) {
                              // The start arguments stay at their defaults, as a request always
                              // starts on 使用部门.
                              return new BaseDataWindow(request, BaseDataArgs(), parent);
                          });
    RegisterBaseListDialogs();
}

} // namespace basedata
