#pragma once
// An asset edit window under test: opened the way the main window opens it
// (the hand-over globals first), shown, and closed again at the end.

#include "assets/asseteditwindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace assettest {

// The least a new asset needs: goods 102 打印机, department 30003, the
// quantity.
inline void FillMinimal(assets::AssetEditWindow *w, const QString &quantity)
{
    w->ReceiveAssetGoods({"102", "打印机", "M1", "台", "1.5", "惠普", "", "", ""});
    w->ReceiveAssetDepartment({"30003", "行政一科"});
    w->Edit(QStringLiteral("Edit_数量"))->setText(quantity);
}

struct EditWindow {
    QPointer<assets::AssetEditWindow> w;

    explicit EditWindow(const QString &number = QString(), int copy = 0)
    {
        w = new assets::AssetEditWindow(assets::AssetEditArgs{number, copy != 0});
        w->show();
    }
    ~EditWindow() { delete w.data(); }
    assets::AssetEditWindow *operator->() const { return w; }
    QLineEdit *edit(const char *name) const { return w->Edit(QString::fromUtf8(name)); }
    QComboBox *combo(const char *name) const { return w->Combo(QString::fromUtf8(name)); }
    void set(const char *name, const QString &text) const { edit(name)->setText(text); }
    QString text(const char *name) const { return edit(name)->text(); }

    // The least a new asset needs: goods 102 打印机, department 30003, 2 pieces.
    void fillMinimal() const { FillMinimal(w, QStringLiteral("2")); }
};

} // namespace assettest
