#pragma once
// The error hierarchy. Messages are the system's own texts, shown as they stand in the error box.

#include "rtl/UString.h"

#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(String Message);
    const String& Message() const noexcept { return FMessage; }
    // The message in UTF-8, for std::exception's users.
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    String FMessage;
    std::string FUtf8;
};

// Text that does not convert to the wanted number, Boolean or date.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A list index outside 0 .. count - 1.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// Variant conversions: a text that is no date, or a date out of range.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};
class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantOverflowError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

// A file that cannot be created, written or replaced.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// A system service that refused or could not carry out a request.
class EOSError : public Exception {
public:
    using Exception::Exception;
};

// Errors of the XML document facility: misuse of a node, a node not found.
class EXMLDocError : public Exception {
public:
    using Exception::Exception;
};

// A document that does not parse. The message carries the reason, the line and the offending text.
class EDOMParseError : public Exception {
public:
    EDOMParseError(String Message, String Reason, int Line, String SrcText)
        : Exception(std::move(Message)), FReason(std::move(Reason)), FLine(Line),
          FSrcText(std::move(SrcText)) {}
    const String& Reason() const noexcept { return FReason; }
    int Line() const noexcept { return FLine; }
    const String& SrcText() const noexcept { return FSrcText; }

private:
    String FReason;
    int FLine;
    String FSrcText;
};

} // namespace rtl
