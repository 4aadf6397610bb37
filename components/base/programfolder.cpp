/*
 * Resolves names of program files against one folder, taken from the environment, else the Qt
 * application, else the working directory.
 */
#include "components/base/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace base {

QString ProgramFolder()
{
    const QByteArray env = qgetenv(kProgramFolderVariable);
    if (!env.isEmpty())
        return QDir(QString::fromLocal8Bit(env)).absolutePath();
    // applicationDirPath() needs an application object, so calls made before one exists fall
    // through.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString ProgramFile(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(n))
        return n;
    return QDir(ProgramFolder()).filePath(n);
}

} // namespace base
