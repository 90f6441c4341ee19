// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small country file of the tests' own, in the layout of AD1C's cty.dat,
// and its ADIF entity numbers in the layout of cty.csv: ten entities, with
// prefixes that one longer prefix of another entity beats (VK, VK9X; K,
// KH6), exact calls that beat every prefix (=K6XX and =W1ZZ/P of
// Hawaii), an entity
// of the WAE list only (Sicily, of Italy's number) that shares an exact
// call with Italy, and overrides of zones, place, continent and offset.

#include <string_view>

namespace qsl::test {

inline constexpr std::string_view kTestCountryFile =
    "Mauritius:                39:  53:  AF:  -20.35:   -57.50:    -4.0:  3B8:\n"
    "    3B8;\n"
    "Israel:                   20:  39:  AS:   31.32:   -34.82:    -2.0:  4X:\n"
    "    4X,4Z;\n"
    "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
    "    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR;\n"
    "Sicily:                   15:  28:  EU:   37.50:   -14.00:    -1.0:  *IT9:\n"
    "    IT9,IW9,=IQ9ZZ;\n"
    "Italy:                    15:  28:  EU:   42.82:   -12.58:    -1.0:  I:\n"
    "    I,=IQ9ZZ;\n"
    "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\n"
    "    JA,JE,JR,7J;\n"
    "United States:            05:  08:  NA:   37.53:    91.67:     5.0:  K:\n"
    "    AA,K,N,W,=VER20240611;\n"
    "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
    "    AH6,KH6,KH7,NH6,WH6,\n"
    "    =K6XX,=W1ZZ/P;\n"
    "Australia:                30:  59:  OC:  -23.70:  -132.33:   -10.0:  VK:\n"
    "    AX,VK,VK6(29)[58]<-31.95/-115.87>{OC}~-8.0~;\n"
    "Christmas Island:         29:  54:  OC:  -10.48:  -105.62:    -7.0:  VK9X:\n"
    "    VK9X;\n";

inline constexpr std::string_view kTestEntityNumbers =
    "3B8,Mauritius,165,AF,39,53,-20.35,-57.50,-4.0,3B8;\n"
    "4X,Israel,336,AS,20,39,31.32,-34.82,-2.0,4X 4Z;\n"
    "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DB DC DL;\n"
    "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9 IW9 =IQ9ZZ;\n"
    "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I =IQ9ZZ;\n"
    "JA,Japan,339,AS,25,45,36.40,-138.38,-9.0,JA JE JR 7J;\n"
    "K,United States,291,NA,5,8,37.53,91.67,5.0,AA K N W;\n"
    "KH6,Hawaii,110,OC,31,61,21.12,157.48,10.0,AH6 KH6 KH7 NH6 WH6 =K6XX =W1ZZ/P;\n"
    "VK,Australia,150,OC,30,59,-23.70,-132.33,-10.0,AX VK VK6;\n"
    "VK9X,Christmas Island,35,OC,29,54,-10.48,-105.62,-7.0,VK9X;\n";

}  // namespace qsl::test
