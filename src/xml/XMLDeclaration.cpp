#include "xml/XMLDeclaration.h"

namespace xml {

TXMLDeclaration TXMLDeclaration::Parse(rtl::StringView Data) {
    TXMLDeclaration D;
    std::size_t I = 0;
    const auto Blank = [&](std::size_t K) {
        return K < Data.size() &&
               (Data[K] == u' ' || Data[K] == u'\t' || Data[K] == u'\n' || Data[K] == u'\r');
    };
    while (I < Data.size()) {
        while (Blank(I)) {
            ++I;
        }
        const std::size_t NameStart = I;
        while (I < Data.size() && Data[I] != u'=' && !Blank(I)) {
            ++I;
        }
        const rtl::StringView Name = Data.substr(NameStart, I - NameStart);
        while (Blank(I)) {
            ++I;
        }
        if (I >= Data.size() || Data[I] != u'=') {
            break;
        }
        ++I;
        while (Blank(I)) {
            ++I;
        }
        if (I >= Data.size() || (Data[I] != u'"' && Data[I] != u'\'')) {
            break;
        }
        const char16_t Quote = Data[I++];
        const auto Close = Data.find(Quote, I);
        if (Close == rtl::StringView::npos) {
            break;
        }
        const rtl::String Value(Data.substr(I, Close - I));
        I = Close + 1;
        if (Name == u"version") {
            D.Version = Value;
        } else if (Name == u"encoding") {
            D.Encoding = Value;
        } else if (Name == u"standalone") {
            D.Standalone = Value;
        }
    }
    return D;
}

rtl::String TXMLDeclaration::Format() const {
    rtl::String S;
    const auto Add = [&](const char16_t* Name, const rtl::String& Value) {
        if (Value.empty()) {
            return;
        }
        if (!S.empty()) {
            S += u' ';
        }
        S += Name;
        S += u"=\"" + Value + u"\"";
    };
    Add(u"version", Version);
    Add(u"encoding", Encoding);
    Add(u"standalone", Standalone);
    return S;
}

} // namespace xml
