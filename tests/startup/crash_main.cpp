// Test main of the crash-handler tests: the program's own application
// object, so exceptions go through its notify as in the program.

#include "core/startup.h"
#include "database/procedures.h"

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
