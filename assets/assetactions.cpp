// The asset actions of the fixed-asset main window: the openers of the
// toolbar 工具条1, of the menu 资产管理 and of a double click on the list,
// the list's right-click menu and the toolbar buttons hidden by permission.

#include "assets/asseteditwindow.h"
#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "assets/assetrecord.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/permissions.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolBar>

#include <utility>
#include <vector>

namespace assets {

// One opener of an asset window: the permission it asks (none for ""), the
// window, what counts as a selection, what happens while the window is
// open, the arguments it opens the window with and whether the window is
// modal.
struct AssetOpener {
    enum Selection { CurrentRow, AssetNumber }; // a current list row / a non-empty 资产编号
    enum Busy { NoBusyTest, Silent, Message };  // while the window is open
    const char *code;
    const char *window;
    Selection selection;
    Busy busy;
    const char *busyText;
    ui::WindowArgs (*args)(const AssetTarget &asset);
    bool modal;
};

namespace {

using Opener = AssetOpener;

ui::WindowArgs EditArgs(const AssetTarget &a) { return AssetEditArgs{a.number, false}; }
ui::WindowArgs CopyArgs(const AssetTarget &a) { return AssetEditArgs{a.number, true}; }
// The operation windows take the asset (number and name).
ui::WindowArgs TargetArgs(const AssetTarget &a) { return a; }

const char *const kEditBusy = "正在修改或添加固定资产,请处理完后再操作!";

const Opener kEditOpener = {"24", kAssetEditWindow, Opener::CurrentRow, Opener::Message, kEditBusy, EditArgs, false};
const Opener kListOpener = {"", kAssetEditWindow, Opener::CurrentRow, Opener::Message, kEditBusy, EditArgs, false};
const Opener kCopyOpener = {"12", kAssetEditWindow, Opener::CurrentRow, Opener::Message,
                            "正在处理相关工作,请处理完后再操作!", CopyArgs, false};
const Opener kDisposalOpener = {"12", "AssetDisposalWindow", Opener::AssetNumber, Opener::Message,
                                "正在填写清理单,请处理完后再操作!", TargetArgs, false};
const Opener kDeleteOpener = {"15", "AssetDeleteWindow", Opener::AssetNumber, Opener::NoBusyTest, nullptr, TargetArgs,
                              true};
const Opener kRepairOpener = {"18", "AssetRepairWindow", Opener::CurrentRow, Opener::Silent, nullptr, TargetArgs, false};
const Opener kTransferOpener = {"20", "AssetTransferWindow", Opener::CurrentRow, Opener::Silent, nullptr, TargetArgs,
                                false};
const Opener kLendOpener = {"22", "AssetLendWindow", Opener::CurrentRow, Opener::Message,
                            "正在填写借用单,请处理完后再操作!", TargetArgs, false};

// The toolbar buttons and the code that shows each (HideUnpermittedToolButtons).
const std::pair<const char *, const char *> kToolButtonCodes[] = {
    {"11", "增加"},     {"12", "复制"},     {"13", "清理"},     {"14", "修改"},     {"15", "删除"},
    {"17", "拆分"},     {"18", "维修"},     {"20", "调拨"},     {"22", "借出"},     {"23", "归还"},
    {"25", "折旧"},     {"29", "物品入库"}, {"30", "物品出库"}, {"31", "物品申领"}, {"32", "物品装拆"},
    {"33", "物品调拨"}, {"34", "查看库存"}, {"36", "仓库盘点"}, {"37", "单据查询"}, {"38", "单据汇总"},
    {"27", "物品信息"}, {"47", "查找"},     {"46", "物品导购"},
};

} // namespace

AssetTarget AssetListView::GetSelectedAsset() const
{
    if (!m_grid || m_grid->Row() < 1)
        return {};
    const int r = m_grid->Row();
    return {ListText(r, kAssetNumberField), ListText(r, kAssetNameField)};
}

void AssetListView::runOpener(const AssetOpener &opener)
{
    if (*opener.code && !RequirePermission(QString::fromUtf8(opener.code)))
        return;
    const AssetTarget asset = GetSelectedAsset();
    const bool selected = opener.selection == Opener::AssetNumber ? !asset.number.isEmpty() : m_grid && m_grid->Row() >= 1;
    if (!selected)
        return;
    const QString window = QString::fromUtf8(opener.window);
    if (opener.busy != Opener::NoBusyTest && ui::IsWindowLoaded(window)) {
        // The open window keeps the asset it shows.
        if (opener.busy == Opener::Message)
            ui::MsgBox(QString::fromUtf8(opener.busyText), QString(), ui::Icon::Information, ui::Buttons::OK, m_window);
        ui::BringWindowForward(window);
        return;
    }
    ui::OpenWindow(window, opener.modal ? ui::OpenMode::Modal : ui::OpenMode::Modeless, m_window, opener.args(asset));
}

void AssetListView::OpenAssetForEdit() { runOpener(kEditOpener); }
void AssetListView::OpenAssetCopy() { runOpener(kCopyOpener); }
void AssetListView::OpenAssetDisposal() { runOpener(kDisposalOpener); }
void AssetListView::OpenAssetDelete() { runOpener(kDeleteOpener); }
void AssetListView::OpenAssetRepair() { runOpener(kRepairOpener); }
void AssetListView::OpenAssetTransfer() { runOpener(kTransferOpener); }
void AssetListView::OpenAssetLend() { runOpener(kLendOpener); }

void AssetListView::OpenAssetFromList()
{
    // Only a double click on a data row: not on the title row, not below the last row.
    if (!m_grid || m_grid->MouseRow() < 1)
        return;
    runOpener(kListOpener);
}

void AssetListView::RunAssetToolbarCommand(int, const QString &caption)
{
    const auto open = [this](const char *code, const char *window) {
        OpenFeatureWindow(QString::fromUtf8(code), QString::fromUtf8(window), ui::OpenMode::Modeless, m_window);
    };
    const std::pair<const char *, std::function<void()>> actions[] = {
        {"增加", [&] { open("11", kAssetEditWindow); }},
        {"复制", [this] { OpenAssetCopy(); }},
        {"清理", [this] { OpenAssetDisposal(); }},
        {"删除", [this] { OpenAssetDelete(); }},
        {"修改", [this] { OpenAssetForEdit(); }},
        {"维修", [this] { OpenAssetRepair(); }},
        {"调拨", [this] { OpenAssetTransfer(); }},
        {"借出", [this] { OpenAssetLend(); }},
        {"归还", [&] { open("23", "AssetLoanRecordsWindow"); }},
        {"折旧", [&] { open("25", "AssetDepreciationWindow"); }},
        {"打印", [this] { PrintSelectedAssetCards(2); }},
        {"退出", [this] {
             if (m_window)
                 m_window->ConfirmExitAssetSystem();
         }},
    };
    // 帮助, 拆分 and 查找 have no action.
    for (const auto &[name, action] : actions)
        if (caption == QString::fromUtf8(name)) {
            action();
            return;
        }
}

void AssetListView::ShowReportMenu()
{
    if (!m_window)
        return;
    if (auto *menu = m_window->findChild<QMenu *>(QStringLiteral("报表中心")))
        menu->popup(QCursor::pos());
}

void AssetListView::HideUnpermittedToolButtons()
{
    if (!m_window)
        return;
    std::vector<std::pair<QString, QString>> refused;
    for (const auto &[code, caption] : kToolButtonCodes)
        refused.emplace_back(QString::fromUtf8(code), QString::fromUtf8(caption));
    // Each code the user holds takes its first entry off the list.
    for (const QString &code : 登录信息.权限.split(QLatin1Char('$')))
        for (auto it = refused.begin(); it != refused.end(); ++it)
            if (it->first == code) {
                refused.erase(it);
                break;
            }
    for (QToolBar *bar : {m_window->Toolbar1(), m_window->Toolbar2()})
        for (QAction *button : m_window->ToolbarButtons(bar))
            for (const auto &entry : refused)
                if (button->text() == entry.second) {
                    button->setVisible(false);
                    break;
                }
}

} // namespace assets
