#include "ui/RadioGroup.h"

#include <algorithm>

namespace ui {

void TRadioGroup::SetItems(std::vector<rtl::String> Value) {
    FItems = std::move(Value);
    FItemIndex = -1;
    Changed(TChange::Items);
}

void TRadioGroup::SetItemIndex(int Value) {
    const int Last = static_cast<int>(FItems.size()) - 1;
    Value = std::max(-1, std::min(Value, Last));
    if (Value != FItemIndex) {
        FItemIndex = Value;
        Changed(TChange::ItemIndex);
    }
}

int TRadioGroup::ColumnsInUse() const {
    return std::min(FColumns, static_cast<int>(FItems.size()));
}

int TRadioGroup::Rows() const {
    const int Count = static_cast<int>(FItems.size());
    const int Columns = ColumnsInUse();
    return Columns == 0 ? 0 : (Count + Columns - 1) / Columns;
}

} // namespace ui
