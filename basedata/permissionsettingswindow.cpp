/*
 * Sets what one employee may do and see, and stores it in one transaction. "Access.list" is parsed
 * into a flat list whose entries name their parents by index, and the rights tree is built from
 * it; the asset, warehouse and category trees come from queries, loaded on first show or by the
 * save itself. Stored codes become ticks with signals blocked, while a user's tick in a tree from
 * makeTree spreads downwards. Saving turns ticks back into codes: rights and categories as joined
 * text in 员工信息, assets and warehouses as one row per code in their own tables.
 */
#include "basedata/permissionsettingswindow.h"

#include "components/base/programfolder.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/gbk.h"
#include "services/systemlog.h"
#include "widgets/controlfill.h"
#include "widgets/skinbutton.h"
#include "widgets/treepickerwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>


// ---------------------------------------------------------------------------
// "Access.list"

std::vector<AccessListItem> ParseAccessList(const QByteArray &bytes)
{
    // Entries keep the file's order and name their parent by index, and a parent always precedes
    // its children. `current` is the index under which lines without a marker are filed.
    std::vector<AccessListItem> items(1); // the root
    int current = 0;
    const QString text = services::FromGbk(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Splitting at line feeds leaves the carriage return of Windows line ends in place; it
        // would otherwise become part of the entry's text.
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A heading hangs directly below the root, has the value 0 and keeps its '>' in the text.
        // The lines after it are filed under it until a marker moves `current`.
        if (line.startsWith(QLatin1Char('>'))) {
            items.push_back({0, 0, line, true});
            current = int(items.size()) - 1;
            continue;
        }
        QChar marker;
        QString rest = line;
        if (line.startsWith(QLatin1Char('\\')) || line.startsWith(QLatin1Char('/'))) {
            marker = line.at(0);
            rest = line.mid(1);
        }
        const QStringList parts = rest.split(QLatin1Char('.'));
        // Blank lines and lines without a dot are skipped and leave `current` unchanged.
        if (parts.size() < 2)
            continue;
        // The lines ">A", "5.x", "\6.y", "7.z", "/8.w" become entries 1 to 5. "5.x" goes under 1.
        // The backslash puts "6.y" under the entry just before it, 2, and "7.z" follows it there.
        // The slash takes the parent of the last entry's parent: entry 4 lies under 2 and 2 under
        // 1, so "8.w" goes under 1.
        const int last = int(items.size()) - 1;
        int parent;
        if (marker == QLatin1Char('\\')) {
            parent = last;
        } else if (marker == QLatin1Char('/')) {
            const int up = items[size_t(last)].parent;
            parent = up >= 0 ? items[size_t(up)].parent : -1;
            // A slash that climbs past the top ends at the root, so the index is always usable.
            if (parent < 0)
                parent = 0;
        } else {
            parent = current;
        }
        // A marker moves the level for the lines that follow as well; a line without one leaves it
        // alone.
        if (!marker.isNull())
            current = parent;
        // Text after a second dot is dropped: "5.a.b" gives the value 5 and the text "a".
        items.push_back({parent, int(db::ToNumber(parts.at(0))), parts.at(1), !marker.isNull()});
    }
    return items;
}

std::vector<AccessListItem> ReadAccessList(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the same result as an empty one, a list holding just the root.
    // SavePermissions recognises this by the tree's size and then leaves the stored rights
    // untouched.
    if (!file.open(QIODevice::ReadOnly))
        return std::vector<AccessListItem>(1);
    return ParseAccessList(file.readAll());
}

QString AccessListPath() { return base::ProgramFile(QStringLiteral("Access.list")); }

// ---------------------------------------------------------------------------

