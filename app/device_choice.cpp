// SPDX-License-Identifier: MIT
#include "app/device_choice.h"

#include <QObject>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

// Keeps the device list of the latest poll in a stable order, with an index for the picked device
// and a flag for all of them at once. Each new poll replaces the list, and the pick is found again
// by the device's key, since its index may have moved. Labels, keys and engine options share one
// test for naming by serial or by path, so what the user reads matches what the engine is given.
int DeviceChoice::count() const {
    return static_cast<int>(m_devices.size());
}

// One missing or repeated serial switches the whole list to paths: with serials A, A and B, B goes
// by its path too. An empty list gives true.
bool DeviceChoice::namedBySerial() const {
    std::set<std::string> serials;
    for (const listed_device& device : m_devices) {
        if (device.serial.empty() || !serials.insert(device.serial).second)
            return false;
    }
    return true;
}

QString DeviceChoice::keyOf(const listed_device& device) const {
    return QString::fromStdString(namedBySerial() ? device.serial : device.path);
}

bool DeviceChoice::takeDevices(const std::vector<listed_device>& devices) {
    const bool hadPick = m_chosen < count();
    // Must be read before m_devices is replaced, because m_chosen indexes the old list.
    const QString picked = hadPick ? keyOf(m_devices[static_cast<size_t>(m_chosen)]) : QString();
    const QStringList before = labels();
    const int chosenBefore = m_chosen;
    m_devices = devices;
    // In the order of the ports, not of enumeration, so the list stays put as devices come.
    std::sort(m_devices.begin(), m_devices.end(),
              [](const listed_device& a, const listed_device& b) {
                  return std::tie(a.bus_number, a.path) < std::tie(b.bus_number, b.path);
              });
    const auto same = [&](const listed_device& device) { return keyOf(device) == picked; };
    const auto found = std::find_if(m_devices.begin(), m_devices.end(), same);
    m_chosen =
        hadPick && found != m_devices.end() ? static_cast<int>(found - m_devices.begin()) : 0;
    const bool allBefore = m_all;
    // Once the list drops to one device the flag is lost, and it stays off when others return.
    m_all = m_all && count() > 1;
    return labels() != before || m_chosen != chosenBefore || m_all != allBefore;
}

QStringList DeviceChoice::labels() const {
    QStringList labels;
    const bool bySerial = namedBySerial();
    for (const listed_device& device : m_devices) {
        labels << (bySerial
                       ? QObject::tr("Serial number %1").arg(QString::fromStdString(device.serial))
                       : QObject::tr("At USB port %1").arg(QString::fromStdString(device.path)));
    }
    return labels;
}

int DeviceChoice::chosen() const {
    return m_chosen;
}

bool DeviceChoice::choose(int index) {
    // Choosing the current index again still counts as a change while all devices are chosen,
    // since it narrows the run to one.
    if (index < 0 || index >= count() || (index == m_chosen && !m_all))
        return false;
    m_chosen = index;
    m_all = false;
    return true;
}

bool DeviceChoice::chooseAll(bool all) {
    const bool chosen = all && count() > 1;
    if (chosen == m_all)
        return false;
    m_all = chosen;
    return true;
}

QStringList DeviceChoice::engineOptions() const {
    if (count() < 2)
        return {};
    const listed_device& device = m_devices[static_cast<size_t>(m_chosen)];
    if (namedBySerial())
        return {QStringLiteral("-S"), QString::fromStdString(device.serial)};
    return {QStringLiteral("-p"), QString::fromStdString(device.path)};
}
