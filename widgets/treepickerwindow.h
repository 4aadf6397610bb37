#pragma once
// TreePickerWindow: a small borderless pop-up to pick asset classes,
// companies with their departments, or goods categories from a tree, one
// item or several ticked ones.
//
// The opener calls OpenTreePicker with its request (TreePickArgs), which
// opens the window modal ("TreePickerWindow" in the window registry); the
// picker hands the result to the request's callback as two texts (keys,
// names) and closes.
//
//   mode 1 资产类别, 2 公司部门, 3 物品类别 (any other: an empty tree)
//   single false: ticked items, keys "'12','15'", names "a,b"
//   single true: one item, key "12", name "a"; the root gives "0"
//
// Choosing an item means a click on its text, a double click or Enter; a
// click on a check box only ticks it, and a change of the current item made
// by the program or the arrow keys never chooses.

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class SkinButton;

using TreePickCallback = std::function<void(const QString &keys, const QString &names)>;

// What "TreePickerWindow" is opened with.
struct TreePickArgs {
    int mode = 0;
    bool single = false;
    TreePickCallback callback;
};

// Icons of the data trees by image number (folders, companies,
// departments, the 未知 node...), drawn in code.
QList<QIcon> DataTreeIcons();

// The ticked items after the root (index 0): keys "'v1','v2'", names "n1,n2".
void CollectCheckedTreeItems(QTreeWidget *tree, QString &keys, QString &names);
// Sets the item's check state and that of every item below it, without
// raising the tree's change signals.
void SetCheckStateBelow(QTreeWidgetItem *item, Qt::CheckState state);

class TreePickerWindow : public QDialog {
    Q_OBJECT
public:
    explicit TreePickerWindow(const TreePickArgs &args = TreePickArgs(), QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QLabel *header() const { return m_header; }
    SkinButton *confirmButton() const { return m_confirm; }
    SkinButton *closeButton() const { return m_close; }

    // The user chose an item (its text clicked, double clicked, Enter).
    void PickTreeItem(QTreeWidgetItem *item);
    // 确认.
    void ConfirmTreePick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void InitTreePicker(int mode);
    void buildWindow();

    QFrame *m_frame = nullptr;
    QLabel *m_header = nullptr;
    QTreeWidget *m_tree = nullptr;
    SkinButton *m_confirm = nullptr;
    SkinButton *m_close = nullptr;
    const TreePickCallback m_callback;
    bool m_single = false;
    bool m_checkToggledByClick = false;
};

// Makes "TreePickerWindow" known to the window registry (idempotent).
void RegisterTreePickerWindow();
// Registers the window when needed and opens it modal for `opener` (the
// field the pick goes to, or its window).
void OpenTreePicker(QWidget *opener, TreePickArgs request);
