/*
 * Writes numbered /bin/sh scripts into one temporary folder and hands back their paths; the two
 * printing helpers compose a body and leave the file writing to script.
 */
#include "support/fake_engine.h"

#include <QFile>

namespace tarnwick::test {

QString FakeEngines::script(const QByteArray& body, bool executable) {
    const QString path = dir_.filePath(QStringLiteral("engine-%1").arg(++count_));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("#!/bin/sh\n");
    file.write(body);
    file.write("\n");
    file.close();
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) perms |= QFile::ExeOwner;
    file.setPermissions(perms);
    return path;
}

QString FakeEngines::printing(const QByteArray& document, int status) {
    // script raises count_ itself, so the next number is used here: with count_ at 2,
    // document-3.json is the data of engine-3.
    const QString data = dir_.filePath(QStringLiteral("document-%1.json").arg(count_ + 1));
    QFile file(data);
    if (file.open(QIODevice::WriteOnly)) file.write(document);
    file.close();
    return script("cat '" + data.toUtf8() + "'\nexit " + QByteArray::number(status));
}

QString FakeEngines::printingFileNamedBy(const QByteArray& variable) {
    return script("cat \"$" + variable + "\"");
}

}  // namespace tarnwick::test
