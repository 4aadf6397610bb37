#pragma once
// NameDialog: the small modal dialog that adds or renames one named record
// (a company, a department, a unit, a position...).
//
// Every such dialog looks alike: the label 标签2 ("公司名:") before the edit
// box 编辑框1, the hint 标签1 below it, 按钮1 confirming ("确认添加",
// "确认修改"), 按钮2 "关闭" closing without a question, and where a kind
// needs them a third button 按钮3 and one check box. A dialog is one row of
// texts plus its actions; RegisterNameDialogs makes each row known to the
// window registry under its class name, so that it opens like any window
// (modal, parented to the opener that it works for).

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace basedata {

class NameDialog;

// The texts of one dialog. Empty `extraButton` / `checkText`: no 按钮3 /
// no check box.
struct NameDialogTexts {
    QString windowClass; // registry name and objectName ("AddCompanyWindow")
    QString caption;     // window title ("添加公司")
    QString label;       // 标签2 ("公司名:")
    QString hint;        // 标签1 ("提示：该公司与工员管理相关联")
    QString confirm;     // 按钮1 ("确认添加")
    QString extraButton; // 按钮3 ("更改授权")
    QString checkName;   // the check box's objectName ("Chk_入库操作")
    QString checkText;   // its caption ("入库操作")
};

// Runs when the dialog has been made, before it shows (fills 编辑框1, sets
// the texts that depend on the opener).
using NameDialogSetup = std::function<void(NameDialog &dialog)>;
// The action of 按钮1 or 按钮3. Returns true when the dialog is done and
// closes; false keeps it open with what it holds (a refused or failed save).
using NameDialogAction = std::function<bool(NameDialog &dialog)>;

// What a name dialog is opened with: the 编号 of the record it renames; ""
// when it adds one.
struct NameDialogArgs {
    QString record;
};

// One dialog: its texts and what it does.
struct NameDialogKind {
    NameDialogTexts texts;
    NameDialogSetup setup;      // may be empty
    NameDialogAction confirm;   // 按钮1
    NameDialogAction extra;     // 按钮3 (when it has one)
};

class NameDialog : public QDialog {
    Q_OBJECT
public:
    NameDialog(const NameDialogKind &kind, QWidget *opener, const NameDialogArgs &args = NameDialogArgs());

    // The window the dialog was opened for (its parent); null when none.
    QWidget *opener() const { return parentWidget(); }
    // The 编号 of the record renamed; "" while adding.
    QString record() const { return m_record; }

    // The content of 编辑框1 as typed, and without the blank, control and
    // format characters at its ends (TrimSpaces).
    QString name() const;
    QString trimmedName() const;
    void setName(const QString &name);

    void setLabel(const QString &text); // 标签2
    void setHint(const QString &text);  // 标签1
    QLineEdit *nameBox() const { return m_name; }
    QCheckBox *checkBox() const { return m_check; } // null without one
    bool checked() const;
    void setChecked(bool checked);

    // The button presses, as a click would run them.
    void Confirm(); // 按钮1
    void Extra();   // 按钮3

private:
    void run(const NameDialogAction &action);

    const NameDialogKind m_kind;
    const QString m_record;
    QLabel *m_label = nullptr;
    QLabel *m_hint = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_check = nullptr;
};

// The rule of every rename of a named record (base-list entries and
// warehouses, goods categories, companies and departments, partner
// categories, global custom definitions): a name that shows nothing (empty,
// or only blank, control and format characters: TrimSpaces) is refused with
// "名称不能为空！" (information icon) and nothing is written; any other name
// is stored as TrimSpaces gives it, as the adds store theirs.
// True when the name was refused.
bool RefuseBlankName(const QString &name, QWidget *parent);

// Registers each kind under its class name (a name already registered is
// replaced). Open one with ui::OpenWindow(class, ui::OpenMode::Modal, opener)
// and, for a rename, NameDialogArgs.
void RegisterNameDialogs(const std::vector<NameDialogKind> &kinds);

} // namespace basedata
