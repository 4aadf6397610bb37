#pragma once
// The statements of the document lists: one base statement per document
// group and state, the criteria the query dialog chose, and the number
// searches. The dialog, the browsers' lists and their trees all build their
// statements here.
//
// Groups (BrowserGroup of documents/documentkinds.h, whose rows name the
// group of each kind): 入库单据 (stock-in, purchases, sales returns,
// production receipts), 出库单据 (stock-out, sales, purchase returns,
// production issues), 装拆单据, 调拨单据, 盘点单据, 报损单据; the trees also
// list 申领单据 (goods collections), which the dialog does not offer.
// 盘点单据 and 报损单据 have processed lists only.

#include <QDate>
#include <QString>

enum class DocumentState { Processed, Rejected, Pending }; // 状态 in (1,3), = 2, = 0

// DocumentBrowserWindow lists every user's documents within the user's
// rights; MyDocumentsWindow the user's own, pending ones included.
enum class DocumentListKind { Browser, Mine };

// What the query dialog chose; a browser is opened with it (and takes it
// again when the dialog is used while the browser is open).
struct DocumentListCriteria {
    QDate start;                       // null: no date range
    QDate end;                         // the whole end day counts
    QString warehouse = QStringLiteral("-1"); // 编号; "-1" all warehouses
    int group = 1; // a BrowserGroup: 入库单据
};

// The base statement of a group in a state; "" for a group or state that
// has no list.
QString DocumentListBase(int group, DocumentState state);
// Whether a group lists its rejected and pending documents too (false for
// 盘点单据 and 报损单据, and for a number that is no group).
bool DocumentGroupHasStates(int group);

// The WHERE extension of a browser for `user` (starts with " and ").
// `seeOthers` is the user's permission 37 (the browser only).
QString DocumentListWhere(const DocumentListCriteria &criteria, DocumentListKind kind, const QString &user,
                          bool seeOthers);

// A whole list statement of a browser over its criteria for the signed-in
// user: base + extension; "" when the group or state has no list. Reads
// permission 37 once.
QString DocumentListQuery(const DocumentListCriteria &criteria, DocumentListKind kind, int group, DocumentState state);
// The list of the criteria themselves (processed documents of their group).
QString DocumentListQuery(const DocumentListCriteria &criteria, DocumentListKind kind);

// The number search of a browser for the signed-in user; "" when the text
// is shorter than 3 bytes in GBK (one Chinese character is 2). The text is
// matched anywhere in the number, without regard to case, as plain text.
QString DocumentSearchQuery(DocumentListKind kind, const QString &text);
QString DocumentSearchQuery(DocumentListKind kind, const QString &text, const QString &user, bool seeOthers);
