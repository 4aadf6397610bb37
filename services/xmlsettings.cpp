/*
 * Reads and writes single text values in small XML files, addressed by slash-separated element
 * paths. A file's bytes go through LoadXmlFile, which chooses a decoder from the declaration;
 * XmlElementAt then walks the tree, and SetXmlText and SaveXmlFile carry a change back to disk.
 * The setting functions load the whole file on each call and keep no document between calls, so a
 * caller holding its own QDomDocument does not see what they change.
 */
#include "services/xmlsettings.h"

#include "components/base/programfolder.h"
#include "services/gbk.h"

#include <QDir>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace services {

namespace {

// The encoding named by the XML declaration at the start of the bytes; empty
// when there is no declaration or it names none.
QString DeclaredEncoding(const QByteArray &bytes)
{
    // A declaration that does not close within the first 256 bytes counts as none.
    QByteArray head = bytes.left(256);
    if (head.startsWith("\xEF\xBB\xBF"))
        return QString(); // a byte-order mark: UTF-8 whatever the declaration says
    if (!head.startsWith("<?xml"))
        return QString();
    // Cutting at "?>" keeps an attribute called encoding further down in the document from being
    // taken for the declaration's.
    const qsizetype end = head.indexOf("?>");
    if (end < 0)
        return QString();
    // Single or double quotes and spaces around "=" are accepted: encoding = 'GB2312' yields
    // GB2312.
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._\\-]+)[\"']"));
    const QRegularExpressionMatch m = encoding.match(QString::fromLatin1(head.left(end)));
    return m.hasMatch() ? m.captured(1) : QString();
}

bool IsGbkFamily(const QString &name)
{
    const QString n = name.toLower();
    return n == QLatin1String("gb2312") || n == QLatin1String("gbk") || n == QLatin1String("cp936")
        || n == QLatin1String("x-gbk") || n == QLatin1String("gb18030")
        || n == QLatin1String("windows-936");
}

// An empty name counts as UTF-8, so a file with a byte-order mark or without a declared encoding
// goes to the parser as raw bytes.
bool IsUtf8(const QString &name)
{
    const QString n = name.toLower();
    return n.isEmpty() || n == QLatin1String("utf-8") || n == QLatin1String("utf8");
}

} // namespace

QString ConfigFilePath()
{
    return base::ProgramFile(QLatin1String(kConfigFileName));
}

bool LoadXmlFile(const QString &path, QDomDocument *document)
{
    *document = QDomDocument();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();

    // Parsing into a local document means the caller's one is filled only after every check has
    // passed.
    QDomDocument loaded;
    const QString encoding = DeclaredEncoding(bytes);
    bool parsed = false;
    if (IsUtf8(encoding)) {
        parsed = bool(loaded.setContent(bytes));
    } else {
        // Decode here and hand the parser text, so the declaration's
        // encoding never depends on the codecs Qt happens to have.
        QString text;
        bool decoded = false;
        if (IsGbkFamily(encoding)) {
            text = FromGbk(bytes);
            decoded = true;
        } else {
            // An encoding name Qt does not know gives an invalid decoder, and bytes that do not
            // fit the encoding set hasError. Either way `decoded` stays false and the parser gets
            // the raw bytes to judge for itself.
            QStringDecoder decoder(encoding.toLatin1().constData());
            if (decoder.isValid()) {
                text = decoder.decode(bytes);
                decoded = !decoder.hasError();
            }
        }
        parsed = decoded ? bool(loaded.setContent(text)) : bool(loaded.setContent(bytes));
    }
    if (!parsed || loaded.documentElement().isNull())
        return false;
    *document = loaded;
    return true;
}

bool SaveXmlFile(const QString &path, QDomDocument &document)
{
    const QDomProcessingInstruction declaration = document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
    QDomNode first = document.firstChild();
    // The declaration appears in the DOM as a processing instruction with the target "xml". It has
    // to be swapped in place, since a second one would make the file malformed. The caller's
    // document is changed by this too.
    if (first.isProcessingInstruction()
        && first.toProcessingInstruction().target().compare(QLatin1String("xml"), Qt::CaseInsensitive)
            == 0)
        document.replaceChild(declaration, first);
    else
        document.insertBefore(declaration, first);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile remembers a failed write and commit() then returns false, so the one result covers
    // both steps.
    file.write(document.toString(2).toUtf8());
    return file.commit();
}

QDomElement XmlElementAt(const QDomDocument &document, const QString &path)
{
    const QStringList pieces = path.split(QLatin1Char('/'));
    QDomElement element = document.documentElement();
    if (element.isNull() || pieces.isEmpty() || pieces.first() != element.tagName())
        return QDomElement();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // firstChildElement takes an empty name as "any element", so without this check
        // "Config//X" would wander into an unrelated child.
        if (pieces.at(i).isEmpty())
            return QDomElement();
        // Where several children share the name, the first one is used.
        element = element.firstChildElement(pieces.at(i));
        if (element.isNull())
            return QDomElement();
    }
    return element;
}

void SetXmlText(QDomElement &element, const QString &text)
{
    // Taking the first child each time stays valid while the list shrinks.
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

} // namespace services

void ReadXmlSetting(const QString &file, const QString &section, const QString &key,
                    QString &value)
{
    QDomDocument document;
    if (!services::LoadXmlFile(file, &document))
        return;
    const QDomElement element = services::XmlElementAt(document, section + QLatin1Char('/') + key);
    // An element that exists but is empty sets `value` to an empty text; only a missing one leaves
    // it alone.
    if (!element.isNull())
        value = element.text();
}

void WriteXmlSetting(const QString &file, const QString &section, const QString &key,
                     const QString &value)
{
    QDomDocument document;
    if (!services::LoadXmlFile(file, &document))
        document.appendChild(document.createElement(QStringLiteral("Config")));

    const QString path = section + QLatin1Char('/') + key;
    QDomElement element = services::XmlElementAt(document, path);
    if (element.isNull()) {
        const QStringList pieces = path.split(QLatin1Char('/'));
        // A path outside the root names nothing in this document.
        if (pieces.first() != document.documentElement().tagName())
            return;
        QDomElement parent = document.documentElement();
        // With only the root present, "Config/Color/FontColor" creates Color, then FontColor
        // inside it. Leaving early drops any elements made so far, because they exist only in this
        // local document until it is saved.
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            if (pieces.at(i).isEmpty())
                return; // "a//b" or a trailing "/": no element can have an empty name
            QDomElement child = parent.firstChildElement(pieces.at(i));
            if (child.isNull())
                child = parent.appendChild(document.createElement(pieces.at(i))).toElement();
            parent = child;
        }
        element = parent;
    }
    services::SetXmlText(element, value);
    services::SaveXmlFile(file, document);
}

bool WriteXmlSettingChecked(const QString &file, const QString &section, const QString &key,
                            const QString &value)
{
    WriteXmlSetting(file, section, key, value);
    // A value no element can hold: a read that finds nothing keeps it.
    QString stored = QStringLiteral("\uFFFF");
    // Starting from an empty text instead would make a failed write of an empty value look stored.
    ReadXmlSetting(file, section, key, stored);
    return stored == value;
}

QString SettingsNotSavedText(const QString &file)
{
    return QStringLiteral("设置未能保存到文件：") + QDir::toNativeSeparators(file);
}
