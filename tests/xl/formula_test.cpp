// Formulas are calculated: a table of formulas over a small workbook with
// the values LibreOffice computes for the same cells (made once with
// libreoffice_formulas.py), then recalculation after edits, cycles and
// saving the values for readers that do not calculate.

#include "fixtures.h"

#include "text/text.h"
#include "xl/zip_io.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Data {
    const char* sheet;
    const char* cell;
    const char* input;  // as a user types it
};

// DATA BEGIN
const Data data[] = {
    {"数据", "A1", "借"},      {"数据", "A2", "贷"},        {"数据", "A3", "借"},          {"数据", "A4", "借"},
    {"数据", "A5", "Debit"},
    {"数据", "B1", "100"},     {"数据", "B2", "50"},        {"数据", "B3", "25.5"},        {"数据", "B4", "-10"},
    {"数据", "B5", "7"},       {"数据", "B6", "3"},
    {"数据", "C1", "1001 现金"}, {"数据", "C2", "1002 银行存款"}, {"数据", "C3", "1122 应收账款"}, {"数据", "C4", "apple"},
    {"数据", "C5", "Apple pie"}, {"数据", "C6", "a?c"},
    {"数据", "D1", "1"},       {"数据", "D2", "2"},         {"数据", "D3", "3"},           {"数据", "D4", "4"},
    {"数据", "D5", "5"},       {"数据", "D6", "6"},
    {"数据", "E1", "x"},       {"数据", "E2", "TRUE"},      {"数据", "E3", R"(="")"},      {"数据", "E4", "0"},
    {"数据", "E5", "'5"},
    {"数据", "F1", "一"},      {"数据", "F2", "二"},        {"数据", "F3", "三"},          {"数据", "F4", "四"},
    {"数据", "F5", "五"},      {"数据", "F6", "六"},
    {"数据", "H1", "A"},       {"数据", "I1", "B"},         {"数据", "J1", "C"},
    {"数据", "H2", "10"},      {"数据", "I2", "20"},        {"数据", "J2", "30"},
    {"My Sheet", "A1", "42"},  {"My Sheet", "A2", "text"},
    {"区", "A1", "1"},         {"区", "A2", "2"},           {"区", "A3", "3"},             {"区", "A4", "4"},
    {"区", "A5", "5"},         {"区", "A6", "6"},           {"区", "A7", "7"},             {"区", "A8", "8"},
    {"区", "A9", "9"},         {"区", "A10", "10"},
    {"区", "B1", "x"},         {"区", "B2", "y"},           {"区", "B3", "3"},             {"区", "B4", "=#N/A"},
    {"区", "B5", "=1/0"},      {"区", "B6", R"(="")"},
    {"区", "E1", "1"},         {"区", "E2", "2"},           {"区", "E3", "4"},             {"区", "E4", "8"},
    {"区", "E5", "16"},
    {"区", "F1", "a"},         {"区", "F2", "b"},           {"区", "F3", R"(="")"},        {"区", "F4", "a"},
    {"区", "F5", "c"},
    {"区", "G1", "10"},        {"区", "G2", "20"},          {"区", "G3", "30"},            {"区", "G4", "40"},
    {"区", "G5", "50"},
    {"区", "H1", "p"},         {"区", "H3", "q"},           {"区", "H6", "5"},             {"区", "H9", R"(="")"},
    {"区", "H12", "r"},
    {"区", "J1", "'2024-01-15"}, {"区", "J2", "'2024-02-01"}, {"区", "J3", "'2023-12-31"},
    {"区", "K1", "2024-01-15"},  {"区", "K2", "2024-02-01"},  {"区", "K3", "2023-12-31"},
    {"区", "L1", "'1,000"},      {"区", "L2", "'12%"},        {"区", "L3", "abc"},
};
// DATA END

struct Case {
    const char* formula;
    const char* expected;  // as LibreOffice computed it
};

