#pragma once
// Custom asset fields: the global definitions every asset shows (全局定义)
// with their window "全局自定义信息" and name dialog, and the dialog that
// names a new item of one asset ("添加自定义项目"). The values live in
// 自定数据 (assetrecord.h writes them).

#include "assets/assetgrids.h"
#include "widgets/picker.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;
class QTabWidget;

namespace db {
class Recordset;
}
namespace grid {
class FlexGrid;
}

namespace assets {

inline constexpr const char *kGlobalDefinitionsWindow = "GlobalDefinitionsWindow";
inline constexpr const char *kGlobalDefinitionEditWindow = "GlobalDefinitionEditWindow";
inline constexpr const char *kCustomNumberKind = "自定义";

// The next "ZDY" + 7 digits number, unique in 全局定义.编号; "" (after
// ShowNumberFailure) when none could be drawn.
QString NextCustomItemNumber();

// GlobalDefinitionsWindow "全局自定义信息": the check-box list of the global
// definitions (DefinitionGrid: 0 tick, 1 编号, 2 名称) with 增加, 修改 and 删除.
class GlobalDefinitionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit GlobalDefinitionsWindow(QWidget *parent = nullptr);
    ~GlobalDefinitionsWindow() override;

    grid::FlexGrid *DefinitionGrid() const { return m_grid; }
    void LoadGlobalDefinitions();
    void AddGlobalDefinitionDialog();    // Button_增加
    void RenameGlobalDefinitionDialog(); // Button_修改
    void DeleteGlobalDefinitions();      // Button_删除

    // What the name dialog calls: the definition added or renamed. False
    // (the message was shown) keeps the dialog open.
    bool AddGlobalDefinition(const QString &name);
    bool UpdateGlobalDefinition(const QString &number, const QString &name);

private:
    grid::FlexGrid *m_grid = nullptr;
    std::unique_ptr<db::Recordset> m_definitions; // DefinitionRecordset
};

// AssetCustomItemWindow "添加自定义项目": a name and a content handed to
// the routine it is opened with (CustomItemArgs, assetgrids.h) under a new
// number.
class AssetCustomItemWindow : public QDialog {
    Q_OBJECT
public:
    explicit AssetCustomItemWindow(const CustomItemArgs &args = CustomItemArgs(), QWidget *parent = nullptr);
    // Button_确认 (close after) and Button_保存并添加 (stay for the next item).
    void AddAssetCustomItem(bool closeAfter);

private:
    const PickerCallback m_receiver;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_content = nullptr;
};

// Registers "GlobalDefinitionsWindow", "GlobalDefinitionEditWindow" and
// "AssetCustomItemWindow".
void RegisterCustomDefinitionWindows();

} // namespace assets
