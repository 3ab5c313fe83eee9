// SPDX-License-Identifier: MIT
#include "app/engine_vector.h"

#include "engine/entry.h"

#include <QByteArray>

#include <vector>

namespace {

// Hands string arguments to the engine as writable C strings in the local 8-bit encoding and
// returns its number unchanged. Both public functions end in this helper: one passes a null file,
// the other a converted name.
int32_t call(const QStringList& arguments, const char* file) {
    // The engine takes writable C strings; these buffers outlive the call.
    std::vector<QByteArray> buffers;
    buffers.reserve(static_cast<size_t>(arguments.size()));
    std::vector<char*> argv;
    for (const QString& argument : arguments) {
        buffers.push_back(argument.toLocal8Bit());
        argv.push_back(buffers.back().data());
    }
    return dfumain_with_file(static_cast<int32_t>(argv.size()), argv.data(), file);
}

} // namespace

int32_t callEngineWith(const QStringList& arguments) {
    return call(arguments, nullptr);
}

int32_t callEngineWithFile(const QStringList& arguments, const QString& file) {
    const QByteArray fileName = file.toLocal8Bit();
    // An empty name still arrives as a pointer to an empty string, not as null.
    return call(arguments, fileName.constData());
}
