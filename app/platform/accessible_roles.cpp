/*
 * Roles and selection are stored as dynamic properties on the widgets, and a custom accessibility
 * interface reads them back when Qt asks. setAccessibleRole writes the role and installs
 * roledFactory, which builds a RoledAccessible for a widget carrying that property and leaves
 * other objects to Qt's other factories. Selection is looked up at each state query, while the
 * role is fixed when the interface is built. Open menus go through a shared map from window to
 * menu, which RoledAccessible consults to present the menu as an extra child.
 */
#include "app/platform/accessible_roles.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <map>
#include <mutex>

namespace tarnwick {

namespace {

constexpr const char* kRoleProperty = "pellmarkAccessibleRole";
constexpr const char* kSelectedProperty = "pellmarkAccessibleSelected";

// The menu each window shows as its child while the menu is open; main thread only.
std::map<const QObject*, QPointer<QMenu>>& popups() {
    static std::map<const QObject*, QPointer<QMenu>> map;
    return map;
}

class RoledAccessible final : public QAccessibleWidget {
public:
    RoledAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (role() == QAccessible::ListItem) {
            s.selectable = true;
            s.selected = widget()->property(kSelectedProperty).toBool();
        }
        if (const auto* b = button(); b && b->isCheckable()) {
            if (role() == QAccessible::PageTab) {
                s.selectable = true;
                s.selected = b->isChecked();
            } else {
                s.checkable = true;
                s.checked = b->isChecked();
            }
        }
        return s;
    }

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            // text() returns a copy, so removing the mnemonic mark leaves the button's label
            // alone: "&Save" is read out as "Save".
            if (const auto* b = button()) text = b->text().remove(QLatin1Char('&'));
        }
        return text;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (const auto* b = button(); b && b->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (auto* b = button(); b && name == pressAction()) {
            if (b->isEnabled()) b->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // An open menu takes the index just past the widget's own children: with 3 of those,
    // childCount() gives 4 and child(3) is the menu. indexOfChild() must give that same index
    // back.
    int childCount() const override { return QAccessibleWidget::childCount() + (popup() ? 1 : 0); }

    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index == own) {
            if (QMenu* menu = popup()) return QAccessible::queryAccessibleInterface(menu);
        }
        return QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (QMenu* menu = popup(); menu && child && child->object() == menu) {
            return QAccessibleWidget::childCount();
        }
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }

    QMenu* popup() const {
        const auto found = popups().find(object());
        // The QPointer turns null when the menu is deleted, and a hidden menu counts as absent, so
        // the extra child comes and goes without the map being updated.
        if (found == popups().end() || !found->second) return nullptr;
        return found->second->isVisible() ? found->second.data() : nullptr;
    }
};

QAccessibleInterface* roledFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new RoledAccessible(static_cast<QWidget*>(object),
                               static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(roledFactory); });
    // Set before the query below, which builds an interface if none exists; roledFactory then
    // already finds the role.
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    // An interface made before the role was set (setting a name announces the change, which
    // makes one while assistive technologies listen) is dropped, so the next one has the role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made && !dynamic_cast<RoledAccessible*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void setAccessibleSelected(QWidget* item, bool selected) {
    // An unset property reads as false, so a first call with false changes nothing and announces
    // nothing.
    if (item->property(kSelectedProperty).toBool() == selected) return;
    item->setProperty(kSelectedProperty, selected);
    QAccessible::State changed;
    // Flags which state changed, not its new value; that is read through state(), so the property
    // must be written before the event goes out.
    changed.selected = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

void setAccessiblePopup(QWidget* window, QMenu* menu) {
    if (popups().find(window) == popups().end()) {
        // Connected once per window, on its first entry. Without the erase, a later object at the
        // same address would inherit the entry.
        QObject::connect(window, &QObject::destroyed, [window] { popups().erase(window); });
    }
    popups()[window] = menu;
}

}  // namespace tarnwick
