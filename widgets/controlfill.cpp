/*
 * Moves query results into combo boxes and trees, and finds items again by the number stored on
 * them. Codes are text in the database and int on an item, and ItemDataOfCode makes that
 * conversion both when filling and when selecting. For trees, the rows are read into memory first,
 * PlaceTreeRows then settles order and parents without touching a widget, and AddTreeRows builds
 * the items from that plan. The refill functions note the selection as values, because the old
 * items are deleted, and look it up again once the new ones are in.
 */
#include "widgets/controlfill.h"

#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "services/dataaccess.h"

#include <QComboBox>
#include <QHash>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <climits>
#include <cmath>
#include <deque>
#include <vector>

int ItemDataOfCode(const QString &code)
{
    // The test is written as a negation so that NaN, which fails both comparisons, also ends in 0.
    // Converting a double outside the int range would be undefined. Fractions are cut towards
    // zero: 12.9 gives 12 and -12.9 gives -12.
    const double value = db::ToNumber(code);
    if (!(value >= double(INT_MIN) && value <= double(INT_MAX)))
        return 0;
    return int(std::trunc(value));
}

// With sqlFlag 1 the text is a whole statement that must return 编号 and 名称; otherwise it is a table
// name. Items are appended to those already there, so a caller wanting a fresh list clears the
// combo first. A null combo counts as success.
bool FillComboFromTable(QComboBox *combo, const QString &tableOrSql, int sqlFlag)
{
    if (!combo)
        return true;
    const QString sql = sqlFlag == 1
        ? tableOrSql
        : "SELECT [编号],[名称] FROM [" + tableOrSql + "] order by ID";
    // Remembered before filling, because the first item added to an empty combo becomes current.
    // An empty combo that gets three rows goes back to -1, and one that gets a single row ends on
    // 0.
    const int selected = combo->currentIndex();
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return false;
    }
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        combo->addItem(rs.Fields(QStringLiteral("名称")).ToText(),
                       ItemDataOfCode(rs.Fields(QStringLiteral("编号")).ToText()));
    rs.Close();
    // The combo selects its first item by itself when it gets one; only a
    // combo with exactly one item keeps that.
    combo->setCurrentIndex(combo->count() == 1 ? 0 : selected);
    return true;
}

// The first item with the value wins. Without a match the selection stays as it was, so a caller
// that must notice a miss has to clear it first.
void SelectComboItemByData(QComboBox *combo, int value)
{
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        // An item without data would convert to 0 and pass for code 0, hence the validity test.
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

// The code SelectStoredComboCode kept because no item had it.
const char kUnlistedCodeProperty[] = "unlistedCode";

} // namespace

void SelectStoredComboCode(QComboBox *combo, const QString &code)
{
    if (!combo)
        return;
    // Both resets come before the search: a code kept from an earlier call must not return, and
    // index -1 is how a miss is recognised below. A blank code stops after them, so
    // StoredComboCode then gives an empty string.
    combo->setProperty(kUnlistedCodeProperty, QVariant());
    combo->setCurrentIndex(-1);
    if (code.trimmed().isEmpty())
        return;
    SelectComboItemByData(combo, ItemDataOfCode(code));
    // Keeps the text as given, not its number. If no item has 160005, the combo shows no
    // selection, yet StoredComboCode still returns "160005" and saving the record does not lose
    // it.
    if (combo->currentIndex() < 0)
        combo->setProperty(kUnlistedCodeProperty, code);
}

QString StoredComboCode(const QComboBox *combo)
{
    if (!combo)
        return QString();
    if (combo->currentIndex() < 0)
        return combo->property(kUnlistedCodeProperty).toString();
    // Rebuilt from the item's number, so a code stored with leading zeros comes back without them.
    return QString::number(combo->currentData(kItemDataRole).toInt());
}

