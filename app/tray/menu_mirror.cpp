#include "app/tray/menu_mirror.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVariant>

namespace tarnwick {

namespace {

// The property of a live item that names the model item it stands for.
constexpr const char* kMirrorOfProperty = "mirrorOf";

enum class Kind { separator, submenu, item };

Kind kindOf(const QAction& a) {
    if (a.isSeparator()) return Kind::separator;
    if (a.menu()) return Kind::submenu;
    return Kind::item;
}

QAction* modelOf(const QAction& live) {
    return live.property(kMirrorOfProperty).value<QPointer<QAction>>().data();
}

// A new live item of the model item's kind, which passes its triggers on to its model item.
QAction* makeLike(QMenu& live, const QAction& model) {
    QAction* made = nullptr;
    if (kindOf(model) == Kind::submenu) {
        made = (new QMenu(&live))->menuAction();
    } else {
        made = new QAction(&live);
        made->setSeparator(model.isSeparator());
    }
    QObject::connect(made, &QAction::triggered, made, [made] {
        if (QAction* target = modelOf(*made)) target->trigger();
    });
    return made;
}

void discard(QMenu& live, QAction* item) {
    live.removeAction(item);
    item->setProperty(kMirrorOfProperty, QVariant());
    if (QMenu* sub = item->menu()) {
        sub->deleteLater();
    } else if (item->parent() == &live) {
        item->deleteLater();
    }
}

// The help text set on `a`, empty when it only has the one QAction derives from its text: a
// derived text copied as an explicit one would show the item's own text as help on every line.
QString explicitToolTip(const QAction& a) {
    QAction probe;
    probe.setText(a.text());
    return a.toolTip() == probe.toolTip() ? QString() : a.toolTip();
}

// Sets `value` through `set` only when `get` says it differs: the tray exports every change of
// an item (Qt's setters announce some of them even when the value is the same), and a property
// set to what it was must cost nothing.
template <typename Value, typename Get, typename Set>
void change(QAction& to, Get get, Set set, const Value& value) {
    if (!((to.*get)() == value)) (to.*set)(value);
}

void copyLook(QAction& to, const QAction& from) {
    change(to, &QAction::text, &QAction::setText, from.text());
    if (const QString tip = explicitToolTip(from); explicitToolTip(to) != tip) to.setToolTip(tip);
    change(to, &QAction::statusTip, &QAction::setStatusTip, from.statusTip());
    change(to, &QAction::font, &QAction::setFont, from.font());
    if (to.icon().cacheKey() != from.icon().cacheKey()) to.setIcon(from.icon());
    change(to, &QAction::isCheckable, &QAction::setCheckable, from.isCheckable());
    change(to, &QAction::isChecked, &QAction::setChecked, from.isChecked());
    change(to, &QAction::isEnabled, &QAction::setEnabled, from.isEnabled());
    change(to, &QAction::isVisible, &QAction::setVisible, from.isVisible());
    if (to.shortcuts() != from.shortcuts()) to.setShortcuts(from.shortcuts());
    change(to, &QAction::isShortcutVisibleInContextMenu, &QAction::setShortcutVisibleInContextMenu,
           from.isShortcutVisibleInContextMenu());
    change(to, &QAction::menuRole, &QAction::setMenuRole, from.menuRole());
    change(to, &QAction::data, &QAction::setData, from.data());
    for (const QByteArray& name : to.dynamicPropertyNames()) {
        if (name != kMirrorOfProperty && !from.property(name).isValid()) {
            to.setProperty(name, QVariant());
        }
    }
    for (const QByteArray& name : from.dynamicPropertyNames()) {
        if (name != kMirrorOfProperty && to.property(name) != from.property(name)) {
            to.setProperty(name, from.property(name));
        }
    }
}

}  // namespace

void mirrorMenu(QMenu& live, QMenu& model) {
    live.setToolTipsVisible(model.toolTipsVisible());
    const QList<QAction*> wanted = model.actions();
    const QList<QAction*> had = live.actions();
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        QAction* want = wanted[i];
        QAction* item = i < had.size() ? had[i] : nullptr;
        if (item == nullptr || kindOf(*item) != kindOf(*want)) {
            QAction* made = makeLike(live, *want);
            live.insertAction(item, made);  // before the item it replaces, or at the end
            if (item != nullptr) discard(live, item);
            item = made;
        }
        copyLook(*item, *want);
        item->setProperty(kMirrorOfProperty, QVariant::fromValue(QPointer<QAction>(want)));
        if (QMenu* sub = want->menu()) mirrorMenu(*item->menu(), *sub);
    }
    for (qsizetype i = wanted.size(); i < had.size(); ++i) discard(live, had[i]);
}

}  // namespace tarnwick
