#pragma once
// The goods-category dialogs, opened modal by the goods window's toolbar:
// AddGoodsCategoryWindow ("添加商品分类") and EditGoodsCategoryWindow
// ("修改商品分类"). Both show the name, the parent (chosen in the category
// tree picker; "0" is the top level) and the number prefix of the goods
// filed in the category.
//
// A new top-level category is visible to those whose 商品权限 lists it: the
// dialog asks "新增分类所有人都可见吗？" before it writes anything; "是" grants
// it to every employee, "否" to the user alone and then runs the grant
// module "Spsq.dll" for further grants. The category, the grant and the log
// line are stored in one transaction.
//
// The dialogs keep the tree of the goods window that opened them (their
// parent) in step; nothing happens there when it has gone.

#include "basedata/goodswindow.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QLineEdit;
class QPushButton;

namespace basedata {

// What the toolbar opens the dialogs with: the parent for the add dialog
// (the selected tree item's data, 0 for the root or no selection) and the
// 编号 of the category the modify dialog edits.
struct GoodsCategoryArgs {
    int parent = 0;
    QString number;
};

// What both dialogs show and how the parent is chosen.
class GoodsCategoryDialog : public QDialog {
public:
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *parentEdit() const { return m_parent; }
    QLineEdit *prefixEdit() const { return m_prefix; }
    QPushButton *saveButton() const { return m_save; }   // 按钮1
    QPushButton *closeButton() const { return m_close; } // 按钮2

    // The parent's 编号 kept with Edit_父类 ("0" = top level).
    QString parentCode() const { return m_parentCode; }

    // Button_选择分类: the category tree picker (one item), modal.
    void PickCategoryParent();
    // The picker's routine.
    void SetCategoryParent(const QString &code, const QString &name);

protected:
    GoodsCategoryDialog(const QString &caption, const QString &saveCaption, QWidget *parent);
    GoodsWindow *owner() const { return m_owner.data(); }
    // The "请填写分类名称！" check; true when a name was typed.
    bool HasName() const;

private:
    QPointer<GoodsWindow> m_owner;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_parent = nullptr;
    QLineEdit *m_prefix = nullptr;
    QPushButton *m_pick = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    QString m_parentCode;
};

class AddGoodsCategoryWindow : public GoodsCategoryDialog {
public:
    explicit AddGoodsCategoryWindow(const GoodsCategoryArgs &args = GoodsCategoryArgs(), QWidget *parent = nullptr);

    // 按钮1 "确认添加". True when the category was stored.
    bool AddGoodsCategory();

private:
    void LoadParentCategory(int parent);
};

class EditGoodsCategoryWindow : public GoodsCategoryDialog {
public:
    explicit EditGoodsCategoryWindow(const GoodsCategoryArgs &args = GoodsCategoryArgs(), QWidget *parent = nullptr);

    // The 编号 this dialog edits.
    QString categoryNumber() const { return m_number; }
    // False when the category could not be read (the dialog then closes).
    bool loaded() const { return m_loaded; }

    // 按钮1 "确认修改". True when the category was stored.
    bool UpdateGoodsCategory();

private:
    bool LoadGoodsCategory();
    // Whether `parent` is this category or lies below it.
    bool ParentInOwnBranch(const QString &parent) const;

    const QString m_number;
    bool m_loaded = false;
};

// Runs the grant module "Spsq.dll" beside the program for one category
// (its 编号 and name handed as a VedarudGrantRecord, services/pluginentry.h).
// A missing module shows "加载程序模块失败：" + its path. True when the
// module's entry ran.
bool RunCategoryGrantModule(const QString &code, const QString &name);

// Registers "AddGoodsCategoryWindow" and "EditGoodsCategoryWindow".
void RegisterGoodsCategoryDialogs();

} // namespace basedata
