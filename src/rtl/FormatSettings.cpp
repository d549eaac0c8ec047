#include "rtl/FormatSettings.h"

namespace rtl {

namespace {

TFormatSettings& ProcessSettings() {
    static TFormatSettings Settings;
    return Settings;
}

} // namespace

const TFormatSettings& FormatSettings() {
    return ProcessSettings();
}

void SetFormatSettings(TFormatSettings Settings) {
    ProcessSettings() = std::move(Settings);
}

} // namespace rtl
