/*
 * Builds the add and modify dialogs for goods categories, the rows of 商品信息 with 级别 0, and carries
 * a change through to the database and the open category tree. The shared base lays out the boxes
 * and holds the chosen parent; each subclass fills it on construction and connects the save button
 * to its own store routine. Adding does its checks and asks its question first, then numbers,
 * inserts, grants and logs in one transaction. Modifying refuses a parent from the category's own
 * branch, then runs a single UPDATE. After a successful store the tree item is patched in place
 * and a change of 商品信息 is announced.
 */
#include "basedata/goodscategorydialogs.h"

#include "basedata/goodsrecords.h"
#include "basedata/goodswindow.h"
#include "basedata/namedialog.h"
#include "basedata/savetransaction.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "components/ui/missingfield.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/gbk.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/pluginentry.h"
#include "services/plugins.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"
#include "widgets/treepickerwindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include <functional>

namespace basedata {


namespace {

// The 上级 stored for a category without a parent. It is compared as text, so an empty parent code
// does not count as top level until the caller maps it to this value.
const QString kTopLevel = QStringLiteral("0");

// The item of the window's category tree for a category 编号 ("0": the
// root); null when the tree does not show it.
QTreeWidgetItem *CategoryItem(GoodsWindow *window, const QString &code)
{
    QTreeWidget *tree = window ? window->categoryTree() : nullptr;
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    if (code == kTopLevel)
        return root;
    // Tree items are compared by an int, and toInt gives 0 for text that is no number. The flag
    // keeps such a code from being searched for as 0.
    bool isNumber = false;
    const int data = code.toInt(&isNumber);
    if (!isNumber)
        return nullptr;
    // Depth-first search below the root: a child is compared before its own children, and the
    // first hit ends the whole walk. It is a std::function because the lambda has to call itself.
    // A code equal to kUnknownCategoryData matches nothing, so an item carrying that value is not
    // taken for a stored category.
    const std::function<QTreeWidgetItem *(QTreeWidgetItem *)> find = [&](QTreeWidgetItem *item) -> QTreeWidgetItem * {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            if (child->data(0, kItemDataRole).toInt() == data && data != kUnknownCategoryData)
                return child;
            if (QTreeWidgetItem *below = find(child))
                return below;
        }
        return nullptr;
    };
    return find(root);
}

// The 上级 of a category; `found` false when no category has that 编号.
QString CategoryParentOf(const QString &code, bool *found)
{
    db::Recordset rs;
    NewRecordset(rs);
    *found = rs.Open("SELECT 上级 FROM 商品信息 WHERE 级别=0 AND 编号=" + db::SqlQuote(code)) && !rs.Eof();
    // A failed query and an empty result both end here with found false and an empty string, so
    // callers have to test found and not the text.
    return *found ? rs.Fields(0).ToText() : QString();
}

} // namespace

bool RunCategoryGrantModule(const QString &code, const QString &name)
{
    // The record holds bare pointers into these two arrays. They must stay named locals that live
    // until the module call returns; pointers taken from temporaries would dangle by then.
    const QByteArray codeBytes = services::ToGbk(code);
    const QByteArray nameBytes = services::ToGbk(name);
    VedarudGrantRecord record{codeBytes.constData(), nameBytes.constData()};
    return RunPluginModule(PluginModulePath(QStringLiteral("Spsq.dll")), reinterpret_cast<std::intptr_t>(&record));
}

// ---------------------------------------------------------------------------

