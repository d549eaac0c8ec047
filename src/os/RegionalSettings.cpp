#include "os/RegionalSettings.h"

namespace os {

void LoadFormatSettings(const IRegionalSettings& Source) {
    rtl::SetFormatSettings(Source.Read());
}

} // namespace os
