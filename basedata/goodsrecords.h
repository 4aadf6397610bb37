#pragma once
// Goods records.
//
// 商品信息 holds three kinds of rows in one tree: goods categories (级别 0),
// goods (级别 1) and packages (级别 2, a named bundle of goods whose members
// are the 包裹信息 rows). A row's parent category is the row whose 编号 its
// 上级 names; categories at the top have 上级 "0", goods without a category
// have 上级 NULL. A category keeps the number prefix of its goods in 规格.
// 隐藏 = 1 hides goods and packages (the soft delete); categories have 隐藏
// NULL.
//
// Which goods a user may see: 员工信息.商品权限 lists the top-level
// categories granted to him (numbers joined by ",", possibly with a leading
// ","); 员工信息.可搜隐藏商品 = 1 lifts the restriction from the goods lists.
//
// Everything here runs on MainConnection and reads the signed-in user from
// 登录信息.

#include "services/loginrecord.h"

#include <QIcon>
#include <QList>
#include <QString>

class QTreeWidget;

namespace basedata {

// 商品信息.级别
enum GoodsLevel : int {
    GoodsCategory = 0,
    GoodsItem = 1,
    GoodsPackage = 2,
};

// The item data of the node "未知分类", which holds the categories whose
// parent is missing; goods may also be filed under it (上级 "10000").
inline constexpr int kUnknownCategoryData = 10000;

// Image numbers of the category tree.
enum GoodsTreeImage : int {
    TreeImageCategory = 0,    // top-level categories, rows directly under 未知分类
    TreeImageAllCategories = 1, // the root "所有分类"
    TreeImageSubCategory = 4, // categories below another category, and 未知分类
};

// ---- numbers

// The base-record prefix of 商品信息 (also the counter's name is the table's).
QString GoodsNumberPrefix(); // "13"
inline constexpr int kGoodsNumberWidth = 6;

// The number prefix a category gives its goods: the category's 规格 with
// blanks trimmed; "" when the row is no category, does not exist, holds NULL
// or the query fails.
QString GetCategoryPrefix(const QString &categoryCode);

// New numbers, drawn again while 商品信息 already holds them: a category or
// a package "13" + 6 digits, goods the prefix of their category + "13" + 6
// digits. "" when no number could be had (the caller shows
// ShowNumberFailure and stops its save).
QString NextCategoryNumber();
QString NextPackageNumber();
QString NextGoodsNumber(const QString &categoryCode);

// ---- duplicates

enum class DuplicateTest {
    Free,      // no shown goods or package has this name and 规格
    Duplicate, // one has
    Failed,    // the count could not be taken
};

// Whether a new goods item or package with this name and 规格
// would repeat a shown one (隐藏 = 0). An empty 规格 equals NULL;
// goods and packages count for each other; hidden rows and categories
// (隐藏 NULL) never count.
DuplicateTest TestGoodsDuplicate(const QString &name, const QString &规格);

// "商品已经存在，请不要重复添加，如商品名称一样，请设置商品规格。"
QString DuplicateGoodsText();

// The test as the add of goods and packages runs it: true when the add may
// go on. A duplicate shows DuplicateGoodsText, a failed count the query
// failure (both information icon); nothing is written either way.
bool MayAddGoods(const QString &name, const QString &规格);

// ---- the category tree and what the user may see

// The pictures of the category tree, by image number.
QList<QIcon> GoodsTreeIcons();

// Clears the tree and fills it: the root "所有分类" (data 0), the categories
// below it as PlaceTreeRows places them (data the numeric 编号), the
// categories that find no placed parent under "未知分类" (data 10000), all
// expanded. A failed query shows the query failure and leaves the root.
void LoadGoodsCategoryTree(QTreeWidget *tree, const QList<QIcon> &icons = GoodsTreeIcons());

// Removes every item directly under the root (top-level categories and
// 未知分类) whose data is not granted in the user's 商品权限, with what lies
// below it. Empty elements and elements that are no number grant nothing;
// with an empty or NULL 商品权限 (or a failed query) only the root stays.
void ApplyCategoryRights(QTreeWidget *tree);

// The category numbers the goods lists may show, as quoted texts joined by
// ",": "" (no restriction) when the user's 可搜隐藏商品 is 1; otherwise
// every item below the root of the (pruned) tree, or "'禁止查看'" (a value no
// category has) when none is left.
QString BuildGoodsVisibilityFilter(QTreeWidget *tree);

// ---- what the goods and package dialogs are opened with

// The record a goods or package dialog edits: its 编号 ("" = a new one) and,
// for a new one, the category it goes to.
struct EditedGoodsRecord {
    QString 编号;
    CodeAndName 分类;
};

} // namespace basedata