bool RefillComboFromTable(QComboBox *combo, const QString &tableOrSql, int sqlFlag)
{
    if (!combo)
        return true;
    // Data and text are copied before clear() removes the items. The index alone would be useless,
    // since the new rows may come in another order.
    const int selected = combo->currentIndex();
    const QVariant data = selected >= 0 ? combo->itemData(selected, kItemDataRole) : QVariant();
    const QString text = combo->currentText();
    // Listeners hear neither the passing states nor the final selection, so a caller that depends
    // on a change signal has to act by itself.
    const QSignalBlocker quiet(combo);
    combo->clear();
    const bool filled = FillComboFromTable(combo, tableOrSql, sqlFlag);
    // FillComboFromTable selects a lone item by itself. Without this reset, a combo that had no
    // selection would gain one by being refilled.
    combo->setCurrentIndex(-1);
    // An item with data is sought by its number. Otherwise a code kept as unlisted gets another
    // chance, as the new rows may now contain it. The property belongs to the combo and so
    // survives clear().
    if (data.isValid())
        SelectComboItemByData(combo, data.toInt());
    else if (const QString unlisted = combo->property(kUnlistedCodeProperty).toString(); !unlisted.isEmpty())
        SelectStoredComboCode(combo, unlisted);
    // Comes last because changing the index overwrites the edit text. It brings back text typed by
    // hand that belongs to no item.
    if (combo->isEditable() && combo->currentText() != text)
        combo->setEditText(text);
    return filled;
}

namespace {

void AddChild(QTreeWidget *tree, QTreeWidgetItem *parent, QTreeWidgetItem *item)
{
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
}

// Counts all descendants but not the item itself, so callers add 1 for it.
int CountBelow(QTreeWidgetItem *item)
{
    int n = 0;
    for (int i = 0; i < item->childCount(); ++i)
        n += 1 + CountBelow(item->child(i));
    return n;
}

// `index` is shared by the whole recursion and holds how many items are still to be passed. For A
// with children B and C, followed by D, index 3 drops to 2 at A, 1 at B and 0 at C, so D is
// returned.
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

// Numbers run from 0 in pre-order, a parent before its children, whether or not branches are
// expanded. An index past the end gives null. Adding or removing an item shifts the numbers of
// those after it.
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

// The item belongs to no tree yet, so the caller must add it to one or delete it. The image number
// is stored even when `icons` has no such entry; the item then just shows no icon.
QTreeWidgetItem *NewTreeItem(const QString &text, int image, int data, const QList<QIcon> &icons)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kItemDataRole, data);
    item->setData(0, kTreeImageRole, image);
    if (image >= 0 && image < icons.size())
        item->setIcon(0, icons.at(image));
    return item;
}

// Returns every row exactly once, with a parent always before its children. For rows written
// code/parent, 1/0, 2/1, 3/9, 4/5, 5/4 give 1 as Root, 2 under 1, 3 as Unknown because 9 is
// missing, 4 as Unknown because it is in a cycle, and 5 under 4.
std::vector<TreePlacement> PlaceTreeRows(const std::vector<TreeRow> &rows)
{
    const int count = int(rows.size());
    // The parent of each row: the first row with that 编号; -1 for the top
    // ("0"), for an empty 上级 and for a 编号 no row has.
    QHash<QString, int> firstWithCode;
    // When a code occurs twice, children go to its first row. The later row is still placed, but
    // has nothing below it.
    for (int i = 0; i < count; ++i) {
        if (!firstWithCode.contains(rows[size_t(i)].code))
            firstWithCode.insert(rows[size_t(i)].code, i);
    }
    std::vector<int> parentOf(static_cast<size_t>(count), -1);
    std::vector<std::vector<int>> children(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString &parent = rows[size_t(i)].parent;
        if (parent.isEmpty() || parent == QLatin1String("0"))
            continue;
        const int parentRow = firstWithCode.value(parent, -1);
        if (parentRow < 0 || parentRow == i)
            continue; // no such row, or the row names itself: left over
        parentOf[size_t(i)] = parentRow;
        // Filled in row order, so siblings keep the order of the query.
        children[size_t(parentRow)].push_back(i);
    }

    std::vector<TreePlacement> placed;
    placed.reserve(size_t(count));
    std::vector<char> done(static_cast<size_t>(count), 0);
    // Places a row and, level by level, everything below it.
    const auto placeBranch = [&](int first, TreePlacement::Under under) {
        placed.push_back({first, under, -1});
        done[size_t(first)] = 1;
        // A queue instead of recursion, so a deep hierarchy does not use up the stack.
        std::deque<int> queue{first};
        while (!queue.empty()) {
            const int parent = queue.front();
            queue.pop_front();
            for (int child : children[size_t(parent)]) {
                // Ends a cycle: when the walk gets back to the row it entered by, that row is
                // already placed.
                if (done[size_t(child)])
                    continue;
                done[size_t(child)] = 1;
                placed.push_back({child, TreePlacement::Under::Row, parent});
                queue.push_back(child);
            }
        }
    };

    // Tests the text "0", because `parentOf` is -1 for orphans too.
    for (int i = 0; i < count; ++i) {
        if (rows[size_t(i)].parent == QLatin1String("0") && !done[size_t(i)])
            placeBranch(i, TreePlacement::Under::Root);
    }
    // Left over: rows whose parent is missing come first as the heads of
    // their branches; what then remains hangs in cycles, each entered at
    // its first row.
    for (int i = 0; i < count; ++i) {
        if (!done[size_t(i)] && parentOf[size_t(i)] < 0)
            placeBranch(i, TreePlacement::Under::Unknown);
    }
    // Must run after the orphan pass. With rows 2/3 and 3/9, row 2 has a known parent and would
    // wrongly become a head here if 3 had not been placed first, taking 2 with it.
    for (int i = 0; i < count; ++i) {
        if (!done[size_t(i)])
            placeBranch(i, TreePlacement::Under::Unknown);
    }
    return placed;
}

