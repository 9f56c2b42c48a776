// The parts of a new document: A4 portrait with the margins and fonts a
// Chinese word processor starts with (宋体 五号, 2.54 cm / 3.17 cm).

#include "doc/document_impl.h"

namespace doc {

namespace {

// Every part starts with this declaration; standalone="yes" says no external markup declarations
// are needed.
constexpr const char* declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr const char* word_ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* office_rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// .rels and .xml parts get their types by extension, and the three Word parts are overridden with
// specific types. Any other XML part added later falls back to plain application/xml unless it
// gets an override here.
std::string content_types() {
    const std::string ml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    return std::string(declaration) +
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/word/document.xml" ContentType=")" + ml + R"(document.main+xml"/>)"
           R"(<Override PartName="/word/styles.xml" ContentType=")" + ml + R"(styles+xml"/>)"
           R"(<Override PartName="/word/settings.xml" ContentType=")" + ml + R"(settings+xml"/>)"
           "</Types>";
}

// Ids run rId1, rId2 and so on in the order given, so in document.xml.rels styles is rId1 and
// settings rId2. Each type is the office relationships namespace, a slash, then the short name,
// for example .../relationships/officeDocument.
std::string relationships(const std::vector<std::pair<std::string, std::string>>& rels) {
    std::string xml = std::string(declaration) +
                      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    int id = 0;
    for (auto& [type, target] : rels)
        xml += R"(<Relationship Id="rId)" + std::to_string(++id) + R"(" Type=")" + office_rels + "/" + type +
               R"(" Target=")" + target + R"("/>)";
    return xml + "</Relationships>";
}

// The body holds only the final section properties, so the document opens empty. The page is 11906
// × 16838 twips, which is 210 × 297 mm (210 × 1440 / 25.4 = 11905.5, rounded to 11906). Top and
// bottom margins of 1440 twips are 2.54 cm, and left and right margins of 1800 twips are 3.17 cm.
// Builder::page edits these same elements in place.
std::string document() {
    return std::string(declaration) + R"(<w:document xmlns:w=")" + word_ns + R"(" xmlns:r=")" + office_rels +
           R"("><w:body><w:sectPr>)"
           R"(<w:pgSz w:w="11906" w:h="16838"/>)"
           R"(<w:pgMar w:top="1440" w:right="1800" w:bottom="1440" w:left="1800" w:header="851" w:footer="992" w:gutter="0"/>)"
           R"(<w:cols w:space="425"/><w:docGrid w:type="lines" w:linePitch="312"/>)"
           R"(</w:sectPr></w:body></w:document>)";
}

// Latin and complex-script text defaults to Times New Roman and East Asian text to 宋体. sz 21 is in
// half-points, so 10.5 pt. The Normal paragraph style justifies text (jc "both"), and the default
// table style pads cells by 108 twips on the left and right.
std::string styles() {
    return std::string(declaration) + R"(<w:styles xmlns:w=")" + word_ns + R"(">)"
           R"(<w:docDefaults><w:rPrDefault><w:rPr>)"
           R"(<w:rFonts w:ascii="Times New Roman" w:eastAsia="宋体" w:hAnsi="Times New Roman" w:cs="Times New Roman"/>)"
           R"(<w:kern w:val="2"/><w:sz w:val="21"/><w:szCs w:val="21"/>)"
           R"(<w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="ar-SA"/>)"
           R"(</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>)"
           R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/>)"
           R"(<w:pPr><w:widowControl w:val="0"/><w:jc w:val="both"/></w:pPr></w:style>)"
           R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont">)"
           R"(<w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style>)"
           R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>)"
           R"(<w:semiHidden/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar>)"
           R"(<w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/>)"
           R"(<w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/>)"
           R"(</w:tblCellMar></w:tblPr></w:style>)"
           "</w:styles>";
}

// defaultTabStop 420 twips is about 7.4 mm. compressPunctuation allows East Asian punctuation to
// be compressed.
std::string settings() {
    return std::string(declaration) + R"(<w:settings xmlns:w=")" + word_ns + R"(">)"
           R"(<w:defaultTabStop w:val="420"/><w:characterSpacingControl w:val="compressPunctuation"/>)"
           R"(<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat>)"
           "</w:settings>";
}

}  // namespace

// Six parts: the content types, the package relationship to word/document.xml, the document, its
// relationships to styles and settings (targets relative to word/), and those two parts. Part
// names are given here without the leading slash that the content-type overrides use.
Package blank_package() {
    return Package::from_parts({
        {"[Content_Types].xml", content_types()},
        {"_rels/.rels", relationships({{"officeDocument", "word/document.xml"}})},
        {"word/document.xml", document()},
        {"word/_rels/document.xml.rels", relationships({{"styles", "styles.xml"}, {"settings", "settings.xml"}})},
        {"word/styles.xml", styles()},
        {"word/settings.xml", settings()},
    });
}

}  // namespace doc
