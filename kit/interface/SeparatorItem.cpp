/*
 * A menu item with an empty label, disabled as it is built.
 */
#include "interface/SeparatorItem.h"

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr) {
    SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;
