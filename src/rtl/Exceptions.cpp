#include "rtl/Exceptions.h"

namespace rtl {

Exception::Exception(String Message) : FMessage(std::move(Message)), FUtf8(StringToUtf8(FMessage)) {}

} // namespace rtl