// Returns the node that collects the rows without a usable parent, or null when there was none. It
// is created at the first such row, so a tree with complete data does not show it.
QTreeWidgetItem *AddTreeRows(QTreeWidgetItem *root, const std::vector<TreeRow> &rows,
                             const TreeRowLook &look)
{
    if (!root)
        return nullptr;
    std::vector<QTreeWidgetItem *> items(rows.size(), nullptr);
    QTreeWidgetItem *unknown = nullptr;
    for (const TreePlacement &p : PlaceTreeRows(rows)) {
        const TreeRow &row = rows[size_t(p.row)];
        const int data = ItemDataOfCode(row.code);
        QTreeWidgetItem *item = nullptr;
        switch (p.under) {
        case TreePlacement::Under::Root:
            item = NewTreeItem(row.name, look.topImage, data, look.icons);
            root->addChild(item);
            break;
        case TreePlacement::Under::Row:
            item = NewTreeItem(row.name, look.childImage, data, look.icons);
            // The parent's item exists already, because PlaceTreeRows lists parents first.
            // Changing that order would make this a null pointer.
            items[size_t(p.parentRow)]->addChild(item);
            break;
        case TreePlacement::Under::Unknown:
            if (!unknown) {
                unknown = NewTreeItem(look.unknownText, look.unknownImage, look.unknownData, look.icons);
                (look.unknownParent ? look.unknownParent : root)->addChild(unknown);
            }
            item = NewTreeItem(row.name, look.orphanImage, data, look.icons);
            unknown->addChild(item);
            break;
        }
        items[size_t(p.row)] = item;
    }
    return unknown;
}

std::vector<TreeRow> ReadTreeRows(db::Recordset &rs)
{
    std::vector<TreeRow> rows;
    if (rs.State() != 1)
        return rows;
    // A negative count, as a recordset may report when it does not know its size, would become a
    // huge number once converted to size_t.
    rows.reserve(size_t(qMax(0, rs.RecordCount())));
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        rows.push_back({rs.Fields(QStringLiteral("编号")).ToText(), rs.Fields(QStringLiteral("上级")).ToText(),
                        rs.Fields(QStringLiteral("名称")).ToText()});
    return rows;
}

bool ReloadTreeFromQuery(QTreeWidget *tree, const QString &rootText, int rootImage, const QString &sql,
                         int topImage, int childImage, int unknownNodeData, const QList<QIcon> &icons)
{
    if (!tree)
        return false;
    // Deletes all items, so pointers to them held elsewhere become invalid. When the query fails,
    // the tree is left with just its root.
    tree->clear();
    QTreeWidgetItem *root = NewTreeItem(rootText, rootImage, 0, icons);
    tree->addTopLevelItem(root);

    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(sql)) {
        ShowQueryFailure(MainConnection);
        root->setExpanded(true);
        return false;
    }
    const std::vector<TreeRow> rows = ReadTreeRows(rs);
    rs.Close();

    TreeRowLook look;
    look.topImage = topImage;
    look.childImage = childImage;
    // Here the node for unplaced rows sits inside the root, after the rows placed normally.
    look.unknownParent = root;
    look.unknownText = QStringLiteral("未知分类");
    look.unknownData = unknownNodeData;
    look.unknownImage = childImage;
    look.orphanImage = topImage;
    look.icons = icons;
    AddTreeRows(root, rows, look);
    tree->expandAll();
    return true;
}

