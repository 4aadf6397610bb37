#pragma once
// Picking goods through the goods window.
//
// OpenGoodsPicker opens a goods window of its own for the request
// (pickerwindow.h), handing it the requester's routine and, when the goods
// must come out of a warehouse, that warehouse's 编号. A goods window
// opened without a request browses. A double click in the picker hands the
// routine nine texts per picked line:
//
//   #  plain goods      package member            stock batch (warehouse set)
//   1  编号             member's 编号              编号
//   2  名称             member's 名称              名称
//   3  规格             member's 规格              规格
//   4  单位             member's 单位              单位
//   5  单价             member's 单价              the batch's 库存信息.单价
//   6  产地             member's 产地              产地
//   7  ""               ""                        the batch's 发票号
//   8  ""               member 数量 × the count    ""
//   9  备注             member's 备注              batch 数量 + "{$分隔符}" + 备注
//
// Numbers are the stored values written by the shared number-to-text rule
// ("12.5"). The texts belong to the picker; the routine copies what it
// keeps.

#include "basedata/pickerwindow.h"
#include "components/ui/windowregistry.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace basedata {

// The routine a goods picker calls, once per handed line, with nine texts.
using GoodsPickCallback = PickerCallback;
inline constexpr int kGoodsPickTexts = 9;

// Text 9 of a stock batch: the quantity, this separator, the remark.
QString StockRemarkSeparator(); // "{$分隔符}"

// Registry names: the one browse window and the picker windows (one per
// request).
QString GoodsWindowClass();       // "GoodsWindow"
QString GoodsPickerWindowClass(); // "GoodsPickerWindow"

// Opens a goods picker for `opener`: a new goods window, bound to the goods
// of `warehouse` (its 编号 as text) unless that is "", modal (document windows, the package dialog) or modeless (asset
// windows). The picker belongs to the opener: it goes when the opener goes,
// so the routine never writes into a window that is gone. Returns the picker
// window while it is open (after a blocking modal open: null once it has
// closed).
QPointer<QWidget> OpenGoodsPicker(QWidget *opener, GoodsPickCallback callback, const QString &warehouse = QString(),
                                  ui::OpenMode mode = ui::OpenMode::Modal);

} // namespace basedata
