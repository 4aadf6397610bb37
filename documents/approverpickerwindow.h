#pragma once
// ApproverPickerWindow ("选择审批人员或部门"): composes the approvers of one
// flow step for the flow editors. The user checks companies and departments
// in the tree, positions (optionally only within the document's department)
// and employees in the two grids, and the two edit markers; 保存设置 hands
// the display text and the approver spec to the editor's callback, with the
// step index, and closes. Closing any other way hands over nothing.
//
// The picker never reads the step's present approvers: it opens with
// nothing checked, and saving replaces the step as a whole (nothing checked
// gives ("", ""), which empties the step).

#include "components/db/recordset.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace grid {
class FlexGrid;
}

// The editor's routine that takes the picked approvers of a step.
using ApproverPickerCallback =
    std::function<void(const QString &display, const QString &spec, int step)>;

// What "ApproverPickerWindow" is opened with: the step (1..5) the approvers
// are picked for and the editor's routine that takes them.
struct ApproverPickerRequestData {
    ApproverPickerCallback callback;
    int step = 0; // 1..5
};

// The step buttons of both flow editors: opens the picker modally for the
// step.
void PickFlowStepApprover(ApproverPickerCallback callback, int step, QWidget *parent = nullptr);

// Makes the picker known to the window registry as "ApproverPickerWindow"
// (idempotent; PickFlowStepApprover calls it).
void RegisterApproverPickerWindow();

class ApproverPickerWindow : public QDialog {
    Q_OBJECT
public:
    explicit ApproverPickerWindow(const ApproverPickerRequestData &request = ApproverPickerRequestData(),
                                  QWidget *parent = nullptr);
    ~ApproverPickerWindow() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadApproverChoices();
    void composeApproverSpec();

    const ApproverPickerRequestData m_request;
    QTreeWidget *m_tree = nullptr;
    grid::FlexGrid *m_employees = nullptr;
    grid::FlexGrid *m_positions = nullptr;
    QCheckBox *m_mayEditPurchase = nullptr;
    QCheckBox *m_mayEditSales = nullptr;
    QPushButton *m_save = nullptr;
    db::Recordset m_employeeRecords;
    db::Recordset m_positionRecords;
    bool m_treeFilled = false;
};
