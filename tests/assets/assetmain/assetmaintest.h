#pragma once
// Shared pieces of the asset-shell tests: a signed-in user on a fresh
// database and recording windows under the class names the shell opens.

#include "tests/support/recordingwindows.h"
#include "tests/support/testdb.h"

#include <QString>
#include <QStringList>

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

// The titles of the asset list's columns 1 .. 22.
QStringList AssetListTitles();

} // namespace assettest
