// %NAME% expansion over the process environment, by the rules of ExpandEnvironmentStringsW.

#include "os/EnvironmentExpander.h"

#include <cstdlib>

namespace os {

namespace {

class TPosixEnvironmentExpander final : public IEnvironmentExpander {
public:
    rtl::String Expand(rtl::StringView Text) const override {
        rtl::String Out;
        Out.reserve(Text.size());
        std::size_t I = 0;
        while (I < Text.size()) {
            const std::size_t Open = Text.find(u'%', I);
            if (Open == rtl::StringView::npos) {
                Out.append(Text.substr(I));
                break;
            }
            Out.append(Text.substr(I, Open - I));
            const std::size_t Close = Text.find(u'%', Open + 1);
            if (Close == rtl::StringView::npos) {
                Out.append(Text.substr(Open));
                break;
            }
            const char* Value = Lookup(Text.substr(Open + 1, Close - Open - 1));
            if (Value) {
                Out += rtl::Utf8ToString(Value);
                I = Close + 1;
            } else {
                // The reference stays as written, and its closing "%" may open the next one.
                Out.append(Text.substr(Open, Close - Open));
                I = Close;
            }
        }
        return Out;
    }

private:
    // The variable's value, or null when it is not defined. Names compare exactly, as the process
    // environment keeps them; an empty name or one with "=" or a null character names nothing.
    static const char* Lookup(rtl::StringView Name) {
        if (Name.empty() || Name.find(u'=') != rtl::StringView::npos ||
            Name.find(u'\0') != rtl::StringView::npos)
            return nullptr;
        return std::getenv(rtl::StringToUtf8(Name).c_str());
    }
};

} // namespace

std::unique_ptr<IEnvironmentExpander> CreateSystemEnvironmentExpander() {
    return std::make_unique<TPosixEnvironmentExpander>();
}

} // namespace os
