// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/answer_rules.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace qsl {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    return text.substr(start);
}

bool OnlyBlanks(std::string_view text) { return SkipBlanks(text).empty(); }

int DigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// The answer is held in single precision, but only a number beyond double
// precision is too large to read: one between the two limits is taken as
// an infinity of its sign (which equals no choice of the program).
NumberAnswer FromDouble(double value) {
    if (!std::isfinite(value)) return {NumberVerdict::Overflow, 0.0f};
    if (std::fabs(value) > FLT_MAX) return {NumberVerdict::Accepted, value > 0 ? HUGE_VALF : -HUGE_VALF};
    return {NumberVerdict::Accepted, static_cast<float>(value)};
}

// The & forms: "&H" hex, "&O" or "&" alone octal; at least one digit.
NumberAnswer ParseRadixNumber(std::string_view text) {
    text.remove_prefix(1);  // the '&'
    int radix = 8;
    if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) {
        radix = 16;
        text.remove_prefix(1);
    } else if (!text.empty() && (text[0] == 'O' || text[0] == 'o')) {
        text.remove_prefix(1);
    }
    std::size_t used = 0;
    double value = 0.0;
    while (used < text.size() && DigitValue(text[used]) < radix) {
        value = value * radix + DigitValue(text[used]);
        ++used;
    }
    if (used == 0 || !OnlyBlanks(text.substr(used))) return {};
    return FromDouble(value);
}

// A decimal number, with the blanks and tabs inside it already removed.
NumberAnswer ParseDecimalNumber(std::string_view text) {
    std::string normal;
    std::size_t at = 0;
    auto take = [&](auto accept) {
        std::size_t taken = 0;
        while (at < text.size() && accept(text[at])) {
            normal.push_back(text[at++]);
            ++taken;
        }
        return taken;
    };
    auto isSign = [](char c) { return c == '+' || c == '-'; };
    if (at < text.size() && isSign(text[at])) normal.push_back(text[at++]);
    std::size_t digits = take(IsDigit);
    if (at < text.size() && text[at] == '.') {
        normal.push_back(text[at++]);
        digits += take(IsDigit);
    }
    if (digits == 0) return {};
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
        normal.push_back('E');
        ++at;
        if (at < text.size() && isSign(text[at])) normal.push_back(text[at++]);
        if (take(IsDigit) == 0) return {};
    }
    if (at != text.size()) return {};

    // The text is now plain C syntax, so the "C" locale's strtof reads it
    // exactly, with a single rounding to float.
    errno = 0;
    const double wide = std::strtod(normal.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(wide)) return {NumberVerdict::Overflow, 0.0f};
    return {NumberVerdict::Accepted, std::strtof(normal.c_str(), nullptr)};
}

}  // namespace

std::optional<std::string> ParseTextAnswer(std::string_view line) {
    line = SkipBlanks(line);
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos) return std::string(line.substr(1));
        if (!OnlyBlanks(line.substr(close + 1))) return std::nullopt;
        return std::string(line.substr(1, close - 1));
    }
    if (line.find(',') != std::string_view::npos) return std::nullopt;
    const std::size_t last = line.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1));
}

NumberAnswer ParseNumberAnswer(std::string_view line) {
    line = SkipBlanks(line);
    if (line.empty()) return {NumberVerdict::Accepted, 0.0f};
    if (line[0] == '&') return ParseRadixNumber(line);
    std::string packed;
    for (char c : line) {
        if (!IsBlank(c)) packed.push_back(c);
    }
    return ParseDecimalNumber(packed);
}

}  // namespace qsl
