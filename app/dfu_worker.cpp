#include "app/dfu_worker.h"

#include "engine/entry.h"

#include <QByteArray>
#include <QDebug>

#include <vector>

DFUWorker::DFUWorker(const QString& filePath, const QStringList& arguments, QObject* parent)
    : QObject(parent), m_filePath(filePath), m_arguments(arguments) {}

DFUWorker::~DFUWorker() = default;

void DFUWorker::run() {
    // The engine takes writable C strings; these buffers outlive the call and the report.
    std::vector<QByteArray> buffers;
    buffers.reserve(static_cast<size_t>(m_arguments.size()));
    std::vector<char*> argv;
    for (const QString& argument : m_arguments) {
        buffers.push_back(argument.toLocal8Bit());
        argv.push_back(buffers.back().data());
    }
    qDebug() << "Running dfumain_with_file in a separate thread...";
    int result = 0;
    {
        const QByteArray fileName = m_filePath.toLocal8Bit();
        result =
            dfumain_with_file(static_cast<int32_t>(argv.size()), argv.data(), fileName.constData());
    }
    Q_EMIT firmwareUpdateCompleted(result);
}
