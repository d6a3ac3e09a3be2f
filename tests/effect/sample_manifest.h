#pragma once

// The sample effects of an independent writer, with the manifest that says what each holds: the sections'
// and item records' offsets, and what should be seen. The tests that use them read them from the folder named
// by KYREL_SAMPLE_DIR and are skipped when it is not set.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Quenvaro::testing {

/// A JSON value, as much of it as the manifest uses.
struct JsonValue {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    const JsonValue* Find(const std::string& key) const {
        const auto found = members.find(key);
        return found == members.end() ? nullptr : &found->second;
    }
    uint32_t U32(const std::string& key) const {
        const JsonValue* value = Find(key);
        return value ? static_cast<uint32_t>(value->number) : 0;
    }
    std::string Text(const std::string& key) const {
        const JsonValue* value = Find(key);
        return value ? value->text : std::string();
    }
};

/// Parses the JSON text `in`; the manifest is well formed, so errors are not looked for beyond not crashing.
class JsonReader {
public:
    explicit JsonReader(std::string text) : text_(std::move(text)) {}

    JsonValue Parse() {
        JsonValue value;
        Skip();
        if (at_ >= text_.size()) {
            return value;
        }
        const char c = text_[at_];
        if (c == '{') {
            value.kind = JsonValue::Kind::kObject;
            ++at_;
            while (Skip(), at_ < text_.size() && text_[at_] != '}') {
                std::string key = String();
                Skip();
                ++at_;  // ':'
                value.members[key] = Parse();
                Skip();
                if (at_ < text_.size() && text_[at_] == ',') {
                    ++at_;
                }
            }
            ++at_;
        } else if (c == '[') {
            value.kind = JsonValue::Kind::kArray;
            ++at_;
            while (Skip(), at_ < text_.size() && text_[at_] != ']') {
                value.items.push_back(Parse());
                Skip();
                if (at_ < text_.size() && text_[at_] == ',') {
                    ++at_;
                }
            }
            ++at_;
        } else if (c == '"') {
            value.kind = JsonValue::Kind::kString;
            value.text = String();
        } else if (c == 't' || c == 'f' || c == 'n') {
            value.kind = c == 'n' ? JsonValue::Kind::kNull : JsonValue::Kind::kBool;
            value.boolean = c == 't';
            while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_]))) {
                ++at_;
            }
        } else {
            value.kind = JsonValue::Kind::kNumber;
            size_t used = 0;
            value.number = std::stod(text_.substr(at_, 32), &used);
            at_ += used;
        }
        return value;
    }

private:
    void Skip() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
        }
    }
    std::string String() {
        std::string out;
        ++at_;  // '"'
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
                ++at_;
                if (text_[at_] == 'u') {
                    // Only ASCII escapes occur; anything else stands as '?'.
                    const unsigned code = std::stoul(text_.substr(at_ + 1, 4), nullptr, 16);
                    out += code < 0x80 ? static_cast<char>(code) : '?';
                    at_ += 5;
                    continue;
                }
                const char escaped = text_[at_];
                out += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                ++at_;
                continue;
            }
            out += text_[at_++];
        }
        ++at_;
        return out;
    }

    std::string text_;
    size_t at_ = 0;
};

/// The folder of the samples, or nothing when the tests that need them are to be skipped.
inline std::optional<std::string> SampleDir() {
    const char* dir = std::getenv("KYREL_SAMPLE_DIR");
    if (dir == nullptr || *dir == '\0') {
        return std::nullopt;
    }
    return std::string(dir);
}

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The parsed manifest of the samples in `dir`: one member per sample file.
inline JsonValue ReadManifest(const std::string& dir) {
    std::ifstream in(dir + "/manifest.json");
    std::stringstream text;
    text << in.rdbuf();
    return JsonReader(text.str()).Parse();
}

}  // namespace Quenvaro::testing
