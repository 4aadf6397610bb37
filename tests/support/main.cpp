// Test main: a QApplication (offscreen) around GoogleTest, so that tests can
// create widgets and use the event loop.

#include "database/procedures.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    RegisterDatabaseProcedures();
    return RUN_ALL_TESTS();
}
