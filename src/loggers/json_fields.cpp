// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/json_fields.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace qsl::loggers {

namespace {

// A reader of JSON text in one pass: a single index, at_, moves forward through the view and never
// back. Object drives it, taking names with String and values with Value, and AddJsonFields uses
// the list it gives. A reader serves one call of Object, since at_ is not set back, and the viewed
// text must outlive it; the names and values handed out are copies.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The members of the object, or nothing for text that is none.
    std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> Object() {
        std::vector<std::pair<std::string, std::optional<std::string>>> members;
        if (!Take('{')) return std::nullopt;
        if (Take('}')) return End() ? std::optional(members) : std::nullopt;
        // A comma must be followed by another name, so `{"A":1,}` fails in String. Members of the
        // same name are all kept, in the order of the text.
        do {
            auto name = String();
            if (!name || !Take(':')) return std::nullopt;
            auto value = Value();
            if (!value) return std::nullopt;
            members.emplace_back(std::move(*name), std::move(*value));
        } while (Take(','));
        if (!Take('}') || !End()) return std::nullopt;
        return members;
    }

private:
    void Blanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool Take(char c) {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool End() {
        Blanks();
        return at_ == text_.size();
    }
    // A value: a text or a number as its text; true, false, null, an array
    // or an object as nothing (skipped); none at all for bad JSON.
    std::optional<std::optional<std::string>> Value() {
        Blanks();
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if (c == '"') {
            auto text = String();
            if (!text) return std::nullopt;
            return std::optional<std::string>(std::move(*text));
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = at_;
            while (at_ < text_.size() &&
                   std::string_view("+-.eE0123456789").find(text_[at_]) != std::string_view::npos) {
                ++at_;
            }
            // The characters are copied as written, without a conversion that could round: 14.0740
            // stays 14.0740.
            return std::optional<std::string>(std::string(text_.substr(start, at_ - start)));
        }
        for (const std::string_view word : {"true", "false", "null"}) {
            // Only the start is compared: the rest of `nullx` is refused when Object next looks
            // for a comma or a brace. Near the end of the text substr gives less, which just does
            // not match.
            if (text_.substr(at_, word.size()) == word) {
                at_ += word.size();
                // The outer optional is set and the inner one empty: a good value without a text.
                // A plain nullopt here would mean bad JSON and end Object.
                return std::optional<std::string>();
            }
        }
        if (c == '[' || c == '{') return Skip() ? std::optional(std::optional<std::string>()) : std::nullopt;
        return std::nullopt;
    }
    // Past a nested array or object, its texts read as texts.
    bool Skip() {
        // The bracket that Value saw is not consumed yet, so the first round brings depth to 1. In
        // `[1,{"a":"]"}]` it goes 1, 2, 1, 0; the bracket in quotes is not counted because String
        // takes it. Counting instead of recursion keeps deep nesting off the stack.
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                if (!String()) return false;
                continue;
            }
            ++at_;
            if (c == '[' || c == '{') ++depth;
            if (c == ']' || c == '}') {
                if (--depth == 0) return true;
            }
        }
        return false;
    }
    std::optional<unsigned> Hex4() {
        if (at_ + 4 > text_.size()) return std::nullopt;
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return value;
    }
    std::optional<std::string> String() {
        Blanks();
        if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
        ++at_;
        std::string text;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return text;
            if (c != '\\') {
                text += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            const char escape = text_[at_++];
            switch (escape) {
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                case '/': text += '/'; break;
                case 'b': text += '\b'; break;
                case 'f': text += '\f'; break;
                case 'n': text += '\n'; break;
                case 'r': text += '\r'; break;
                case 't': text += '\t'; break;
                case 'u': {
                    auto unit = Hex4();
                    if (!unit) return std::nullopt;
                    char32_t code = *unit;
                    if (code >= 0xD800 && code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                        at_ += 2;
                        auto low = Hex4();
                        if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
                        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    } else if (code >= 0xD800 && code < 0xE000) {
                        code = 0xFFFD;  // half a pair
                    }
                    utf8::Append(text, code);
                    break;
                }
                default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

void AddJsonFields(std::string_view json, adif::Record& record) {
    auto members = Reader(json).Object();
    // The whole text is read before the record is touched, so `{"TX_PWR":100,"A":}` adds nothing,
    // not even TX_PWR.
    if (!members) return;
    for (auto& [name, value] : *members) {
        // Has is asked anew for each member: fields the record came with win over the JSON, and of
        // two members with one name the first with a usable value stays.
        if (!value || !adif::IsFieldName(name) || record.Has(name)) continue;
        record.Set(name, *value);
    }
}

}  // namespace qsl::loggers
