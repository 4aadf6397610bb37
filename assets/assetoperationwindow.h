#pragma once
// The windows that act on one asset (or one loan of an asset): transfer
// "资产转移", lending "借用资产", return "归还资产", repair "固定资产维修",
// disposal "清理资产" and deletion "删除固定资产". They are one window class
// driven by a description per kind: the registry name and caption, which
// handed-over target it reads, how it loads the asset, its fields, its
// display combos, whether it has the accessory page, its painted buttons,
// its picker rows and its save and voucher routines.
//
// The window is opened with its target (AssetTarget, assetactiontargets.h)
// and keeps it: an opener never reaches an open window's target; an empty
// target closes the window at once. The saves (assetoperations.cpp) always act on that
// copy, never on what a field shows.
//
// The transaction-step runner below is shared by the saves that write in
// one transaction (transfer, lending, return, disposal, deletion).

#include "assets/assetactiontargets.h"
#include "components/base/decimal.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberfield.h"
#include "services/failuretext.h"
#include "widgets/skinbutton.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;

namespace db {
class Recordset;
}
namespace grid {
class FlexGrid;
}
namespace report {
class Report;
}

namespace assets {

// ---- the transaction-step runner ------------------------------------------

struct TransactionStep {
    QString failureText; // shown (with `icon`) when the step fails
    ui::Icon icon = ui::Icon::Information;
    // The work; false: the step failed. It may change its own failure text
    // and icon before it answers.
    std::function<bool(TransactionStep &)> run;
};

// A step that executes the statement `build` gives when the step runs (so
// that it may use what earlier steps found), through `sharedText`
// (SharedCommandText or SharedUpdateText), and that must change exactly
// `mustChange` rows (-1: any number).
TransactionStep StatementStep(std::function<QString()> build, const QString &failureText,
                              QString *sharedText, qint64 mustChange = -1);

// Begins a transaction on MainConnection, runs the steps in order and
// commits. At the first failing step: rolls back and shows that step's text.
// A failed begin or commit: rolls back and shows `commitFailureText`; a
// database's failure with its reason (services/failuretext.h). A COMMIT
// whose answer was lost and whose outcome the connection cannot establish
// is told naming `action`. When everything was committed: what the COMMIT
// did (a restore met meanwhile, say), for the box that tells the operation
// done (ShowDone); nothing after a failure, told here.
[[nodiscard]] std::optional<db::Outcome> RunTransactionSteps(std::vector<TransactionStep> steps,
                                                             const QString &commitFailureText,
                                                             const WriteAction &action);

// ---- the operation windows ---------------------------------------------------

enum class AssetOperationKind { Transfer, Lend, Return, Repair, Disposal, Delete };

// How a window reads its asset: the asset form read of the register
// (ReadAssetForEdit), the brief read (department or company name), or the
// loan with its asset.
enum class AssetLoad { Form, Brief, Loan };

enum class FieldType {
    Shown,        // a read-only text box
    Typed,        // a text box the user types into
    Number,       // a text box for a decimal number, 0 or more (empty: none)
    Quantity,     // a text box for a quantity above 0 (empty or 0: "<caption>为0,请重新设定!")
    Picked,       // read-only, filled by a picker (text = name, tag = 编号)
    DisplayCombo, // a disabled combo that shows the asset's code
    ChoiceCombo,  // a combo the user chooses from
    TypedCombo,   // a combo whose text may also be typed
    Date,         // a date picker starting at today
    FixedDate,    // a disabled date picker (keeps today's date)
    DueDate,      // the check box 选择框1 and the date picker it enables
};

struct OperationField {
    const char *name;    // objectName, "Edit_备注"
    const char *caption; // the label
    FieldType type;
    const char *table = nullptr; // combos: the base table of their items
};

enum class PickKind { Employee, Department };

// A picker button. An employee pick fills `person` (and `department` with
// the person's department when given); a department pick fills
// `department` and, when the picked 编号 differs from the one it held,
// empties `person` first.
struct PickerRow {
    const char *button;
    PickKind kind;
    const char *person;
    const char *department;
};

class AssetOperationWindow;
using OperationRoutine = void (*)(AssetOperationWindow &);

struct AssetOperationDescription {
    AssetOperationKind kind;
    const char *registryName;
    const char *caption;
    AssetLoad load;
    bool accessoryPage;
    std::vector<OperationField> fields;
    std::vector<const char *> buttons; // painted, in order; the first one saves
    std::vector<PickerRow> pickers;
    OperationRoutine save;
    OperationRoutine voucher; // Button_打印凭证; null: no action
    OperationRoutine prepare = nullptr; // after the controls are made: starting values
    const char *heading = nullptr;      // a line above the form
};

// The description of a kind (assetoperations.cpp).
const AssetOperationDescription &OperationDescription(AssetOperationKind kind);

class AssetOperationWindow : public QWidget {
    Q_OBJECT
public:
    // `target`: the asset (for the return form the loan's 借据编号) the window
    // acts on; an empty one closes the window at once.
    AssetOperationWindow(const AssetOperationDescription &description, const AssetTarget &target = AssetTarget(),
                         QWidget *parent = nullptr);
    ~AssetOperationWindow() override;

