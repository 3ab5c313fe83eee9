// SPDX-License-Identifier: MIT
#include "app/update_choice.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

// Keeps the choice for the next update and derives from it whether writing may start. Taking a
// file runs the firmware check and stores its result. The verdict and the permission to write are
// then answered from that stored result without touching the file, so a later change on disk shows
// only after recheck().
QString localPathOfUrl(const QString& fileUrl) {
    const QUrl url(fileUrl);
    return url.isLocalFile() ? url.toLocalFile() : fileUrl;
}

QString describeFile(const QString& localPath) {
    const QFileInfo file(localPath);
    if (!file.isFile())
        return UpdateChoice::tr("%1 (cannot be read)").arg(file.fileName());
    return UpdateChoice::tr("%1 (%2 bytes)").arg(file.fileName(), QLocale().toString(file.size()));
}

} // namespace

UpdateChoice::UpdateChoice(QObject* parent) : QObject(parent) {}

void UpdateChoice::takeFile(const QString& fileUrl) {
    m_fileUrl = fileUrl;
    // Reset before recheck() emits changed(), so that no listener sees the new file with the old
    // confirmation.
    m_confirmed = false;
    recheck();
}

void UpdateChoice::recheck() {
    const QString path = localPathOfUrl(m_fileUrl);
    m_check = checkFirmwareFile(path);
    m_description = describeFile(path);
    Q_EMIT changed();
}

void UpdateChoice::setConfirmed(bool confirmed) {
    if (confirmed == m_confirmed)
        return;
    m_confirmed = confirmed;
    Q_EMIT changed();
}

void UpdateChoice::setEraseAll(bool eraseAll) {
    if (eraseAll == m_eraseAll)
        return;
    m_eraseAll = eraseAll;
    Q_EMIT changed();
}

void UpdateChoice::clear() {
    m_fileUrl.clear();
    m_description.clear();
    m_check = {};
    m_confirmed = false;
    m_eraseAll = false;
    Q_EMIT changed();
}

QString UpdateChoice::verdict() const {
    // Needed first: without a file m_check holds its default verdict, which is refused.
    if (m_fileUrl.isEmpty())
        return {};
    switch (m_check.verdict) {
    case FileVerdict::writable:
        return QStringLiteral("writable");
    case FileVerdict::doubtful:
        return QStringLiteral("doubtful");
    default:
        return QStringLiteral("refused");
    }
}

bool UpdateChoice::refused() const {
    return m_fileUrl.isEmpty() || m_check.verdict == FileVerdict::refused;
}

// A confirmation counts for a doubtful file only; it cannot lift a refusal.
bool UpdateChoice::mayWrite() const {
    return !refused() && (m_check.verdict == FileVerdict::writable || m_confirmed);
}
