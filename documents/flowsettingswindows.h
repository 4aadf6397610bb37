#pragma once
// The flow editors.
//
// FlowControlCenterWindow ("流程控制中心") lists the named flows (one line per
// FlowId and name) and adds, edits and deletes them. FlowSettingsWindow
// ("流程设置") edits one named flow: its name, the kind of document it is
// bound for, the companies and departments bound to it and up to five steps.
// DocumentTypeFlowSettingsWindow (also "流程设置") is the older editor of a
// five-step flow kept per document type (流程控制.流程类型).
//
// Both editors keep their steps in one FlowStepEdits: the edits Edit_审批1..5
// show a step's approvers, and carry its approver spec in their property
// kFlowStepSpecProperty; the buttons 图形按钮4..8 open the approver picker
// for steps 1, 2, 5, 4 and 3. Nothing reaches the tables before 保存, which
// writes the whole flow in one transaction and refuses to change a flow
// that still has pending documents.

#include "components/db/recordset.h"

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace grid {
class FlexGrid;
}

// What "FlowSettingsWindow" is opened with: the FlowId it edits, "" for a
// new flow (FlowControlCenterWindow opens it).
struct FlowSettingsArgs {
    QString flowId;
};

// What "DocumentTypeFlowSettingsWindow" is opened with: the DocumentType
// whose flow it edits.
struct DocumentTypeFlowArgs {
    int documentType = 0;
};

// The edit property that holds a step's approver spec.
inline constexpr const char *kFlowStepSpecProperty = "Tag";

// The five steps of a flow editor: Edit_审批1..5 and their picker buttons.
class FlowStepEdits {
public:
    // Creates the edits and buttons as children of `window` and lays them
    // out in `layout` from `row` on (one row per step).
    FlowStepEdits(QWidget *window, QGridLayout *layout, int row);

    // The picker's answer: for step 1..5 the display text into the step's
    // edit and the approver text into its property; any other step is ignored.
    void SetFlowStepApprover(const QString &display, const QString &spec, int step);
    QString Display(int step) const;
    QString Spec(int step) const;
    // A step counts when its display text, trimmed, is not empty.
    bool Filled(int step) const;
    // The first min(5, rows) rows of an open recordset with 审批员名称 and
    // 审批员编号 fill steps 1.. in turn.
    void Fill(db::Recordset &steps);

private:
    std::array<QLineEdit *, 5> m_edits{};
};

// The four explanatory labels both editors show (标签7, 9, 10, 11).
void AddFlowExplanation(QWidget *window, QGridLayout *layout, int row, int columns);

class FlowSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit FlowSettingsWindow(const FlowSettingsArgs &args = FlowSettingsArgs(), QWidget *parent = nullptr);

    FlowStepEdits &steps() { return m_steps; }
    // The FlowId edited: the one opened, or the one a save gave the new flow.
    QString flowId() const { return m_flowId; }

    // First show: the tree, the kinds, and the stored flow of flowId().
    void LoadFlow();
    // 保存: true when the flow was saved (the window then closes).
    bool SaveFlow();
    // 选择部门: the company/department picker; its answer goes to
    // Edit_绑定部门 (codes joined by "|" in the tag, the name as text).
    void ChooseBoundDepartments();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList checkedDepartments() const;

    QString m_flowId;
    bool m_loaded = false;
    QLineEdit *m_name = nullptr;
    QComboBox *m_kind = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_boundDepartments = nullptr;
    QGridLayout *m_layout = nullptr;
    FlowStepEdits m_steps;
};

class DocumentTypeFlowSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit DocumentTypeFlowSettingsWindow(const DocumentTypeFlowArgs &args = DocumentTypeFlowArgs(),
                                            QWidget *parent = nullptr);

    FlowStepEdits &steps() { return m_steps; }

    // First show: the stored steps of the document type.
    void LoadDocumentTypeFlow();
    // 保存: true when the flow was saved; the window stays open.
    bool SaveDocumentTypeFlow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    const int m_documentType;
    bool m_loaded = false;
    QGridLayout *m_layout = nullptr;
    FlowStepEdits m_steps;
};

class FlowControlCenterWindow : public QDialog {
    Q_OBJECT
public:
    explicit FlowControlCenterWindow(QWidget *parent = nullptr);
    ~FlowControlCenterWindow() override;

    grid::FlexGrid *flowGrid() const { return m_grid; }

    void LoadFlowList();
    void AddFlow();
    void EditFlow();
    // 删除: the ticked flows, after a Yes; true when they were deleted.
    bool DeleteCheckedFlows();

private:
    grid::FlexGrid *m_grid = nullptr;
    db::Recordset m_flows;
};

// Makes the three windows known to the window registry (idempotent).
void RegisterFlowSettingsWindows();
