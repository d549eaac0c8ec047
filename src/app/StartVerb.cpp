#include "app/StartVerb.h"

#include <algorithm>

namespace app {

namespace {

bool SameIgnoringCase(rtl::StringView A, rtl::StringView B) {
    const auto Lower = [](char16_t C) {
        return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C - u'A' + u'a') : C;
    };
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [&](char16_t X, char16_t Y) { return Lower(X) == Lower(Y); });
}

} // namespace

TStartVerb ParseStartVerb(rtl::StringView FirstArgument) {
    if (FirstArgument == u"/T") {
        return TStartVerb::svTray;
    }
    const struct {
        const char16_t* Text;
        TStartVerb Verb;
    } Verbs[] = {
        {u"/Next", TStartVerb::svNext},
        {u"/Preset1", TStartVerb::svPreset1},
        {u"/Preset2", TStartVerb::svPreset2},
        {u"/Show", TStartVerb::svShow},
    };
    for (const auto& V : Verbs) {
        if (SameIgnoringCase(FirstArgument, V.Text)) {
            return V.Verb;
        }
    }
    return TStartVerb::svNone;
}

std::optional<ui::TRemoteVerb> RemoteVerbOf(TStartVerb Verb) {
    switch (Verb) {
    case TStartVerb::svTray:
        return std::nullopt;
    case TStartVerb::svNext:
        return ui::TRemoteVerb::rvNext;
    case TStartVerb::svPreset1:
        return ui::TRemoteVerb::rvPreset1;
    case TStartVerb::svPreset2:
        return ui::TRemoteVerb::rvPreset2;
    case TStartVerb::svShow:
    case TStartVerb::svNone:
        break;
    }
    return ui::TRemoteVerb::rvShow;
}

} // namespace app