const Case cases[] = {
    // operators
    {R"(=1+2*3)", "7"},
    {R"(=(1+2)*3)", "9"},
    {R"(=2^3^2)", "64"},
    {R"(=-2^2)", "4"},
    {R"(=10/4)", "2.5"},
    {R"(=1/0)", "#DIV/0!"},
    {R"(=50%)", "0.5"},
    {R"(=5%*200)", "10"},
    {R"(="a"&"b"&1)", "ab1"},
    {R"(=1=1)", "TRUE"},
    {R"(="A"="a")", "TRUE"},
    {R"(=1<"a")", "TRUE"},
    {R"(=2<>2)", "FALSE"},
    {R"(=3>=3)", "TRUE"},
    {R"(=0.1+0.2=0.3)", "TRUE"},
    {R"(="x"+1)", "#VALUE!"},
    {R"(=1-0.9-0.1)", "0"},
    {R"(=0.1+0.2-0.3)", "0"},
    {R"(=SUM(0.1,0.2,0.3,-0.6))", "0"},
    // references
    {R"(=数据!B1+数据!B2)", "150"},
    {R"(=数据!$B$1-数据!B$2)", "50"},
    {R"(='My Sheet'!A1*2)", "84"},
    {R"(='My Sheet'!A2)", "text"},
    {R"(=数据!A1+1)", "#VALUE!"},
    {R"(=数据!G9+1)", "1"},
    {R"(=数据!G9)", "0"},
    {R"(=数据!E3)", ""},
    // sums and counts
    {R"(=SUM(数据!B1:B6))", "175.5"},
    {R"(=SUM(数据!B:B))", "175.5"},
    {R"(=SUM(数据!A1:B6))", "175.5"},
    {R"(=SUM(数据!B1:B3,数据!D1))", "176.5"},
    {R"(=SUMIF(数据!A1:A6,"借",数据!B1:B6))", "115.5"},
    {R"(=sumif(数据!A1:A6,"借" ,数据!B1:B6)-sumif(数据!A1:A6,"贷",数据!B1:B6))", "65.5"},
    {R"(=SUMIF(数据!A:A,"借",数据!B:B))", "115.5"},
    {R"(=SUMIF(数据!B1:B6,">0"))", "185.5"},
    {R"(=SUMIF(数据!B1:B6,"<>50"))", "125.5"},
    {R"(=SUMIF(数据!A1:A6,"<>",数据!B1:B6))", "172.5"},
    {R"(=SUMIF(数据!A1:A6,"",数据!B1:B6))", "3"},
    {R"(=SUMIF(数据!A1:A6,"=",数据!B1:B6))", "3"},
    {R"(=SUMIF(数据!C1:C6,"1*",数据!B1:B6))", "175.5"},
    {R"(=SUMIF(数据!C1:C6,"apple*",数据!B1:B6))", "-3"},
    {R"(=SUMIF(数据!C1:C6,"a~?c",数据!B1:B6))", "3"},
    {R"(=SUMIF(数据!C1:C6,"?pple",数据!B1:B6))", "-10"},
    {R"(=SUMIF(数据!A1:A6,"debit",数据!B1:B6))", "7"},
    {R"(=SUMIF(数据!D1:D6,">=3",数据!B1:B6))", "25.5"},
    {R"(=SUMIF(数据!D1:D6,3,数据!B1:B6))", "25.5"},
    {R"(=SUMIF(数据!D1:D6,"<"&数据!D3,数据!B1:B6))", "150"},
    {R"(=SUMIF(数据!A1:A6,数据!A2,数据!B1:B6))", "50"},
    {R"(=SUMIFS(数据!B1:B6,数据!A1:A6,"借",数据!D1:D6,">1"))", "15.5"},
    {R"(=SUMIFS(数据!B:B,数据!A:A,"借",数据!C:C,"1*"))", "125.5"},
    {R"(=COUNTIF(数据!A1:A6,"借"))", "3"},
    {R"(=COUNTIF(数据!B:B,">0"))", "5"},
    {R"(=COUNTIF(数据!C1:C6,"*pp*"))", "2"},
    {R"(=COUNTIF(数据!E1:E6,"5"))", "1"},
    {R"(=SUMIF(数据!E1:E6,TRUE,数据!B1:B6))", "50"},
    {R"(=COUNTIF(数据!A1:A6,数据!G1))", "0"},
    {R"(=COUNTIF(数据!C1:C6,"<b"))", "6"},
    {R"(=COUNTIF(数据!C1:C6,"1001 现金"))", "1"},
    {R"(=SUMIFS(数据!B1:B6,数据!C1:C6,"A*",数据!B1:B6,"<0"))", "-10"},
    {R"(=MATCH(5,数据!E1:E6,0))", "#N/A"},
    {R"(=VLOOKUP("借",数据!A1:B6,2,FALSE))", "100"},
    {R"(=COUNTIFS(数据!A1:A6,"借",数据!B1:B6,">0"))", "2"},
    {R"(=SUMPRODUCT(数据!B1:B3,数据!D1:D3))", "276.5"},
    {R"(=SUMPRODUCT((数据!A1:A6="借")*数据!B1:B6))", "115.5"},
    {R"(=SUMPRODUCT((数据!A1:A6="借")*(数据!D1:D6>1),数据!B1:B6))", "15.5"},
    {R"(=SUMPRODUCT(--(LEFT(数据!C1:C6,4)="1002"),数据!B1:B6))", "50"},
    {R"(=SUMPRODUCT(LEN(数据!F1:F6)))", "6"},
    // criteria over whole columns, blanks and errors
    {R"(=COUNTIF(区!H:H,""))", "1048572"},
    {R"(=COUNTIF(区!H:H,"="))", "1048571"},
    {R"(=COUNTIF(区!H:H,"<>"))", "5"},
    {R"(=COUNTIFS(区!H:H,"",区!G:G,""))", "1048569"},
    {R"(=SUMIF(区!H:H,"",区!G:G))", "110"},
    {R"(=COUNTIF(区!H1:H12,""))", "8"},
    {R"(=COUNTIF(区!H1:H12,"="))", "7"},
    {R"(=COUNTIF(区!B1:B6,"#N/A"))", "1"},
    {R"(=COUNTIF(区!B1:B6,"#DIV/0!"))", "1"},
    {R"(=COUNTIF(区!B1:B6,"<>#N/A"))", "5"},
    {R"(=SUMIF(区!B1:B6,"#N/A",区!A1:A6))", "4"},
    {R"(=COUNTIFS(区!B1:B6,"#N/A",区!A1:A6,">1"))", "1"},
    {R"(=SUMIFS(区!E1:E2,区!F1:F12,"a"))", "#VALUE!"},
    {R"(=COUNTIFS(区!E1:E5,">1",区!F1:F4,"a"))", "#VALUE!"},
    {R"(=SUMIFS(区!G1:G5,区!F1:F5,"a"))", "50"},
    {R"(=SUMIF(区!E1:E2,">0",区!G1:G5))", "30"},
    // reference operators
    {R"(=SUM(区!A1:A10 区!A3:B3))", "3"},
    {R"(=区!A1:A10 区!A5:C5)", "5"},
    {R"(=SUM((区!A1,区!A3)))", "4"},
    {R"(=SUM((区!A1,区!A3),区!A5))", "9"},
    {R"(=COUNT((区!A1:A3,区!B1:B3)))", "4"},
    {R"(=SUM(区!E1:E2:E4))", "15"},
    {R"(=SUM(区!A1:区!A3))", "6"},
    {R"(=MIN(数据!B1:B6))", "-10"},
    {R"(=MAX(数据!B:B))", "100"},
    {R"(=MAX(数据!A1:A2))", "0"},
    {R"(=AVERAGE(数据!B1:B6))", "29.25"},
    {R"(=AVERAGE(数据!A1:A2))", "#DIV/0!"},
    {R"(=COUNT(数据!A1:D6))", "12"},
    {R"(=COUNTA(数据!E1:E6))", "5"},
    {R"(=COUNTA(数据!A:A))", "5"},
    // logic
    {R"(=IF(1>2,"yes","no"))", "no"},
    {R"(=IF(数据!B1>50,"大","小"))", "大"},
    {R"(=IF(0,1))", "FALSE"},
    {R"(=IF(1,,2))", "0"},
    {R"(=IFERROR(1/0,"除零"))", "除零"},
    {R"(=IFERROR(5,"x"))", "5"},
    {R"(=IFERROR(VLOOKUP(9,数据!D1:F6,3,FALSE),0))", "0"},
    {R"(=AND(TRUE,1,数据!B1:B2))", "TRUE"},
    {R"(=OR(FALSE,0))", "FALSE"},
    {R"(=NOT(0))", "TRUE"},
    // rounding
    {R"(=ROUND(2.675,2))", "2.68"},
    {R"(=ROUND(-2.5,0))", "-3"},
    {R"(=ROUND(1234.5,-2))", "1200"},
    {R"(=ROUND(1.005,2))", "1.01"},
    {R"(=ROUNDUP(1.21,1))", "1.3"},
    {R"(=ROUNDUP(-1.21,1))", "-1.3"},
    {R"(=ROUNDDOWN(-1.29,1))", "-1.2"},
    {R"(=ROUND(1.5,400))", "1.5"},
    {R"(=ROUND(-1.5,400))", "-1.5"},
    {R"(=ROUND(1.5,-400))", "0"},
    {R"(=ROUNDUP(1.5,400))", "1.5"},
    {R"(=ROUNDUP(1.5,-400))", "0"},
    {R"(=ROUNDUP(1.5,-20))", "1E+20"},
    {R"(=ROUNDDOWN(1.5,400))", "1.5"},
    {R"(=ROUNDDOWN(1.5,-400))", "0"},
    {R"(=ROUND(1.23456789,20))", "1.23456789"},
    {R"(=ROUND(1E+300,-300))", "1E+300"},
    {R"(=INT(-2.5))", "-3"},
    {R"(=ABS(-4))", "4"},
    // lookups
    {R"(=VLOOKUP(3,数据!D1:F6,3,FALSE))", "三"},
    {R"(=VLOOKUP(3.5,数据!D1:F6,3))", "三"},
    {R"(=VLOOKUP(9,数据!D1:F6,3,FALSE))", "#N/A"},
    {R"(=VLOOKUP(0,数据!D1:F6,3,TRUE))", "#N/A"},
    {R"(=VLOOKUP("1002*",数据!C1:D6,2,FALSE))", "2"},
    {R"(=VLOOKUP("APPLE",数据!C1:D6,2,0))", "4"},
    {R"(=HLOOKUP("B",数据!H1:J2,2,FALSE))", "20"},
    {R"(=HLOOKUP("B",数据!H1:J2,2))", "20"},
    {R"(=INDEX(数据!D1:F6,2,3))", "二"},
    {R"(=INDEX(数据!B1:B6,4))", "-10"},
    {R"(=INDEX(数据!H1:J1,2))", "B"},
    {R"(=SUM(INDEX(数据!B1:D6,0,1)))", "175.5"},
    {R"(=MATCH(4,数据!D1:D6,0))", "4"},
    {R"(=MATCH(4.5,数据!D1:D6))", "4"},
    {R"(=MATCH("APPLE",数据!C1:C6,0))", "4"},
    {R"(=MATCH("zz",数据!C1:C6,0))", "#N/A"},
    {R"(=INDEX(数据!F1:F6,MATCH(5,数据!D1:D6,0)))", "五"},
    // text
    {R"(=LEFT("会计师事务所",2))", "会计"},
    {R"(=LEFT("abc"))", "a"},
    {R"(=RIGHT("abc",2))", "bc"},
    {R"(=MID("应收账款余额",3,2))", "账款"},
    {R"(=MID("abc",5,2))", ""},
    {R"(=LEN("应收账款"))", "4"},
    {R"(=LEN(数据!B3))", "4"},
    {R"(=TRIM("  a   b  "))", "a b"},
    {R"(=TEXT(1234.5,"#,##0.00"))", "1,234.50"},
    {R"(=TEXT(0.125,"0.0%"))", "12.5%"},
    {R"(=TEXT(DATE(2024,1,31),"yyyy-mm-dd"))", "2024-01-31"},
    {R"(=VALUE("12.5"))", "12.5"},
    {R"(=VALUE("abc"))", "#VALUE!"},
    {R"(=VALUE(""))", "#VALUE!"},
    {R"(=VALUE("1,23"))", "#VALUE!"},
    // text read as typing reads it
    {R"(="1,000"+0)", "1000"},
    {R"(=VALUE("1,234.56"))", "1234.56"},
    {R"(=VALUE(" (300.00) "))", "-300"},
    {R"(=VALUE("-2,000.00"))", "-2000"},
    {R"(=VALUE("$12.50"))", "12.5"},
    {R"(=VALUE("12%"))", "0.12"},
    {R"(=VALUE("1.5E+3"))", "1500"},
    {R"(=VALUE("10:30"))", "0.4375"},
    {R"(=YEAR("2024-01-15"))", "2024"},
    {R"(="2024-01-15"+1)", "45307"},
    {R"(=区!L1*2)", "2000"},
    {R"(=SUM(区!L1:L3))", "0"},
    {R"(=COUNT("1,000","abc","12%"))", "2"},
    {R"(=COUNTIF(区!J1:J3,">=2024-01-01"))", "0"},
    {R"(=COUNTIF(区!K1:K3,">=2024-01-01"))", "2"},
    {R"(=COUNTIF(区!K1:K3,"<2024-1-1"))", "1"},
    {R"(=COUNTIF(区!J1:J3,"2024-01-15"))", "1"},
    {R"(=TEXT("2024-01-15","yyyy/m/d"))", "2024/1/15"},
    {R"(=LEFT(数据!C2,4)&"-"&数据!F2)", "1002-二"},
    {R"(=1&"")", "1"},
    {R"(=1/3&"")", "0.333333333333333"},
    {R"(=1E+15&"")", "1000000000000000"},
    {R"(=-1E+15&"")", "-1000000000000000"},
    {R"(=LEN(1E+15))", "16"},
    {R"(=0.000001&"")", "0.000001"},
    {R"(=LEN(0.000001))", "8"},
    {R"(=1.5E-10&"")", "0.00000000015"},
    {R"(=12345678901234.5&"")", "12345678901234.5"},
    {R"(=0.1+0.2&"")", "0.3"},
    {R"(=1E+100&"")", "1E+100"},
    {R"(=CONCATENATE(1E+15))", "1000000000000000"},
    {R"(=LEFT(1E+15,3))", "100"},
    {R"(=RIGHT(0.000001,3))", "001"},
    {R"(=TEXT(12,""))", ""},
    {R"(=TRUE())", "TRUE"},
    {R"(=FALSE())", "FALSE"},
    {R"(=TRUE()+1)", "2"},
    // dates
    {R"(=DATE(2024,13,1))", "45658"},
    {R"(=DATE(2024,3,0))", "45351"},
    {R"(=YEAR(DATE(2024,2,29)))", "2024"},
    {R"(=MONTH(45351))", "2"},
    {R"(=DAY(45351))", "29"},
    {R"(=DAY(61))", "1"},
    {R"(=MONTH(60))", "2"},
    {R"(=DATE(1900,3,0))", "60"},
    {R"(=DATE(1900,3,1))", "61"},
    {R"(=MONTH(61))", "3"},
    {R"(=YEAR(2958465))", "9999"},
    {R"(=DATE(9999,12,31))", "2958465"},
    {R"(=TODAY()>45000)", "TRUE"},
    // errors
    {R"(=FOOBAR(1))", "#NAME?"},
    {R"(=未定义名称+1)", "#NAME?"},
    {R"(=#N/A)", "#N/A"},
    {R"(=SUM(数据!B1,#REF!))", "#REF!"},
};

// Where LibreOffice parts ways with the spreadsheet program the workbooks
// are made for, the program's rule holds.
const Case program_rules[] = {
    {R"(=Missing!A1)", "#REF!"},                       // LibreOffice: #NAME?
    {R"(=VLOOKUP(3,数据!D1:F6,4,FALSE))", "#REF!"},   // LibreOffice: #VALUE!
    {R"(=INDEX(数据!B1:B6,9))", "#REF!"},              // LibreOffice: #VALUE!
    {R"(=SUM(1,"2",TRUE))", "4"},                      // LibreOffice: #VALUE!
    {R"(=TRUE>1)", "TRUE"},                            // LibreOffice: FALSE
    {R"(=COUNT(数据!E1:E6))", "1"},                    // LibreOffice: 2 (counts the TRUE)
    {R"(=CONCATENATE("借",1,TRUE))", "借1TRUE"},       // LibreOffice: 借11
    {R"(=SUMIF(数据!E1:E6,5,数据!B1:B6))", "7"},       // LibreOffice: 0 (the text "5" counts as 5)
    {R"(=COUNTIF(数据!E1:E6,">0"))", "0"},             // LibreOffice: 1 (counts the TRUE)
    // A number as text: scientific from 1E+20, its exponent of two digits.
    {R"(=1E+16&"")", "10000000000000000"},             // LibreOffice: 1E+016
    {R"(=1E+20&"")", "1E+20"},                         // LibreOffice: 1E+020
    {R"(=123456789012345678901&"")", "1.23456789012346E+20"},  // LibreOffice: 1.23456789012346E+020
    {R"(=MID(1E+20,2,3))", "E+2"},                     // LibreOffice: E+0
    {R"(=2/3*1E-5&"")", "6.66666666666667E-06"},       // LibreOffice: 0.00000666666666666667
    {R"(=COUNTIF(区!1:1,""))", "16375"},               // LibreOffice: 17 (the used columns only)
    {R"(=区!A1:A3 区!B1:B3)", "#NULL!"},               // LibreOffice: #REF!
    {R"(=VLOOKUP(区!Z1,区!F1:G5,2,FALSE))", "#N/A"},   // LibreOffice: 30 (a blank takes the empty text)
    {R"(=MATCH(区!Z1,区!F1:F5,0))", "#N/A"},           // LibreOffice: 3
    {R"(=VALUE(TRUE))", "#VALUE!"},                    // LibreOffice: TRUE
    // Text read as the program reads it on a Chinese system.
    {R"(=VALUE("¥1,000"))", "1000"},                   // LibreOffice (an English system): #VALUE!
    {R"(=MONTH("2024/1/15"))", "1"},                   // LibreOffice (an English system): #VALUE!
    {R"(=DAY("2024年1月15日"))", "15"},                // LibreOffice (an English system): #VALUE!
    {R"(=SUMPRODUCT(区!A1:A10>5))", "0"},              // LibreOffice: 5 (TRUE is not a number here)
    // Day numbers: 0 is 1900-01-00, 60 is 1900-02-29, the last 9999-12-31.
    {R"(=YEAR(区!Z1))", "1900"},                       // LibreOffice: 1899
    {R"(=MONTH(区!Z1))", "1"},                         // LibreOffice: 12
    {R"(=DAY(区!Z1))", "0"},                           // LibreOffice: 30
    {R"(=DAY(1))", "1"},                               // LibreOffice: 31
    {R"(=DAY(59))", "28"},                             // LibreOffice: 27
    {R"(=DAY(60))", "29"},                             // LibreOffice: 28
    {R"(=DATE(1900,1,1))", "1"},                       // LibreOffice: 2
    {R"(=DATE(1900,1,0))", "0"},                       // LibreOffice: 1
    {R"(=DATE(1900,2,29))", "60"},                     // LibreOffice: 61
    {R"(=YEAR(1E+15))", "#NUM!"},                      // LibreOffice: #VALUE!
    {R"(=YEAR(2958466))", "#NUM!"},                    // LibreOffice: 10000
    {R"(=MONTH(2958466))", "#NUM!"},                   // LibreOffice: 1
    {R"(=DAY(-1))", "#NUM!"},                          // LibreOffice: 29
    {R"(=DATE(9999,12,32))", "#NUM!"},                 // LibreOffice: 2958466
    {R"(=DATE(10000,1,1))", "#NUM!"},                  // LibreOffice: 2958466
};

// Array formulas as the spreadsheet shows them ({=...}), each in a cell of
// its own: their operators and functions work on whole arrays.
const Case array_cases[] = {
    {R"({=SUM(区!A1:A10*2)})", "110"},
    {R"({=SUM(IF(区!A1:A10>5,区!A1:A10))})", "40"},
    {R"({=SUM(IF(区!A1:A10>5,区!A1:A10,100))})", "540"},
    {R"({=SUM(IF(区!A1:A10>5,1))})", "5"},
    {R"({=SUMPRODUCT((区!A1:A10>5)*(区!A1:A10<9))})", "3"},
    {R"({=SUMPRODUCT(--(区!A1:A10>5))})", "5"},
    {R"({=SUM((区!F1:F5="a")*区!G1:G5)})", "50"},
    {R"({=SUM(区!A1:A3*区!E1:E3)})", "17"},
    {R"({=MAX(IF(区!F1:F5="a",区!G1:G5))})", "40"},
    {R"({=COUNT(IF(区!A1:A10>5,区!A1:A10))})", "5"},
    {R"({=AVERAGE(IF(区!A1:A10>5,区!A1:A10))})", "8"},
    {R"({=SUM(-区!A1:A3)})", "-6"},
    {R"({=SUM(区!A1:A3%)})", "0.06"},
    {R"({=SUM(LEN(区!F1:F5))})", "4"},
    {R"({=SUM(IFERROR(区!B1:B3*1,0))})", "3"},
    {R"({=SUM(IF(区!B1:B6="x",1,0))})", "#N/A"},
    {R"({=区!A1:A10*2})", "2"},
    {R"({=IF(区!A1:A3>1,"y","n")})", "n"},
};

// A value as the table writes it.
std::string shown(const xl::Value& v) {
    switch (v.kind) {
    case xl::ValueKind::number:
    case xl::ValueKind::date: return text::float_to_str(v.number);
    case xl::ValueKind::boolean: return v.number != 0 ? "TRUE" : "FALSE";
    default: return v.text;
    }
}

// Figures compare to 15 significant digits, as the spreadsheet shows them;
// texts to the letter.
bool same(const xl::Value& got, const std::string& expected) {
    auto a = text::try_str_to_float(shown(got)), b = text::try_str_to_float(expected);
    if (got.kind == xl::ValueKind::number && a && b) return text::float_to_str(*a) == text::float_to_str(*b);
    return shown(got) == expected;
}

void fill(xl::Workbook& book) {
    auto& first = book.sheets()[1];
    first.set_name("公式");
    for (auto& d : data) {
        auto* sheet = book.sheets().find(d.sheet);
        if (!sheet) {
            sheet = &book.sheets().add_after(book.sheets()[book.sheets().count()]);
            sheet->set_name(d.sheet);
        }
        sheet->range(d.cell).set_value(d.input);
    }
}

template <std::size_t N>
void check(const Case (&table)[N]) {
    xl::Application app;
    auto& book = app.workbooks().add();
    fill(book);
    auto& sheet = book.sheets()["公式"];
    int row = 1;
    for (auto& c : table) sheet.cells(row++, 1).set_formula(c.formula);
    row = 1;
    for (auto& c : table) {
        auto got = sheet.cells(row++, 1).value();
        EXPECT_TRUE(same(got, c.expected)) << c.formula << " gave " << shown(got) << ", expected " << c.expected;
    }
}

TEST(XlFormulas, EveryFormulaGivesTheValueLibreOfficeGives) { check(cases); }

TEST(XlFormulas, WhereLibreOfficeDiffersTheSpreadsheetProgramsRuleHolds) { check(program_rules); }

// A workbook as another program writes array formulas: those of the table
// in column A of 公式, each in its cell, and two over blocks of cells (with
// the values their file carries, here 0): C1:D4 spreads a column across,
// F1:G3 a column and a row over each other (values LibreOffice gives).
std::filesystem::path array_book(const std::string& test) {
    auto path = xltest::scratch_dir(test) / "arrays.xlsx";
    xl::Application app;
    auto& book = app.workbooks().add();
    fill(book);
    auto& sheet = book.sheets()["公式"];
    std::string blocks = " C1:D4 F1:G3";
    int row = 1;
    for (auto& c : array_cases) {
        std::string_view shown_formula = c.formula;
        sheet.cells(row, 1).set_formula(shown_formula.substr(1, shown_formula.size() - 2));
        blocks += " A" + std::to_string(row++);
    }
    sheet.range("C1:D4").set_value("0");
    sheet.range("C1").set_formula("=区!A1:A3*2");
    sheet.range("F1:G3").set_value("0");
    sheet.range("F1").set_formula("=区!A1:A2&区!F1:G1");
    book.save_as(path);
    xltest::openpyxl("arrays " + path.string() + blocks);
    return path;
}

// The values of a block, row by row, as the table writes them.
std::string block_values(xl::Worksheet& sheet, const char* block) {
    std::string out;
    auto values = sheet.range(block).values();
    for (int r = 1; r <= values.rows(); ++r)
        for (int c = 1; c <= values.columns(); ++c) out += shown(values.at(r, c)) + (c < values.columns() ? " " : "\n");
    return out;
}

void check_arrays(xl::Worksheet& sheet) {
    int row = 1;
    for (auto& c : array_cases) {
        auto got = sheet.cells(row++, 1).value();
        EXPECT_TRUE(same(got, c.expected)) << c.formula << " gave " << shown(got) << ", expected " << c.expected;
    }
    EXPECT_EQ(block_values(sheet, "C1:D4"), "2 2\n4 4\n6 6\n#N/A #N/A\n");
    EXPECT_EQ(block_values(sheet, "F1:G3"), "1a 110\n2a 210\n#N/A #N/A\n");
}

TEST(XlFormulas, AnArrayFormulaWorksOnWholeArraysAndSpreadsOverItsBlock) {
    auto path = array_book("array_values");
    xl::Application app;
    auto& book = app.workbooks().open(path);
    auto& sheet = book.sheets()["公式"];
    check_arrays(sheet);
    // An edit reaches the formula and every cell of its block.
    book.sheets()["区"].range("A1").set_value("100");
    EXPECT_EQ(shown(sheet.range("A1").value()), "308");
    EXPECT_EQ(block_values(sheet, "C1:D2"), "200 200\n4 4\n");
    // A formula reading a cell of a block reads the block's new value.
    sheet.range("H1").set_formula("=D1+1");
    EXPECT_EQ(shown(sheet.range("H1").value()), "201");
    book.sheets()["区"].range("A1").set_value("50");
    EXPECT_EQ(shown(sheet.range("H1").value()), "101");
}

TEST(XlFormulas, AnArrayFormulaKeepsItsFlagAndBlockThroughASave) {
    auto path = array_book("array_save");
    auto saved = path.parent_path() / "saved.xlsx", retyped = path.parent_path() / "retyped.xlsx";
    {
        xl::Application app;
        app.workbooks().open(path).save_as(saved);
    }
    auto arrays = xltest::openpyxl("array_formulas " + saved.string());
    EXPECT_NE(arrays.find("array\t公式\tA1\tA1\t=SUM(区!A1:A10*2)\n"), std::string::npos) << arrays;
    EXPECT_NE(arrays.find("array\t公式\tC1\tC1:D4\t=区!A1:A3*2\n"), std::string::npos) << arrays;
    EXPECT_NE(arrays.find("array\t公式\tF1\tF1:G3\t=区!A1:A2&区!F1:G1\n"), std::string::npos) << arrays;
    EXPECT_EQ(std::count(arrays.begin(), arrays.end(), '\n'), std::ssize(array_cases) + 2) << arrays;
    {
        // Read again, they are the same array formulas.
        xl::Application app;
        auto& book = app.workbooks().open(saved);
        auto& sheet = book.sheets()["公式"];
        check_arrays(sheet);
        // A formula typed over one is a formula of one value (here the
        // block's cell in its own row).
        sheet.range("A1").set_formula("=SUM(区!A1:A10*2)");
        EXPECT_EQ(shown(sheet.range("A1").value()), "2");
        book.save_as(retyped);
    }
    arrays = xltest::openpyxl("array_formulas " + retyped.string());
    EXPECT_EQ(arrays.find("\tA1\t"), std::string::npos) << arrays;
    EXPECT_NE(arrays.find("\tC1\tC1:D4\t"), std::string::npos) << arrays;
}

// A sheet "S" whose column A holds the inputs, from row 1.
struct Sheet {
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet& ws = book.sheets()[1];
    Sheet() { ws.set_name("S"); }
    std::string at(const char* cell) { return shown(ws.range(cell).value()); }
};

TEST(XlFormulas, AnEditRecalculatesTheFormulasThatReadIt) {
    Sheet s;
    s.ws.range("A1").set_value("1");
    s.ws.range("A2").set_value("2");
    s.ws.range("A3").set_formula("=SUM(A1:A2)");
    s.ws.range("B1").set_formula("=A3*2");
    s.ws.range("C1").set_formula("=SUMIF(D:D,\"借\",E:E)");
    EXPECT_EQ(s.at("B1"), "6");
    EXPECT_EQ(s.at("C1"), "0");
    s.ws.range("A1").set_value("10");
    EXPECT_EQ(s.at("B1"), "24");
    EXPECT_EQ(s.ws.range("A3").text(), "12");
    s.ws.range("A3").set_formula("=A1-A2");
    EXPECT_EQ(s.at("B1"), "16");
    s.ws.range("D5:E6").set_values([] {
        xl::Block b(2, 2);
        b.at(1, 1) = xl::Value::of_text("借");
        b.at(1, 2) = xl::Value::of_number(7);
        b.at(2, 1) = xl::Value::of_text("贷");
        b.at(2, 2) = xl::Value::of_number(9);
        return b;
    }());
    EXPECT_EQ(s.at("C1"), "7");
    s.ws.range("D6").set_value("借");
    EXPECT_EQ(s.at("C1"), "16");
    s.ws.range("E5").clear_contents();
    EXPECT_EQ(s.at("C1"), "9");
    s.ws.range("A3").set_value("5");
    EXPECT_EQ(s.at("B1"), "10");
}

TEST(XlFormulas, RowsMovedAndSheetsRenamedOrAddedKeepTheFiguresRight) {
    Sheet s;
    s.ws.range("A1").set_value("1");
    s.ws.range("A2").set_value("2");
    s.ws.range("A3").set_value("4");
    s.ws.range("B1").set_formula("=SUM(A1:A3)");
    s.ws.range("B2").set_formula("=A3");
    s.ws.range("C1").set_formula("=新表!A1+1");
    EXPECT_EQ(s.at("B1"), "7");
    EXPECT_EQ(s.at("C1"), "#REF!");
    s.ws.rows(2).insert();
    s.ws.range("A2").set_value("8");
    EXPECT_EQ(s.at("B1"), "15");
    s.ws.rows(4).remove();
    EXPECT_EQ(s.at("B3"), "#REF!");
    EXPECT_EQ(s.at("B1"), "11");
    auto& added = s.book.sheets().add_after(s.ws);
    added.set_name("新表");
    added.range("A1").set_value("41");
    EXPECT_EQ(s.at("C1"), "42");
    added.set_name("改名");
    EXPECT_EQ(s.ws.range("C1").formula(), "=改名!A1+1");
    EXPECT_EQ(s.at("C1"), "42");
}

TEST(XlFormulas, CopiedFormulasAndSheetsComputeWhereTheyLand) {
    Sheet s;
    s.ws.range("A1").set_value("2");
    s.ws.range("A2").set_value("3");
    s.ws.range("B1").set_formula("=A1*10");
    s.ws.range("B1").copy(s.ws.range("B2"));
    EXPECT_EQ(s.ws.range("B2").formula(), "=A2*10");
    EXPECT_EQ(s.at("B2"), "30");
    auto& other = s.book.sheets().add_after(s.ws);
    other.set_name("汇总");
    other.range("A1").set_formula("=SUM(S!B:B)");
    EXPECT_EQ(shown(other.range("A1").value()), "50");
    auto& copy = s.ws.copy_after(other);
    copy.range("A1").set_value("7");
    EXPECT_EQ(shown(copy.range("B1").value()), "70");
    EXPECT_EQ(s.at("B1"), "20");
    s.ws.range("A2").set_value("4");
    EXPECT_EQ(shown(other.range("A1").value()), "60");
    s.ws.remove();
    EXPECT_EQ(shown(other.range("A1").value()), "#REF!");
}

TEST(XlFormulas, ACycleShowsAnErrorInItsCellsAndNeverHangs) {
    Sheet s;
    s.ws.range("A1").set_formula("=B1+1");
    s.ws.range("B1").set_formula("=A1+1");
    s.ws.range("C1").set_formula("=1+1");
    // A cycle longer than formulas are worked out inside one another.
    for (int r = 1; r <= 500; ++r) s.ws.cells(r, 4).set_formula(r < 500 ? "=D" + std::to_string(r + 1) : std::string("=D1"));
    EXPECT_EQ(s.at("A1"), "#REF!");
    EXPECT_EQ(s.at("B1"), "#REF!");
    EXPECT_EQ(s.at("C1"), "2");
    EXPECT_EQ(s.at("D250"), "#REF!");
    EXPECT_EQ(s.at("D1"), "#REF!");
    s.ws.range("B1").set_value("5");
    EXPECT_EQ(s.at("A1"), "6");
}

TEST(XlFormulas, ALongRunningBalanceIsWorkedOut) {
    Sheet s;
    const int rows = 20000;
    s.ws.range("A1").set_value("1");
    for (int r = 2; r <= rows; ++r) s.ws.cells(r, 1).set_formula("=A" + std::to_string(r - 1) + "+1");
    EXPECT_EQ(shown(s.ws.cells(rows, 1).value()), std::to_string(rows));
    s.ws.range("A1").set_value("2");
    EXPECT_EQ(shown(s.ws.cells(rows, 1).value()), std::to_string(rows + 1));
}

TEST(XlFormulas, SumsOfAmountsKeepTheirCentsWithoutBinaryNoise) {
    Sheet s;
    s.ws.range("A1").set_value("3107396.94");
    s.ws.range("A2").set_value("4737333");
    s.ws.range("A3").set_value("8300000");
    s.ws.range("B1").set_formula("=SUM(A1:A3)");
    s.ws.range("B2").set_formula("=A1+A2");
    s.ws.range("B3").set_formula("=B1-B2-A3");
    s.ws.range("B4").set_formula("=1/3+0");
    EXPECT_EQ(s.ws.range("B1").value().number, 16144729.94);
    EXPECT_EQ(s.ws.range("B2").value().number, 7844729.94);
    EXPECT_EQ(s.ws.range("B3").value().number, 0);
    EXPECT_EQ(s.ws.range("B4").value().number, 1.0 / 3);
}

TEST(XlFormulas, AnUnknownFunctionOrUnreadableTextGivesNameErrorInItsCellOnly) {
    Sheet s;
    s.ws.range("A1").set_formula("=NOSUCHFUNCTION(1)");
    s.ws.range("A2").set_formula("=1+1");
    s.ws.range("A3").set_formula("=SUM(1,");
    s.ws.range("A4").set_formula("=" + std::string(100, '(') + "1" + std::string(100, ')'));
    std::string chain = "=1";
    for (int i = 0; i < 100000; ++i) chain += "+1";
    s.ws.range("A6").set_formula(chain);
    s.ws.range("A5").set_formula("=--\"5\"");
    EXPECT_EQ(s.at("A1"), "#NAME?");
    EXPECT_EQ(s.at("A2"), "2");
    EXPECT_EQ(s.at("A3"), "#NAME?");
    EXPECT_EQ(s.at("A4"), "#NAME?");
    EXPECT_EQ(s.at("A6"), "#NAME?");
    EXPECT_EQ(s.at("A5"), "5");
    EXPECT_EQ(s.ws.range("A5").value().kind, xl::ValueKind::number);
}

TEST(XlFormulas, SixtyFourLevelsOfFunctionsAreCalculatedAndDeeperOnesNeverRunTheStackOut) {
    Sheet s;
    auto nested = [](int levels, const std::string& open, const std::string& inner) {
        std::string formula = "=";
        for (int i = 0; i < levels; ++i) formula += open;
        return formula + inner + std::string(levels, ')');
    };
    s.ws.range("A1").set_formula(nested(64, "IF(1,", "1+1"));
    s.ws.range("A2").set_formula(nested(64, "(", "2"));
    s.ws.range("A3").set_formula(nested(65, "IF(1,", "1+1"));
    s.ws.range("A4").set_formula(nested(10000, "(", "1"));
    s.ws.range("A5").set_formula(nested(3000, "SUM(", "1"));
    EXPECT_EQ(s.at("A1"), "2");
    EXPECT_EQ(s.at("A2"), "2");
    EXPECT_EQ(s.at("A3"), "#NAME?");  // the program takes no deeper formula
    EXPECT_EQ(s.at("A4"), "#NAME?");
    EXPECT_EQ(s.at("A5"), "#NAME?");
}

TEST(XlFormulas, ACycleAcrossSheetsShowsAnErrorAndNeverHangs) {
    Sheet s;
    auto& other = s.book.sheets().add_after(s.ws);
    other.set_name("T");
    s.ws.range("A1").set_formula("=T!A1+1");
    other.range("A1").set_formula("=SUM(S!A1:A3)");
    s.ws.range("A2").set_formula("=(S!A1,T!A1)");
    EXPECT_EQ(s.at("A1"), "#REF!");
    EXPECT_EQ(shown(other.range("A1").value()), "#REF!");
    EXPECT_EQ(s.at("A2"), "#VALUE!");
    other.range("A1").set_value("41");
    EXPECT_EQ(s.at("A1"), "42");
}

TEST(XlFormulas, SavedValuesAreWhatAReaderThatDoesNotCalculateSees) {
    auto path = xltest::scratch_dir("formula_values") / "values.xlsx";
    {
        Sheet s;
        s.ws.range("A1").set_value("借");
        s.ws.range("B1").set_value("12.5");
        s.ws.range("B2").set_formula("=SUMIF(A:A,\"借\",B:B)*2");
        s.ws.range("B3").set_formula("=A1&\"方\"");
        s.ws.range("B4").set_formula("=B2>10");
        s.ws.range("B5").set_formula("=1/0");
        s.book.save_as(path);
    }
    EXPECT_EQ(xltest::openpyxl("values " + path.string()),
              "sheet\tS\tvisible\n"
              "cell\tA1\tstr\t借\n"
              "cell\tB1\tnum\t12.5\n"
              "cell\tB2\tnum\t25\n"
              "cell\tB3\tstr\t借方\n"
              "cell\tB4\tbool\tTrue\n"
              "cell\tB5\tstr\t#DIV/0!\n");
    // The formulas stay, and the file still asks to be recalculated on open.
    EXPECT_NE(xltest::openpyxl("dump " + path.string()).find("cell\tB2\tformula\t=SUMIF(A:A,\"借\",B:B)*2"), std::string::npos);
    xl::Application app;
    auto& book = app.workbooks().open(path);
    EXPECT_EQ(book.sheets()[1].range("B3").value().text, "借方");
}

TEST(XlFormulas, AFormulaIntoAnotherWorkbookKeepsTheValueItsFileCarries) {
    auto path = xltest::scratch_dir("formula_external") / "linked.xlsx";
    {
        Sheet s;
        s.ws.range("A1").set_formula("=[1]Sheet1!A1*2");
        s.ws.range("A2").set_formula("='C:\\账套\\[上年.xlsx]Sheet1'!B2");
        s.ws.range("A3").set_formula("=A1+1");
        EXPECT_EQ(s.at("A1"), "#REF!");  // typed here: no value known
        s.book.save_as(path);
    }
    {
        // The figure the program that made the file would have stored with the link.
        std::vector<std::pair<std::string, std::string>> parts;
        {
            xl::ZipReader reader(path);
            for (auto& name : reader.names()) parts.emplace_back(name, reader.read(name));
        }
        xl::ZipWriter writer(path);
        int linked = 0;
        for (auto& [name, data] : parts) {
            auto with_figure = text::replace_all(data, R"( t="e"><f>[1]Sheet1!A1*2</f><v>#REF!</v>)", "><f>[1]Sheet1!A1*2</f><v>21</v>");
            linked += with_figure != data;
            writer.add(name, with_figure);
        }
        writer.commit();
        ASSERT_EQ(linked, 1);
    }
    xl::Application app;
    auto& sheet = app.workbooks().open(path).sheets()[1];
    EXPECT_EQ(shown(sheet.range("A1").value()), "21");
    EXPECT_EQ(shown(sheet.range("A3").value()), "22");
}

TEST(XlFormulas, AWorkbookOpenedComputesItsFormulas) {
    auto path = xltest::scratch_dir("formula_open") / "theirs.xlsx";
    xltest::openpyxl("make " + path.string());
    xl::Application app;
    auto& book = app.workbooks().open(path);
    EXPECT_EQ(shown(book.sheets()[1].range("C3").value()), "1500.25");
}

}  // namespace
