#pragma once
// EntryWindow: the one window in which stock documents are entered.
//
// On the document form (documentform.h): a header of fields (number,
// handler, warehouse, partner, method, date, remark, invoice, cash and on
// account - whichever the kind has), the kind's line grids (DocumentGrid
// over 外形框1 for most), an add and a delete button per grid, 保存 and 打印
// and the running totals in 状态条1. The EntryKind (entrykind.h) says what the window of a
// DocumentType holds; StockInWindow, StockOutWindow and the other entry
// windows only pass their description.

#include "documents/documentform.h"
#include "documents/entrykind.h"
#include "documents/entrysave.h"
#include "widgets/picker.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

namespace grid {
class FlexGrid;
}

// What an entry window is opened with: the document lists' 转出库单 hands an
// outbound query of the eleven line columns, whose rows the new document
// starts with ("" none).
struct EntryArgs {
    QString sourceQuery;
};

class EntryWindow : public DocumentForm {
    Q_OBJECT
public:
    explicit EntryWindow(const EntryKind &kind, const EntryArgs &args = EntryArgs(), QWidget *parent = nullptr);
    ~EntryWindow() override;

    const EntryKind &kind() const { return m_kind; }

    // ---- handlers
    // Creation: remembered date, grid, number, handler, prefilled lines.
    // `sourceQuery`: the lines the document starts with ("" none).
    void InitEntryWindow(const QString &sourceQuery = QString());
    // First show: the warehouses the user may see, the partners, the methods.
    void LoadDocumentChoices();
    // 添加 of a grid: the goods picker, bound to the chosen warehouse for
    // batch picks; the picks go to that grid.
    void AddDocumentLines(int gridIndex = 0);
    void PickGoodsForDocument(int gridIndex = 0);
    void PickStockForDocument(int gridIndex = 0);
    // 保存 (SaveEntryDocument); a window whose load failed in part saves
    // nothing but offers to load again (ConfirmLoadComplete).
    bool SaveDocument();
    // 打印: the grid report in preview, under the kind's print title, or
    // the kind's template.
    void PrintDocumentLines();
    // Enter in Edit_原单号: the lines, party and warehouse of the stored
    // document of that number replace the form's (nothing changes when
    // there is none).
    void LoadSourceDocument();

    // ---- save support
    EntryDraft ReadDraft() const;
    // Draws a new number into Edit_单号 ("" and the failure box when none).
    void RenewDocumentNumber();

protected:
    void showEvent(QShowEvent *event) override;
    // The number when none was drawn, the lists that could not be filled
    // and the prefilled lines when they could not be read.
    void ReloadForm() override;

private:
    void buildWindow();
    void setUpGrids();
    QString comboCode(const QComboBox *combo) const;
    // The header's lists: each combo, what fills it, and the tables whose
    // change fills it again.
    struct DocumentChoice {
        QComboBox *combo;
        QString source;
        int sqlFlag;
        QStringList tables;
    };
    std::vector<DocumentChoice> documentChoices() const;
    // Fills a list anew (its only item selected); a failure is noted.
    void fillChoice(const DocumentChoice &choice);

    const EntryKind &m_kind;
    bool m_choicesLoaded = false;
    QList<QComboBox *> m_unfilledChoices; // lists whose fill failed
    QString m_sourceQuery;                // the prefilled lines, when their read failed

    QComboBox *m_warehouse = nullptr;
    QComboBox *m_receivingWarehouse = nullptr;
    QComboBox *m_supplier = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_invoice = nullptr;
    QLineEdit *m_sourceNumber = nullptr;
    QDateEdit *m_productionDate = nullptr;
};
