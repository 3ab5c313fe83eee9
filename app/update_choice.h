// SPDX-License-Identifier: MIT
#pragma once

#include "app/firmware_check.h"

#include <QObject>
#include <QString>

// What the person chose for the next update: the file, what its check found, their word on a
// doubtful one and whether all memory is erased first. The controller changes it as the person
// acts; the window only shows it.
class UpdateChoice : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString verdict READ verdict NOTIFY changed)
    Q_PROPERTY(QString reasons READ reasons NOTIFY changed)
    Q_PROPERTY(bool confirmed READ confirmed NOTIFY changed)
    Q_PROPERTY(bool eraseAll READ eraseAll NOTIFY changed)

  public:
    explicit UpdateChoice(QObject* parent = nullptr);

    // The file at this URL (or path), checked; a new file waits for a new confirmation.
    void takeFile(const QString& fileUrl);
    // Checks the chosen file again: it may have changed since it was chosen.
    void recheck();
    void setConfirmed(bool confirmed);
    void setEraseAll(bool eraseAll);
    // No file, and nothing erased beyond what the image needs.
    void clear();

    QString fileUrl() const { return m_fileUrl; }
    // "name (size)" of the chosen file.
    QString description() const { return m_description; }
    // "writable", "doubtful" or "refused"; empty before a file is chosen.
    QString verdict() const;
    // The check's reasons in plain words.
    QString reasons() const { return m_check.text; }
    bool confirmed() const { return m_confirmed; }
    bool eraseAll() const { return m_eraseAll; }
    bool refused() const;
    // A writable file, or a doubtful one the person said to write anyway.
    bool mayWrite() const;

  Q_SIGNALS:
    void changed();

  private:
    QString m_fileUrl;
    QString m_description;
    FirmwareCheck m_check;
    bool m_confirmed = false;
    bool m_eraseAll = false;
};
