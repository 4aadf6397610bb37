// A program that leaves MainConnection open, as the real program does
// (it stays open until the process ends), and returns from main.
// It must end with exit code 0: the connection is closed while the
// application object is destroyed, before Qt SQL's globals are gone.

#include "components/base/programfolder.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    {
        QApplication app(argc, argv);
        qputenv(base::kProgramFolderVariable, dir.path().toLocal8Bit());
        QFile file(dir.filePath(QStringLiteral("exitcheck.db"))); // an empty SQLite file
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        file.close();
        ConnectionSettings = ConnectionSettingsData{QStringLiteral("(local)"), QStringLiteral("sa"),
                                                    QString(), QStringLiteral("exitcheck")};
        if (!MainConnection.Open(BuildConnectionString())) {
            std::fprintf(stderr, "open failed: %s\n",
                         qPrintable(MainConnection.ErrorDescription()));
            return 3;
        }
        if (!MainConnection.Execute(QStringLiteral("CREATE TABLE t (a int)")))
            return 4;
    }
    return 0;
}
