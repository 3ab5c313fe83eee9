// SPDX-License-Identifier: MIT
#pragma once

#include "app/device_update.h"
#include "app/update_progress.h"

#include <QAbstractListModel>
#include <QString>

#include <memory>
#include <vector>

class QThread;

// The updates of several TolvekStations at once, a row each: the device's name, its own progress
// and how its update ended. Each update runs on a thread of its own; one that fails or leaves
// never holds up the others. The rows are those of the devices there when the run began: a device
// plugged in meanwhile is not part of it.
class DeviceRuns : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

  public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        ShareRole,
        StepRole,
        ResultRole, // "" while it runs or waits, then "verified", "failed" or "unverified"
        ResultTextRole,
        DetailsRole,
    };

    explicit DeviceRuns(QObject* parent = nullptr);
    // Waits for the updates that run: their threads report here.
    ~DeviceRuns() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A row for each device, under its label, none of them started.
    void setDevices(const std::vector<listed_device>& devices, const QStringList& labels);
    void clear();
    // Starts the update of every row that has not been verified or written yet: all of them at
    // first, the failed ones on Try Again.
    void startUnfinished(const QString& localPath, bool eraseAll);
    bool running() const;
    int failedCount() const;
    int unverifiedCount() const;
    // The engine's text of every device's last update, for the log.
    QString logText() const;
    // The failed devices' engine messages, each under its label.
    QString failureDetails() const;

  Q_SIGNALS:
    void countChanged();
    void runningChanged();
    // Every update of the run has ended.
    void finished();

  private:
    struct Row {
        listed_device device;
        QString label;
        std::unique_ptr<UpdateProgress> progress;
        QThread* thread = nullptr;
        bool ended = false;
        DeviceUpdateOutcome outcome;
    };

    void start(std::size_t row, const QString& localPath, bool eraseAll);
    void end(std::size_t row, const DeviceUpdateOutcome& outcome);
    void changed(std::size_t row);
    static QString resultOf(const Row& row);

    std::vector<Row> m_rows;
};
