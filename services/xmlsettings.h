#pragma once
// The XML files beside the program: "config.dat" (settings of this
// workstation) and "Load.dat" (pending statements).
//
// A file is read in the encoding its declaration names: files written by
// older installations say "GB2312" or "GBK" and hold GBK bytes. Files are
// always written as UTF-8 with a UTF-8 declaration, so what is read back is
// what was saved.
//
// Setting paths are element names from the root element, "/"-separated:
// "Config/Color/FontColor". When the first piece is not the root's name the
// path names nothing: a read finds nothing and a write changes nothing.

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace services {

inline constexpr const char *kConfigFileName = "config.dat";

// "config.dat" in the program folder.
QString ConfigFilePath();

// Loads an XML file into `document`. False when the file is missing,
// unreadable or not XML (the document is then left empty).
bool LoadXmlFile(const QString &path, QDomDocument *document);

// Saves a document as UTF-8 with the declaration <?xml version="1.0"
// encoding="UTF-8"?> (an existing declaration is replaced). The file is
// replaced atomically. False when it cannot be written.
bool SaveXmlFile(const QString &path, QDomDocument &document);

// The element a path names; a null element when the first piece is not the
// root's name or a piece is missing.
QDomElement XmlElementAt(const QDomDocument &document, const QString &path);

// Replaces everything inside `element` by `text` (nothing for an empty text).
void SetXmlText(QDomElement &element, const QString &text);

} // namespace services

// Copies the text of the element section + "/" + key of an XML file into
// `value`. `value` keeps what it had when the file cannot be loaded or the
// element does not exist.
void ReadXmlSetting(const QString &file, const QString &section, const QString &key,
                    QString &value);

// Sets the text of the element section + "/" + key of an XML file and saves
// the file. A file that cannot be loaded starts as a new document with the
// root "Config". Missing elements along the path are created. Saving errors
// are not reported.
void WriteXmlSetting(const QString &file, const QString &section, const QString &key,
                     const QString &value);

// WriteXmlSetting, then a read-back: true when the element now holds
// `value`, false when the file could not be written (read-only folder).
bool WriteXmlSettingChecked(const QString &file, const QString &section, const QString &key,
                            const QString &value);

// The warning of a settings file that could not be written.
QString SettingsNotSavedText(const QString &file); // "设置未能保存到文件：" + file
