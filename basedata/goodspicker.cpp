#include "basedata/goodspicker.h"

#include "basedata/goodswindow.h"

#include <QWidget>

namespace basedata {

GoodsPickCallback GoodsPickerCallback;
QString GoodsPickerWarehouse;

QString StockRemarkSeparator() { return QStringLiteral("{$分隔符}"); }

QString GoodsWindowClass() { return QStringLiteral("GoodsWindow"); }

QString GoodsPickerWindowClass() { return QStringLiteral("GoodsPickerWindow"); }

QPointer<QWidget> OpenGoodsPicker(QWidget *opener, GoodsPickCallback callback, const QString &warehouse,
                                  ui::OpenMode mode)
{
    RegisterGoodsWindows();
    if (!callback)
        return nullptr;
    GoodsPickerCallback = std::move(callback);
    GoodsPickerWarehouse = warehouse;
    const ui::OpenResult result = ui::OpenWindow(GoodsPickerWindowClass(), mode, opener);
    // The window took its copy; a failed open must not leave a request behind.
    if (!result.window) {
        GoodsPickerCallback = nullptr;
        GoodsPickerWarehouse.clear();
    }
    return result.window;
}

} // namespace basedata
