// The program's entry: connects to the database named by "Client.dat" and
// hands over to the start-up sequence.

#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "core/connectionsettings.h"
#include "core/dataaccess.h"
#include "database/procedures.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vedaruD3.1"));
    RegisterDatabaseProcedures();

    LoadConnectionSettings();
    if (!MainConnection.Open(BuildConnectionString())) {
        ui::MsgBox(QStringLiteral("连接服务器失败!重检查服务是否启动!"), QString(), ui::Icon::Information);
        return 0;
    }

    // The sign-in window and the main windows are opened by name; until they
    // are part of the program there is nothing more to show.
    int code = 0;
    const ui::OpenResult login = ui::OpenWindow(QStringLiteral("LoginWindow"), ui::OpenMode::Modal);
    if (login.available())
        code = app.exec();
    MainConnection.Close();
    return code;
}
