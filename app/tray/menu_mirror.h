#pragma once

class QMenu;

namespace tarnwick {

// Makes `live` show what `model` shows while changing `live` as little as possible.
//
// An item of `live` that stands where `model` has an item of the same kind (separator, submenu or
// plain item) is kept and given the model item's text, help text, font, state, shortcut, data and
// properties; only items whose kind differs are replaced, and extra ones removed. A submenu thus
// stays the same object for as long as the model has a submenu at its place: menus shown through
// a tray are exported item by item, and a submenu made anew on every refill costs memory inside
// the tray code that is never given back.
//
// Choosing a live item triggers the model item at its place, so the connections made while
// filling the model do the work; `model` must stay alive until it is mirrored over or `live` is
// gone. Removed items are deleted later, not at once: this may run inside the triggered signal of
// one of them.
void mirrorMenu(QMenu& live, QMenu& model);

}  // namespace tarnwick
