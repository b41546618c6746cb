// A line between groups of items; it cannot be chosen. Threads: as BMenuItem.
#pragma once

#include "interface/MenuItem.h"

class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    ~BSeparatorItem() override;
    bool IsSeparator() const override { return true; }
};
