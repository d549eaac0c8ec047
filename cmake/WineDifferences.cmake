# Test cases that the cross build leaves out under Wine, per test program: TAVELKO_WINE_SKIP_<test> lists
# GoogleTest patterns. Each meets a gap of Wine 8 that Windows does not have; a test program started on
# Windows itself runs them all. Keep every entry to a named gap, and drop it once Wine closes the gap.

# Wine's xmllite: no internal DTD subset (E_NOTIMPL), character references to CR, LF and TAB in values come
# out as blanks, no check for duplicate attributes or undeclared prefixes, undefined entity references are
# kept as text, a text cut inside a start tag is refused as a bad name, a stream that hands out fewer bytes
# than asked for is misread, and a document without declaration whose first element's name begins outside
# ASCII reads as empty. XmlLite's mapping of its codes onto the shared reasons is held by xmllite_test,
# which no gap hides.
set(TAVELKO_WINE_SKIP_xml_test
    Table/XMLFixtures.GivesTheSameFedOneByteAtATime/*          # fewer bytes than asked for
    Table/XMLFixtures.*/attributes                             # character references to TAB and LF
    Table/XMLFixtures.*/foreign_content                        # internal DTD subset: does not load
    Table/XMLFixtures.*/bad_billion_laughs                     # internal DTD subset: refused at line 1
    Table/XMLFixtures.*/bad_external_entity                    # internal DTD subset: refused at line 1
    Table/XMLFixtures.*/bad_duplicate_attribute                # accepted
    Table/XMLFixtures.*/bad_undeclared_prefix                  # accepted, with no namespace
    Table/XMLFixtures.*/bad_undefined_entity                   # kept as text
    Table/XMLFixtures.*/bad_truncated                          # cut inside a start tag: a bad name
    XMLDocument.InvalidElementNamesAreRefusedAndChangeNothing  # names are tried as "<name/>": first element
    XMLParser.ParseErrorMessageCarriesReasonLineAndSourceText  # one byte at a time; duplicate attributes
    XMLParser.BuilderErrorsStopTheParserAndSurfaceAfterIt      # one byte at a time
    XMLParser.EntitiesAreExpandedButNeverLoaded                # internal DTD subset
    XMLParser.ATextEndingInsideAnElementIsReportedAsCutShort   # at the end of a cut text it repeats the element
    XMLWriter.TextAndAttributeValuesReadBackUnchanged          # character references to CR, LF and TAB
    XMLWriter.CDataThatNoSectionCarriesBecomesText             # character reference to CR
    EntityExpansion.TheParserKeepsTheBounds                    # internal DTD subset
    XMLHostileFiles/HostileFile.GivesTheErrorOfTheBox/EntityChain* # internal DTD subset: refused at line 1
)

# Wine's ReplaceFileW gives the replaced file the attributes of the new one.
set(TAVELKO_WINE_SKIP_xml_win32_test
    Win32FileSystemTest.ReplacedFileKeepsItsAttributes
)

# The settings tests that load a file with an internal DTD subset, and strings with CR, LF and TAB.
set(TAVELKO_WINE_SKIP_settings_test
    XMLIniFile.CreateOnNoNameNewAndExistingFiles # loads a file with an internal DTD subset
    XMLIniFile.ForeignContentSurvivesAChange     # the same file
)
set(TAVELKO_WINE_SKIP_settings_values_test
    Settings/XMLIniFileRoundTrip.* # strings with CR, LF and TAB: character references
)
