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

void copyLook(QAction& to, const QAction& from) {
    to.setText(from.text());
    to.setToolTip(explicitToolTip(from));
    to.setStatusTip(from.statusTip());
    to.setFont(from.font());
    if (to.icon().cacheKey() != from.icon().cacheKey()) to.setIcon(from.icon());
    to.setCheckable(from.isCheckable());
    to.setChecked(from.isChecked());
    to.setEnabled(from.isEnabled());
    to.setVisible(from.isVisible());
    to.setShortcuts(from.shortcuts());
    to.setShortcutVisibleInContextMenu(from.isShortcutVisibleInContextMenu());
    to.setMenuRole(from.menuRole());
    to.setData(from.data());
    for (const QByteArray& name : to.dynamicPropertyNames()) {
        if (name != kMirrorOfProperty && !from.property(name).isValid()) {
            to.setProperty(name, QVariant());
        }
    }
    for (const QByteArray& name : from.dynamicPropertyNames()) {
        if (name != kMirrorOfProperty) to.setProperty(name, from.property(name));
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
