/*
 * Fills the organisation tree with one query and answers questions about it from the items alone.
 * The lookups depend on what the fill sets up: one top-level root with the companies directly
 * below it, and the numeric code held in the item data.
 */
#include "basedata/orgtree.h"

#include "widgets/controlfill.h"
#include "widgets/treepickerwindow.h"

#include <QTreeWidget>

namespace basedata {

QList<QIcon> OrgTreeIcons()
{
    const QList<QIcon> all = DataTreeIcons();
    // Five entries so that the image numbers can serve as indexes; the unused 2 and 3 stay null
    // icons.
    QList<QIcon> icons(5);
    icons[OrgImageCompany] = all.value(9);    // a building
    icons[OrgImageRoot] = all.value(19);      // the globe
    icons[OrgImageDepartment] = all.value(10); // a group of people
    return icons;
}

bool LoadCompanyDepartmentTree(QTreeWidget *tree)
{
    return ReloadTreeFromQuery(tree, QStringLiteral("所有公司"), OrgImageRoot,
                               QStringLiteral("SELECT ID, 编号,名称,'0' AS 上级 FROM 公司信息 UNION ALL "
                                              "SELECT ID, 编号, 名称, 上级 FROM 部门信息 ORDER BY 上级, ID"),
                               OrgImageCompany, OrgImageDepartment, kUnknownOrgUnitData, OrgTreeIcons());
}

QString FindNodeCompany(const QTreeWidgetItem *item)
{
    if (!item || !item->parent())
        return QString();
    // Climbs until the parent is the root. For root > 21 > 35 > 36, starting at 36 it moves to 35,
    // then to 21, and gives "21".
    while (item->parent() && item->parent()->parent())
        item = item->parent();
    return QString::number(item->data(0, kItemDataRole).toInt());
}

QTreeWidgetItem *FindOrgItemByCode(QTreeWidget *tree, const QString &code)
{
    if (!tree || code.isEmpty())
        return nullptr;
    const int count = TreeItemCount(tree);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = TreeItemAt(tree, i);
        // The stored number is compared as text, so "021" does not find an item holding 21.
        if (QString::number(item->data(0, kItemDataRole).toInt()) == code)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem *OrgTreeRoot(QTreeWidget *tree)
{
    return tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
}

} // namespace basedata
