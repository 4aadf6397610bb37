#pragma once
// Shared pieces of the asset-shell tests: a signed-in user on a fresh
// database, recording windows under the class names the shell opens, and a
// test asset list that creates grids where the fixed-asset subsystem does.

#include "../support/recordingwindows.h"
#include "../support/testdb.h"
#include "core/assetlist.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class AssetMainWindow;

namespace assettest {

// A fresh database with MainConnection open on it and 登录信息 naming the
// employee "1000009" (company 20001 "总公司", department 30001 "财务部"),
// whose 权限 the test sets.
class SignedIn {
public:
    explicit SignedIn(db::Dialect dialect);
    ~SignedIn();
    bool ok() const { return m_ok; }
    QString error() const { return m_db.error(); }
    testsupport::TestDatabase &database() { return m_db; }
    // Runs a statement on MainConnection; false with the reason on failure.
    bool exec(const QString &sql);
    void setPermissions(const QString &codes); // "29$30"
    // Points the report engine's own connection (ConnectionSettings) at this
    // database; the settings are emptied again when the object goes.
    void useReportConnection();

private:
    testsupport::TestDatabase m_db;
    bool m_ok = false;
};

// Recording windows under the class names the shell opens.
using testsupport::OpenedWindow;
using testsupport::RecordingWindows;

// A stand-in for the fixed-asset subsystem's list: creates the list and
// card grids in the client area and one grid in each shape box, and records
// the calls it gets.
class TestAssetList : public AssetList {
public:
    TestAssetList();
    ~TestAssetList() override;

    void InitAssetMainList(AssetMainWindow &window) override;
    void CreateShapeBox5Grid() override { createBoxGrid(5); }
    void CreateShapeBox6Grid() override { createBoxGrid(6); }
    void CreateShapeBox7Grid() override { createBoxGrid(7); }
    void CreateShapeBox8Grid() override { createBoxGrid(8); }
    void CreateShapeBox12Grid() override { createBoxGrid(12); }
    void LoadAssetList() override { calls << QStringLiteral("LoadAssetList"); }
    void RunAssetToolbarCommand(int index, const QString &caption) override
    {
        calls << QStringLiteral("Toolbar:%1:%2").arg(index).arg(caption);
    }
    void OpenAssetRepair() override { calls << QStringLiteral("OpenAssetRepair"); }
    void OpenAssetTransfer() override { calls << QStringLiteral("OpenAssetTransfer"); }
    void OpenAssetForEdit() override { calls << QStringLiteral("OpenAssetForEdit"); }
    void OpenAssetLend() override { calls << QStringLiteral("OpenAssetLend"); }
    void OpenAssetDisposal() override { calls << QStringLiteral("OpenAssetDisposal"); }
    void OpenAssetCopy() override { calls << QStringLiteral("OpenAssetCopy"); }
    void GroupAssetList() override { calls << QStringLiteral("GroupAssetList"); }
    void PrintSelectedAssetCards(int size) override { calls << QStringLiteral("PrintSelected:%1").arg(size); }
    void PrintAllAssetCards(int size) override { calls << QStringLiteral("PrintAll:%1").arg(size); }
    grid::FlexGrid *ListGrid() override;
    grid::FlexGrid *CardGrid() override;
    grid::FlexGrid *ShapeBoxGrid(int box) override;
    void AssetMainWindowDestroyed() override;

    // Fills the list grid with the list's columns (titles of the asset list,
    // the last "状态") and a few rows.
    void FillListColumns();

    QStringList calls;
    AssetMainWindow *window = nullptr;

private:
    void createBoxGrid(int box);
    struct Grids;
    std::unique_ptr<Grids> m_grids;
};

// The titles of the asset list's columns 1 .. 22.
QStringList AssetListTitles();

} // namespace assettest
