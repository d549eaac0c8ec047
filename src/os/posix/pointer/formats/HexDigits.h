#pragma once
// Hexadecimal digits, as the desktops' settings files escape bytes and characters with them (KConfig's
// \xNN, QSettings' %XX and %UXXXX).

#include <string>

namespace os {

// The value of the hexadecimal digit C, in either case; -1 for any other character.
inline int HexValue(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Appends Value in hexadecimal, at least Digits digits, in upper or lower case.
inline void AppendHex(std::string& Out, unsigned Value, int Digits, bool Upper) {
    const char* Set = Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string Text;
    do {
        Text.insert(Text.begin(), Set[Value % 16]);
        Value /= 16;
    } while (Value != 0 || static_cast<int>(Text.size()) < Digits);
    Out += Text;
}

} // namespace os
