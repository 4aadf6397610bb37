/*
 * Holds the database rules for goods and their categories: numbering, the duplicate test and what
 * a user may see. Visibility passes through the tree widget: LoadGoodsCategoryTree fills it,
 * ApplyCategoryRights removes what the user lacks, and BuildGoodsVisibilityFilter turns the rest
 * into SQL codes, so they have to run in that order.
 */
#include "basedata/goodsrecords.h"

#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "services/numbering.h"
#include "widgets/controlfill.h"

#include <QSet>
#include <QTreeWidget>

#include <functional>

namespace basedata {


namespace {

const QString kTable = QStringLiteral("商品信息");

// The signed-in user's value of one 员工信息 column; `ok` false when the
// query failed.
QString EmployeeValue(const QString &column, bool *ok)
{
    db::Recordset rs;
    NewRecordset(rs);
    const bool opened = rs.Open("SELECT " + column + " FROM 员工信息 WHERE 编号="
                                + db::SqlQuote(登录信息.员工.编号));
    if (ok)
        *ok = opened;
    if (!opened || rs.Eof())
        return QString();
    return rs.Fields(column).ToText();
}

} // namespace

QString GoodsNumberPrefix() { return QStringLiteral("13"); }

QString GetCategoryPrefix(const QString &categoryCode)
{
    db::Recordset rs;
    NewRecordset(rs);
    // For a category row the 规格 column holds the prefix of its goods' numbers.
    if (!rs.Open("SELECT  规格 AS 前序 FROM 商品信息 WHERE (级别 = 0) and (编号=" + db::SqlQuote(categoryCode)
                 + ")"))
        return QString();
    if (rs.Eof())
        return QString();
    return rs.Fields(QStringLiteral("前序")).ToText().trimmed();
}

QString NextCategoryNumber()
{
    return NextDocumentNumber(kTable, GoodsNumberPrefix(), kGoodsNumberWidth, kTable, true,
                              QStringLiteral("编号"));
}

QString NextPackageNumber() { return NextCategoryNumber(); }

QString NextGoodsNumber(const QString &categoryCode)
{
    // A category prefix of \"05\" gives numbers beginning \"0513\"; without a prefix they begin
    // \"13\".
    return NextDocumentNumber(kTable, GetCategoryPrefix(categoryCode) + GoodsNumberPrefix(), kGoodsNumberWidth,
                              kTable, true, QStringLiteral("编号"));
}

DuplicateTest TestGoodsDuplicate(const QString &name, const QString &规格)
{
    db::Recordset rs;
    NewRecordset(rs);
    // ISNULL lets goods stored without a 规格 match an empty one. Hidden goods do not count as
    // duplicates.
    if (!rs.Open("select count(*) AS 个数 from 商品信息 where 名称=" + db::SqlQuote(name)
                 + " and ISNULL(规格,'')=" + db::SqlQuote(规格) + " and 隐藏=0"))
        return DuplicateTest::Failed;
    if (rs.Eof())
        return DuplicateTest::Failed;
    return rs.Fields(0).ToNumber() >= 1 ? DuplicateTest::Duplicate : DuplicateTest::Free;
}

QString DuplicateGoodsText()
{
    return QStringLiteral("商品已经存在，请不要重复添加，如商品名称一样，请设置商品规格。");
}

// A failed test refuses the goods as well, so nothing is added unchecked.
bool MayAddGoods(const QString &name, const QString &规格)
{
    switch (TestGoodsDuplicate(name, 规格)) {
    case DuplicateTest::Free:
        return true;
    case DuplicateTest::Duplicate:
        ui::MsgBox(DuplicateGoodsText(), QString(), ui::Icon::Information);
        return false;
    case DuplicateTest::Failed:
        ShowQueryFailure(MainConnection);
        return false;
    }
    return false;
}

void LoadGoodsCategoryTree(QTreeWidget *tree, const QList<QIcon> &icons)
{
    ReloadTreeFromQuery(tree, QStringLiteral("所有分类"), TreeImageAllCategories,
                        QStringLiteral("select 编号,上级,名称 from 商品信息 where 级别=0 order by ID"),
                        TreeImageCategory, TreeImageSubCategory, kUnknownCategoryData, icons);
}

void ApplyCategoryRights(QTreeWidget *tree)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    QSet<int> granted;
    const QStringList elements = EmployeeValue(QStringLiteral("商品权限"), nullptr).split(QLatin1Char(','));
    for (const QString &element : elements) {
        // Elements that are not numbers are skipped: \"12, x\" grants 12 only. An empty list
        // grants nothing and clears all categories.
        bool isNumber = false;
        const int data = element.trimmed().toInt(&isNumber);
        if (isNumber)
            granted.insert(data);
    }
    QTreeWidgetItem *root = tree->topLevelItem(0);
    // Runs backwards because taking a child moves the later ones up. Only the first level is
    // tested; subcategories stay or go with their parent.
    for (int i = root->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = root->child(i);
        if (!granted.contains(item->data(0, kItemDataRole).toInt()))
            delete root->takeChild(i);
    }
}

// An empty result means no restriction. When the query fails, the user is limited to the tree's
// categories.
QString BuildGoodsVisibilityFilter(QTreeWidget *tree)
{
    bool ok = false;
    const QString everything = EmployeeValue(QStringLiteral("可搜隐藏商品"), &ok);
    if (ok && db::ToNumber(everything) == 1)
        return QString();

    QStringList codes;
    // Collects every depth below the root, but not the root, which stands for all categories.
    const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            codes << db::SqlQuote(QString::number(child->data(0, kItemDataRole).toInt()));
            walk(child);
        }
    };
    if (tree && tree->topLevelItemCount() > 0)
        walk(tree->topLevelItem(0));
    // An empty list would not be valid inside an SQL IN, so a quoted text that is no category code
    // stands in and matches nothing.
    if (codes.isEmpty())
        return QStringLiteral("'禁止查看'");
    return codes.join(QLatin1Char(','));
}

} // namespace basedata
