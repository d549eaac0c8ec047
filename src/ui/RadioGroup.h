#pragma once
// A captioned group of mutually exclusive radio items laid out in columns.

#include "ui/Component.h"

#include <vector>

namespace ui {

class TRadioGroup : public TControl {
public:
    using TControl::TControl;

    const std::vector<rtl::String>& Items() const { return FItems; }
    // Replaces the items; the selection is cleared.
    void SetItems(std::vector<rtl::String> Value);
    // Items are laid out in this many columns, filled one after the other, top to bottom.
    int Columns() const { return FColumns; }
    void SetColumns(int Value) { FColumns = Value < 1 ? 1 : Value; }
    // The grid the items fill: twenty items in five columns stand four to a column, 1 to 4 in the first.
    // Rows is 0 without items; Index stands in row Index % Rows(), column Index / Rows().
    int Rows() const;
    // The columns that hold items: fewer than Columns when there are fewer items.
    int ColumnsInUse() const;

    // The selected item, -1 for none.
    int ItemIndex() const { return FItemIndex; }
    // Selects an item; below -1 becomes -1, beyond the last item becomes the last. Also the backend's
    // input when the user selects an item.
    void SetItemIndex(int Value);

private:
    std::vector<rtl::String> FItems;
    int FColumns = 1;
    int FItemIndex = -1;
};

} // namespace ui
