#include "rtl/UString.h"

namespace rtl {

namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

void AppendUtf16(String& Out, char32_t C) {
    if (C >= 0x10000) {
        C -= 0x10000;
        Out.push_back(static_cast<char16_t>(0xD800 + (C >> 10)));
        Out.push_back(static_cast<char16_t>(0xDC00 + (C & 0x3FF)));
    } else {
        Out.push_back(static_cast<char16_t>(C));
    }
}

void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out.push_back(static_cast<char>(C));
    } else if (C < 0x800) {
        Out.push_back(static_cast<char>(0xC0 | (C >> 6)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        Out.push_back(static_cast<char>(0xE0 | (C >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else {
        Out.push_back(static_cast<char>(0xF0 | (C >> 18)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    }
}

} // namespace

namespace {

// UTF-8 to UTF-16; Malformed(Out, Bytes) receives each malformed stretch.
template <class F> String DecodeUtf8(std::string_view Text, F Malformed) {
    String Out;
    Out.reserve(Text.size());
    std::size_t I = 0;
    while (I < Text.size()) {
        const auto B = static_cast<unsigned char>(Text[I]);
        int Extra;
        char32_t C;
        char32_t Min;
        if (B < 0x80) {
            Out.push_back(B);
            ++I;
            continue;
        } else if ((B & 0xE0) == 0xC0) {
            Extra = 1, C = B & 0x1F, Min = 0x80;
        } else if ((B & 0xF0) == 0xE0) {
            Extra = 2, C = B & 0x0F, Min = 0x800;
        } else if ((B & 0xF8) == 0xF0) {
            Extra = 3, C = B & 0x07, Min = 0x10000;
        } else {
            Malformed(Out, Text.substr(I, 1));
            ++I;
            continue;
        }
        std::size_t J = I + 1;
        bool Ok = true;
        for (int K = 0; K < Extra; ++K, ++J) {
            if (J >= Text.size() || (static_cast<unsigned char>(Text[J]) & 0xC0) != 0x80) {
                Ok = false;
                break;
            }
            C = (C << 6) | (static_cast<unsigned char>(Text[J]) & 0x3F);
        }
        if (!Ok || C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) {
            // A broken sequence resumes at the byte that broke it.
            Malformed(Out, Text.substr(I, J - I));
            I = J;
            continue;
        }
        AppendUtf16(Out, C);
        I = J;
    }
    return Out;
}

constexpr char16_t EscapedByteBase = 0xDC00; // U+DC80..U+DCFF stand for the bytes 0x80..0xFF

} // namespace

String Utf8ToString(std::string_view Text) {
    return DecodeUtf8(Text, [](String& Out, std::string_view) { AppendUtf16(Out, ReplacementChar); });
}

String PathBytesToString(std::string_view Bytes) {
    return DecodeUtf8(Bytes, [](String& Out, std::string_view Malformed) {
        for (const char B : Malformed) {
            Out.push_back(static_cast<char16_t>(EscapedByteBase + static_cast<unsigned char>(B)));
        }
    });
}

std::string StringToPathBytes(StringView Text) {
    std::string Out;
    Out.reserve(Text.size());
    std::size_t Begin = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        const bool Paired = C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
                            Text[I + 1] <= 0xDFFF;
        if (Paired) {
            ++I;
        } else if (C >= EscapedByteBase + 0x80 && C <= EscapedByteBase + 0xFF) {
            Out += StringToUtf8(Text.substr(Begin, I - Begin));
            Out.push_back(static_cast<char>(C - EscapedByteBase));
            Begin = I + 1;
        }
    }
    Out += StringToUtf8(Text.substr(Begin));
    return Out;
}

std::string StringToUtf8(StringView Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char32_t C = Text[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] <= 0xDFFF) {
            C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
            ++I;
        } else if (C >= 0xD800 && C <= 0xDFFF) {
            C = ReplacementChar;
        }
        AppendUtf8(Out, C);
    }
    return Out;
}

String IntToStr(std::int64_t Value) {
    // Through the unsigned magnitude so that the smallest value has no overflow.
    std::uint64_t Magnitude =
        Value < 0 ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
    char16_t Buffer[24];
    char16_t* P = Buffer + sizeof(Buffer) / sizeof(Buffer[0]);
    do {
        *--P = static_cast<char16_t>(u'0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    if (Value < 0)
        *--P = u'-';
    return String(P, Buffer + sizeof(Buffer) / sizeof(Buffer[0]));
}

bool SameTextAscii(StringView A, StringView B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        char16_t X = A[I], Y = B[I];
        if (X >= u'A' && X <= u'Z')
            X = static_cast<char16_t>(X + 32);
        if (Y >= u'A' && Y <= u'Z')
            Y = static_cast<char16_t>(Y + 32);
        if (X != Y)
            return false;
    }
    return true;
}

bool ExtractQuoted(StringView Text, std::size_t& At, char16_t Quote, String& Out) {
    ++At;
    while (At < Text.size()) {
        if (Text[At] == Quote) {
            if (At + 1 < Text.size() && Text[At + 1] == Quote) {
                Out += Quote;
                At += 2;
                continue;
            }
            ++At;
            return true;
        }
        Out += Text[At++];
    }
    return false;
}

} // namespace rtl
