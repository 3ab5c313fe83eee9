// SPDX-License-Identifier: MIT
#pragma once

#include "engine/call_outcome.h"

#include <QString>
#include <QStringList>

#include <vector>

// The TolvekStations that the latest poll found and the one the user picked among them. A device
// is named by its serial number, or by its bus path where serials are missing or equal.
class DeviceChoice {
  public:
    // Takes the devices of a poll; the pick stays on its device while that is there, and moves to
    // the first device otherwise. Returns whether the devices or the pick changed.
    bool takeDevices(const std::vector<listed_device>& devices);
    int count() const;
    QStringList labels() const;
    int chosen() const;
    // Returns whether the pick changed; a single device is picked instead of all of them.
    bool choose(int index);
    // All the devices at once instead of one, where there are several; returns whether it changed.
    bool chooseAll(bool all);
    bool allChosen() const { return m_all; }
    // In the order of labels().
    const std::vector<listed_device>& devices() const { return m_devices; }
    // The engine options that name the picked device; none with one device or none, so that the
    // calls for a single device stay as they are.
    QStringList engineOptions() const;

  private:
    bool namedBySerial() const;
    QString keyOf(const listed_device& device) const;

    std::vector<listed_device> m_devices;
    int m_chosen = 0;
    bool m_all = false;
};
