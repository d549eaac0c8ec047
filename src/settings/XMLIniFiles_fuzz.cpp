// Loads arbitrary bytes as a settings file and works on what loads: opens paths, reads values, creates and
// deletes nodes, writes values and saves. Whatever is saved must load again, and saving what loaded must
// settle on the same bytes.

#include "rtl/Exceptions.h"
#include "settings/XMLIniFiles.h"
#include "xml/FileSystem.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

// One file, in memory.
class TMemoryFiles final : public xml::IFileSystem {
public:
    explicit TMemoryFiles(std::string Bytes) : FBytes(std::move(Bytes)) {}
    bool FileExists(const rtl::String&) const override { return true; }
    std::string ReadFile(const rtl::String&) const override { return FBytes; }
    void SaveFile(const rtl::String&, std::string_view Bytes) const override { FBytes = std::string(Bytes); }
    mutable std::string FBytes;
};

void Check(bool Ok) {
    if (!Ok) {
        std::abort();
    }
}

rtl::String Text(FuzzedDataProvider& In) {
    return rtl::Utf8ToString(In.ConsumeRandomLengthString(24));
}

void Work(settings::TXMLIniFile& Ini, FuzzedDataProvider& In) {
    rtl::TStrings Names;
    Ini.GetNodeNames(Names);
    for (int I = 0; I < Names.Count() && I < 16; ++I) {
        const rtl::String& Name = Names[I];
        (void)Ini.NodeExists(u"/" + Name);
        try {
            (void)Ini.GetNodeType(Name);
        } catch (const rtl::Exception&) {
        }
        try {
            (void)Ini.ReadString(Name, u"");
            (void)Ini.ReadInteger(Name, 0);
            rtl::TBytes Bytes;
            Ini.ReadBinaryData(Name, Bytes);
        } catch (const rtl::Exception&) {
        }
    }
    while (In.remaining_bytes() > 0) {
        try {
            switch (In.ConsumeIntegralInRange(0, 7)) {
            case 0:
                Ini.OpenNode(Text(In), In.ConsumeBool());
                break;
            case 1:
                Ini.CreateNode(Text(In));
                break;
            case 2:
                Ini.DeleteNode(Text(In));
                break;
            case 3:
                (void)Ini.ChildNodes(In.ConsumeIntegralInRange(-1, 8));
                break;
            case 4:
                (void)Ini.ChildNodeByName(Text(In));
                break;
            case 5:
                Ini.WriteString(Text(In), Text(In));
                break;
            case 6:
                Ini.WriteInteger(Text(In), In.ConsumeIntegral<std::int32_t>());
                break;
            default:
                Ini.UpdateFile();
                break;
            }
        } catch (const rtl::Exception&) {
            // refusals are expected; crashes, leaks and other exceptions are not
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    FuzzedDataProvider In(Data, Size);
    const std::size_t FileSize = In.ConsumeIntegralInRange<std::size_t>(0, Size);
    auto Files = std::make_shared<TMemoryFiles>(In.ConsumeBytesAsString(FileSize));
    try {
        settings::TXMLIniFile Ini(u"Config.xml", Files);
        Work(Ini, In);
        Ini.XMLDocument()->SetModified(true);
        Ini.UpdateFile();
    } catch (const rtl::Exception&) {
        return 0;
    }
    // What was saved loads again. Loading drops the formatting text, so from the second save on the bytes
    // stay the same.
    std::string Previous;
    for (int Round = 0; Round < 2; ++Round) {
        Previous = Files->FBytes;
        settings::TXMLIniFile Again(u"Config.xml", Files);
        Again.XMLDocument()->SetModified(true);
        Again.UpdateFile();
    }
    Check(Files->FBytes == Previous);
    return 0;
}
