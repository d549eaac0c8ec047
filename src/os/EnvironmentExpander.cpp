#include "os/EnvironmentExpander.h"

namespace os {

const IEnvironmentExpander& SystemEnvironmentExpander() {
    static const std::unique_ptr<IEnvironmentExpander> Expander = CreateSystemEnvironmentExpander();
    return *Expander;
}

} // namespace os
