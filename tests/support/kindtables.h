#pragma once
// Kinds of document of a test's own. The program's tables of kinds
// (database/documenttypes.h, documents/documentkinds.h) are constant; a test
// that needs a kind the program does not have builds its own tables - the
// tables in use with its rows after them - and hands them to the program
// for as long as the object lives. When it ends, the tables read before are
// handed back as they were: nothing of them was changed.
//
//     KindTables added({MyType(KindTables::NextCode())}, {MyRow(KindTables::NextCode())});
//     ASSERT_TRUE(added.ok());
//
// A made-up kind takes NextCode(), one above every code in use, so that a
// real kind the program gets later keeps its own code. Tables nest: one
// made while another lives starts from that one's rows. Make the tables
// before the database of a test: a new database takes its 单据类型 rows and
// its CHECK from the kinds in use.

#include "database/documenttypes.h"
#include "documents/documentkinds.h"

#include <QStringList>

#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

class KindTables {
public:
    KindTables(std::vector<DocumentType> types, std::vector<DocumentKind> kinds)
        : m_previousTypes(&DocumentTypesInUse()), m_previousKinds(&DocumentKindsInUse()),
          m_types(*m_previousTypes), m_kinds(*m_previousKinds)
    {
        m_types.insert(m_types.end(), types.begin(), types.end());
        m_kinds.insert(m_kinds.end(), kinds.begin(), kinds.end());
        // The stored facts first: a row of the lists needs its kind's.
        m_typesInUse = UseDocumentTypes(m_types);
        m_kindsInUse = m_typesInUse && UseDocumentKinds(m_kinds);
        EXPECT_TRUE(ok()) << "the program refused the tables of kinds: codes " << Codes().toStdString();
    }
    ~KindTables()
    {
        // In the reverse order: the rows in use always find their kinds.
        if (m_kindsInUse)
            EXPECT_TRUE(UseDocumentKinds(*m_previousKinds));
        if (m_typesInUse)
            EXPECT_TRUE(UseDocumentTypes(*m_previousTypes));
    }
    KindTables(const KindTables &) = delete;
    KindTables &operator=(const KindTables &) = delete;

    // The program reads these tables now.
    bool ok() const { return m_typesInUse && m_kindsInUse; }

    // The code of a kind made up now: one above every code in use.
    static int NextCode()
    {
        int code = 0;
        for (const DocumentType &type : DocumentTypes())
            code = qMax(code, type.code);
        for (const DocumentKind &kind : DocumentKinds())
            code = qMax(code, kind.code);
        return code + 1;
    }

private:
    QString Codes() const
    {
        QStringList codes;
        for (const DocumentType &type : m_types)
            codes << QString::number(type.code);
        return codes.join(QLatin1Char(' '));
    }

    const DocumentTypeTable *m_previousTypes;
    const DocumentKindTable *m_previousKinds;
    DocumentTypeTable m_types;
    DocumentKindTable m_kinds;
    bool m_typesInUse = false;
    bool m_kindsInUse = false;
};

} // namespace testsupport
