/*
 * Decodes SQL texts from an XML file and executes them one after another, with the file itself as
 * the queue: its first remaining child element is the next statement. A text passes through
 * Base64, XOR and GBK on its way to the connection.
 */
#include "services/pendingstatements.h"

#include "components/base/programfolder.h"
#include "services/dataaccess.h"
#include "services/gbk.h"
#include "services/xmlsettings.h"

QByteArray Base64Decode(const QString &text)
{
    QByteArray compact;
    compact.reserve(text.size());
    // Characters from 0x80 up are skipped because the cast keeps only the low byte: U+0141 would
    // turn into 0x41, a valid "A".
    for (const QChar c : text)
        if (!c.isSpace() && c.unicode() < 0x80)
            compact.append(char(c.unicode()));
    return QByteArray::fromBase64(compact);
}

QByteArray XorBytes(int key, const QByteArray &bytes)
{
    const char k = char(key & 0xFF);
    QByteArray out = bytes;
    for (char &b : out)
        b = char(b ^ k);
    return out;
}

QString Base64DecodeXor(const QString &text, int key)
{
    return services::FromGbk(XorBytes(key, Base64Decode(text)));
}

void ApplyPendingSql()
{
    const QString path = base::ProgramFile(QLatin1String(kPendingStatementsFileName));
    QDomDocument document;
    if (!services::LoadXmlFile(path, &document))
        return;
    QDomElement root = document.documentElement();
    for (;;) {
        QDomElement child = root.firstChildElement();
        if (child.isNull())
            break;
        // Key 0 leaves the bytes unchanged.
        const QString statement = Base64DecodeXor(child.text(), 0);
        root.removeChild(child);
        // The outcome is not examined: a statement that fails is dropped
        // like one that ran.
        MainConnection.Execute(statement);
        services::SaveXmlFile(path, document);
    }
}
