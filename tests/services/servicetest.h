#pragma once
// Fixture of the services' tests: a fresh database with the schema,
// MainConnection open on it for the scope, and a clean login record.

#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"

namespace servicetest {

using dbtest::Count;
using dbtest::Exec;
using dbtest::S;
using dbtest::Value;

class MainDatabase {
public:
    explicit MainDatabase(db::Dialect dialect) : m_database(dialect)
    {
        if (m_database.ok())
            m_open = MainConnection.OpenTarget(m_database.target());
    }
    ~MainDatabase()
    {
        MainConnection.Close();
        登录信息 = LoginRecord();
    }

    bool ok() const { return m_database.ok() && m_open; }
    std::string error() const
    {
        return S(m_database.ok() ? MainConnection.ErrorDescription() : m_database.error());
    }
    testsupport::TestDatabase &database() { return m_database; }
    db::Dialect dialect() const { return m_database.dialect(); }

private:
    testsupport::TestDatabase m_database;
    bool m_open = false;
};

} // namespace servicetest
