#include "os/DateParser.h"

#include "rtl/win32/WideString.h"

#include <windows.h>

#include <oleauto.h>

namespace os {

namespace {

class TWin32DateParser final : public IDateParser {
public:
    TDateParseStatus Parse(rtl::StringView Text, const rtl::TFormatSettings& /*Settings*/,
                           rtl::TDateTime& Value) const override {
        // The system parser reads a null-terminated text: one with a null inside would be judged by its
        // head alone, so it is no date.
        if (Text.find(u'\0') != rtl::StringView::npos)
            return TDateParseStatus::NotADate;
        std::wstring Source = rtl::ToWide(Text);
        DATE Result = 0;
        const HRESULT Status = ::VarDateFromStr(Source.data(), LOCALE_USER_DEFAULT, 0, &Result);
        if (SUCCEEDED(Status)) {
            Value = Result;
            return TDateParseStatus::Ok;
        }
        if (Status == DISP_E_TYPEMISMATCH)
            return TDateParseStatus::NotADate;
        if (Status == DISP_E_OVERFLOW)
            return TDateParseStatus::Overflow;
        return TDateParseStatus::Failed;
    }
};

} // namespace

std::unique_ptr<IDateParser> CreateSystemDateParser() {
    return std::make_unique<TWin32DateParser>();
}

} // namespace os
