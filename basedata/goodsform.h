#pragma once
// GoodsFormDialog: the form the goods dialog and the package dialog share -
// name, category, short name, unit, 规格, the 隐藏 box and the remark - with
// the record's load, the category choice and the emptying for the next
// record.
//
// The dialog is opened with the record it edits (EditedGoodsRecord).

#include "basedata/goodsrecords.h"
#include "basedata/goodswindow.h"
#include "basedata/recordeditdialog.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;

namespace db {
class Recordset;
}

namespace basedata {


// The row of the goods list the dialogs write into their goods window:
// 编号, 名称, 规格, 单位, 单价, 产地, 备注 (columns 0 to 6) and 级别.
struct GoodsListRow {
    QString 编号;
    QString 名称;
    QString 规格;
    QString 单位;
    QString 单价;
    QString 产地;
    QString 备注;
    QString 级别;
};

class GoodsFormDialog : public RecordEditDialog {
public:
    // The captions of the controls that differ between goods and packages.
    struct Labels {
        QString name;    // "商品名称：" / "包裹名称："
        QString spec;    // "商品规格：" / "包裹规格："
        QString remark;  // "备注：" / "备    注："
    };

    GoodsFormDialog(const EditedGoodsRecord &edited, const Labels &labels, QWidget *parent);

    // The record the dialog edits: 编号 ("" while adding) and the category.
    const EditedGoodsRecord &record() const { return m_record; }

    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *categoryCombo() const { return m_category; }
    QLineEdit *shortNameEdit() const { return m_shortName; }
    QComboBox *unitCombo() const { return m_unit; }
    QLineEdit *specEdit() const { return m_spec; }
    QCheckBox *hiddenBox() const { return m_hidden; }
    QLineEdit *remarkEdit() const { return m_remark; }

    // CB_所属分类 changed: the category becomes the chosen item's (number,
    // text). Ignored while the choices are being filled or a record loads.
    void TakeCategoryChoice(int index);

protected:
    // The shared controls, label and field, one per row of `form` from
    // `row` on; returns the next free row.
    int addSharedControls(QGridLayout *form, int row);

    // Fills the unit and category choices and, for a 编号, loads the record
    // (the subclass's own fields through loadOwnFields). Call once at the
    // end of the subclass's constructor.
    void LoadEditChoices();
    // Reads the subclass's own fields of the loaded row.
    virtual void loadOwnFields(const db::Recordset &row) = 0;

    // The shared part of emptying for the next record: caption "添加新商品",
    // no 编号, the category number kept but not its name, the shared
    // fields empty, 隐藏 unticked.
    void ClearForNextRecord() override;
    QString RecordKey() const override { return m_record.编号; }

    // The checks every save starts with: permission 28, a name (else
    // `emptyNameText`) and a category ("请选择所属类别！", the category box
    // takes the focus). True when the save may go on.
    bool MaySave(const QString &emptyNameText) const;
    // Permission and name, then the record's 编号 (its NUL characters
    // removed): an empty one gives "数据出错了，编号为空！"; then the
    // category. True when the update may go on.
    bool MayUpdate(const QString &emptyNameText) const;
    // The form's values: the name as every name is stored (TrimSpaces),
    // the other texts as typed.
    QString nameText() const;
    QString shortNameText() const;
    QString unitText() const;
    QString specText() const;
    QString remarkText() const;
    QString hiddenValue() const; // "1" / "0"
    QString categoryCode() const { return m_record.分类.编号; }
    // The start of the UPDATE's SET list shared by goods and packages:
    // 名称, 简称, 上级, 规格, 单位 (empty values as NULL).
    QString sharedSetList() const;

    void setRecordNumber(const QString &number) { m_record.编号 = number; }

    // The goods window that opened the dialog, while it is open.
    GoodsWindow *owner() const { return m_owner.data(); }
    // Writes the row into the owner's goods list: the row with that 编号,
    // or a new row at the end (`append`). Nothing while the owner lists
    // stock batches or is gone.
    void writeOwnerRow(const GoodsListRow &row, bool append) const;

private:
    bool mayTakeForm(const QString &emptyNameText) const;
    bool hasCategory() const;
    void LoadGoodsRecord();

    EditedGoodsRecord m_record;
    const Labels m_labels;
    QPointer<GoodsWindow> m_owner;
    bool m_choosing = false;

    QLineEdit *m_name = nullptr;
    QComboBox *m_category = nullptr;
    QLineEdit *m_shortName = nullptr;
    QComboBox *m_unit = nullptr;
    QLineEdit *m_spec = nullptr;
    QCheckBox *m_hidden = nullptr;
    QLineEdit *m_remark = nullptr;
};

// The failure text of a statement: `caption` + "\r\n" + the connection's
// first error description.
QString SaveFailureText(const QString &caption, const QString &description);

} // namespace basedata