namespace {

void MakeCheckable(QTreeWidget *tree)
{
    // Changing flags or check states makes the tree emit itemChanged, which would start the
    // downward ticking once for every item.
    const QSignalBlocker blocker(tree);
    const int count = TreeItemCount(tree);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = TreeItemAt(tree, i);
        // Without auto-tristate a parent's tick is independent of its children's, so it can be
        // stored as a right of its own.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        // Qt draws a check box only for an item that has a check state, so even the unticked state
        // must be set explicitly.
        item->setCheckState(0, Qt::Unchecked);
    }
}

// An item without data gives 0, which this code treats as "no code".
int ItemValue(const QTreeWidgetItem *item) { return item->data(0, kItemDataRole).toInt(); }

// The "未知" node that FillTreeFromQuery adds for rows without a placed
// parent: it only groups them.
bool IsUnknownNode(QTreeWidget *tree, QTreeWidgetItem *item, const QString &rootText, int unknownData)
{
    // All three conditions are needed: a real row might have the same number, but it would not
    // also sit directly below the root under this exact text.
    return item->parent() == TreeItemAt(tree, 0) && ItemValue(item) == unknownData
        && item->text(0) == QStringLiteral("未知") + rootText;
}

// The values (>= 1) of the ticked items in tree order, the 未知 node left out.
std::vector<int> TickedValues(QTreeWidget *tree, const QString &rootText, int unknownData)
{
    std::vector<int> values;
    const int count = TreeItemCount(tree);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = TreeItemAt(tree, i);
        // Values below 1 are groupings rather than codes and must not be stored, even though the
        // user can tick them.
        if (item->checkState(0) == Qt::Checked && ItemValue(item) >= 1
            && !IsUnknownNode(tree, item, rootText, unknownData))
            values.push_back(ItemValue(item));
    }
    return values;
}

// Each root text and its matching number are used twice, to fill a tree and later to recognise its
// 未知 node when saving. Both uses must receive the same pair, or the node's number would be stored
// as a code.
const QString kAssetRoot = QStringLiteral("公司部门");
const QString kWarehouseRoot = QStringLiteral("仓库权限");
const QString kCategoryRoot = QStringLiteral("物品类别");
constexpr int kAssetUnknown = 30000;
constexpr int kWarehouseUnknown = 50000;
constexpr int kCategoryUnknown = 10000;

} // namespace

PermissionSettingsWindow::PermissionSettingsWindow(const PermissionSettingsArgs &args, QWidget *parent)
    : QDialog(parent), m_employee(args.employee)
{
    // The widgets must exist before the rights tree is filled, and the tree must be filled before
    // stored rights can be ticked in it. The other three trees wait for showEvent.
    setObjectName(QStringLiteral("PermissionSettingsWindow"));
    resize(761, 491);
    buildWindow();
    BuildPermissionTree();
    ShowEmployeePermissions();
    setWindowTitle(QStringLiteral("权限设置(") + m_employee.名称 + QStringLiteral(")"));
}

QTreeWidget *PermissionSettingsWindow::makeTree(const QString &name)
{
    auto *tree = new QTreeWidget(this);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    // A tick set or cleared by the user is passed on to everything below the item. Code that sets
    // ticks itself blocks the tree's signals to avoid this.
    connect(tree, &QTreeWidget::itemChanged, this,
            [](QTreeWidgetItem *item, int) { SetCheckStateBelow(item, item->checkState(0)); });
    return tree;
}

void PermissionSettingsWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    outer->addLayout(groups, 1);

    auto *rightsBox = new QGroupBox(QStringLiteral("操作权限"), this);
    rightsBox->setObjectName(QStringLiteral("分组框1"));
    auto *rightsLayout = new QVBoxLayout(rightsBox);
    m_rights = makeTree(QStringLiteral("树型框1"));
    rightsLayout->addWidget(m_rights);
    groups->addWidget(rightsBox, 3);

    auto *viewBox = new QGroupBox(QStringLiteral("查看权限"), this);
    viewBox->setObjectName(QStringLiteral("分组框3"));
    auto *viewLayout = new QVBoxLayout(viewBox);
    auto *assetLabel = new QLabel(QStringLiteral("固定资产查看权限"), viewBox);
    assetLabel->setObjectName(QStringLiteral("标签1"));
    m_assets = makeTree(QStringLiteral("树型框2"));
    auto *warehouseLabel = new QLabel(QStringLiteral("仓库查看权限"), viewBox);
    warehouseLabel->setObjectName(QStringLiteral("标签2"));
    m_warehouses = makeTree(QStringLiteral("树型框3"));
    viewLayout->addWidget(assetLabel);
    viewLayout->addWidget(m_assets, 3);
    viewLayout->addWidget(warehouseLabel);
    viewLayout->addWidget(m_warehouses, 2);
    groups->addWidget(viewBox, 2);

    auto *categoryBox = new QGroupBox(QStringLiteral("商品分类查看权限"), this);
    categoryBox->setObjectName(QStringLiteral("分组框2"));
    auto *categoryLayout = new QVBoxLayout(categoryBox);
    // Made directly and not by makeTree, so ticking an item here does not spread to those below
    // it.
    m_categories = new QTreeWidget(categoryBox);
    m_categories->setObjectName(QStringLiteral("树型框4"));
    m_categories->setHeaderHidden(true);
    m_allowSearch = new QCheckBox(QStringLiteral("允许搜索隐藏分类商品"), categoryBox);
    m_allowSearch->setObjectName(QStringLiteral("Chk_允许搜索"));
    categoryLayout->addWidget(m_categories, 1);
    categoryLayout->addWidget(m_allowSearch);
    groups->addWidget(categoryBox, 2);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("画板"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    m_save = new SkinButton(panel);
    m_save->setObjectName(QStringLiteral("Button_保存设置"));
    m_cancel = new SkinButton(panel);
    m_cancel->setObjectName(QStringLiteral("Button_取消"));
    SkinButtonPainter painter;
    // The painter is attached to the window before the loop uses it on the buttons.
    painter.Attach(this);
    for (auto [button, caption] :
         {std::pair{m_save, QStringLiteral("保存设置")}, std::pair{m_cancel, QStringLiteral("取消")}}) {
        button->setFixedSize(88, 26);
        button->setText(caption);
        painter.PaintButton(button, caption);
        buttons->addWidget(button);
    }
    outer->addWidget(panel);

    connect(m_save, &QAbstractButton::clicked, this, [this] { SavePermissions(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { close(); });
}

void PermissionSettingsWindow::BuildPermissionTree()
{
    const QList<QIcon> icons = DataTreeIcons();
    // Building the tree changes items, and their signals must not reach the downward ticking.
    const QSignalBlocker blocker(m_rights);
    m_rights->clear();
    const std::vector<AccessListItem> entries = ReadAccessList(AccessListPath());
    std::vector<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    // `items` runs parallel to `entries`, so e.parent can be used directly as an index into it.
    // This works in one pass because a parent always comes before its children.
    for (size_t i = 0; i < entries.size(); ++i) {
        const AccessListItem &e = entries[i];
        QTreeWidgetItem *item;
        if (i == 0) {
            // The root shows the company's name in place of text from the list. Its value 0 keeps
            // it out of the saved codes.
            item = NewTreeItem(登录信息.公司.名称, 19, 0, icons);
            m_rights->addTopLevelItem(item);
        } else {
            item = NewTreeItem(e.text, e.marked ? 0 : 4, e.value, icons);
            items[size_t(e.parent)]->addChild(item);
            if (e.marked)
                item->setData(0, Qt::UserRole + 2, 1);
            items[size_t(e.parent)]->setExpanded(true);
        }
        items.push_back(item);
    }
    items.front()->setExpanded(true);
    // Must come after the loop, since it reaches only the items that exist when it runs.
    MakeCheckable(m_rights);
}

void PermissionSettingsWindow::tickValues(QTreeWidget *tree, const std::vector<int> &values, bool tickParentHeading)
{
    // With signals blocked, a stored parent code ticks just its own item. Otherwise it would tick
    // the whole branch, and the next save would grant rights the employee never had.
    const QSignalBlocker blocker(tree);
    const int count = TreeItemCount(tree);
    for (int value : values) {
        // A piece that is no code (empty, 0) would land on the root or a
        // heading; it ticks nothing.
        if (value <= 0)
            continue;
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem *item = TreeItemAt(tree, i);
            // Values without a matching item are passed over silently, and a value ticks no more
            // than the first item that carries it.
            if (ItemValue(item) != value)
                continue;
            item->setCheckState(0, Qt::Checked);
            // Only a heading or the root is ticked along: a right's own
            // parent code would be granted by the next save.
            QTreeWidgetItem *parent = item->parent();
            // For instance, right 5 below a heading with value 0 ticks both, whereas right 7 below
            // right 6 ticks only 7.
            if (tickParentHeading && parent && ItemValue(parent) == 0)
                parent->setCheckState(0, Qt::Checked);
            break;
        }
    }
}

void PermissionSettingsWindow::ShowEmployeePermissions()
{
    db::Recordset rs;
    NewRecordset(rs);
    // If the query fails or finds no employee, the method returns and the tree stays unticked.
    if (!rs.Open(QStringLiteral("select 权限 from 员工信息 where 编号=") + db::SqlQuote(m_employee.编号))
        || rs.Eof())
        return;
    std::vector<int> values;
    // 权限 holds the codes joined by '$', as CollectPermissionCodes writes them: "3$12" gives 3 and
    // 12. An empty field gives one empty piece, which tickValues passes over as no code.
    for (const QString &piece : rs.Fields(QStringLiteral("权限")).ToText().split(QLatin1Char('$')))
        values.push_back(int(db::ToNumber(piece)));
    rs.Close();
    tickValues(m_rights, values, true);
}

void PermissionSettingsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading happens once only. Doing it at every show would replace ticks that the user has not
    // saved yet.
    if (!m_scopesLoaded)
        LoadPermissionScopes();
}

