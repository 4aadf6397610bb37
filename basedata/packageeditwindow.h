#pragma once
// PackageEditWindow ("添加包裹" / "修改包裹"): adds or modifies one package
// (a 商品信息 row of 级别 2) together with its members (包裹信息), in one
// transaction.
//
// Members are picked through a goods picker of the dialog's own (a picked
// package arrives as its members times the count); a goods item stands in
// one row only; only 数量 and 摘要 can be edited.
//
// Opened modeless by the goods window with the record it edits.

#include "basedata/goodsform.h"
#include "components/base/decimal.h"
#include "components/db/recordset.h"

#include <QStringList>

#include <optional>
#include <vector>

class QFrame;
class QPushButton;

namespace grid {
class FlexGrid;
}

namespace basedata {

class SaveTransaction;

class PackageEditWindow : public GoodsFormDialog {
public:
    explicit PackageEditWindow(const EditedGoodsRecord &edited = EditedGoodsRecord(), QWidget *parent = nullptr);
    ~PackageEditWindow() override;

    grid::FlexGrid *memberGrid() const { return m_members; }

    // 超级按钮12 "添加": a goods picker (modal, no warehouse) for members.
    void PickPackageMember();
    // The picker's routine: one row per goods item (nine picker texts).
    void AddPickedPackageMember(const QStringList &texts);
    // 超级按钮10 "删除", 超级按钮9 "清空" (both ask first).
    void RemovePackageMember();
    void ClearPackageMembers();

protected:
    bool AddRecord() override;    // AddPackage
    bool UpdateRecord() override; // UpdatePackage
    void loadOwnFields(const db::Recordset &row) override;

private:
    void SetUpMemberGrid();
    void FormatMemberGrid();
    void LimitMemberEdit(int row, int col, bool &cancel);
    // After an edit of a member's 数量: a number above 0, stored exactly;
    // otherwise "数量必须是大于0的数字！" (or the limit's message) and the
    // cell gets its text from before the edit back.
    void CheckMemberQuantity(int row, int col);
    // Before a save writes anything: every member's 数量 read as such a
    // number, row by row (an empty one too is refused, named by the member:
    // "'绿茶'的数量必须是大于0的数字！"); nothing after a refusal.
    std::optional<std::vector<base::Decimal>> ReadMemberQuantities();
    // Inserts the member rows in the save's transaction, with the
    // quantities read.
    bool InsertMembers(SaveTransaction &transaction, const QString &packageNumber,
                       const std::vector<base::Decimal> &quantities);

    QFrame *m_memberFrame = nullptr;
    grid::FlexGrid *m_members = nullptr;
    db::Recordset m_memberList;
    QString m_textBeforeEdit;
};

} // namespace basedata