    const AssetOperationDescription &Description() const { return m_description; }
    // The copied target: the asset (or, for a return, the loan) and, for
    // disposal and deletion, the asset's name.
    QString TargetNumber() const { return m_target; }
    QString TargetName() const { return m_targetName; }
    // The asset the window shows (a return: the loan's asset).
    QString AssetNumber() const { return m_assetNumber; }
    bool Loaded() const { return m_loaded; }

    // ---- controls by objectName
    QLineEdit *Edit(const QString &name) const;
    QComboBox *Combo(const QString &name) const;
    QDateEdit *DateBox(const QString &name) const;
    QCheckBox *CheckBox(const QString &name) const;
    QString Text(const char *name) const;
    void SetText(const char *name, const QString &text, const QString &tag = QString());
    static QString Tag(const QLineEdit *edit);
    QString Tag(const char *name) const { return Tag(Edit(QString::fromUtf8(name))); }
    // The date a picker shows as "yyyy-MM-dd".
    QString DateText(const char *name) const;
    // A combo's item data as text, "" when nothing is selected.
    QString ComboCode(const char *name) const;
    QTabWidget *Pages() const { return m_pages; }
    grid::FlexGrid *AccessoryGrid() const { return m_accessoryGrid; }

    // ---- handlers
    void SkinFormButtons();
    bool LoadOperationAsset(); // LoadAssetForm / the brief load / LoadLoanForm
    void LoadAccessoryPage();
    void FormatAccessoryColumns();
    void Pick(const PickerRow &row);
    void ReceivePick(const PickerRow &row, const QStringList &texts);
    // 保存 (the first button): every number field of the form is read first
    // (ui::ReadNumberFields, a refusal stops the save), then the kind's save
    // runs with the values read.
    void Save();
    // The value of a number field as the save read it (none for an empty one).
    std::optional<base::Decimal> Number(const char *name) const;
    void PrintVoucher();

    // The voucher report of the last PrintVoucher (or prepared for tests):
    // loaded from its template, FetchRecord bound to the routine.
    report::Report &Voucher();
    void SetVoucherFill(std::function<void(report::Report &)> fill) { m_voucherFill = std::move(fill); }

    // Loan values kept by the return form, exactly: 借用数量 (nothing for a
    // loan without one) and 已还数量 as loaded.
    std::optional<base::Decimal> LoanQuantity() const { return m_loanQuantity; }
    base::Decimal ReturnedQuantity() const { return m_returnedQuantity; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QWidget *buildForm(QWidget *page);
    void buildAccessoryPage();
    void fillCombos();
    bool loadForm();
    bool loadBrief();
    bool loadLoan();
    void selectByCode(const char *combo, const QString &code);

    const AssetOperationDescription &m_description;
    QString m_target;
    QString m_targetName;
    QString m_assetNumber;
    bool m_started = false;
    bool m_loaded = false;
    std::optional<base::Decimal> m_loanQuantity;
    ui::NumberFields m_numbers; // read by the last save
    base::Decimal m_returnedQuantity;
    QTabWidget *m_pages = nullptr;
    QPointer<grid::FlexGrid> m_accessoryGrid;
    std::unique_ptr<db::Recordset> m_accessories;
    SkinButtonPainter m_painter;
    std::unique_ptr<report::Report> m_voucher;
    std::function<void(report::Report &)> m_voucherFill;
};

// The one AssetOperationWindow of a kind that is open, or null.
AssetOperationWindow *OpenOperationWindow(AssetOperationKind kind);

// Registers the six operation windows and the loan list (one instance each).
void RegisterAssetOperationWindows();

} // namespace assets
