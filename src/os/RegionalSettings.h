#pragma once
// The user's regional formats: decimal separator, date and time formats and names.

#include "rtl/FormatSettings.h"

#include <memory>

namespace os {

class IRegionalSettings {
public:
    virtual ~IRegionalSettings() = default;
    // The user's current formats translated into rtl's pattern letters (see rtl/FormatSettings.h). Never
    // fails: whatever the system does not give keeps the default of rtl::TFormatSettings.
    virtual rtl::TFormatSettings Read() const = 0;
};

// The system's regional settings: the user's default locale on Windows, the C library's locale taken from the
// environment on Linux (ISO 8601 forms in the C/POSIX locale).
std::unique_ptr<IRegionalSettings> CreateSystemRegionalSettings();

// Fills rtl's process-wide format settings from Source. The program calls it once at start, with the system's
// regional settings, and again when the user changes them.
void LoadFormatSettings(const IRegionalSettings& Source);

} // namespace os