void PermissionSettingsWindow::LoadPermissionScopes()
{
    // Set at the start, so neither a later show nor a save loads the scopes again.
    m_scopesLoaded = true;
    const QList<QIcon> icons = DataTreeIcons();
    const QString employee = db::SqlQuote(m_employee.编号);

    // Companies and departments are merged into one result; the fixed '0' places the companies at
    // the top level, while departments keep their own 上级.
    FillTreeFromQuery(kAssetRoot, m_assets,
                      QStringLiteral("select 编号,名称,'0' AS 上级 FROM 公司信息 UNION ALL SELECT 编号, 名称, 上级 "
                                     "FROM 部门信息 ORDER BY 上级"),
                      kAssetUnknown, 19, 9, 10, icons);
    // Check boxes have to be in place before the stored values are ticked, because MakeCheckable
    // unticks every item it touches.
    MakeCheckable(m_assets);
    for (int index : {2, 1, 0})
        if (QTreeWidgetItem *item = TreeItemAt(m_assets, index))
            item->setExpanded(true);

    FillTreeFromQuery(kWarehouseRoot, m_warehouses,
                      QStringLiteral("select 编号,'0' AS 上级,名称 from 仓库信息 order by ID"), kWarehouseUnknown, 7,
                      10, 10, icons);
    MakeCheckable(m_warehouses);
    if (QTreeWidgetItem *item = TreeItemAt(m_warehouses, 0))
        item->setExpanded(true);

    const auto readValues = [](const QString &sql) {
        std::vector<int> values;
        db::Recordset rs;
        NewRecordset(rs);
        if (rs.Open(sql)) {
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                values.push_back(ItemDataOfCode(rs.Fields(0).ToText()));
        }
        return values;
    };
    // No parent is ticked along in the scope trees: a stored department says nothing about the one
    // above it.
    tickValues(m_assets,
               readValues(QStringLiteral("SELECT 部门编号 from 资产查看权限 where 员工编号=") + employee
                          + QStringLiteral(" order by ID")),
               false);
    tickValues(m_warehouses,
               readValues(QStringLiteral("SELECT 仓库编号 from 仓库查看权限 where 员工编号=") + employee
                          + QStringLiteral(" order by ID")),
               false);

    // 上级 is text: compared with the text '0'.
    FillTreeFromQuery(kCategoryRoot, m_categories,
                      QStringLiteral("select 编号,上级,名称 from 商品信息 where 上级='0' and 级别=0 order by ID"),
                      kCategoryUnknown, 1, 0, 4, icons);
    MakeCheckable(m_categories);
    if (QTreeWidgetItem *item = TreeItemAt(m_categories, 0))
        item->setExpanded(true);

    db::Recordset rs;
    NewRecordset(rs);
    // One row holds both the category codes and the search switch. If it cannot be read, the
    // switch and the ticks keep their initial state.
    if (rs.Open(QStringLiteral("SELECT [商品权限],[可搜隐藏商品] FROM [员工信息] WHERE 编号=") + employee) && !rs.Eof()) {
        m_allowSearch->setChecked(rs.Fields(QStringLiteral("可搜隐藏商品")).ToInt() == 1);
        std::vector<int> values;
        // Unlike 权限, this field separates its codes by commas, and SavePermissions writes it the
        // same way.
        for (const QString &piece : rs.Fields(QStringLiteral("商品权限")).ToText().split(QLatin1Char(',')))
            values.push_back(int(db::ToNumber(piece)));
        tickValues(m_categories, values, false);
    }
}

