#pragma once
// The file errors of the XML document facility. Each message reads: what failed, the file name in double
// quotes, ": " and the reason; the system's own text where the system refused, else one of ours, worded
// alike on every platform.

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"
#include "rtl/UString.h"

namespace xml {

// What failed: message ids with the file name as %1$s and the reason as %2$s, for FileError.
// TRANSLATORS: %1$s is a file name, %2$s the reason, often the system's own text.
inline constexpr const char* CannotOpen = rtl::TrNoop("ファイルを開けません \"%1$s\": %2$s");
// TRANSLATORS: %1$s is a file name, %2$s the reason, often the system's own text.
inline constexpr const char* CannotRead = rtl::TrNoop("ファイルを読み込めません \"%1$s\": %2$s");
// TRANSLATORS: whether the file exists and what it is could not be found out. %1$s is a file name, %2$s
// the reason, often the system's own text.
inline constexpr const char* CannotCheck = rtl::TrNoop("ファイルを確認できません \"%1$s\": %2$s");
// TRANSLATORS: %1$s is a file name, %2$s the reason, often the system's own text.
inline constexpr const char* CannotCreate = rtl::TrNoop("ファイルを作成できません \"%1$s\": %2$s");
// TRANSLATORS: %1$s is a file name, %2$s the reason, often the system's own text.
inline constexpr const char* CannotWrite = rtl::TrNoop("ファイルに書き込めません \"%1$s\": %2$s");
// TRANSLATORS: the new file could not take the old one's place. %1$s is a file name, %2$s the reason,
// often the system's own text.
inline constexpr const char* CannotReplace = rtl::TrNoop("ファイルを置き換えられません \"%1$s\": %2$s");
inline constexpr const char* CannotSetAttributes =
    // TRANSLATORS: the rights of the file (who may read and write it) could not be set. %1$s is a file
    // name, %2$s the reason, often the system's own text.
    rtl::TrNoop("ファイルの属性を設定できません \"%1$s\": %2$s");
// TRANSLATORS: %1$s is a file name, %2$s the reason, often the system's own text.
inline constexpr const char* ReadOnly = rtl::TrNoop("ファイルは読み取り専用です \"%1$s\": %2$s");
// TRANSLATORS: a save cut off half-way left a copy of the file that could not be put back. %1$s is a
// file name, %2$s the reason, often the system's own text.
inline constexpr const char* CannotRestore = rtl::TrNoop("ファイルを元に戻せません \"%1$s\": %2$s");

// Reasons of our own, in the user's language.
rtl::String NotARegularFile();
rtl::String LargerThanMaxFileBytes();

// What (one of the ids above) in the user's language, with the file name and the reason.
rtl::EFileError FileError(const char* What, const rtl::String& FileName, rtl::StringView Reason);

} // namespace xml
