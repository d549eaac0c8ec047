// The user changes the decimal separator while the program runs: Windows broadcasts WM_SETTINGCHANGE
// for "intl", and from then on the settings store writes and reads numbers with the new separator.
// The test changes the user's locale in the Wine prefix, which every program of the prefix shares.

#include "os/RegionalSettings.h"
#include "rtl/FormatSettings.h"
#include "rtl/win32/WideString.h"
#include "settings/XMLIniFiles.h"
#include "support/ScratchFolder.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/win32/Win32Backend.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::wstring DecimalSeparator() {
    wchar_t Text[8] = {};
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, Text, 8);
    return Text;
}

class RegionalSettingsChange : public ::testing::Test {
protected:
    RegionalSettingsChange() {
        // As the program does: the formats at start, and again on each change.
        const auto Load = [] {
            os::LoadFormatSettings(*os::CreateSystemRegionalSettings());
        };
        Load();
        Application.OnRegionalSettingsChange = Load;
        Application.SetBackend(&Backend);
        Application.CreateForm<ui::TForm>();
    }
    ~RegionalSettingsChange() override {
        ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, Original.c_str());
        os::LoadFormatSettings(*os::CreateSystemRegionalSettings());
    }

    // What the store writes for Value, and what it reads from Text.
    std::string Written(double Value) {
        settings::TXMLIniFile Store(rtl::Utf8ToString(File.string()));
        Store.WriteFloat(u"F", Value);
        return rtl::StringToUtf8(Store.ReadString(u"F", u""));
    }
    double Read(const rtl::String& Text) {
        settings::TXMLIniFile Store(rtl::Utf8ToString(File.string()));
        Store.WriteString(u"F", Text);
        return Store.ReadFloat(u"F", -1);
    }

    const std::wstring Original = DecimalSeparator();
    ui::win32::TWin32Backend Backend;
    ui::TApplication Application{u"Tavelko"};
    testsupport::TScratchFolder Scratch{"tavelko-intl"};
    fs::path File = Scratch.Path() / "Config.xml";
};

TEST_F(RegionalSettingsChange, AnIntlChangeMakesTheStoreWriteAndReadWithTheNewSeparator) {
    const std::wstring New = Original == L"," ? L"." : L",";
    const std::string Old = rtl::StringToUtf8(rtl::FromWide(Original));
    const std::string Now = New == L"," ? "," : ".";
    ASSERT_EQ(Written(1.5), "1" + Old + "5");

    ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, New.c_str()));
    ASSERT_EQ(DecimalSeparator(), New);
    EXPECT_EQ(Written(1.5), "1" + Old + "5") << "until Windows says so, the formats stay";

    DWORD_PTR Result = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"),
                          SMTO_ABORTIFHUNG, 5000, &Result);
    EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, static_cast<char16_t>(New[0]));
    EXPECT_EQ(Written(1.5), "1" + Now + "5");
    EXPECT_DOUBLE_EQ(Read(rtl::Utf8ToString("2" + Now + "25")), 2.25);

    // Other sections leave the formats alone.
    ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, Original.c_str());
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                          SMTO_ABORTIFHUNG, 5000, &Result);
    EXPECT_EQ(Written(1.5), "1" + Now + "5");
}

} // namespace
