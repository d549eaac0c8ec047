# Writes OUTPUT, the C++ source of BuiltInCatalogData(): the catalogs FOLDER/<language>.mo of LANGUAGES as
# bytes of the program.
#   cmake -DOUTPUT=... -DFOLDER=... "-DLANGUAGES=en;..." -P EmbedCatalogs.cmake
set(text "// Made from the catalogs of po/ by src/rtl/win32/EmbedCatalogs.cmake at build time.\n")
string(APPEND text "#include \"rtl/win32/BuiltInCatalogs.h\"\n\nnamespace rtl {\n\nnamespace {\n")
set(entries "")
foreach(language IN LISTS LANGUAGES)
    file(READ "${FOLDER}/${language}.mo" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Forty bytes a line.
    string(REGEX REPLACE "((0x..,){40})" "\\1\n" bytes "${bytes}")
    string(MAKE_C_IDENTIFIER "${language}" name)
    string(APPEND text "const unsigned char Catalog_${name}[] = {\n${bytes}\n};\n")
    string(APPEND entries "    {\"${language}\", Catalog_${name}, sizeof Catalog_${name}},\n")
endforeach()
string(APPEND text "const TBuiltInCatalog Catalogs[] = {\n${entries}};\n\n} // namespace\n\n")
string(APPEND text "std::span<const TBuiltInCatalog> BuiltInCatalogData() {\n    return Catalogs;\n}\n\n} // namespace rtl\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
