#include "app/progress_bridge.h"

#include "app/dfu_updater.h"

#include <QMetaObject>
#include <QString>

DFUUpdater* gDfuUpdaterInstance = nullptr;

void dfu_progress_callback(const char* description, uint64_t current, uint64_t total) {
    // The engine never reports a total of 0; a zero total still must not divide.
    const uint64_t percentage = total == 0 ? 0 : current * 100 / total;
    const QString text = QString::fromUtf8(description);
    if (gDfuUpdaterInstance == nullptr)
        return;
    QMetaObject::invokeMethod(gDfuUpdaterInstance, "progressUpdated", Qt::QueuedConnection,
                              Q_ARG(QString, text), Q_ARG(unsigned long long, percentage),
                              Q_ARG(unsigned long long, current));
}
