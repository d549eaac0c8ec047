#pragma once
// A list of equally sized images, each named by the resource it comes from.

#include "ui/Component.h"

#include <vector>

namespace ui {

class TImageList : public TComponent {
public:
    using TComponent::TComponent;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int Width, int Height);
    // Appends the image of the named resource (for example "tray0"); the backend finds the picture.
    void Add(rtl::String ResourceName) { FImages.push_back(std::move(ResourceName)); }
    int Count() const { return static_cast<int>(FImages.size()); }
    const std::vector<rtl::String>& Images() const { return FImages; }

private:
    int FWidth = 16;
    int FHeight = 16;
    std::vector<rtl::String> FImages;
};

} // namespace ui