// Adds a further root to the tree without clearing it. The result is -1 only for a null tree;
// after a failed query the new root stays, without children, and its index is still returned.
int FillTreeFromQuery(const QString &rootText, QTreeWidget *tree, const QString &sql,
                      int unknownNodeData, int rootImage, int topImage, int childImage,
                      const QList<QIcon> &icons)
{
    if (!tree)
        return -1;
    // Counted before the root is added. The root becomes the last child of the first item, so in a
    // tree with one top-level item the count is its TreeItemAt index: with 4 items present, the
    // new root is number 4.
    const int rootIndex = TreeItemCount(tree);
    // Every root goes under the tree's first item; in an empty tree that is
    // the top level.
    QTreeWidgetItem *first = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    QTreeWidgetItem *root = NewTreeItem(rootText, rootImage, 0, icons);
    AddChild(tree, first, root);
    // Read again because in an empty tree the new root has itself become the first item.
    first = tree->topLevelItem(0);

    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return rootIndex;
    }
    const std::vector<TreeRow> rows = ReadTreeRows(rs);
    rs.Close();

    TreeRowLook look;
    look.topImage = topImage;
    look.childImage = childImage;
    // The node for unplaced rows goes beside the new root, not inside it, unless the tree was
    // empty and both are the same item.
    look.unknownParent = first;
    look.unknownText = QStringLiteral("未知") + rootText;
    look.unknownData = unknownNodeData;
    look.unknownImage = 12;
    look.orphanImage = 16;
    look.icons = icons;
    AddTreeRows(root, rows, look);
    first->setExpanded(true);
    return rootIndex;
}

namespace {

// One step of an item's path: its data, and its text for items of data 0.
struct TreePathStep {
    int data = 0;
    QString text;
};
using TreeItemPath = std::vector<TreePathStep>;

// Climbs from the item and inserts at the front, so the path starts at the top level. A null item
// gives an empty path, which finds nothing later.
TreeItemPath PathOfTreeItem(const QTreeWidgetItem *item)
{
    TreeItemPath path;
    for (; item; item = item->parent())
        path.insert(path.begin(), {item->data(0, kItemDataRole).toInt(), item->text(0)});
    return path;
}

// A number other than 0 is enough, so a renamed row is still recognised. Roots carry 0, as do
// codes outside the int range, so there the text must agree as well.
bool StepMatches(const QTreeWidgetItem *item, const TreePathStep &step)
{
    const int data = item->data(0, kItemDataRole).toInt();
    return data == step.data && (step.data != 0 || item->text(0) == step.text);
}

QTreeWidgetItem *FindDataBelow(QTreeWidgetItem *parent, int data)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (child->data(0, kItemDataRole).toInt() == data)
            return child;
        if (QTreeWidgetItem *found = FindDataBelow(child, data))
            return found;
    }
    return nullptr;
}

// Follows the path one level at a time. If the path was root, 1, 5 and 5 now sits under 1 > 3, it
// is missing among the children of 1 but found by the search below 1. Had it moved out of 1, or
// were an earlier step gone, the result would be null.
QTreeWidgetItem *FindTreeItemByPath(QTreeWidget *tree, const TreeItemPath &path)
{
    if (path.empty())
        return nullptr;
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !item; ++i)
        if (StepMatches(tree->topLevelItem(i), path.front()))
            item = tree->topLevelItem(i);
    for (size_t step = 1; item && step < path.size(); ++step) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (StepMatches(item->child(i), path[step]))
                next = item->child(i);
        if (!next) {
            // Moved elsewhere below the same parent (a new 上级): found by
            // its data, which names one row.
            if (step + 1 == path.size() && path[step].data != 0)
                return FindDataBelow(item, path[step].data);
            return nullptr;
        }
        item = next;
    }
    return item;
}

} // namespace

void RefillTreeKeepingView(QTreeWidget *tree, const std::function<void()> &fill)
{
    if (!tree || !fill)
        return;
    // Kept as paths, not pointers, because `fill` may delete the items.
    const TreeItemPath current = PathOfTreeItem(tree->currentItem());
    std::vector<TreeItemPath> expanded;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isExpanded())
            expanded.push_back(PathOfTreeItem(*it));

    const QSignalBlocker quiet(tree);
    fill();
    // Only expands, so branches that `fill` opened itself stay open even if they were closed
    // before.
    for (const TreeItemPath &path : expanded)
        if (QTreeWidgetItem *item = FindTreeItemByPath(tree, path))
            item->setExpanded(true);
    if (QTreeWidgetItem *item = FindTreeItemByPath(tree, current)) {
        tree->setCurrentItem(item);
        tree->scrollToItem(item);
    } else {
        // The former item is gone, so no other item is left current in its place. Signals are
        // still blocked, and listeners are not told.
        tree->setCurrentItem(nullptr);
    }
}