GoodsCategoryDialog::GoodsCategoryDialog(const QString &caption, const QString &saveCaption, QWidget *parent)
    : QDialog(parent), m_owner(qobject_cast<GoodsWindow *>(parent))
{
    setWindowTitle(caption);
    auto *form = new QGridLayout(this);
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        return e;
    };
    // The object names are part of the interface: other code can find the boxes by them, so
    // renaming one is more than a local change.
    m_name = edit("Edit_分类名");
    m_parent = edit("Edit_父类");
    // Typing is blocked because the name shown here stands for a 编号 kept separately. A typed name
    // would leave m_parentCode pointing at the earlier parent.
    m_parent->setReadOnly(true);
    m_prefix = edit("Edit_前序");
    m_pick = new QPushButton(QStringLiteral("修改"), this);
    m_pick->setObjectName(QStringLiteral("Button_选择分类"));
    // In a QDialog push buttons are auto-default, and this one is created before the save button.
    // Without the call, Enter in a text box could open the picker instead of saving.
    m_pick->setAutoDefault(false);

    form->addWidget(new QLabel(QStringLiteral("分类名:"), this), 0, 0);
    form->addWidget(m_name, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("父　类:"), this), 1, 0);
    form->addWidget(m_parent, 1, 1);
    form->addWidget(m_pick, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("自动在本类商品编号加前序(选填):"), this), 2, 0, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("前　序:"), this), 3, 0);
    form->addWidget(m_prefix, 3, 1, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_save = new QPushButton(saveCaption, this);
    m_save->setObjectName(QStringLiteral("按钮1"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("按钮2"));
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    form->addLayout(buttons, 4, 0, 1, 3);

    // The save button is left unconnected here; each subclass connects it to its own routine.
    connect(m_pick, &QPushButton::clicked, this, [this] { PickCategoryParent(); });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

void GoodsCategoryDialog::PickCategoryParent()
{
    // The callback holds a guarded pointer, so a choice that arrives after the dialog was
    // destroyed is dropped instead of reaching a dead object.
    QPointer<GoodsCategoryDialog> self(this);
    OpenTreePicker(m_parent, TreePickArgs{3, true, [self](const QString &code, const QString &name) {
                                              if (self)
                                                  self->SetCategoryParent(code, name);
                                          }});
}

// The one place that writes the parent, so code and visible name change together. Callers pass a
// matching pair; nothing here checks that the code exists.
void GoodsCategoryDialog::SetCategoryParent(const QString &code, const QString &name)
{
    m_parentCode = code;
    m_parent->setText(name);
}

bool GoodsCategoryDialog::HasName() const
{
    // Only the test trims. The box keeps what was typed, so the store routines trim the name again
    // before using it.
    if (!TrimSpaces(m_name->text()).isEmpty())
        return true;
    ui::MsgBox(QStringLiteral("请填写分类名称！"), QString(), ui::Icon::Information);
    ui::MarkMissingField(m_name);
    return false;
}

// ---------------------------------------------------------------------------

AddGoodsCategoryWindow::AddGoodsCategoryWindow(const GoodsCategoryArgs &args, QWidget *parent)
    : GoodsCategoryDialog(QStringLiteral("添加商品分类"), QStringLiteral("确认添加"), parent)
{
    setObjectName(QStringLiteral("AddGoodsCategoryWindow"));
    connect(saveButton(), &QPushButton::clicked, this, [this] { AddGoodsCategory(); });
    LoadParentCategory(args.parent);
}

// Turns the tree item's number into a parent. Data without a category row, such as 0 for the root,
// ends up as top level. If the query fails the parent code stays empty, which AddGoodsCategory
// later treats as top level too.
void AddGoodsCategoryWindow::LoadParentCategory(int parentData)
{
    const QString parent = QString::number(parentData);
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open("SELECT 名称 AS 分类名称, 规格 AS 前序 FROM 商品信息 WHERE (级别 = '0') and (编号="
                 + db::SqlQuote(parent) + ")")) {
        ui::MsgBox(MainConnection.ErrorDescription(), QString(), ui::Icon::Information);
        return;
    }
    if (rs.Eof())
        SetCategoryParent(kTopLevel, QStringLiteral("[系统大类]"));
    else
        SetCategoryParent(parent, rs.Fields(QStringLiteral("分类名称")).ToText());
}

// Validates, asks, stores, then updates the screen, in that order. Each early return before Begin
// leaves the database untouched, and the tree is changed only once Commit has succeeded.
bool AddGoodsCategoryWindow::AddGoodsCategory()
{
    if (!HasName())
        return false;
    const QString name = TrimSpaces(nameEdit()->text());
    const QString parent = parentCode().isEmpty() ? kTopLevel : parentCode();
    const bool topLevel = parent == kTopLevel;
    // The parent was read when the dialog opened or a choice was made, so its existence is checked
    // again at the moment of saving. Top level is exempt because "0" stands for no parent row.
    if (!topLevel) {
        bool found = false;
        CategoryParentOf(parent, &found);
        if (!found) { // 未知分类 or a category removed meanwhile
            ui::MsgBox(QStringLiteral("本分类不能添加子类！"), QString(), ui::Icon::Information);
            return false;
        }
    }
    // Asked before anything is written: no transaction waits on the user.
    bool everybody = false;
    if (topLevel)
        everybody = ui::MsgBox(QStringLiteral("新增分类所有人都可见吗？"), QString(), ui::Icon::Question,
                               ui::Buttons::YesNo, this)
                    == ui::Answer::Yes;

    // The category, its grant and the log line stand or fall together.
    SaveTransaction transaction;
    // Shared exit for a failing step. The transaction is abandoned before the message box opens,
    // so it is not held while the user reads, and the constant false lets callers write return
    // failed().
    const auto failed = [&transaction] {
        transaction.Abandon();
        const QString error = transaction.Error();
        ui::MsgBox(QStringLiteral("分类增加失败！请重试") + (error.isEmpty() ? QString() : "\r\n" + error));
        return false;
    };
    if (!transaction.Begin())
        return failed();
    const QString number = NextCategoryNumber();
    // Numbering has its own message, so this path abandons by hand instead of going through
    // failed(), which would show the general text.
    if (number.isEmpty()) {
        transaction.Abandon();
        ShowNumberFailure(QStringLiteral("商品信息"));
        return false;
    }
    if (!transaction.Run(NullifyEmptySqlValues("INSERT INTO 商品信息([编号],[名称],[上级],[级别],[规格]) VALUES ("
                                               + db::SqlQuote(number) + "," + db::SqlQuote(name) + ","
                                               + db::SqlQuote(parent) + ",0," + db::SqlQuote(prefixEdit()->text())
                                               + ")")))
        return failed();
    // Subcategories get no grant of their own; just a new top-level number is added to 商品权限.
    if (topLevel) {
        // The number is appended with a leading comma: for number 12, ",3" becomes ",3,12".
        // COALESCE is needed because joining text to NULL gives NULL, so an employee without any
        // entry would otherwise stay without one; with it he gets ",12".
        QString grant = "UPDATE 员工信息 SET 商品权限 = COALESCE(商品权限,'') || " + db::SqlQuote("," + number);
        // Leaving the WHERE clause off is what grants the category to every employee; with it,
        // only the logged-in user's row changes.
        if (!everybody)
            grant += " WHERE 编号=" + db::SqlQuote(登录信息.员工.编号);
        if (!transaction.Run(grant))
            return failed();
    }
    // The log line is written before Commit, so a failure to log also undoes the category and the
    // grant.
    if (!WriteSystemLog(QStringLiteral("添加新的商品分类:") + name) || !transaction.Commit())
        return failed();

    // Null when the goods window has gone or its tree does not show the parent. The category is
    // stored all the same and the step is skipped.
    if (QTreeWidgetItem *under = CategoryItem(owner(), parent)) {
        under->addChild(NewTreeItem(name, topLevel ? TreeImageCategory : TreeImageSubCategory,
                                    ItemDataOfCode(number), GoodsTreeIcons()));
        under->setExpanded(true);
    }
    NotifyBaseDataChanged(QStringLiteral("商品信息"), this);
    // The dialog closes before the grant module runs, and the module receives the local copies of
    // number and name. In the other cases the dialog stays open for a further category.
    if (topLevel && !everybody) {
        close();
        RunCategoryGrantModule(number, name);
    }
    return true;
}

// ---------------------------------------------------------------------------

EditGoodsCategoryWindow::EditGoodsCategoryWindow(const GoodsCategoryArgs &args, QWidget *parent)
    : GoodsCategoryDialog(QStringLiteral("修改商品分类"), QStringLiteral("确认修改"), parent),
      m_number(args.number)
{
    setObjectName(QStringLiteral("EditGoodsCategoryWindow"));
    connect(saveButton(), &QPushButton::clicked, this, [this] { UpdateGoodsCategory(); });
    m_loaded = LoadGoodsCategory();
    // The close is queued because the constructor is still running and the dialog has not been
    // shown; closing at once would not stop the caller from showing it afterwards.
    if (!m_loaded)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Joins 商品信息 to itself to get the parent's name in the same query. The outer join keeps a
// top-level category in the result although no parent row matches its 上级.
bool EditGoodsCategoryWindow::LoadGoodsCategory()
{
    db::Recordset rs;
    NewRecordset(rs);
    const bool opened = rs.Open(
        "SELECT 商品信息.名称 AS 分类名称, 商品信息.规格 AS 前序, 商品信息.上级 AS 父类编号, 商品分类.名称 AS 父类名称 "
        "FROM 商品信息 LEFT OUTER JOIN 商品信息 AS 商品分类 ON 商品信息.上级 = 商品分类.编号 WHERE (商品信息.级别 = "
        "'0') and (商品信息.编号="
        + db::SqlQuote(m_number) + ")");
    if (!opened || rs.Eof()) {
        ui::MsgBox(opened ? QString() : MainConnection.ErrorDescription(), QString(), ui::Icon::Information);
        return false;
    }
    nameEdit()->setText(rs.Fields(QStringLiteral("分类名称")).ToText());
    prefixEdit()->setText(rs.Fields(QStringLiteral("前序")).ToText());
    QString parent = rs.Fields(QStringLiteral("父类编号")).ToText();
    QString parentName = rs.Fields(QStringLiteral("父类名称")).ToText();
    // Any name joined for "0" is discarded, so top level reads "大类". A parent whose row is missing
    // gets the same text but keeps its code.
    if (parent == kTopLevel)
        parentName.clear();
    SetCategoryParent(parent, parentName.isEmpty() ? QStringLiteral("大类") : parentName);
    return true;
}

// Climbs from the proposed parent towards the top and looks for this category on the way. With 12
// below 7 and 7 below 3, moving 3 under 12 visits 12, 7 and 3 and is refused. Each step costs one
// query.
bool EditGoodsCategoryWindow::ParentInOwnBranch(const QString &parent) const
{
    // Codes already visited end the walk, so a loop in the stored parents cannot make it run
    // forever.
    QSet<QString> seen;
    QString code = parent;
    while (!code.isEmpty() && code != kTopLevel && !seen.contains(code)) {
        if (code == m_number)
            return true;
        seen.insert(code);
        bool found = false;
        code = CategoryParentOf(code, &found);
        if (!found)
            break;
    }
    return false;
}

bool EditGoodsCategoryWindow::UpdateGoodsCategory()
{
    if (RefuseBlankName(nameEdit()->text(), this))
        return false;
    const QString parent = parentCode();
    // Has to come before the UPDATE: a category placed under its own descendant would form a ring
    // that no longer hangs from the top level.
    if (ParentInOwnBranch(parent)) {
        ui::MsgBox(QStringLiteral("不能选择本分类或其下级分类作为父类！"), QString(), ui::Icon::Information);
        return false;
    }
    const QString name = TrimSpaces(nameEdit()->text());
    SharedCommandText = "UPDATE [商品信息] SET [名称] = " + db::SqlQuote(name) + ",[上级]=" + db::SqlQuote(parent)
                        + ",[规格]=" + db::SqlQuote(prefixEdit()->text().trimmed())
                        + " WHERE [编号] = " + db::SqlQuote(m_number) + " AND [级别] = 0";
    // A statement that runs but matches no row means the category has gone or is no longer 级别 0,
    // so the count is tested as well as the result.
    QVariant affected;
    if (!MainConnection.Execute(SharedCommandText, &affected) || affected.toLongLong() < 1) {
        ui::MsgBox(QStringLiteral("分类修改失败！"), QString(), ui::Icon::Information);
        return false;
    }
    // The item keeps its place; the next fill of the tree moves it.
    if (QTreeWidgetItem *item = CategoryItem(owner(), m_number))
        item->setText(0, name);
    // The change is already stored at this point, so the result of the log call does not affect
    // the outcome, unlike in AddGoodsCategory.
    WriteSystemLog(QStringLiteral("修改商品分类:") + name);
    NotifyBaseDataChanged(QStringLiteral("商品信息"), this);
    close();
    return true;
}

// ---------------------------------------------------------------------------

void RegisterGoodsCategoryDialogs()
{
    // Each name is tested before it is registered, so calling this again adds nothing twice.
    if (!ui::IsWindowAvailable(QStringLiteral("AddGoodsCategoryWindow")))
        ui::RegisterWindow(QStringLiteral("AddGoodsCategoryWindow"),
                           [](QWidget *parent, const ui::WindowArgs &args) {
                               return new AddGoodsCategoryWindow(args.get<GoodsCategoryArgs>(), parent);
                           });
    if (!ui::IsWindowAvailable(QStringLiteral("EditGoodsCategoryWindow")))
        ui::RegisterWindow(QStringLiteral("EditGoodsCategoryWindow"),
                           [](QWidget *parent, const ui::WindowArgs &args) {
                               return new EditGoodsCategoryWindow(args.get<GoodsCategoryArgs>(), parent);
                           });
}

} // namespace basedata