QString PermissionSettingsWindow::CollectPermissionCodes() const
{
    QStringList codes;
    const int count = TreeItemCount(m_rights);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = TreeItemAt(m_rights, i);
        // Ticked headings and the root have the value 0 and are left out. Ticked items 3 and 12
        // under a ticked heading give "3$12"; with nothing ticked the result is an empty text.
        if (item->checkState(0) == Qt::Checked && ItemValue(item) > 0)
            codes << QString::number(ItemValue(item));
    }
    return codes.join(QLatin1Char('$'));
}

bool PermissionSettingsWindow::SavePermissions()
{
    const QString number = m_employee.编号;
    if (number.isEmpty()) {
        ui::MsgBox(QStringLiteral("出错了！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return false;
    }
    // The save deletes and rewrites the stored scopes. If the window was never shown, the trees
    // would still be empty and the save would wipe out what the employee had.
    if (!m_scopesLoaded)
        LoadPermissionScopes();
    const QString employee = db::SqlQuote(number);

    // After a lost session the box also says what became of the change.
    const db::NamedAction named(MainConnection, {WriteKind::PermissionChange, m_employee.名称});
    // The message is composed before the rollback, so that it reports the outcome of the failed
    // statement and not that of the rollback. It returns false so that callers can leave with a
    // single statement.
    const auto fail = [this](const QString &message) {
        const QString text = TextAfterFailure(message, MainConnection.LastOutcome());
        MainConnection.RollbackTrans();
        ui::MsgBox(text, QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return false;
    };
    // One statement; `mustTouch` makes an UPDATE that finds no row a failure.
    const auto run = [](const QString &sql, bool mustTouch = false) {
        // A DELETE may touch no rows, since an employee may have no stored scopes. The two UPDATEs
        // pass mustTouch, because a missing employee row would mean that nothing was saved.
        QVariant affected;
        if (!MainConnection.Execute(sql, &affected))
            return false;
        return !mustTouch || affected.toLongLong() > 0;
    };

    // From here on the old scopes are deleted before the new ones are written. The transaction
    // ensures that a failure halfway does not leave the employee with part of them.
    if (!MainConnection.BeginTrans()) {
        ui::MsgBox(QStringLiteral("权限设置失败！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return false;
    }
    // Without a rights tree (no "Access.list") the stored rights stay as
    // they are: an empty tree would revoke them all.
    if (TreeItemCount(m_rights) > 1) {
        if (!run(QStringLiteral("UPDATE 员工信息 SET 权限 = ") + db::SqlQuote(CollectPermissionCodes())
                     + QStringLiteral(" WHERE 编号=") + employee,
                 true))
            return fail(QStringLiteral("权限设置失败！"));
    }

    // Clearing first and inserting the ticked values afterwards also removes scopes that were
    // unticked, without comparing old and new.
    if (!run(QStringLiteral("DELETE FROM 资产查看权限 where 员工编号=") + employee))
        return fail(QStringLiteral("保存资产权限查看权限失败！"));
    for (int value : TickedValues(m_assets, kAssetRoot, kAssetUnknown)) {
        if (!run(QStringLiteral("INSERT INTO 资产查看权限 (部门编号,员工编号) VALUES(")
                 + db::SqlQuote(QString::number(value)) + QLatin1Char(',') + employee + QLatin1Char(')')))
            return fail(QStringLiteral("保存资产权限查看权限失败！"));
    }

    if (!run(QStringLiteral("DELETE FROM 仓库查看权限 where 员工编号=") + employee))
        return fail(QStringLiteral("保存资产权限查看权限失败！"));
    // As with the assets, one row is written per ticked warehouse, and the first failure undoes
    // all earlier statements, including the rights.
    for (int value : TickedValues(m_warehouses, kWarehouseRoot, kWarehouseUnknown)) {
        if (!run(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号,员工编号) VALUES(")
                 + db::SqlQuote(QString::number(value)) + QLatin1Char(',') + employee + QLatin1Char(')')))
            return fail(QStringLiteral("权限设置失败！"));
    }

    // Categories go into a single field: ticked values 4 and 9 are stored as "4,9". The search
    // switch is written by the same UPDATE, so the two cannot get out of step.
    QStringList categories;
    for (int value : TickedValues(m_categories, kCategoryRoot, kCategoryUnknown))
        categories << QString::number(value);
    if (!run(QStringLiteral("UPDATE 员工信息 SET 商品权限 = ") + db::SqlQuote(categories.join(QLatin1Char(',')))
                 + (m_allowSearch->isChecked() ? QStringLiteral(",可搜隐藏商品=1") : QStringLiteral(",可搜隐藏商品=0"))
                 + QStringLiteral(" WHERE 编号=") + employee,
             true))
        return fail(QStringLiteral("商品分类查看权限设置失败！"));

    // Nothing is final before this point, so the notifications, the success message and the log
    // line all wait for a successful commit.
    const db::Outcome committed = MainConnection.CommitTrans();
    if (!committed) {
        TakeRestoreNotice(committed);
        const QString text = TextAfterFailure(QStringLiteral("保存事务失败."), committed);
        MainConnection.RollbackTrans();
        ui::MsgBox(text, QString(), ui::Icon::Warning, ui::Buttons::OK, this);
        return false;
    }

    // The asset list and the entry windows' warehouses follow the new rights.
    NotifyBaseDataChanged(QStringLiteral("资产查看权限"), this);
    // Two notifications are sent because listeners tell changes apart by table name.
    NotifyBaseDataChanged(QStringLiteral("仓库查看权限"), this);
    ShowDone(QStringLiteral("用户权限设置成功."), committed, this);
    WriteSystemLog(QStringLiteral("设置了用户权限:") + m_employee.名称);
    // The window stays open after a successful save, so the user can go on changing and save
    // again.
    return true;
}

void RegisterPermissionSettingsWindow()
{
    // The window is opened by this name, with the employee passed in PermissionSettingsArgs; the
    // factory unpacks them for the constructor.
    ui::RegisterWindow(QStringLiteral("PermissionSettingsWindow"),
                       [](QWidget *parent, const ui::WindowArgs &args) {
                           return new PermissionSettingsWindow(args.get<PermissionSettingsArgs>(), parent);
                       });
}
