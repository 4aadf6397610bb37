// Test main of the tests that run under the program's own application
// object (a source of such a test executable, instead of the shared main):
// exceptions go through its notify, and Qt's own file dialogs are guarded,
// as in the program.

#include "database/procedures.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    StartupApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    RegisterDatabaseProcedures();
    return RUN_ALL_TESTS();
}
