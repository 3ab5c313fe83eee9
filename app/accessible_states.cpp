// SPDX-License-Identifier: MIT
#include "app/accessible_states.h"

#include <QAccessible>
#include <QQuickItem>
#include <private/qaccessiblequickitem_p.h>
#include <private/qquickitem_p.h>

namespace {

class StatefulQuickItem : public QAccessibleQuickItem {
  public:
    explicit StatefulQuickItem(QQuickItem* item) : QAccessibleQuickItem(item) {
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        state.disabled = !static_cast<const QQuickItem*>(object())->isEnabled();
        return state;
    }
};

// For the items Qt Quick's own factory makes accessible: those a QML file made accessible. Asked
// with an item's own class name first, before Qt Quick's factory is asked with its base class's.
QAccessibleInterface* statefulItemFactory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    // Qt's accessibility cache owns the interfaces its factories make.
    return new StatefulQuickItem(item);
}

} // namespace

void exposeDisabledStates() {
    static const bool installed = [] {
        QAccessible::installFactory(statefulItemFactory);
        return true;
    }();
    Q_UNUSED(installed)
}
