#include "os/win32/LocalePatterns.h"

#include <gtest/gtest.h>

namespace {

TEST(Win32LocalePatterns, PicturesBecomeRtlPatterns) {
    struct Case {
        std::wstring_view Picture;
        std::wstring_view Separator;
        char16_t Letter;
        rtl::String Expected;
    };
    const Case Cases[] = {
        // Short dates: M is the month, the locale's separator becomes the separator letter.
        {L"M/d/yyyy", L"/", u'/', u"m/d/yyyy"},
        {L"d.M.yyyy", L".", u'/', u"d/m/yyyy"},
        {L"dd-MMM-yy", L"-", u'/', u"dd/mmm/yy"},
        {L"yyyy/MM/dd", L"-", u'/', u"yyyy\"/\"mm\"/\"dd"}, // a slash that is not the separator stays one
        {L"yyyy. MM. dd.", L". ", u'/', u"yyyy. mm. dd."},  // a separator of two characters stays literal
        {L"y/M/d", L"/", u'/', u"yy/m/d"},
        {L"gg yyyy/M/d", L"/", u'/', u" yyyy/m/d"}, // no era in our patterns
        // Quoted text, with letters that would be pattern letters, and the doubled apostrophe.
        {L"yyyy'\u5e74'M'\u6708'd'\u65e5'", L"/", u'/', u"yyyy\u5e74m\u6708d\u65e5"},
        {L"d 'de' MMMM 'de' yyyy", L"/", u'/', u"d \"de\" mmmm \"de\" yyyy"},
        {L"h 'o''clock' tt", L":", u':', u"h \"o'clock\" tt"},
        {L"d'\"'M", L"/", u'/', u"d'\"'m"},
        // Times: m is the minute, both hour letters are our h; am/pm kept.
        {L"h:mm:ss tt", L":", u':', u"h:nn:ss tt"},
        {L"HH:mm:ss", L":", u':', u"hh:nn:ss"},
        {L"H.mm.ss", L".", u':', u"h:nn:ss"},
        {L"tt h:mm", L":", u':', u"tt h:nn"},
        {L"", L"/", u'/', u""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(rtl::String(C.Picture.begin(), C.Picture.end())));
        EXPECT_EQ(os::TranslateLocalePicture(C.Picture, C.Separator, C.Letter), C.Expected);
    }
}

} // namespace
