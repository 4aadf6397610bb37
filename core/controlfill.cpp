#include "core/controlfill.h"

#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "core/dataaccess.h"

#include <QComboBox>
#include <QTreeWidget>

#include <climits>
#include <cmath>
#include <deque>
#include <vector>

int ItemDataOfCode(const QString &code)
{
    const double value = db::ToNumber(code);
    if (!(value >= double(INT_MIN) && value <= double(INT_MAX)))
        return 0;
    return int(std::trunc(value));
}

void FillComboFromTable(QComboBox *combo, const QString &tableOrSql, int sqlFlag)
{
    if (!combo)
        return;
    const QString sql = sqlFlag == 1
        ? tableOrSql
        : "SELECT [编号],[名称] FROM [" + tableOrSql + "] order by ID";
    const int selected = combo->currentIndex();
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        combo->addItem(rs.Fields(QStringLiteral("名称")).ToText(),
                       ItemDataOfCode(rs.Fields(QStringLiteral("编号")).ToText()));
    rs.Close();
    // The combo selects its first item by itself when it gets one; only a
    // combo with exactly one item keeps that.
    combo->setCurrentIndex(combo->count() == 1 ? 0 : selected);
}

void SelectComboItemByData(QComboBox *combo, int value)
{
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i, kItemDataRole);
        if (data.isValid() && data.toInt() == value && data.canConvert<int>()) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void SelectComboItemByText(QComboBox *combo, const QString &text)
{
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

namespace {

QTreeWidgetItem *NewTreeItem(const QString &text, int image, int data, const QList<QIcon> &icons)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kItemDataRole, data);
    item->setData(0, kTreeImageRole, image);
    if (image >= 0 && image < icons.size())
        item->setIcon(0, icons.at(image));
    return item;
}

void AddChild(QTreeWidget *tree, QTreeWidgetItem *parent, QTreeWidgetItem *item)
{
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
}

int CountBelow(QTreeWidgetItem *item)
{
    int n = 0;
    for (int i = 0; i < item->childCount(); ++i)
        n += 1 + CountBelow(item->child(i));
    return n;
}

QTreeWidgetItem *FindPreOrder(QTreeWidgetItem *item, int &index)
{
    if (index == 0)
        return item;
    --index;
    for (int i = 0; i < item->childCount(); ++i) {
        if (QTreeWidgetItem *found = FindPreOrder(item->child(i), index))
            return found;
    }
    return nullptr;
}

struct PendingRow {
    int data;   // numeric 编号
    int parent; // numeric 上级
    QString name;
};

} // namespace

int TreeItemCount(QTreeWidget *tree)
{
    if (!tree)
        return 0;
    int n = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        n += 1 + CountBelow(tree->topLevelItem(i));
    return n;
}

QTreeWidgetItem *TreeItemAt(QTreeWidget *tree, int index)
{
    if (!tree || index < 0)
        return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem *found = FindPreOrder(tree->topLevelItem(i), index))
            return found;
    }
    return nullptr;
}

int FillTreeFromQuery(const QString &rootText, QTreeWidget *tree, const QString &sql,
                      int unknownNodeData, int rootImage, int topImage, int childImage,
                      const QList<QIcon> &icons)
{
    if (!tree)
        return -1;
    const int rootIndex = TreeItemCount(tree);
    // Every root goes under the tree's first item; in an empty tree that is
    // the top level.
    QTreeWidgetItem *first = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    QTreeWidgetItem *root = NewTreeItem(rootText, rootImage, 0, icons);
    AddChild(tree, first, root);
    first = tree->topLevelItem(0);

    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return rootIndex;
    }

    // The items this call added below the root, in the order they were added.
    std::vector<std::pair<int, QTreeWidgetItem *>> added;
    std::deque<PendingRow> pending;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const QString code = rs.Fields(QStringLiteral("编号")).ToText();
        const QString parent = rs.Fields(QStringLiteral("上级")).ToText();
        const QString name = rs.Fields(QStringLiteral("名称")).ToText();
        const int data = ItemDataOfCode(code);
        if (parent == QLatin1String("0")) {
            QTreeWidgetItem *item = NewTreeItem(name, topImage, data, icons);
            root->addChild(item);
            added.emplace_back(data, item);
        } else {
            pending.push_back({data, ItemDataOfCode(parent), name});
        }
    }
    rs.Close();

    // Rows wait until their parent is in the tree. The cursor walks the
    // waiting rows round and round; the first row after a placement that
    // finds no parent is marked and moved to the end. Only when every waiting
    // row was tried since the last placement (a whole round placed nothing)
    // is the rest given up: it has no parent in this tree.
    size_t cursor = 0;
    bool marked = false;
    size_t failures = 0; // rows tried without a placement in between
    while (!pending.empty()) {
        if (cursor >= pending.size())
            cursor = 0;
        const PendingRow row = pending[cursor];
        QTreeWidgetItem *parent = nullptr;
        for (const auto &[data, item] : added) {
            if (data == row.parent) {
                parent = item;
                break;
            }
        }
        if (parent) {
            QTreeWidgetItem *item = NewTreeItem(row.name, childImage, row.data, icons);
            parent->addChild(item);
            added.emplace_back(row.data, item);
            pending.erase(pending.begin() + qsizetype(cursor));
            marked = false;
            failures = 0;
            continue;
        }
        // After the marked row went to the end, pending.size() + 1 tries in a
        // row have seen every row (the marked one twice).
        if (++failures > pending.size()) {
            QTreeWidgetItem *unknown = NewTreeItem(QStringLiteral("未知") + rootText, 12,
                                                   unknownNodeData, icons);
            first->addChild(unknown);
            for (const PendingRow &orphan : pending)
                unknown->addChild(NewTreeItem(orphan.name, 16, orphan.data, icons));
            pending.clear();
        } else if (!marked) {
            // The cursor stays on the row that followed the marked one,
            // which for the last row is the first one.
            marked = true;
            const bool wasLast = cursor + 1 == pending.size();
            pending.erase(pending.begin() + qsizetype(cursor));
            pending.push_back(row);
            if (wasLast)
                cursor = 0;
        } else {
            ++cursor;
        }
    }
    first->setExpanded(true);
    return rootIndex;
}
