#include "basedata/goodspicker.h"

#include "basedata/goodswindow.h"

#include <QWidget>

namespace basedata {

PickerCallback GoodsPickerCallback;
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
    GoodsPickerWarehouse = warehouse;
    QPointer<QWidget> window =
        OpenPickerWindow(GoodsPickerWindowClass(), GoodsPickerCallback, opener, std::move(callback), mode);
    // The window took its copy when it was made.
    GoodsPickerWarehouse.clear();
    return window;
}

} // namespace basedata
