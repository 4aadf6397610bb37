/*
 * Opens a goods window as a picker by packing the caller's routine and warehouse into one request
 * for OpenPickerWindow.
 */
#include "basedata/goodspicker.h"

#include "basedata/goodswindow.h"

#include <QWidget>

namespace basedata {

QString StockRemarkSeparator() { return QStringLiteral("{$分隔符}"); }

QString GoodsWindowClass() { return QStringLiteral("GoodsWindow"); }

QString GoodsPickerWindowClass() { return QStringLiteral("GoodsPickerWindow"); }

QPointer<QWidget> OpenGoodsPicker(QWidget *opener, GoodsPickCallback callback, const QString &warehouse,
                                  ui::OpenMode mode)
{
    // The window classes are registered first because the picker is opened by its class name.
    RegisterGoodsWindows();
    PickArgs request;
    request.callback = std::move(callback);
    request.warehouse = warehouse;
    return OpenPickerWindow(GoodsPickerWindowClass(), opener, std::move(request), mode);
}

} // namespace basedata
